/*
 * Turns a semicolon-separated article file into staged rows, and the marked staged rows into PLU
 * records. LEGGI_ARTICOLI parses and checks the whole file in memory, so leggiNelloStaging hands
 * sostituisciStaging a complete list or nothing. After that the staging table is the link between
 * reading and importing: sostituisci edits its rows through the grid, and articoliSegnati selects
 * them afresh, so corrections reach the PLUs. Rows travel as value lists without names, so the
 * order built in LEGGI_ARTICOLI, the names in leggiNelloStaging and the indexes used for sorting
 * and numbering must change together.
 */
#include "f_importa_danea.h"

#include <QPushButton>
#include <QTableWidget>
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "ask.h"
#include "db.h"
#include "fsostituisci.h"
#include "log.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

// A record needs more fields than this, so at least 16, although the last one read is index 14.
constexpr int kSeparatori = 15;
// Highest Id a staged row can get, the largest signed 16-bit integer; one article more refuses the
// whole file.
constexpr int kMaxId = 32767;
constexpr int kTasti = 60;
constexpr int kFormatoBcr = 12;

// The limits 50 and 20 are also the widths LEGGI_ARTICOLI checks for these columns; keep them
// equal, so that a text accepted from a file is judged alike when its cell is edited.
QList<ImportaPluBase::Colonna> colonneGriglia()
{
    using C = ImportaPluBase::Colonna;
    using T = ImportaPluBase::Tipo;
    using F = ImportaPluBase::Filtro;
    using M = ImportaPluBase::Formato;
    return ImportaPluBase::colonneArticoli(C{"CATEGORIA", 2000, "Categoria", T::Testo, F::Testo, M::Testo, 50},
                                           C{"BARCODE", 2300, "Barcode", T::Testo, F::Barcode, M::Testo, 20});
}

// A text field without trailing blanks; an empty one stages one blank.
QString testo(const QString& campo)
{
    const QString t = ImportaPluBase::senzaRiempimento(campo);
    return t.isEmpty() ? QStringLiteral(" ") : t;
}

} // namespace

// The grid is filled at once from the staging table, so a list staged earlier is shown again when
// the window opens.
F_IMPORTAPLU_DANEA::F_IMPORTAPLU_DANEA(QWidget* parent)
    : ImportaPluBase(QStringLiteral("F_IMPORTAPLU_DANEA"), QStringLiteral("IMPORTAPLU"), colonneGriglia(), parent)
{
    connect(bottoneSostituisci(), &QPushButton::clicked, this, [this] { sostituisci(); });
    RIEMPI_LISTA();
    CONTA_RIGHE();
}

// A refusal can leave the rows read so far in righe, so callers must check the result before using
// them. Lines passed over take no Id: Ids run 1, 2, 3 over the articles, while the messages count
// lines of the file.
bool F_IMPORTAPLU_DANEA::LEGGI_ARTICOLI(const QString& percorso, QList<QVariantList>& righe, QString* motivo)
{
    righe.clear();
    QString perche;
    auto rifiuta = [&](const QString& m) {
        if (motivo)
            *motivo = m;
        return false;
    };
    FileTesto file;
    if (!file.apri(percorso, perche))
        return rifiuta(perche);
    QStringList f;
    qint64 n = 0;
    int id = 0;
    while (recordCsv(file, f, &n, perche)) {
        if (f.size() <= kSeparatori)
            continue;
        // A header line or any other line whose numbers are not numbers.
        if (!IsNumeric(f.at(0)) || !IsNumeric(f.at(6)) || !IsNumeric(f.at(7)))
            continue;
        // The reading stops here: nothing after the limit is held.
        if (++id > kMaxId)
            return rifiuta(QStringLiteral("Riga %1: ").arg(n) + troppeRighe(kMaxId));
        int cod = 0, reparto = 0;
        // A number can pass IsNumeric and still not fit: for 40000 CInt throws db::Error, and
        // catching it here gives a refusal that names the line.
        try {
            cod = CInt(NumeroLocale(f.at(0)));
        } catch (const db::Error&) {
            return rifiuta(QStringLiteral("Riga %1: il codice %2 e' fuori dall'intervallo da -32768 a 32767.")
                               .arg(n)
                               .arg(Trim(f.at(0))));
        }
        try {
            reparto = CInt(NumeroLocale(f.at(6)));
        } catch (const db::Error&) {
            return rifiuta(QStringLiteral("Riga %1: il reparto %2 e' fuori dall'intervallo da -32768 a 32767.")
                               .arg(n)
                               .arg(Trim(f.at(6))));
        }
        const double prezzo = NumeroLocale(f.at(7));
        const QString descrizione = testo(f.at(1));
        const QString categoria = testo(f.at(3));
        const QString barcode = testo(f.at(14));
        // The price must fit single precision. isfinite is needed besides the comparison, because
        // NaN is never greater than the limit and would pass it.
        if (!std::isfinite(prezzo) || std::fabs(prezzo) > double(FLT_MAX))
            return rifiuta(QStringLiteral("Riga %1: il prezzo %2 non e' un prezzo.").arg(n).arg(Trim(f.at(7))));
        const struct {
            const char* colonna;
            const QString& valore;
            int larghezza;
        } testi[] = {{"Descrizione1", descrizione, 50}, {"Categoria", categoria, 50}, {"Barcode", barcode, 20}};
        for (const auto& t : testi) {
            const QString rifiuto = testoNonAmmesso(t.valore, t.larghezza);
            if (!rifiuto.isEmpty())
                return rifiuta(inRiga(n, t.colonna, rifiuto));
        }
        // Index 1 (Cod) and index 9 (NumTasto) are used again below. FlgImporta starts at 1, so an
        // article is marked for import until the user clears it.
        righe << QVariantList{id, cod, descrizione, prezzo, categoria, reparto, barcode, 0, 0, 0, 1};
    }
    // recordCsv returns false both at the end of the file and on a failure; without this test a
    // half-read file would be staged as if complete.
    if (!perche.isEmpty())
        return rifiuta(perche);
    // A file without a single article is not an article file.
    if (righe.isEmpty())
        return rifiuta(QStringLiteral("Nel file non c'e' nessun articolo: nessuna riga ha codice, reparto e "
                                      "prezzo in numeri."));
    // Keys 1 to 60 for the lowest codes.
    QList<int> ordine;
    // Positions are sorted instead of the rows, so righe keeps the file's order and its ascending
    // Ids.
    for (int i = 0; i < righe.size(); ++i)
        ordine << i;
    // Stable, so articles with equal codes get their keys in file order. Codes 30, 10, 20 give the
    // positions 1, 2, 0 and therefore the keys 3, 1, 2.
    std::stable_sort(ordine.begin(), ordine.end(),
                     [&](int a, int b) { return righe[a].at(1).toInt() < righe[b].at(1).toInt(); });
    // From the 61st code on, NumTasto stays 0.
    for (int k = 0; k < ordine.size() && k < kTasti; ++k)
        righe[ordine[k]][9] = k + 1;
    return true;
}

bool F_IMPORTAPLU_DANEA::leggiNelloStaging(const QString& percorso, QString& motivo)
{
    QList<QVariantList> righe;
    if (!LEGGI_ARTICOLI(percorso, righe, &motivo))
        return false;
    return sostituisciStaging({QStringLiteral("Id"), QStringLiteral("Cod"), QStringLiteral("Descrizione1"),
                               QStringLiteral("Prezzo"), QStringLiteral("Categoria"), QStringLiteral("Reparto"),
                               QStringLiteral("Barcode"), QStringLiteral("ModoVEN"), QStringLiteral("GGScad"),
                               QStringLiteral("NumTasto"), QStringLiteral("FlgImporta")},
                              righe);
}

void F_IMPORTAPLU_DANEA::sostituisci()
{
    if (occupato_ || !listaPropria())
        return;
    QTableWidget* l = LISTA();
    const int r = l->currentRow();
    const int c = l->currentColumn();
    if (r < 1 || c < 1)
        return;
    // Price, department and mark are replaced as numbers, the three texts as text; on another
    // column, such as Cod, the command does nothing.
    const QString campo = QString::fromLatin1(colonna(c).campo);
    bool numero = false;
    if (campo == QLatin1String("Prezzo") || campo == QLatin1String("Reparto") || campo == QLatin1String("FlgImporta"))
        numero = true;
    else if (campo != QLatin1String("Descrizione1") && campo != QLatin1String("Categoria") &&
             campo != QLatin1String("Barcode"))
        return;
    FSOSTITUISCI d(this);
    d.ORIGINE = cella(r, c);
    d.DESTINAZIONE = d.ORIGINE;
    d.SCELTA = 0;
    d.TUTTI = 0;
    d.FLGNUMERO = numero;
    d.LUNGHEZZA = colonna(c).tipo == Tipo::Testo ? colonna(c).lunghezza : 0;
    d.exec();
    // The staging table is shared, and the list may be replaced while the dialog is open; the
    // second check keeps the edits off the rows of a different list.
    if (d.SCELTA != 1 || !listaPropria())
        return;
    // A value its column cannot hold changes no cell.
    if (!valoreAmmesso(c, d.DESTINAZIONE))
        return;
    // Cells are matched as text, so 1,5 and 1,50 differ. ORIGINE is the dialog's copy, so
    // rewriting the current row does not stop later rows from matching. With TUTTI at 1 each row
    // is overwritten, whatever it held.
    for (int i = 1; i < l->rowCount(); ++i) {
        if (d.TUTTI == 1 || cella(i, c) == d.ORIGINE) {
            impostaCella(i, c, d.DESTINAZIONE);
            COMMIT_CELLA(i, c);
        }
    }
}

QList<ImportaPluBase::Articolo> F_IMPORTAPLU_DANEA::articoliSegnati()
{
    if (!Archivio.DB || !Archivio.PLU)
        throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
    const auto righe = Archivio.DB->select(
        QStringLiteral("SELECT \"Id\", \"Cod\", \"Descrizione1\", \"Prezzo\", \"Categoria\", \"Reparto\", "
                       "\"Barcode\", \"ModoVEN\", \"GGScad\", \"NumTasto\", \"FlgImporta\" FROM \"IMPORTAPLU\" "
                       "ORDER BY \"Id\""));
    // Loaded once, before the loop, so that matching needs no query per article. Without a
    // category table the list stays empty and CodMer is 0 throughout.
    QList<QPair<int, QString>> categorie;
    if (Archivio.CATEGORIE) {
        for (const QVariantList& c : Archivio.DB->select(QStringLiteral("SELECT \"Id\", \"Descrizione\" FROM \"%1\" "
                                                                         "ORDER BY \"Id\"")
                                                              .arg(Archivio.CATEGORIE->table())))
            categorie << qMakePair(c.value(0).toInt(), Trim(c.value(1).toString()));
    }
    QList<Articolo> articoli;
    for (const QVariantList& r : righe) {
        if (!daImportare(r.value(10), r.value(1)))
            continue;
        const QString categoria = Trim(r.value(4).toString());
        int codMer = 0;
        // Trimmed names must be equal, case included. The first match wins, so of two categories
        // with the same name the lower Id is taken.
        for (const auto& c : categorie) {
            if (c.second == categoria) {
                codMer = c.first;
                break;
            }
        }
        const QString barcode = Trim(r.value(6).toString());
        const QString blank = QStringLiteral(" ");
        // Columns without a staged value get a fixed one. FormatoBCR is cut or padded to exactly
        // 12 characters: an 8-character barcode gains 4 blanks, a 13-character one loses its last
        // character, and an empty one becomes 12 blanks.
        articoli << Articolo{r.value(0).toInt(),
                             {{QStringLiteral("Cod"), r.value(1)},
                              {QStringLiteral("Descrizione1"), Trim(r.value(2).toString())},
                              {QStringLiteral("Descrizione2"), blank},
                              {QStringLiteral("FlgPrezzo"), 1},
                              {QStringLiteral("CodMer"), codMer},
                              {QStringLiteral("Prezzo"), r.value(3)},
                              {QStringLiteral("Reparto"), r.value(5)},
                              {QStringLiteral("Tara"), 0},
                              {QStringLiteral("ModoVEN"), r.value(7)},
                              {QStringLiteral("Sconto"), 0},
                              {QStringLiteral("NumTasto"), r.value(9)},
                              {QStringLiteral("TestoGenerico"), blank},
                              {QStringLiteral("GGScad"), r.value(8)},
                              {QStringLiteral("ModoScad"), 0},
                              {QStringLiteral("FormatoBCR"), (barcode + QString(kFormatoBcr, u' ')).left(kFormatoBcr)},
                              {QStringLiteral("IdTracciabilita"), 0},
                              {QStringLiteral("IdRicetta"), 0},
                              {QStringLiteral("IDEtichetta"), 0},
                              {QStringLiteral("IdNutrizionali"), 0},
                              {QStringLiteral("Lotto"), blank},
                              {QStringLiteral("TipoLotto"), 0},
                              {QStringLiteral("TipoBCR"), 0}}};
    }
    return articoli;
}

} // namespace qz
