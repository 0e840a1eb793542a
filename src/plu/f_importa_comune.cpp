#include "f_importa_comune.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <cfloat>
#include <cmath>

#include "ask.h"
#include "clsfileopensave.h"
#include "cp1252.h"
#include "db.h"
#include "errore.h"
#include "log.h"
#include "paths.h"
#include "plu_record.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

const QString kErrore = QStringLiteral("ERRORE");
const QString kAvviso = QStringLiteral("AVVISO");
const QColor kGiallo(255, 255, 0);

void registra(const db::Error& e) { REGISTRA_ERRORE(e.testo()); }

// The name of the file each staging table was last read from in this run;
// a list staged before it has none.
QHash<QString, QString>& fileLette()
{
    static QHash<QString, QString> lette;
    return lette;
}

} // namespace

QList<ImportaPluBase::Colonna> ImportaPluBase::colonneArticoli(const Colonna& quinta, const Colonna& settima)
{
    using C = Colonna;
    using T = Tipo;
    using F = Filtro;
    using M = Formato;
    return {C{"ID", 0, "Id", T::Id, F::Nessuno, M::Numero, 0},
            C{"CODICE", 1300, "Cod", T::Numero, F::Cifre, M::Numero, 0},
            C{"NOME", 4000, "Descrizione1", T::Testo, F::Testo, M::Testo, 50},
            C{"PREZZO", 1500, "Prezzo", T::Prezzo, F::CifreVirgola, M::Prezzo, 0},
            quinta,
            C{"REP.", 1100, "Reparto", T::Numero, F::Cifre, M::Numero, 0},
            settima,
            C{"N.TAS.", 1100, "NumTasto", T::Numero, F::Cifre, M::Numero, 0},
            C{"IMP.", 1000, "FlgImporta", T::Numero, F::Importa, M::Numero, 0}};
}

ImportaPluBase::ImportaPluBase(const QString& nome, const QString& tabella, const QList<Colonna>& colonne,
                               QWidget* parent)
    : FinestraPluBase(parent), tabella_(tabella), colonne_(colonne)
{
    setObjectName(nome);
    setWindowTitle(QStringLiteral("GESTIONE ARTICOLI"));
    setFont(carattere(QStringLiteral("Arial"), 11));
    sfondo(this, coloreVb(Colori.Colore08));

    lista_ = pluui::creaGriglia(this, QRect(7, 7, 975, 430));

    const pluui::Bottone def[] = {{"Leggi file", Colori.Colore13, 10, 150},
                                  {"Importa nel QZ", Colori.Colore14, 180, 150},
                                  {"Sostituisci", Colori.Colore02, 350, 150},
                                  {"Cancella lista", Colori.Colore15, 545, 150},
                                  {"SI", Colori.Colore07, 755, 90},
                                  {"NO", Colori.Colore01, 865, 90}};
    pluui::creaBottoni(this, def, 480, 45, bt_);
    connect(bt_[0], &QPushButton::clicked, this, [this] { leggiFile(); });
    connect(bt_[1], &QPushButton::clicked, this, [this] { importa(); });
    connect(bt_[3], &QPushButton::clicked, this, [this] { cancellaLista(); });
    connect(bt_[4], &QPushButton::clicked, this, [this] { segna(true); });
    connect(bt_[5], &QPushButton::clicked, this, [this] { segna(false); });

    creaBarraStato(QRect(0, height() - 28, width(), 28));
    fileLista_ = new QLabel(statusBar_);
    fileLista_->setObjectName(QStringLiteral("FileLista"));
    statusBar_->addPermanentWidget(fileLista_);
}

ImportaPluBase::~ImportaPluBase() = default;

QString ImportaPluBase::cella(int riga, int colonna) const { return pluui::testoCella(lista_, riga, colonna); }

void ImportaPluBase::impostaCella(int riga, int colonna, const QString& testo)
{
    pluui::cellaScrivibile(lista_, riga, colonna)->setText(testo);
}

namespace {

bool leggiTutto(const QString& percorso, QByteArray& tutto)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    tutto = f.readAll();
    return f.error() == QFileDevice::NoError;
}

} // namespace

QString ImportaPluBase::senzaControlli(QString testo)
{
    // Control characters, DEL and the codes 128 to 159 that stand for no
    // character: the scales' messages cannot carry them.
    for (QChar& c : testo)
        if (c.unicode() < 32 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u' ';
    return testo;
}

QString ImportaPluBase::senzaRiempimento(const QString& testo)
{
    qsizetype n = testo.size();
    while (n > 0 && testo.at(n - 1) == u' ')
        --n;
    // An all-blank text keeps one blank, as the editor stores an empty one.
    return n == 0 && !testo.isEmpty() ? QStringLiteral(" ") : testo.left(n);
}

QString ImportaPluBase::troppoLungo(int larghezza)
{
    return QStringLiteral("Testo troppo lungo!\r\nAl massimo %1 caratteri.").arg(larghezza);
}

bool ImportaPluBase::leggiRighe(const QString& percorso, QStringList& righe)
{
    QByteArray tutto;
    if (!leggiTutto(percorso, tutto))
        return false;
    const QString testo = fromTextFile(tutto);
    righe.clear();
    qsizetype inizio = 0;
    const qsizetype n = testo.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = testo.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        righe << testo.mid(inizio, i - inizio);
        if (c == u'\r' && i + 1 < n && testo.at(i + 1) == u'\n')
            ++i;
        inizio = i + 1;
    }
    if (inizio < n)
        righe << testo.mid(inizio);
    return true;
}

bool ImportaPluBase::leggiCsv(const QString& percorso, QList<QStringList>& record)
{
    QByteArray byte;
    if (!leggiTutto(percorso, byte))
        return false;
    const QString tutto = fromTextFile(byte);
    record.clear();
    QStringList campi;
    QString campo;
    bool virgolette = false;
    bool inizioCampo = true;
    auto chiudiCampo = [&] {
        campi << senzaControlli(campo);
        campo.clear();
        inizioCampo = true;
    };
    const qsizetype n = tutto.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = tutto.at(i);
        if (virgolette) {
            if (c != u'"')
                campo += c;
            else if (i + 1 < n && tutto.at(i + 1) == u'"')
                campo += u'"', ++i;
            else
                virgolette = false;
            continue;
        }
        if (c == u'"' && inizioCampo) {
            virgolette = true;
            inizioCampo = false;
            continue;
        }
        inizioCampo = false;
        if (c == u';') {
            chiudiCampo();
        } else if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < n && tutto.at(i + 1) == u'\n')
                ++i;
            chiudiCampo();
            record << campi;
            campi.clear();
        } else {
            campo += c;
        }
    }
    if (virgolette)
        return false;
    // The line end after the last record opens no further record.
    if (!campi.isEmpty() || !campo.isEmpty()) {
        chiudiCampo();
        record << campi;
    }
    return true;
}

QString ImportaPluBase::mostra(const Colonna& c, const QVariant& v) const
{
    if (v.isNull())
        return QString();
    switch (c.formato) {
    case Formato::Prezzo: {
        const float f = v.toFloat();
        return Format(QString::number(double(f), 'g', 7).toDouble(), QStringLiteral("#0.00"));
    }
    case Formato::Numero:
        return Format(v.toDouble(), QStringLiteral("#0"));
    case Formato::Testo:
        break;
    }
    return v.toString();
}

void ImportaPluBase::RIEMPI_LISTA()
{
    QTableWidget* t = lista_;
    t->clear();
    t->setRowCount(1);
    t->setColumnCount(int(colonne_.size()));
    t->setRowHeight(0, 330 / 15);
    QStringList campi;
    for (int c = 0; c < colonne_.size(); ++c) {
        t->setColumnWidth(c, colonne_[c].larghezza / 15);
        t->setColumnHidden(c, colonne_[c].larghezza == 0);
        t->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(colonne_[c].intestazione)));
        campi << QLatin1Char('"') + QString::fromLatin1(colonne_[c].campo) + QLatin1Char('"');
    }
    QList<QVariantList> righe;
    try {
        if (!Archivio.DB)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        righe = Archivio.DB->select(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"Cod\", \"Id\"")
                                        .arg(campi.join(u','), tabella_));
    } catch (const db::Error& e) {
        registra(e);
    }
    t->setRowCount(1 + int(righe.size()));
    const bool eraOccupato = occupato_;
    occupato_ = true;
    int r = 1;
    for (const QVariantList& v : righe) {
        for (int c = 0; c < colonne_.size(); ++c)
            t->setItem(r, c, new QTableWidgetItem(mostra(colonne_[c], v.value(c))));
        ++r;
        // Not while the window is being built: a menu click handled here
        // would open a second one.
        if (isVisible())
            QCoreApplication::processEvents();
    }
    occupato_ = eraOccupato;
    pluui::chiudiRiempimento(t);
}

void ImportaPluBase::CONTA_RIGHE()
{
    int n = 0;
    try {
        if (Archivio.DB)
            n = Archivio.DB->scalar(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(tabella_)).toInt();
    } catch (const db::Error&) {
        n = 0;
    }
    numRighe_ = n;
    pannello_->setText(QStringLiteral(" Righe : ") + QString::number(n));
    const auto letto = fileLette().constFind(tabella_);
    if (n == 0)
        fileLista_->clear();
    else if (letto != fileLette().constEnd())
        fileLista_->setText(QStringLiteral("Lista letta da: ") + *letto + QLatin1Char(' '));
    else
        fileLista_->setText(QStringLiteral("Lista letta in precedenza "));
}

QString ImportaPluBase::FileLista() const { return fileLista_->text(); }

bool ImportaPluBase::sostituisciStaging(const QStringList& campi, const QList<QVariantList>& righe)
{
    try {
        if (!Archivio.DB)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        QStringList nomi, segni;
        for (const QString& c : campi) {
            nomi << QLatin1Char('"') + c + QLatin1Char('"');
            segni << QStringLiteral("?");
        }
        const QString insert = QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                                   .arg(tabella_, nomi.join(u','), segni.join(u','));
        db::Transaction tr(*Archivio.DB);
        Archivio.DB->execute(QStringLiteral("DELETE FROM \"%1\"").arg(tabella_));
        for (const QVariantList& r : righe)
            Archivio.DB->execute(insert, r);
        tr.commit();
    } catch (const db::Error& e) {
        // The user hears only that the file was not taken: the reason goes
        // to the log.
        REGISTRA_ERRORE(QStringLiteral("LISTA NON SALVATA"), e.testo());
        return false;
    }
    return true;
}

bool ImportaPluBase::daImportare(const QVariant& segno, const QVariant& cod)
{
    return !segno.isNull() && segno.toInt() == 1 && !cod.isNull() && cod.toInt() > 0;
}

void ImportaPluBase::scriviArticoli(const QList<Articolo>& articoli)
{
    db::Cursor* plu = Archivio.PLU.get();
    if (!Archivio.DB || !plu)
        throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
    // All marked rows or none; nothing else may write in between, so the
    // loop does not yield.
    db::Transaction tr(*Archivio.DB);
    const QString cod = QStringLiteral("Cod");
    try {
        for (const Articolo& a : articoli) {
            if (plu->seek(a.colonne.value(cod).toInt())) {
                plu->edit();
            } else {
                plu->addNew();
                plu->set(cod, a.colonne.value(cod));
            }
            for (auto it = a.colonne.cbegin(); it != a.colonne.cend(); ++it)
                if (it.key() != cod)
                    plu->set(it.key(), it.value());
            plu->set(QStringLiteral("FlgVariato"), 1);
            plu->set(QStringLiteral("CampiModificati"), mascheraPiena());
            plu->update();
        }
    } catch (...) {
        if (plu->editing())
            plu->cancelUpdate();
        throw;
    }
    tr.commit();
}

void ImportaPluBase::mostraCella(int id, const QString& colonna)
{
    int c = 1;
    for (int k = 1; k < colonne_.size(); ++k)
        if (QLatin1String(colonne_[k].campo) == colonna)
            c = k;
    for (int r = 1; r < lista_->rowCount(); ++r) {
        if (Val(cella(r, 0)) == id) {
            lista_->setCurrentCell(r, c);
            break;
        }
    }
    lista_->setFocus();
}

void ImportaPluBase::leggiFile()
{
    if (occupato_)
        return;
    QString nome = QStringLiteral("*.CSV");
    clsFileOpenSave dialogo;
    FileDialogArgs a;
    a.FileName = nome;
    a.InitDir = programFolder();
    a.DlgTitle = QStringLiteral("SELEZIONE FILE ARTICOLI");
    a.Filter = QStringLiteral("All (*.*)| *.*");
    a.FileMustExist = true;
    a.owner = this;
    if (!dialogo.VBGetOpenFileName(a) || a.FileName.isEmpty() || !QFileInfo(a.FileName).isFile())
        return;
    occupato_ = true;
    QString motivo;
    const bool ok = leggiNelloStaging(a.FileName, motivo);
    occupato_ = false;
    if (!ok) {
        // The staged list stays the one read before, and the status line
        // keeps naming its file: it is not taken for the file just chosen.
        MsgBox(QStringLiteral("FILE NON CORRETTO!") + (motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + motivo),
               vbOKOnly, kErrore, 3);
        return;
    }
    fileLette().insert(tabella_, QFileInfo(a.FileName).fileName());
    RIEMPI_LISTA();
    CONTA_RIGHE();
    MsgBox(QStringLiteral("FINITO!"), vbOKCancel, kAvviso, 1);
}

void ImportaPluBase::importa()
{
    if (occupato_)
        return;
    if (MsgBox(QStringLiteral("CONFERMI?"), vbYesNo, kAvviso, 1) != vbYes)
        return;
    try {
        const QList<Articolo> articoli = articoliSegnati();
        // Every value is checked before anything is written: a refused one
        // is shown in the grid, and the list stays for a correction.
        for (const Articolo& a : articoli) {
            if (const auto rifiutato = CONTROLLA_PLU(a.colonne, a.colonne.value(QStringLiteral("Cod")).toInt())) {
                mostraCella(a.id, QLatin1String(rifiutato->colonna));
                return;
            }
        }
        scriviArticoli(articoli);
    } catch (const db::Error& e) {
        // Nothing was written: the list stays for another try.
        pluui::avvisaErrore(e);
        return;
    }
    if (MsgBox(QStringLiteral("CANCELLO LA LISTA?"), vbYesNo, kAvviso, 1) == vbYes) {
        try {
            Archivio.DB->execute(QStringLiteral("DELETE FROM \"%1\"").arg(tabella_));
        } catch (const db::Error& e) {
            registra(e);
        }
    }
    RIEMPI_LISTA();
    CONTA_RIGHE();
}

void ImportaPluBase::cancellaLista()
{
    if (occupato_)
        return;
    if (MsgBox(QStringLiteral("CONFERMI CANCELLAZIONE?"), vbYesNo, kAvviso, 1) != vbYes)
        return;
    try {
        if (Archivio.DB)
            Archivio.DB->execute(QStringLiteral("DELETE FROM \"%1\"").arg(tabella_));
    } catch (const db::Error& e) {
        registra(e);
    }
    RIEMPI_LISTA();
    CONTA_RIGHE();
}

void ImportaPluBase::segna(bool si)
{
    if (occupato_)
        return;
    const int r = lista_->currentRow();
    if (r < 1)
        return;
    const int c = int(colonne_.size()) - 1;
    lista_->setCurrentCell(r, c);
    impostaCella(r, c, si ? QStringLiteral("1") : QStringLiteral("0"));
    COMMIT_CELLA(r, c);
}

bool ImportaPluBase::valoreAmmesso(int colonna, const QString& testo, bool avvisa) const
{
    const Colonna& c = colonne_.at(colonna);
    switch (c.tipo) {
    case Tipo::Id:
        return false;
    case Tipo::Numero: {
        // As COMMIT_CELLA reads it: the number the text begins with.
        const double v = Val(testo);
        if (!avvisa)
            return v >= -32768.5 && v <= 32767.5;
        return CONTROLLA_VALORE(QString::number(v), -32768, 32767);
    }
    case Tipo::Prezzo: {
        QString t = testo;
        t.replace(u'.', u'|');
        t.replace(u',', u'.');
        const double v = Val(t);
        if (!avvisa)
            return std::fabs(v) <= double(FLT_MAX);
        return CONTROLLA_VALORE(QString::number(v), -FLT_MAX, FLT_MAX);
    }
    case Tipo::Testo:
        if (c.lunghezza > 0 && testo.size() > c.lunghezza) {
            if (avvisa)
                MsgBox(troppoLungo(c.lunghezza), vbOKOnly, kErrore, 3);
            return false;
        }
        return true;
    }
    return false;
}

void ImportaPluBase::COMMIT_CELLA(int riga, int colonna)
{
    if (riga < 1 || colonna < 1 || colonna >= colonne_.size())
        return;
    const Colonna& c = colonne_[colonna];
    const QString testo = cella(riga, colonna);
    QVariant valore;
    bool scrivi = true;
    switch (c.tipo) {
    case Tipo::Id:
        scrivi = false;
        break;
    case Tipo::Numero: {
        const double v = Val(testo);
        if (v < -32768.5 || v > 32767.5) {
            scrivi = false;
            break;
        }
        try {
            valore = int(CInt(v));
        } catch (const db::Error&) {
            scrivi = false;
        }
        break;
    }
    case Tipo::Prezzo: {
        // "," is the decimal separator here; a "." ends the number.
        QString t = testo;
        t.replace(u'.', u'|');
        t.replace(u',', u'.');
        valore = Val(t);
        break;
    }
    case Tipo::Testo:
        valore = testo;
        break;
    }
    if (scrivi) {
        const double id = Val(cella(riga, 0));
        try {
            if (!Archivio.DB)
                throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
            Archivio.DB->execute(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"Id\" = ?")
                                     .arg(tabella_, QString::fromLatin1(c.campo)),
                                 {valore, id});
        } catch (const db::Error& e) {
            // A value that does not fit its column is simply not stored.
            if (e.numero() != db::ErrTooLong && e.numero() != db::ErrRange && e.numero() != db::ErrType)
                registra(e);
        }
    }
    pluui::cellaScrivibile(lista_, riga, colonna)->setBackground(kGiallo);
}

bool ImportaPluBase::accetta(int colonna, QChar ch) const
{
    auto in = [ch](const char* ammessi) { return QString::fromLatin1(ammessi).contains(ch); };
    switch (colonne_[colonna].filtro) {
    case Filtro::Nessuno: return false;
    case Filtro::Cifre: return in("1234567890");
    case Filtro::CifreVirgola: return in("1234567890,");
    case Filtro::Barcode: return in("1234567890PTWCVNOK");
    case Filtro::Importa: return in("10");
    case Filtro::Testo: return pluui::carattereTesto(ch);
    }
    return false;
}

bool ImportaPluBase::eventFilter(QObject* o, QEvent* e)
{
    if (o == lista_ && e->type() == QEvent::KeyPress)
        return tasto(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(o, e);
}

bool ImportaPluBase::tasto(QKeyEvent* k)
{
    // Esc is the window's: it closes it.
    if (k->key() == Qt::Key_Escape)
        return false;
    if (pluui::tastoDiMovimento(k->key()))
        return false; // the grid moves its current cell
    const int r = lista_->currentRow();
    const int c = lista_->currentColumn();
    if (occupato_ || r < 1 || c < 1 || c >= colonne_.size())
        return true;
    if (k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete) {
        QString t = cella(r, c);
        t.chop(1);
        impostaCella(r, c, t);
        COMMIT_CELLA(r, c);
        return true;
    }
    const QString s = k->text();
    // A key that would make a value its column cannot hold is refused, as a
    // full text box refuses it: the cell never shows what is not stored.
    if (s.size() == 1 && s.at(0).unicode() >= 32 && accetta(c, s.at(0)) && valoreAmmesso(c, cella(r, c) + s, false)) {
        impostaCella(r, c, cella(r, c) + s);
        COMMIT_CELLA(r, c);
    }
    // Every other key edits nothing and does not search the grid.
    return true;
}

} // namespace qz
