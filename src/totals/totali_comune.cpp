/*
 * Turns the figures of the totals windows into printed reports and CSV files, and holds helpers
 * for their lists and controls. A report goes from single-precision values through formatoSingolo
 * and RigaStampa to lines that stampaTotali stores in STAMPE before it starts the report. An
 * export takes rows of texts, builds the file in memory and hands it over in one piece. Events run
 * between its rows, so the window behind it is watched through a QPointer. A db::Error in either
 * path ends as one shown message.
 */
#include "totali_comune.h"

#include <QCoreApplication>
#include <cmath>
#include <QDesktopServices>
#include <QFile>
#include <QEvent>
#include <QMdiSubWindow>
#include <QTabWidget>
#include <QTreeWidget>
#include <QUrl>
#include <QVariant>

#include "apri_report.h"
#include "ask.h"
#include "clsfileopensave.h"
#include "cp1252.h"
#include "db.h"
#include "errore.h"
#include "log.h"
#include "paths.h"
#include "scrittura.h"
#include "report.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

// The one opener shared by setApriFileTotali and offriApertura. It starts empty, and empty means
// APRI_FILE.
ApriFileTotali& apriFn()
{
    static ApriFileTotali f;
    return f;
}

QString etichette(const QList<QPair<const char*, int>>& campi)
{
    QString out;
    for (const auto& c : campi)
        out += campoSinistro(QString::fromLatin1(c.first), c.second);
    return out;
}

// Works on the converted bytes. The unsigned cast matters: accented letters lie above 127 and
// would be negative as a signed char, so the test below 32 would blank them.
QByteArray pulito(const QString& testo)
{
    QByteArray b = toCp1252(testo);
    for (char& c : b) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == ';')
            c = ' ';
    }
    return b;
}

} // namespace

// The seven-digit text is used only if it leads back to the same single. 1.005 does, so 1.005 is
// formatted; 16777216 becomes 16777220, another single, so the value itself is formatted.
QString formatoSingolo(float v, const QString& maschera)
{
    // 1.005 stored as a single stays 1.005, not 1.00499...; a whole number
    // beyond seven digits keeps all of them.
    const double breve = QString::number(static_cast<double>(v), 'g', 7).toDouble();
    return Format(static_cast<float>(breve) == v ? breve : static_cast<double>(v), maschera);
}

// Example with two decimals: somma 10.00 and v 2.50 give 1000 units plus the digits "250", so 1250
// / 100 = 12.50.
double sommaMostrata(double somma, float v, int decimali)
{
    const double scala = std::pow(10.0, decimali);
    const QString maschera = decimali > 0 ? QStringLiteral("0.") + QString(decimali, u'0') : QStringLiteral("0");
    // The row's own text, read back as whole units: the same rounding as shown.
    QString cifre;
    for (const QChar c : formatoSingolo(v, maschera))
        if (c.isDigit())
            cifre += c;
    double unita = cifre.toDouble();
    // Keeping only the digits dropped the separator and the minus sign too, so the sign comes back
    // from v.
    if (v < 0)
        unita = -unita;
    // Rounding the old sum to whole units first removes the binary error left by the previous
    // division, so it can't build up from row to row.
    return (std::round(somma * scala) + unita) / scala;
}

// Pads by the full width before cutting, so short and long texts take the same path. A width of 0
// gives an empty text.
QString campoSinistro(const QString& testo, int larghezza)
{
    return (testo + QString(larghezza, u' ')).left(larghezza);
}

QString campoDestro(const QString& testo, int larghezza)
{
    return testo.size() >= larghezza ? testo : QString(larghezza - testo.size(), u' ') + testo;
}

// Moves the designed end by the text's real length, so free text never counts as an overrun.
RigaStampa& RigaStampa::testo(const QString& t)
{
    r_ += t;
    fine_ += static_cast<int>(t.size());
    return *this;
}

// The field keeps its full width even after an overrun, while fine_ grows by the designed width
// only. The row stays too long until a later right field has blanks to give up.
RigaStampa& RigaStampa::sinistro(const QString& t, int larghezza)
{
    if (r_.size() < fine_)
        r_ += QString(fine_ - r_.size(), u' ');
    else if (r_.size() > fine_)
        r_ += u' ';
    r_ += campoSinistro(t, larghezza);
    fine_ += larghezza;
    return *this;
}

// Example on an empty row: 11 characters in a field of 10 are written whole, and the row is 11
// long. Then "5" in a field of 7 must end at 17, so it starts at 16: five blanks go in front
// instead of six, and the row is back in its columns.
RigaStampa& RigaStampa::destro(const QString& t, int larghezza)
{
    // After a field that ran past its end, a blank keeps the two apart.
    const qsizetype dopo = r_.size() + (r_.size() > fine_ && !r_.endsWith(u' ') ? 1 : 0);
    // Moved only after dopo is computed, because dopo compares the row with the end of the
    // previous field.
    fine_ += larghezza;
    const qsizetype inizio = fine_ - t.size();
    if (dopo <= inizio)
        r_ += QString(inizio - r_.size(), u' ');
    else if (!r_.isEmpty() && !r_.endsWith(u' '))
        r_ += u' ';
    r_ += t;
    return *this;
}

// The unit is part of the field, so " Kg." takes 4 of the first 10 places. A column missing from
// the list reads as empty and leaves its unit standing alone, without shifting the fields after
// it.
void cifreStampaPlu(RigaStampa& riga, const QStringList& c, int primo, int ultima)
{
    riga.destro(c.value(primo) + QStringLiteral(" Kg."), 10)
        .destro(c.value(primo + 1), 7)
        .destro(c.value(primo + 2) + QStringLiteral(" E"), 15)
        .destro(c.value(primo + 3), 7)
        .destro(c.value(primo + 4) + QStringLiteral(" E"), 14)
        .destro(c.value(primo + 5), 7)
        .destro(c.value(primo + 6) + QStringLiteral(" E"), ultima);
}

// The widths add up to 106 characters. The rows get their widths elsewhere, in cifreStampaPlu for
// the figures, so a change here has to be matched there.
QString intestazioneStampaPlu()
{
    return etichette({{"COD.", 5}, {"NOME", 20}, {"Q.ta'", 13}, {"N.Oper.", 10}, {"Totale", 15},
                      {"N.St.", 8}, {"Storni", 13}, {"N.Sc.", 8}, {"Sconti", 14}});
}

QString intestazioneStampaOperatori()
{
    return etichette({{"N.", 3}, {"NOME", 15}, {"N.Oper.", 8}, {"Totale", 15}, {"N.Re.", 8},
                      {"Resi", 11}, {"N.St.", 8}, {"Storni", 11}, {"N.Sc.", 8}, {"Sconti", 14}});
}

// Each caption is 14 characters long, so the figures line up on the right up to 10 characters; a
// longer one pushes its own line out.
std::array<QString, 4> piediStampaPlu(double qta, double netto, double storni, double sconti)
{
    return {QStringLiteral("TOTALE    KG. ") + campoDestro(Format(qta, QStringLiteral("#0.000")), 10),
            QStringLiteral("TOTALE   EURO ") + campoDestro(Format(netto, QStringLiteral("#0.00")), 10),
            QStringLiteral("TOTALE STORNI ") + campoDestro(Format(storni, QStringLiteral("#0.00")), 10),
            QStringLiteral("TOTALE SCONTI ") + campoDestro(Format(sconti, QStringLiteral("#0.00")), 10)};
}

// The captions are 15 characters here, one more than in the PLU footer, to make room for
// "SCONTR.".
std::array<QString, 4> piediStampaOperatori(double operazioni, double netto, double storni, double sconti)
{
    return {QStringLiteral("TOTALE SCONTR. ") + campoDestro(Format(operazioni, QStringLiteral("#0")), 10),
            QStringLiteral("TOTALE    EURO ") + campoDestro(Format(netto, QStringLiteral("#0.00")), 10),
            QStringLiteral("TOTALE  STORNI ") + campoDestro(Format(storni, QStringLiteral("#0.00")), 10),
            QStringLiteral("TOTALE  SCONTI ") + campoDestro(Format(sconti, QStringLiteral("#0.00")), 10)};
}

void stampaTotali(const QString& titolo, const QString& intestazione, const QStringList& righe,
                  const std::array<QString, 4>& piedi)
{
    // Set outside the try block, so the footers are replaced even when the lines can't be stored
    // afterwards.
    for (size_t i = 0; i < piedi.size(); ++i)
        PiedeStampa.Rigo[i] = piedi[i];
    try {
        // Thrown as a db::Error so that a closed database reaches the user through the same
        // message as a failed statement.
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        {
            // The old lines go only together with the new ones in.
            db::Transaction t(*Archivio.DB);
            Archivio.DB->execute(QStringLiteral("DELETE FROM STAMPE"));
            for (const QString& r : righe)
                Archivio.DB->execute(QStringLiteral("INSERT INTO STAMPE (Rigo, Valore) VALUES (?, 0)"), {r});
            // An exception in the loop skips this commit. The block ends here so that the
            // transaction object is gone before the report starts.
            t.commit();
        }
        STAMPA_REPORT(titolo, intestazione, 0);
    } catch (const db::Error& e) {
        mostraErroreTotali(QStringLiteral("STAMPA NON RIUSCITA"), e.testo());
    }
}

// Only the code and the name have a value width, 7 and 20; the figures are written at their own
// length, whatever their label's width.
const QList<ColonnaCsv>& colonneCsvPlu()
{
    static const QList<ColonnaCsv> c{{"COD.", 7, 7},   {"NOME", 20, 20},   {"Q.ta'", 13, 0},
                                     {"N.Oper.", 10, 0}, {"Totale", 15, 0}, {"N.St.", 8, 0},
                                     {"Storni", 13, 0}, {"N.Sc.", 8, 0},   {"Sconti", 14, 0}};
    return c;
}

const QList<ColonnaCsv>& colonneCsvOperatori()
{
    static const QList<ColonnaCsv> c{{"DATA", 10, 0},   {"N.", 3, 0},     {"NOME", 15, 0}, {"N.Oper.", 8, 0},
                                     {"Totale", 15, 0}, {"N.Re.", 8, 0},  {"Resi", 11, 0}, {"N.St.", 8, 0},
                                     {"Storni", 11, 0}, {"N.Sc.", 8, 0},  {"Sconti", 14, 0}};
    return c;
}

// Derived from the stored totals' set by dropping its first column, DATA, which leaves ten. A new
// column put in front of DATA would make this drop the wrong one.
const QList<ColonnaCsv>& colonneCsvParzialiOperatori()
{
    static const QList<ColonnaCsv> c = colonneCsvOperatori().mid(1);
    return c;
}

// The last label gets a semicolon too, as the last value does in rigaValoriCsv, so both kinds of
// line have the same number of separators.
QByteArray rigaEtichetteCsv(const QList<ColonnaCsv>& colonne)
{
    QByteArray out;
    for (const ColonnaCsv& c : colonne)
        out += toCp1252(campoSinistro(QString::fromLatin1(c.etichetta), c.larghezzaEtichetta)) + ';';
    return out + "\r\n";
}

// The columns decide the number of fields: a row with too few values gets empty fields at the end,
// and values beyond the last column are ignored.
QByteArray rigaValoriCsv(const QList<ColonnaCsv>& colonne, const QStringList& valori)
{
    QByteArray out;
    for (qsizetype i = 0; i < colonne.size(); ++i) {
        const QString v = valori.value(i);
        const int w = colonne.at(i).larghezzaValore;
        // Width 0 has to bypass campoSinistro, which would cut the value to nothing.
        out += pulito(w > 0 ? campoSinistro(v, w) : v) + ';';
    }
    return out + "\r\n";
}

void scriviCsvTotali(const QString& percorso, const QList<ColonnaCsv>& colonne,
                     const QList<QStringList>& righe, const std::function<bool()>& dopoRiga)
{
    QByteArray dati = rigaEtichetteCsv(colonne);
    for (const QStringList& r : righe) {
        dati += rigaValoriCsv(colonne, r);
        // Stopping early leaves the loop only: the rows gathered so far, the current one included,
        // are still written.
        if (dopoRiga && !dopoRiga())
            break;
    }
    QString motivo;
    if (!scriviFileIntero(percorso, dati, &motivo))
        throw db::Error(db::ErrGeneric,
                        QStringLiteral("Impossibile scrivere il file %1: %2").arg(percorso, motivo));
}

QString percorsoCsvTotali(const QString& percorso, bool plu)
{
    if (!percorso.isEmpty())
        return percorso;
    return programFolder() + (plu ? QStringLiteral("/TotaliPLU.csv") : QStringLiteral("/TotaliOP.csv"));
}

// A cancelled dialog has to be told apart before percorsoCsvTotali is called, since that turns an
// empty path into the default file.
QString chiediFileCsv(const QString& nome, const QString& titolo)
{
    FileDialogArgs a;
    a.FileName = nome;
    a.InitDir = programFolder() + QLatin1Char('/');
    a.DlgTitle = titolo;
    a.Filter = QStringLiteral("Csv (*.csv)|*.csv");
    a.FilterIndex = 1;
    a.OverWritePrompt = true;
    if (!dialogoFile().VBGetSaveFileName(a))
        return {};
    return a.FileName;
}

void offriApertura(const QString& percorso)
{
    if (MsgBox(QStringLiteral("APRO IL FILE ESPORTATO?"), vbYesNo, QStringLiteral("QZ"), 0) != vbYes)
        return;
    if (apriFn())
        apriFn()(percorso);
    else
        APRI_FILE(percorso);
}

void setApriFileTotali(ApriFileTotali apri) { apriFn() = std::move(apri); }

// Reads top-level items only. Each row has columnCount texts, so blank cells keep their place.
QList<QStringList> testiLista(const QTreeWidget* lista)
{
    QList<QStringList> out;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        const QTreeWidgetItem* it = lista->topLevelItem(i);
        QStringList r;
        for (int c = 0; c < lista->columnCount(); ++c)
            r << it->text(c);
        out << r;
    }
    return out;
}

void chiudiFinestraFiglia(QWidget* w)
{
    // The cast gives null both for another kind of parent and for no parent, so a window standing
    // alone is closed directly.
    if (auto* s = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        s->close();
    else
        w->close();
}

void registraErroreTotali(const QString& testo) { REGISTRA_ERRORE(testo); }

void mostraErroreTotali(const QString& azione, const QString& motivo) { MOSTRA_ERRORE(azione, motivo); }

namespace {

// Places a page's control again whenever the page moves or resizes (the
// tab strip's height is known only once the tab control is laid out).
class PostoInScheda : public QObject {
public:
    // Being a child of the control, the filter is deleted with it. The page's parent is watched as
    // well, because the page's place in the tab control also changes when that parent moves.
    PostoInScheda(QTabWidget* scheda, QWidget* w, const QRect& posto)
        : QObject(w), scheda_(scheda), w_(w), posto_(posto)
    {
        QWidget* pagina = w->parentWidget();
        pagina->installEventFilter(this);
        if (QWidget* pila = pagina->parentWidget())
            pila->installEventFilter(this);
        applica();
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        // Only the control is moved in answer, never the watched page or its parent, so the filter
        // doesn't set itself off. The event itself goes on as usual.
        if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show)
            applica();
        return QObject::eventFilter(o, e);
    }

private:
    // Example: a page starting at (2, 30) and a place of (10, 20) sized 100 by 24 give the corner
    // (8, -10). The top is moved to 2 while the bottom edge stays, so the height shrinks to 12.
    void applica()
    {
        const QPoint origine = w_->parentWidget()->mapTo(scheda_, QPoint(0, 0));
        QRect r(posto_.topLeft() - origine, posto_.isEmpty() ? w_->size() : posto_.size());
        constexpr int margine = 2;
        // An empty place is left untrimmed: its size is read from the control at each call, so a
        // cut would become the control's own size.
        if (!posto_.isEmpty() && r.top() < margine)
            r.setTop(margine);
        w_->setGeometry(r);
    }

    QTabWidget* scheda_;
    QWidget* w_;
    QRect posto_;
};

} // namespace

void posizionaInScheda(QTabWidget* scheda, QWidget* w, const QRect& posto)
{
    new PostoInScheda(scheda, w, posto);
}

float singoloDi(const QVariant& v) { return v.isNull() ? 0.0f : v.toFloat(); }
QString testoDi(const QVariant& v) { return v.isNull() ? QString() : v.toString(); }

// The events run here may delete the object, so callers must build the QPointer before the call
// and test the result before using the object.
bool cediVivo(const QPointer<QObject>& io)
{
    QCoreApplication::processEvents();
    return !io.isNull();
}

// The window may be deleted while this runs. The path, columns and rows are passed by reference
// and must therefore not belong to it, and a window calling this must check that it still exists
// before touching its own members.
void esportaCsvTotali(QObject* finestra, const QString& percorso, const QList<ColonnaCsv>& colonne,
                      const QList<QStringList>& righe)
{
    QPointer<QObject> io(finestra);
    try {
        scriviCsvTotali(percorso, colonne, righe, [&] { return cediVivo(io); });
    } catch (const db::Error& e) {
        mostraErroreTotali(QStringLiteral("ESPORTAZIONE NON RIUSCITA"), e.testo());
        return;
    }
    if (io)
        offriApertura(percorso);
}

} // namespace qz
