/*
 * Reads an article text file into a staging table, shows that table in an editable grid and writes
 * the rows marked for import into the article table. FileTesto delivers decoded lines, recordCsv
 * joins them into records, and sostituisciStaging swaps the staged list in one transaction; the
 * grid is then filled from the table. Editing, marking, importing and clearing first compare the
 * rows last shown with the database, since another running instance may have changed them. The
 * occupato_ flag keeps these actions from starting during a read or a fill, because filling the
 * grid handles pending events.
 */
#include "f_importa_comune.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringDecoder>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <algorithm>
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
    // Shared by every window of the run and keyed by table name. An empty name is a state of its
    // own: it marks a list that another instance changed.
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
    // Positions matter: other methods take the Id from column 0, sort on the code in column 1 and
    // write the import mark into the last column. Widths are divided by 15 for display, so 1500
    // becomes 100 pixels, and a width of 0 hides the column. The last number is the longest text
    // accepted, where 0 sets no limit.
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
    setFont(carattere(QStringLiteral("Arial"), 15));
    sfondo(this, coloreVb(Colori.Colore08));

    lista_ = pluui::creaGriglia(this, QRect(7, 7, 975, 430));

    const pluui::Bottone def[] = {{"Leggi file", Colori.Colore13, 10, 150},
                                  {"Importa nel QZ", Colori.Colore14, 180, 150},
                                  {"Sostituisci", Colori.Colore02, 350, 150},
                                  {"Cancella lista", Colori.Colore15, 545, 150},
                                  {"SI", Colori.Colore07, 755, 90},
                                  {"NO", Colori.Colore01, 865, 90}};
    pluui::creaBottoni(this, def, 480, 45, bt_);
    // The indexes follow the order of the table above, so a button inserted in the middle would
    // shift the handlers of those after it.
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

// Changes the grid alone; COMMIT_CELLA has to follow for the value to reach the staging table.
void ImportaPluBase::impostaCella(int riga, int colonna, const QString& testo)
{
    pluui::cellaScrivibile(lista_, riga, colonna)->setText(testo);
}

namespace {

// Bytes asked of the file at a time. With the line limit below, the buffer stays at about two
// blocks however big the file is.
constexpr qsizetype kBlocco = 64 * 1024;
// No line of an article file comes near this: a longer one (a file that
// is no text, or a quote left open) is refused rather than held whole.
constexpr qsizetype kRigaMassima = 64 * 1024;

} // namespace

// Reads the whole file once to choose the encoding, then rewinds it for riga. It counts as UTF-8
// if some byte is above 127 and the lines tested from there on all decode; one bad line makes the
// whole file code page 1252. The bytes C3 A8 pass as one letter, while a lone E8 before a plain
// letter fails. Pure ASCII leaves utf8_ false, which gives the same text.
bool ImportaPluBase::FileTesto::apri(const QString& percorso, QString& motivo)
{
    // A folder, a FIFO or a device is refused before it is opened: reading
    // one would fail, never end or never begin.
    motivo = motivoNonLeggibile(percorso);
    if (!motivo.isEmpty())
        return false;
    file_.setFileName(percorso);
    if (!file_.open(QIODevice::ReadOnly)) {
        motivo = motivoFile(file_);
        return false;
    }
    // First pass: the encoding, one line at a time (a line end is never
    // inside a UTF-8 sequence).
    bool alti = false;
    bool valido = true;
    QByteArray linea, fine;
    while (rigaByte(linea, fine)) {
        // The byte order mark goes before the test, as its own bytes are above 127 and would make
        // a plain ASCII file look like one with accents. rigaByte has already counted this line,
        // so the first is number 1.
        if (numero_ == 1 && linea.startsWith("\xEF\xBB\xBF"))
            linea.remove(0, 3);
        for (const char c : std::as_const(linea)) {
            if (static_cast<unsigned char>(c) > 127) {
                alti = true;
                break;
            }
        }
        if (alti && valido) {
            // Stateless makes a sequence cut off at the end of the line an error at once, instead
            // of being held back for more input.
            QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
            const QString prova = utf8.decode(linea);
            valido = !utf8.hasError();
        }
    }
    // The loop ends in the same way at the end of the file and on a failure; motivo_ tells the two
    // apart.
    if (!motivo_.isEmpty() || !file_.seek(0)) {
        motivo = motivo_.isEmpty() ? motivoFile(file_) : motivo_;
        return false;
    }
    // Everything the first pass moved is put back. With finito_ still set, riempi would refuse to
    // read, and line numbers in messages would go on from the first pass.
    utf8_ = alti && valido;
    buffer_.clear();
    posizione_ = 0;
    finito_ = false;
    numero_ = 0;
    return true;
}

// Appends one block after dropping the bytes already consumed. This moves posizione_ to 0, so a
// caller must keep distances from posizione_ and not buffer indexes. False means end of file or a
// read error, and only the error leaves a reason in motivo_.
bool ImportaPluBase::FileTesto::riempi()
{
    if (finito_)
        return false;
    buffer_.remove(0, posizione_);
    posizione_ = 0;
    const QByteArray letti = file_.read(kBlocco);
    if (letti.isEmpty()) {
        finito_ = true;
        if (file_.error() != QFileDevice::NoError)
            motivo_ = motivoFile(file_);
        return false;
    }
    buffer_ += letti;
    return true;
}

// Takes the next line and, apart from it, the CR, LF or CR LF that ended it. "A;1", CR LF, "B"
// gives "A;1" with a two-byte end, then "B" with an empty end. Once motivo_ is set every further
// call fails, so an error cannot be mistaken for a later good line.
bool ImportaPluBase::FileTesto::rigaByte(QByteArray& linea, QByteArray& fine)
{
    linea.clear();
    fine.clear();
    if (!motivo_.isEmpty())
        return false;
    // The search resumes from here after a refill, so the start of a long line is not scanned
    // again with each block.
    qsizetype cerca = posizione_;
    for (;;) {
        qsizetype i = cerca;
        while (i < buffer_.size() && buffer_.at(i) != '\r' && buffer_.at(i) != '\n')
            ++i;
        // Tested even when the line end has been found: 65536 bytes pass and 65537 are refused.
        // The line is not counted yet, hence the 1 added in the message.
        if (i - posizione_ > kRigaMassima) {
            motivo_ = QStringLiteral("Riga %1 troppo lunga: non e' un file di articoli.").arg(numero_ + 1);
            return false;
        }
        if (i < buffer_.size()) {
            // A CR at the end of what was read may be followed by an LF.
            if (buffer_.at(i) == '\r' && i + 1 == buffer_.size()) {
                // Without looking ahead, a CR LF split between two blocks would be taken as two
                // line ends: an extra empty line, and every later number off by one. If the file
                // ends here, the CR alone closes the line.
                const qsizetype dove = i - posizione_;
                if (riempi()) {
                    cerca = posizione_ + dove;
                    continue;
                }
                if (!motivo_.isEmpty())
                    return false;
                i = posizione_ + dove;
            }
            linea = buffer_.mid(posizione_, i - posizione_);
            const qsizetype lungo = buffer_.at(i) == '\r' && i + 1 < buffer_.size() && buffer_.at(i + 1) == '\n' ? 2 : 1;
            fine = buffer_.mid(i, lungo);
            posizione_ = i + lungo;
            ++numero_;
            return true;
        }
        // Nothing left over means the file ended with a line end, and no empty line is added after
        // it. Otherwise the rest is returned as the last line.
        const qsizetype letto = i - posizione_;
        if (!riempi()) {
            if (!motivo_.isEmpty() || letto == 0)
                return false;
            // The last line, without a line end.
            linea = buffer_.mid(posizione_);
            posizione_ = buffer_.size();
            ++numero_;
            return true;
        }
        cerca = posizione_ + letto;
    }
}

// Decodes with the encoding chosen by apri, so apri must have succeeded first. The text is
// composed, so that a letter "e" followed by a separate acute accent becomes one character, which
// counts once against the width and exists in code page 1252.
bool ImportaPluBase::FileTesto::riga(QString& testo, QString* fine)
{
    QByteArray linea, finale;
    if (!rigaByte(linea, finale))
        return false;
    if (numero_ == 1 && linea.startsWith("\xEF\xBB\xBF"))
        linea.remove(0, 3);
    testo = (utf8_ ? QString::fromUtf8(linea) : fromCp1252(linea)).normalized(QString::NormalizationForm_C);
    if (fine)
        *fine = QString::fromLatin1(finale);
    return true;
}

// Each one is replaced by a blank rather than removed, so the length stays the same and words do
// not run together: a tab between two words becomes a space.
QString ImportaPluBase::senzaControlli(QString testo)
{
    // Control characters, DEL and the codes 128 to 159 that stand for no
    // character: the scales' messages cannot carry them.
    for (QChar& c : testo)
        if (c.unicode() < 32 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F))
            c = u' ';
    return testo;
}

// Drops blanks at the end and keeps those in front: "  AB  " becomes "  AB", three blanks become
// one, and an empty text stays empty.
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

// Reads one record, which spans several lines if a quoted field holds line ends. 12;"Pane
// ""A""";1,50 gives the fields 12, Pane "A" and 1,50. False with an empty motivo is the end of the
// file; with a reason it is a failure. riga gets the number of the line where the record starts,
// and an empty line gives one empty field.
bool ImportaPluBase::recordCsv(FileTesto& file, QStringList& campi, qint64* riga, QString& motivo)
{
    campi.clear();
    QString linea, fine;
    if (!file.riga(linea, &fine)) {
        motivo = file.motivo();
        return false;
    }
    if (riga)
        *riga = file.numero();
    const qint64 inizio = file.numero();
    QString campo;
    qsizetype lunghezza = 0;
    bool virgolette = false;
    bool inizioCampo = true;
    // Control characters are replaced once the field is complete, so a line end kept inside quotes
    // turns into blanks as well.
    auto chiudiCampo = [&] {
        campi << senzaControlli(campo);
        campo.clear();
        inizioCampo = true;
    };
    for (;;) {
        const qsizetype n = linea.size();
        for (qsizetype i = 0; i < n; ++i) {
            const QChar c = linea.at(i);
            if (virgolette) {
                if (c != u'"')
                    campo += c;
                else if (i + 1 < n && linea.at(i + 1) == u'"')
                    campo += u'"', ++i;
                else
                    virgolette = false;
                continue;
            }
            // A quote opens a quoted field only as its first character; elsewhere it is plain
            // text, so 5"x stays as it is. Text after the closing quote is appended: "AB"C gives
            // ABC.
            if (c == u'"' && inizioCampo) {
                virgolette = true;
                inizioCampo = false;
                continue;
            }
            inizioCampo = false;
            if (c == u';')
                chiudiCampo();
            else
                campo += c;
        }
        if (!virgolette)
            break;
        // The line end belongs to the quoted field; the record goes on.
        campo += fine;
        // Each line has its own limit, but a quote left open could still gather line after line
        // until the end of the file. This sum bounds the whole record, and the message names the
        // line where it began, not the one reached.
        lunghezza += n;
        if (lunghezza > kRigaMassima || !file.riga(linea, &fine)) {
            motivo = file.motivo().isEmpty()
                         ? QStringLiteral("Riga %1: virgolette aperte e mai chiuse.").arg(inizio)
                         : file.motivo();
            return false;
        }
    }
    // The last field has no semicolon behind it. A line such as "a;" therefore gives two fields,
    // the second one empty.
    chiudiCampo();
    return true;
}

// An empty result means the text is accepted. With a width of 50, 50 characters pass and 51 are
// refused.
QString ImportaPluBase::testoNonAmmesso(const QString& testo, int larghezza)
{
    const QString fuori = primoFuoriCp1252(testo);
    if (!fuori.isEmpty())
        return QStringLiteral("il carattere %1 non si puo' inviare alle bilance.").arg(nomeCarattere(fuori));
    if (testo.size() > larghezza)
        return troppoLungo(larghezza);
    return {};
}

// The reason is joined with + and not passed through arg, so a percent sign followed by a digit in
// it is not taken for a placeholder.
QString ImportaPluBase::inRiga(qint64 riga, const char* colonna, const QString& motivo)
{
    return QStringLiteral("Riga %1, %2: ").arg(riga).arg(QLatin1String(colonna)) + motivo;
}

QString ImportaPluBase::troppeRighe(int massimo)
{
    return QStringLiteral("Il file ha piu' di %1 articoli: una lista non ne puo' contenere di piu'.").arg(massimo);
}

// A null shows as an empty cell. A price is stored in single precision, where 2.675 is really
// 2.67499995; rounding to seven significant digits first restores 2.675, so that the two decimals
// shown come from the price as entered.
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

// Rebuilds the grid from the staging table. Row 0 holds the headings, so data starts at row 1 and
// the other methods refuse rows below that. If the table cannot be read, only the headings remain.
void ImportaPluBase::RIEMPI_LISTA()
{
    QTableWidget* t = lista_;
    t->clear();
    t->setRowCount(1);
    t->setColumnCount(int(colonne_.size()));
    t->setRowHeight(0, 330 / 15);
    for (int c = 0; c < colonne_.size(); ++c) {
        t->setColumnWidth(c, colonne_[c].larghezza / 15);
        t->setColumnHidden(c, colonne_[c].larghezza == 0);
        t->setItem(0, c, new QTableWidgetItem(QString::fromLatin1(colonne_[c].intestazione)));
    }
    QList<QVariantList> righe;
    mostrate_.clear();
    // Read before the rows. Should another instance commit between the two reads, the old count
    // differs at the next check and the rows are compared; in the opposite order the new count
    // would vouch for old rows.
    versione_ = versioneDatabase();
    try {
        mostrate_ = righeStaging();
        // Only the copy is sorted: mostrate_ must stay in Id order, since listaInvariata compares
        // it with a fresh query in that order. Equal codes keep their Id order, so codes 7, 3, 7
        // with Ids 1, 2, 3 are shown as Ids 2, 1, 3.
        righe = mostrate_;
        std::stable_sort(righe.begin(), righe.end(), [](const QVariantList& a, const QVariantList& b) {
            return a.value(1).toLongLong() < b.value(1).toLongLong();
        });
    } catch (const db::Error& e) {
        registra(e);
    }
    t->setRowCount(1 + int(righe.size()));
    // Handling events during the fill lets clicks and keys in, and the flag makes their handlers
    // return. The earlier value is restored rather than cleared, so a caller that was already busy
    // stays so.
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

// Values come back in the order of colonne_, so an index into a row is also the grid column. The
// optional condition lets COMMIT_CELLA reread a single row in the same form.
QList<QVariantList> ImportaPluBase::righeStaging(const QString& dove, const QVariantList& valori) const
{
    if (!Archivio.DB)
        throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
    QStringList campi;
    for (const Colonna& c : colonne_)
        campi << QLatin1Char('"') + QString::fromLatin1(c.campo) + QLatin1Char('"');
    // Id first: the grid's first column.
    return Archivio.DB->select(
        QStringLiteral("SELECT %1 FROM \"%2\" %3 ORDER BY \"Id\"").arg(campi.join(u','), tabella_, dove), valori);
}

QVariant ImportaPluBase::versioneDatabase() const
{
    // Changes only when another connection commits: the own writes of this
    // program do not count.
    try {
        if (Archivio.DB) {
            const QVariant v = Archivio.DB->scalar(QStringLiteral("PRAGMA data_version"));
            // The count belongs to its connection: one opened afresh (the
            // file replaced, the database reopened) starts another.
            return QStringLiteral("%1/%2").arg(Archivio.DB->apertura()).arg(v.toLongLong());
        }
    } catch (const db::Error&) {
    }
    // An invalid value stands for "not known"; listaInvariata then compares the rows themselves.
    return {};
}

// An equal count settles it without reading the list. A different one says only that something was
// committed elsewhere, perhaps in another table, so the rows decide. If they are equal the new
// count is kept, which makes the next check quick again.
bool ImportaPluBase::listaInvariata()
{
    const QVariant v = versioneDatabase();
    if (v.isValid() && v == versione_)
        return true;
    try {
        if (righeStaging() != mostrate_)
            return false;
    } catch (const db::Error& e) {
        registra(e);
        return false;
    }
    versione_ = v;
    return true;
}

// False means that the user has been told and the grid reloaded, so the caller must stop: the row
// and cell it was about to use may hold something else now.
bool ImportaPluBase::listaPropria()
{
    if (listaInvariata())
        return true;
    // Whoever changed it, the list shown is no longer the staged one.
    fileLette().insert(tabella_, QString());
    RIEMPI_LISTA();
    CONTA_RIGHE();
    MsgBox(QStringLiteral("LISTA CAMBIATA DA UN ALTRO QZ!\r\nUn altro QZ aperto sullo stesso archivio ha letto o "
                          "modificato la lista da importare: nulla e' stato fatto. La finestra ora mostra la "
                          "lista attuale: controllarla, o leggere di nuovo il file, prima di continuare."),
           vbOKOnly, kErrore, 3);
    return false;
}

// The count comes from the table, not the grid, and a failed query counts as zero. The status text
// depends on fileLette, so a caller that changes the file name must do so before this call.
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
    else if (letto != fileLette().constEnd() && letto->isEmpty())
        fileLista_->setText(QStringLiteral("Lista cambiata da un altro QZ "));
    else if (letto != fileLette().constEnd())
        fileLista_->setText(QStringLiteral("Lista letta da: ") + *letto + QLatin1Char(' '));
    else
        fileLista_->setText(QStringLiteral("Lista letta in precedenza "));
}

QString ImportaPluBase::FileLista() const { return fileLista_->text(); }

// Deleting and inserting share one transaction, so a row that fails leaves the earlier list in
// place. Each row must hold its values in the order of campi: three fields give VALUES (?,?,?).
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
        // The file was good: the reason is the database's (a full disk, a
        // lock), told by leggiFile.
        erroreStaging_ = e.testo();
        return false;
    }
    return true;
}

// The mark must be exactly 1 and the code above 0, so a marked row with code 0 or with no code is
// passed over.
bool ImportaPluBase::daImportare(const QVariant& segno, const QVariant& cod)
{
    return !segno.isNull() && segno.toInt() == 1 && !cod.isNull() && cod.toInt() > 0;
}

// Looks each article up by its code: one that exists is edited, and columns not listed in colonne
// keep their values; an unknown code gets a new row.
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
            // The code is left out because it is the key the row was found by, or has just been
            // set on the new row.
            for (auto it = a.colonne.cbegin(); it != a.colonne.cend(); ++it)
                if (it.key() != cod)
                    plu->set(it.key(), it.value());
            // Set for every article written, even if its values equal those already stored, as
            // nothing is compared here.
            plu->set(QStringLiteral("FlgVariato"), 1);
            plu->set(QStringLiteral("CampiModificati"), mascheraPiena());
            plu->update();
        }
    } catch (...) {
        // The cursor is shared through Archivio, so an edit left open here would still be pending
        // for whoever uses it next.
        if (plu->editing())
            plu->cancelUpdate();
        throw;
    }
    // importa calls this inside a transaction of its own, whose commit follows this one.
    tr.commit();
}

// Searches by Id because the grid is sorted by code, so the place of an article in the import list
// says nothing about its row. A column name the grid does not have falls back to column 1.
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
    if (!dialogo.VBGetOpenFileName(a) || a.FileName.isEmpty())
        return;
    const QString scelto = QFileInfo(a.FileName).fileName();
    // Tested before the read so that a file that cannot be opened gets its own message, not the
    // one for wrong contents.
    const QString perche = motivoNonLeggibile(a.FileName);
    if (!perche.isEmpty()) {
        MsgBox(QStringLiteral("IMPOSSIBILE LEGGERE %1!\r\n").arg(scelto) + perche + QLatin1Char('.'), vbOKOnly,
               kErrore, 3);
        return;
    }
    occupato_ = true;
    QString motivo;
    // sostituisciStaging fills this when the database refuses the list. Cleared first, it tells
    // that case from a bad file and cannot carry over a reason from an earlier read.
    erroreStaging_.clear();
    const bool ok = leggiNelloStaging(a.FileName, motivo);
    occupato_ = false;
    // The staged list stays the one read before, and the status line keeps
    // naming its file: it is not taken for the file just chosen.
    if (!ok && !erroreStaging_.isEmpty()) {
        MOSTRA_ERRORE(QStringLiteral("LISTA NON SALVATA! Il file %1 e' corretto, ma l'archivio non ha accolto la "
                                     "lista:")
                          .arg(scelto),
                      erroreStaging_);
        return;
    }
    if (!ok) {
        MsgBox(QStringLiteral("FILE NON CORRETTO!") + (motivo.isEmpty() ? QString() : QStringLiteral("\r\n") + motivo),
               vbOKOnly, kErrore, 3);
        return;
    }
    // Recorded only after a successful read, and before CONTA_RIGHE, which puts the name in the
    // status line.
    fileLette().insert(tabella_, scelto);
    RIEMPI_LISTA();
    CONTA_RIGHE();
    MsgBox(QStringLiteral("FINITO!"), vbOKCancel, kAvviso, 1);
}

void ImportaPluBase::importa()
{
    if (occupato_ || !listaPropria())
        return;
    if (MsgBox(QStringLiteral("CONFERMI?"), vbYesNo, kAvviso, 1) != vbYes)
        return;
    bool cambiata = false;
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
        if (!Archivio.DB)
            throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
        // The list is checked again under the write lock: what is written is
        // what was shown, never a list another QZ staged meanwhile.
        db::Transaction tr(*Archivio.DB);
        // listaInvariata and not listaPropria, because the latter opens a message box and the
        // transaction would stay open until the user answered. The flag carries the result out of
        // the block, and the message follows once the transaction has ended.
        if (listaInvariata()) {
            scriviArticoli(articoli);
            tr.commit();
        } else {
            cambiata = true;
        }
    } catch (const db::Error& e) {
        // Nothing was written: the list stays for another try.
        pluui::avvisaErrore(e);
        return;
    }
    if (cambiata) {
        listaPropria();
        return;
    }
    // The list is checked once more after the answer, since the question may have stayed open for
    // long. If it changed meanwhile it is not deleted, though the import itself stands.
    if (MsgBox(QStringLiteral("CANCELLO LA LISTA?"), vbYesNo, kAvviso, 1) == vbYes && listaPropria()) {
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
    if (occupato_ || !listaPropria())
        return;
    if (MsgBox(QStringLiteral("CONFERMI CANCELLAZIONE?"), vbYesNo, kAvviso, 1) != vbYes)
        return;
    // The first check makes the user decide on the current list; this one covers a change made
    // while the question was open.
    if (!listaPropria())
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

// Sets the mark through the cell and COMMIT_CELLA, the same path as a typed value. With no current
// row, or with the heading row, nothing happens.
void ImportaPluBase::segna(bool si)
{
    if (occupato_ || !listaPropria())
        return;
    const int r = lista_->currentRow();
    if (r < 1)
        return;
    const int c = int(colonne_.size()) - 1;
    lista_->setCurrentCell(r, c);
    impostaCella(r, c, si ? QStringLiteral("1") : QStringLiteral("0"));
    COMMIT_CELLA(r, c);
}

// Tells whether a text would fit its column before it is stored. With avvisa false it is silent,
// which suits a test made at each key; with true, a value out of range goes through
// CONTROLLA_VALORE and a text too long opens a message.
bool ImportaPluBase::valoreAmmesso(int colonna, const QString& testo, bool avvisa) const
{
    const Colonna& c = colonne_.at(colonna);
    switch (c.tipo) {
    case Tipo::Id:
        return false;
    case Tipo::Numero: {
        // As COMMIT_CELLA reads it: the number the text begins with.
        const double v = Val(testo);
        // With 3276 in the cell, a further 5 gives 32765 and is accepted, while an 8 gives 32768
        // and is refused.
        if (!avvisa)
            return v >= -32768.5 && v <= 32767.5;
        return CONTROLLA_VALORE(QString::number(v), -32768, 32767);
    }
    case Tipo::Prezzo: {
        QString t = testo;
        // "12,5" is read as 12.5. In "1.234,5" the point becomes a bar, where the number stops, so
        // the value is 1 and not 1234.5.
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

// Stores one grid cell in the staging table under the Id in column 0 of its row. Headings and the
// Id column are refused at the start.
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
        // The range is tested before the conversion to a whole number, and whatever CInt still
        // refuses is caught and not stored.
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
            // Table and column names cannot be bound as parameters, so they go into the statement
            // text; the value and the Id are bound.
            Archivio.DB->execute(QStringLiteral("UPDATE \"%1\" SET \"%2\" = ? WHERE \"Id\" = ?")
                                     .arg(tabella_, QString::fromLatin1(c.campo)),
                                 {valore, id});
            // The list shown changed with it.
            const QList<QVariantList> ora = righeStaging(QStringLiteral("WHERE \"Id\" = ?"), {id});
            // The row is read back rather than patched with the typed value, as the column may
            // hold it in another form. If mostrate_ differed from the table, a later comparison of
            // the rows would take this edit for a change by another instance.
            for (QVariantList& r : mostrate_)
                if (!ora.isEmpty() && r.value(0) == ora.first().value(0))
                    r = ora.first();
        } catch (const db::Error& e) {
            // A value that does not fit its column is simply not stored.
            if (e.numero() != db::ErrTooLong && e.numero() != db::ErrRange && e.numero() != db::ErrType)
                registra(e);
        }
    }
    // Yellow shows which cells were edited since the grid was last filled; a refill creates new
    // items.
    pluui::cellaScrivibile(lista_, riga, colonna)->setBackground(kGiallo);
}

// Judges one character by itself: "10" stands for a single 1 or 0, not the number ten. Whether the
// resulting value fits is left to valoreAmmesso.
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

// A true result from tasto swallows the key, so the grid does not act on it too.
bool ImportaPluBase::eventFilter(QObject* o, QEvent* e)
{
    if (o == lista_ && e->type() == QEvent::KeyPress)
        return tasto(static_cast<QKeyEvent*>(e));
    return QWidget::eventFilter(o, e);
}

// Edits the current cell directly, key by key, and stores every step: typing 1 and 2 in a cell
// holding 3 stores 31 and then 312.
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
    const bool cancella = k->key() == Qt::Key_Backspace || k->key() == Qt::Key_Delete;
    // The list is checked only for keys that could edit, since the check may open a message and
    // reload the grid; a Shift or a function key must not cause that.
    if ((cancella || (k->text().size() == 1 && k->text().at(0).unicode() >= 32)) && !listaPropria())
        return true;
    if (cancella) {
        // Backspace and Delete do the same: both take away the last character, as there is no
        // cursor inside the cell.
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
