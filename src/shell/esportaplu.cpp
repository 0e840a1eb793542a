/*
 * Writes the current counter's PLU table to a semicolon-separated text file, and resets the change
 * masks of that table in one update. The table campi drives the export: it gives the SELECT list,
 * the order of the values and the way each is written, so a query row and campi are walked side by
 * side by position. scriviEsportaPlu builds the whole text in memory before a single write;
 * ESPORTA_PLU puts the file question and the messages around it. Both menu entries use the shared
 * connection Archivio.DB and the counter in StatoProgramma.BANCO.
 */
#include "esportaplu.h"

#include <QCoreApplication>
#include <QFile>
#include <QVariant>

#include "ask.h"
#include "cp1252.h"
#include "db.h"
#include "errore.h"
#include "log.h"
#include "paths.h"
#include "scrittura.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

// Counted in CP1252 bytes, one for each character.
constexpr int LARGHEZZA_TESTO = 50;

// How each exported column is written, in file order.
enum class Modo { Testo50, TestoLibero, Numero, Singolo };
// formato is null for the two text modes, which do not read it.
struct Campo {
    const char* colonna;
    Modo modo;
    const char* formato;
};
// The titles in intestazioneEsportaPlu stand in this same order, 24 of each; a column added,
// dropped or moved here must be matched there.
constexpr Campo campi[] = {
    {"Cod", Modo::Numero, "00000"},
    {"Descrizione1", Modo::Testo50, nullptr},
    {"Descrizione2", Modo::Testo50, nullptr},
    {"Prezzo", Modo::Singolo, "0000.00"},
    {"ModoVEN", Modo::Numero, "0000"},
    {"Tara", Modo::Singolo, "000.000"},
    {"GGScad", Modo::Numero, "0000"},
    {"ModoScad", Modo::Numero, "0000"},
    {"CodMer", Modo::Numero, "0000"},
    {"FormatoBCR", Modo::TestoLibero, nullptr},
    {"IdTracciabilita", Modo::Numero, "0000"},
    {"NumTasto", Modo::Numero, "0000000"},
    {"IdRicetta", Modo::Numero, "0000"},
    {"IDEtichetta", Modo::Numero, "0000"},
    {"FlgPrezzo", Modo::Numero, "0000"},
    {"TestoGenerico", Modo::Testo50, nullptr},
    {"TipoBCR", Modo::Numero, "0000"},
    {"Sconto", Modo::Singolo, "0000.00"},
    {"Reparto", Modo::Numero, "0000"},
    {"IdNutrizionali", Modo::Numero, "0000"},
    {"Lotto", Modo::Testo50, nullptr},
    {"TipoLotto", Modo::Numero, "0000"},
    {"Glassatura", Modo::Numero, "0000"},
    {"GlassaturaTipo", Modo::Numero, "0000"},
};

// A text field: the separator and line breaks would split the row when it
// is read back, so they (and every other control character) become blanks.
QByteArray testoCampo(const QVariant& v)
{
    // Converted first, so that the loop tests the bytes as they will be written.
    QByteArray b = toCp1252(v.isNull() ? QString() : v.toString());
    for (char& c : b) {
        // char may be signed: without the cast an accented letter such as 0xE0 would be negative,
        // count as less than 32 and be blanked.
        const auto u = static_cast<unsigned char>(c);
        if (u < 32 || u == 127 || c == ';')
            c = ' ';
    }
    return b;
}

QByteArray rigaPlu(const QVariantList& riga)
{
    QByteArray out;
    // With every number fitting its format a row takes 315 bytes plus the text of FormatoBCR: four
    // texts of 50, 89 for the numbers, 24 separators and the line end.
    out.reserve(400);
    int i = 0;
    for (const Campo& c : campi) {
        const QVariant& v = riga.at(i++);
        switch (c.modo) {
        case Modo::Testo50: {
            QByteArray t = testoCampo(v);
            // Adding fifty blanks and then cutting at fifty fills a short text and shortens a long
            // one in the same two steps: MELE grows to 54 bytes and ends at 50.
            t.append(QByteArray(LARGHEZZA_TESTO, ' '));
            t.truncate(LARGHEZZA_TESTO);
            out += t;
            break;
        }
        case Modo::TestoLibero:
            out += testoCampo(v);
            break;
        case Modo::Numero:
            // Null is written as zero. The zeros of the format are a minimum width: 12 under 00000
            // becomes 00012, and a longer number keeps all its digits.
            out += toCp1252(Format(v.isNull() ? 0.0 : v.toDouble(), QString::fromLatin1(c.formato)));
            break;
        case Modo::Singolo: {
            // A single-precision column is formatted from its own seven
            // significant digits, not from the binary value's tail
            // (1.005 stored as single stays 1.005, not 1.00499...).
            const float f = v.isNull() ? 0.0f : v.toFloat();
            const double d = QString::number(static_cast<double>(f), 'g', 7).toDouble();
            out += toCp1252(Format(d, QString::fromLatin1(c.formato)));
            break;
        }
        }
        // Every field ends with a separator, the last one too, as in the header line.
        out += ';';
    }
    out += "\r\n";
    return out;
}

QString nomeTabellaPlu(int banco) { return QStringLiteral("PLU_") + suffissoBanco(banco); }

} // namespace

QByteArray intestazioneEsportaPlu()
{
    return QByteArrayLiteral(
               "Cod. ;Descrizione 1 ;Descrizione 2 ;Prezzo ;Peso o Corpo ;Tara ;Giorni Scadenza ;"
               "Tipo Scadenza ;Codice Merceologico ;")
        + QByteArrayLiteral("Formato BarCode ;Codice Tracciabilita ;Numero Tasto ;Codice Ricetta ;"
                            "Num. Etichetta ;Cambia Prezzo ;")
        + QByteArrayLiteral("Testo Generico ;Tipo Bardcode; Sconto ;Reparto ;Codice Nutrizionali ;"
                            "Testo Lotto ;Tipo Lotto ;Glassatura ;Tipo Glassatura ;");
}

int scriviEsportaPlu(db::Database& db, int banco, const QString& path)
{
    QStringList colonne;
    for (const Campo& c : campi)
        colonne << QLatin1Char('"') + QString::fromLatin1(c.colonna) + QLatin1Char('"');
    // Our own query in code order: the shared cursors stay where they are.
    const auto righe = db.select(QStringLiteral("SELECT %1 FROM \"%2\" ORDER BY \"Cod\"")
                                     .arg(colonne.join(QLatin1Char(',')), nomeTabellaPlu(banco)));
    // Leaves before the file is touched, so an existing file of that name stays as it was.
    if (righe.isEmpty())
        return 0;

    QByteArray dati = intestazioneEsportaPlu() + "\r\n";
    for (const QVariantList& r : righe) {
        dati += rigaPlu(r);
        // Keeps the windows drawn during a long export. The test above lets the function run
        // without an application object as well.
        if (QCoreApplication::instance())
            QCoreApplication::processEvents();
    }
    QString motivo;
    if (!scriviFileIntero(path, dati, &motivo))
        throw db::Error(db::ErrGeneric, QStringLiteral("Impossibile scrivere il file %1: %2").arg(path, motivo));
    return static_cast<int>(righe.size());
}

void ESPORTA_PLU(QWidget*)
{
    FileRequest r;
    r.save = true;
    r.fileName = QStringLiteral("EXPPLU.CSV");
    r.initDir = programFolder() + QLatin1Char('/');
    r.title = QStringLiteral("EXPORT PLU");
    r.filterIndex = 1;
    r.overwritePrompt = true;
    const QString path = domande().file(r);
    if (path.isEmpty())
        return;
    try {
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        scriviEsportaPlu(*Archivio.DB, StatoProgramma.BANCO, path);
    } catch (const std::exception& e) {
        MOSTRA_ERRORE(QStringLiteral("ESPORTAZIONE PLU NON RIUSCITA"), motivoEccezione(e));
        return;
    }
    MsgBox(QStringLiteral("FINITO!"), vbOKCancel, QStringLiteral("AVVISO"), 1);
}

void SEGNA_TUTTI_PLU_VARIATI(QWidget*)
{
    if (MsgBox(QStringLiteral("Confermi tutti i PLU modificati?"), vbYesNo, QStringLiteral("AVVISO"), 1) != vbYes)
        return;
    try {
        if (!Archivio.DB)
            throw db::Error(db::ErrGeneric, QStringLiteral("Database non aperto"));
        db::Transaction t(*Archivio.DB);
        // One string of thirty zeros, bound as a parameter; with no WHERE it goes to each row of
        // the counter's table.
        Archivio.DB->execute(QStringLiteral("UPDATE \"%1\" SET \"CampiModificati\" = ?")
                                 .arg(nomeTabellaPlu(StatoProgramma.BANCO)),
                             {QString(30, QLatin1Char('0'))});
        t.commit();
    } catch (const std::exception& e) {
        MOSTRA_ERRORE(QStringLiteral("PLU NON SEGNATI"), motivoEccezione(e));
        return;
    }
    MsgBox(QStringLiteral("COMPLETATO!"), vbOKOnly, QStringLiteral("AVVISO"), 1);
}

} // namespace qz
