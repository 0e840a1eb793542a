/*
 * Loads a line-based PLU export into the table IMPORTADAQZ and builds PLU rows from it. The array
 * campi drives both directions: LEGGI_ESPORTAZIONE converts each field by its entry through
 * leggiCampo, leggiNelloStaging takes the column names from it, and articoliSegnati selects and
 * names the values by it. Parsing ends in memory before anything is staged, and one field that
 * does not fit refuses the whole file. The user may edit the staged rows before importing, so
 * articoliSegnati reads the table again.
 */
#include "f_importa_qz.h"

#include <QPushButton>
#include <QRegularExpression>
#include <cfloat>
#include <cmath>

#include "db.h"
#include "plu_record.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

// How each field of an export line is read.
// Riempito: a text the export pads with blanks to its column's width.
enum class Modo { Numero, Byte, Testo, Riempito, Decimale };
// An entry's position is its field's position in the line; in a staged row the index is one
// higher, because the Id comes first. misura stays 0 where the way of reading does not use it.
struct Campo {
    const char* colonna;
    Modo modo;
    int misura; // text: the column's width; decimal: the places kept
};
// In file order, which is also the staging table's order.
constexpr Campo campi[] = {
    {"Cod", Modo::Numero, 0},           {"Descrizione1", Modo::Riempito, 50},  {"Descrizione2", Modo::Riempito, 50},
    {"Prezzo", Modo::Decimale, 2},      {"ModoVEN", Modo::Numero, 0},       {"Tara", Modo::Decimale, 3},
    {"GGScad", Modo::Numero, 0},        {"ModoScad", Modo::Numero, 0},      {"CodMer", Modo::Numero, 0},
    {"FormatoBCR", Modo::Testo, 12},    {"IdTracciabilita", Modo::Numero, 0}, {"NumTasto", Modo::Numero, 0},
    {"IdRicetta", Modo::Numero, 0},     {"IDEtichetta", Modo::Numero, 0},   {"FlgPrezzo", Modo::Byte, 0},
    {"TestoGenerico", Modo::Riempito, 50}, {"TipoBCR", Modo::Numero, 0},       {"Sconto", Modo::Decimale, 2},
    {"Reparto", Modo::Numero, 0},       {"IdNutrizionali", Modo::Numero, 0}, {"Lotto", Modo::Riempito, 50},
    {"TipoLotto", Modo::Numero, 0},     {"Glassatura", Modo::Numero, 0},    {"GlassaturaTipo", Modo::Numero, 0},
};
// Must equal the number of entries in campi: loops index the array up to it, and articoliSegnati
// derives the position of the mark from it.
constexpr int kCampi = 24;
constexpr int kMaxId = 32767;

// One field into its column's value; false when it does not fit, with the
// reason in `motivo`.
bool leggiCampo(const Campo& c, const QString& testo, QVariant& valore, QString& motivo)
{
    switch (c.modo) {
    case Modo::Numero:
    case Modo::Byte: {
        const double v = Val(testo);
        // The range depends on the column: 300 is refused for FlgPrezzo, a byte, but accepted for
        // Reparto.
        try {
            valore = c.modo == Modo::Byte ? int(CByte(v)) : int(CInt(v));
        } catch (const db::Error&) {
            motivo = QStringLiteral("il valore %1 e' fuori dall'intervallo da %2.")
                         .arg(Trim(testo), c.modo == Modo::Byte ? QStringLiteral("0 a 255")
                                                                 : QStringLiteral("-32768 a 32767"));
            return false;
        }
        return true;
    }
    case Modo::Testo:
    case Modo::Riempito: {
        // Padding is dropped before the width check, so it cannot make a text too long.
        // FormatoBCR, the one Testo field, keeps its blanks, and they count toward its 12
        // characters.
        const QString t = c.modo == Modo::Riempito ? ImportaPluBase::senzaRiempimento(testo) : testo;
        motivo = ImportaPluBase::testoNonAmmesso(t, c.misura);
        if (!motivo.isEmpty())
            return false;
        valore = t;
        return true;
    }
    case Modo::Decimale: {
        // Both separators read as the decimal one: 0012.50 and 0012,50 alike.
        QString t = testo;
        t.replace(u'.', u',');
        // At most one separator may appear: 1.234,50 has become 1,234,50 here and is refused,
        // while "12," and ",5" pass. Blanks are allowed only around the number.
        static const QRegularExpression forma(QStringLiteral("^ *[+-]?(\\d+(,\\d*)?|,\\d+) *$"));
        bool ok = forma.match(t).hasMatch();
        double v = 0;
        if (ok) {
            t.remove(u' ');
            t.replace(u',', u'.');
            v = t.toDouble(&ok);
        }
        if (!ok || !std::isfinite(v) || std::fabs(v) > double(FLT_MAX)) {
            motivo = Trim(testo).isEmpty() ? QStringLiteral("manca il numero.")
                                           : QStringLiteral("\"%1\" non e' un numero.").arg(testo);
            return false;
        }
        // Rounds to the places the column keeps, halves away from zero: with 2 places 1.239
        // becomes 123.9, then 124, then 1.24.
        const double scala = std::pow(10.0, c.misura);
        v = std::round(v * scala) / scala;
        valore = v;
        return true;
    }
    }
    return false;
}

QList<ImportaPluBase::Colonna> colonneGriglia()
{
    using C = ImportaPluBase::Colonna;
    using T = ImportaPluBase::Tipo;
    using F = ImportaPluBase::Filtro;
    using M = ImportaPluBase::Formato;
    // The limit 12 is the width campi gives FormatoBCR, so typed and imported texts obey the same
    // one.
    return ImportaPluBase::colonneArticoli(C{"SCADENZA", 1500, "GGScad", T::Numero, F::Testo, M::Numero, 0},
                                           C{"FORMATO BCR", 2300, "FormatoBCR", T::Testo, F::Barcode, M::Testo, 12});
}

} // namespace

F_IMPORTAPLU::F_IMPORTAPLU(QWidget* parent)
    : ImportaPluBase(QStringLiteral("F_IMPORTAPLU"), QStringLiteral("IMPORTADAQZ"), colonneGriglia(), parent)
{
    // No replace command here.
    bottoneSostituisci()->hide();
    BT(3)->move(350, BT(3)->y());
    RIEMPI_LISTA();
    CONTA_RIGHE();
}

// On a refusal righe may hold the lines already converted, so it counts only when the result is
// true. A file with nothing but the label line is accepted and gives no rows.
bool F_IMPORTAPLU::LEGGI_ESPORTAZIONE(const QString& percorso, QList<QVariantList>& righe, QString* motivo)
{
    righe.clear();
    QString perche;
    auto rifiuta = [&](const QString& m) {
        if (motivo)
            *motivo = m;
        return false;
    };
    FileTesto file;
    QString linea;
    if (!file.apri(percorso, perche))
        return rifiuta(perche);
    // The first line holds the column labels: a file without it is bad.
    if (!file.riga(linea))
        return rifiuta(file.motivo().isEmpty() ? QStringLiteral("Il file e' vuoto.") : file.motivo());
    int id = 0;
    while (file.riga(linea)) {
        const qint64 n = file.numero();
        // Done before the blank test and the split, so a line holding only tabs counts as empty
        // and no control character reaches a field.
        linea = senzaControlli(linea);
        // An empty line (one a text editor left at the end) is no article.
        if (Trim(linea).isEmpty())
            continue;
        // Each field, the last included, must be followed by a separator. 24 of them make at least
        // 25 parts, which keeps parti.at(i) in range below; whatever follows the 24th is ignored.
        if (linea.count(u';') < kCampi)
            return rifiuta(QStringLiteral("Riga %1: meno di %2 campi separati da \";\".").arg(n).arg(kCampi));
        // The reading stops here: nothing after the limit is held.
        if (++id > kMaxId)
            return rifiuta(QStringLiteral("Riga %1: ").arg(n) + troppeRighe(kMaxId));
        const QStringList parti = linea.split(u';');
        QVariantList riga;
        riga << id;
        for (int i = 0; i < kCampi; ++i) {
            QVariant v;
            if (!leggiCampo(campi[i], parti.at(i), v, perche))
                return rifiuta(inRiga(n, campi[i].colonna, perche));
            riga << v;
        }
        // FlgVariato, CampiModificati and FlgImporta close the row, in the order leggiNelloStaging
        // names them; the last 1 marks the article for import.
        riga << 1 << mascheraPiena() << 1;
        righe << riga;
    }
    // riga() also returns false on a read error; without this test the lines read before it would
    // pass for the whole file.
    if (!file.motivo().isEmpty())
        return rifiuta(file.motivo());
    return true;
}

bool F_IMPORTAPLU::leggiNelloStaging(const QString& percorso, QString& motivo)
{
    QList<QVariantList> righe;
    if (!LEGGI_ESPORTAZIONE(percorso, righe, &motivo))
        return false;
    QStringList nomi{QStringLiteral("Id")};
    for (const Campo& c : campi)
        nomi << QString::fromLatin1(c.colonna);
    nomi << QStringLiteral("FlgVariato") << QStringLiteral("CampiModificati") << QStringLiteral("FlgImporta");
    return sostituisciStaging(nomi, righe);
}

QList<ImportaPluBase::Articolo> F_IMPORTAPLU::articoliSegnati()
{
    if (!Archivio.DB || !Archivio.PLU)
        throw db::Error(91, QStringLiteral("Variabile oggetto non impostata."));
    QStringList nomi;
    for (const Campo& c : campi)
        nomi << QLatin1Char('"') + QString::fromLatin1(c.colonna) + QLatin1Char('"');
    const auto righe = Archivio.DB->select(
        QStringLiteral("SELECT \"Id\", %1, \"FlgImporta\" FROM \"IMPORTADAQZ\" ORDER BY \"Id\"").arg(nomi.join(u',')));
    QList<Articolo> articoli;
    for (const QVariantList& r : righe) {
        // The SELECT puts the Id at 0, the fields at 1 to 24 and FlgImporta at 25. Index 1 is the
        // code only because Cod is the first entry of campi.
        if (!daImportare(r.value(kCampi + 1), r.value(1)))
            continue;
        // NumeroANI is not in the file: an article keeps its picture.
        Articolo a{r.value(0).toInt(), {}};
        for (int i = 0; i < kCampi; ++i)
            a.colonne.insert(QString::fromLatin1(campi[i].colonna), r.value(i + 1));
        articoli << a;
    }
    return articoli;
}

} // namespace qz
