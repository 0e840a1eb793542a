// The PLU export EXPPLU.CSV and the reset of every change mask, on real
// SQLite files and real files in a temporary program folder.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <optional>

#include "cp1252.h"
#include "db.h"
#include "esportaplu.h"
#include "schema.h"
#include "state.h"
#include "testsupport.h"

namespace {

// Checks the PLU export down to its bytes, and the reset of the change masks, with scripted
// answers in place of the dialogs. The fixture opens a new database with the tables of counter 1,
// and the tests insert rows straight through SQL, so the export sees exactly the values given,
// nulls included. Results are then read from the file written, the questions asked, the log and
// the table itself.
const char* const intestazione =
    "Cod. ;Descrizione 1 ;Descrizione 2 ;Prezzo ;Peso o Corpo ;Tara ;Giorni Scadenza ;Tipo Scadenza ;"
    "Codice Merceologico ;Formato BarCode ;Codice Tracciabilita ;Numero Tasto ;Codice Ricetta ;"
    "Num. Etichetta ;Cambia Prezzo ;Testo Generico ;Tipo Bardcode; Sconto ;Reparto ;Codice Nutrizionali ;"
    "Testo Lotto ;Tipo Lotto ;Glassatura ;Tipo Glassatura ;";

// Same order as the 24 header fields, and the order in which plu() takes its values; a column's
// index here is also its field index in a split row.
const QStringList colonne = {"Cod", "Descrizione1", "Descrizione2", "Prezzo", "ModoVEN", "Tara",
                             "GGScad", "ModoScad", "CodMer", "FormatoBCR", "IdTracciabilita",
                             "NumTasto", "IdRicetta", "IDEtichetta", "FlgPrezzo", "TestoGenerico",
                             "TipoBCR", "Sconto", "Reparto", "IdNutrizionali", "Lotto", "TipoLotto",
                             "Glassatura", "GlassaturaTipo"};

QByteArray riga(const QList<QByteArray>& campi)
{
    QByteArray r;
    // The separator follows every field, the last one too, so 24 fields give 24 semicolons.
    for (const QByteArray& c : campi)
        r += c + ';';
    return r + "\r\n";
}

// Counts bytes, which equal characters in the exported code page; longer text is cut at 50.
QByteArray pad50(const QByteArray& b) { return (b + QByteArray(50, ' ')).left(50); }

class EsportaPlu : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto d = qz::db::Database::create(pf_.file("Generico.MDB"));
        // Only the tables of counter 1 are created, so any other counter has none.
        for (const auto& t : qz::schema::tables())
            d->createTable(qz::schema::tableName(t, 1), qz::schema::fullColumns(t));
        qz::Archivio.DB = std::move(d);
        qz::StatoProgramma.BANCO = 1;
        qz::StatoProgramma.ATTUALEDB = pf_.file("Generico.MDB");
    }
    // Runs before the fixture's members are destroyed, so the database is closed before pf_ goes
    // away.
    void TearDown() override { qz::Archivio.DB.reset(); }

    void plu(const QVariantList& valori, const QString& maschera = QString(30, '1'))
    {
        QStringList segni;
        // Two more placeholders than the listed columns, for FlgVariato and CampiModificati: 26 in
        // all.
        for (int i = 0; i < colonne.size() + 2; ++i)
            segni << "?";
        qz::Archivio.DB->execute("INSERT INTO PLU_001 (" + colonne.join(',') +
                                     ",FlgVariato,CampiModificati) VALUES (" + segni.join(',') + ")",
                                 valori + QVariantList{1, maschera});
    }
    QString csv() const { return pf_.file("EXPPLU.CSV"); }

    qztest::ProgramFolder pf_;
    qztest::ScriptedDomande domande_;
};

TEST_F(EsportaPlu, WritesHeaderAndRowsInCodeOrderByteForByte)
{
    const QVariant nullo;
    // Inserted out of order; the file is in Cod order.
    plu({1234, "ULTIMO", "", 0.5, 1, 0, 0, 0, 0, "0", 0, 0, 0, 0, 0, "", 0, 0, 0, 0, "0", 0, 0, 0});
    // Decimals are rounded, not cut: 1234.567 must come out as 1234,57, while the tare keeps three
    // places and 1.5 becomes 001,500.
    plu({7, "ABCDEFGHIJKLMNOPQRSTUVWXYZ", QString(50, 'X'), 1234.567, 0, 1.5, 3, 2, 10, "1234567", 500,
         5, 2000, 50, 1, "TESTO", 1, 12.5, 10, 500, "LOTTO 1", 3, 99, 1});
    // Widths are minimums: 12345 overflows the four whole digits and is written in full as
    // 12345,00. A minus sign goes in front of the padded digits, so -1.5 becomes -0001,50.
    plu({2, "PREZZO ALTO", "SCONTO NEGATIVO", 12345, 2, 999.999, 999, 1, 3, "012345678901", 1, 70,
         1, 2, 0, "", 0, -1.5, 0, 0, "0", 0, 0, 0});
    // Nulls in every column but the code: numbers must come out as zeros and padded texts as 50
    // spaces, while the barcode format, which is not padded, stays empty.
    plu({3, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo,
         nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo, nullo});
    domande_.answerFile(csv());
    qz::ESPORTA_PLU(nullptr);

    const QByteArray atteso =
        QByteArray(intestazione) + "\r\n" +
        riga({"00002", pad50("PREZZO ALTO"), pad50("SCONTO NEGATIVO"), "12345,00", "0002", "999,999",
              "0999", "0001", "0003", "012345678901", "0001", "0000070", "0001", "0002", "0000",
              pad50(""), "0000", "-0001,50", "0000", "0000", pad50("0"), "0000", "0000", "0000"}) +
        riga({"00003", pad50(""), pad50(""), "0000,00", "0000", "000,000", "0000", "0000", "0000", "",
              "0000", "0000000", "0000", "0000", "0000", pad50(""), "0000", "0000,00", "0000", "0000",
              pad50(""), "0000", "0000", "0000"}) +
        riga({"00007", "ABCDEFGHIJKLMNOPQRSTUVWXYZ" + QByteArray(24, ' '), QByteArray(50, 'X'), "1234,57",
              "0000", "001,500", "0003", "0002", "0010", "1234567", "0500", "0000005", "2000", "0050",
              "0001", pad50("TESTO"), "0001", "0012,50", "0010", "0500", pad50("LOTTO 1"), "0003", "0099",
              "0001"}) +
        riga({"01234", pad50("ULTIMO"), pad50(""), "0000,50", "0001", "000,000", "0000", "0000", "0000",
              "0", "0000", "0000000", "0000", "0000", "0000", pad50(""), "0000", "0000,00", "0000", "0000",
              pad50("0"), "0000", "0000", "0000"});
    // Compared as raw bytes, so padding, decimal commas, row order and CR LF endings are all
    // covered at once.
    EXPECT_EQ(pf_.read("EXPPLU.CSV"), atteso);
    EXPECT_EQ(domande_.asked, QStringList{"FINITO!"});

    ASSERT_EQ(domande_.fileRequests.size(), 1);
    const qz::FileRequest& r = domande_.fileRequests.first();
    EXPECT_TRUE(r.save);
    EXPECT_EQ(r.fileName, "EXPPLU.CSV");
    EXPECT_EQ(r.initDir, pf_.path() + "/");
    EXPECT_EQ(r.title, "EXPORT PLU");
    EXPECT_EQ(r.filter, "All (*.*)| *.*");
    EXPECT_EQ(r.filterIndex, 1);
    EXPECT_TRUE(r.overwritePrompt);
}

// Texts that would break the row: every line keeps its 24 fields.
TEST_F(EsportaPlu, TextsKeepEveryRowReadableBack)
{
    // Holds a separator, a line break and a tab, which must each become a space, and two non-ASCII
    // letters or signs that must survive as single bytes.
    const QString sporco = QString::fromUtf8("Caffè;latte\r\nal 5€\tok");
    plu({1, sporco, ";;;", 2.25, 0, 0.125, 0, 0, 0, "12;4", 0, 0, 0, 0, 0, "a\nb", 0, 0, 0, 0,
         QString(1, QChar(0)) + "X", 0, 0, 0});
    plu({2, "SECONDO", "", 1, 0, 0, 0, 0, 0, "0", 0, 0, 0, 0, 0, "", 0, 0, 0, 0, "0", 0, 0, 0});
    domande_.answerFile(csv());
    qz::ESPORTA_PLU(nullptr);

    const QByteArray file = pf_.read("EXPPLU.CSV");
    const QList<QByteArray> righe = file.split('\n');
    ASSERT_EQ(righe.size(), 4); // header, two rows, nothing after the last CR LF
    EXPECT_TRUE(righe.last().isEmpty());
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(righe[i].endsWith('\r'));
        // A semicolon left inside any text would push this count past 24.
        EXPECT_EQ(righe[i].count(';'), 24) << i;
    }
    // Read back as the own-export import reads it: skip the header, split at ";".
    const QList<QByteArray> campi = righe[1].chopped(1).split(';');
    // The 24 fields plus the empty piece after the closing semicolon.
    ASSERT_EQ(campi.size(), 25);
    EXPECT_EQ(campi[0], "00001");
    // CR and LF are replaced one by one, hence the two spaces after "latte"; the euro sign is byte
    // 0x80 in Windows-1252.
    EXPECT_EQ(campi[1], pad50("Caff\xE8 latte  al 5\x80 ok"));
    EXPECT_EQ(campi[2], pad50("   "));
    EXPECT_EQ(campi[3], "0002,25");
    EXPECT_EQ(campi[5], "000,125");
    // The barcode format is cleaned like the other texts, though it is not padded.
    EXPECT_EQ(campi[9], "12 4");
    EXPECT_EQ(campi[15], pad50("a b"));
    // A NUL character also becomes a space, so it cannot end the text early for a reader.
    EXPECT_EQ(campi[20], pad50(" X"));
    EXPECT_EQ(righe[2].left(6), "00002;");
}

TEST_F(EsportaPlu, EmptyTableShowsFinitoAndLeavesAnExistingFile)
{
    pf_.write("EXPPLU.CSV", "VECCHIO");
    domande_.answerFile(csv());
    qz::ESPORTA_PLU(nullptr);
    // With no rows to write, the existing file is not even truncated, yet the end message still
    // appears.
    EXPECT_EQ(pf_.read("EXPPLU.CSV"), "VECCHIO");
    EXPECT_EQ(domande_.asked, QStringList{"FINITO!"});
}

TEST_F(EsportaPlu, CancelledDialogDoesNothing)
{
    plu({1, "A", "", 1, 0, 0, 0, 0, 0, "0", 0, 0, 0, 0, 0, "", 0, 0, 0, 0, "0", 0, 0, 0});
    // No file answer was queued, which stands for a cancelled dialog.
    qz::ESPORTA_PLU(nullptr);
    EXPECT_FALSE(QFile::exists(csv()));
    EXPECT_TRUE(domande_.asked.isEmpty());
}

// A file that cannot be written: the user is told why, the log keeps the
// same line, no "FINITO!".
TEST_F(EsportaPlu, UnwritableFileIsShownWithItsReasonAndLogged)
{
    plu({1, "A", "", 1, 0, 0, 0, 0, 0, "0", 0, 0, 0, 0, 0, "", 0, 0, 0, 0, "0", 0, 0, 0});
    // A folder with the target's name makes the write fail on an existing path.
    QDir(pf_.path()).mkdir("CARTELLA.CSV");
    // Each case reaches a different failure: a folder in the way, a missing parent folder, and two
    // ways to run out of room. On Linux /dev/full can be opened but refuses every write for lack
    // of space.
    const struct {
        QString percorso;
        const char* motivo;
        rlim_t limite; // 0: none
    } casi[] = {
        {pf_.file("CARTELLA.CSV"), "Al posto del file c'e' una cartella", 0},
        {pf_.file("MANCANTE/EXPPLU.CSV"), "File o cartella inesistente", 0},
        {"/dev/full", "Spazio su disco insufficiente", 0},
        // Room for the log line, not for the file.
        {pf_.file("LIMITE.CSV"), "Spazio su disco insufficiente", 400},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.percorso.toStdString());
        domande_.asked.clear();
        // Removed for each case so that the startsWith check below reads the line of this export
        // and not an earlier one.
        QFile::remove(pf_.file("LOG_TX.TXT"));
        domande_.answerFile(c.percorso);
        {
            // Lives only in this block, so the limit is lifted before the checks. Header and one
            // row together take over 600 bytes and cannot fit in 400, while the log line can.
            std::optional<qztest::FileSizeLimit> limite;
            if (c.limite)
                limite.emplace(c.limite);
            qz::ESPORTA_PLU(nullptr);
        }
        ASSERT_EQ(domande_.asked.size(), 1);
        // The box puts the reason on a new line, whereas the log joins it to the title with a
        // colon.
        EXPECT_EQ(domande_.asked[0].toStdString(), ("ESPORTAZIONE PLU NON RIUSCITA\nImpossibile scrivere il file " + c.percorso +
                                         ": " + c.motivo).toStdString());
        const QByteArray log = pf_.read("LOG_TX.TXT");
        EXPECT_TRUE(log.startsWith("ERRORE |ESPORTAZIONE PLU NON RIUSCITA: Impossibile scrivere il file"))
            << log.constData();
    }
    // The failed export must not have removed or replaced the folder.
    EXPECT_TRUE(QFileInfo(pf_.file("CARTELLA.CSV")).isDir());
}

TEST_F(EsportaPlu, MaskResetAskedFirstAndAllOrNothing)
{
    for (int cod : {1, 2, 3})
        plu({cod, "A", "", 1, 0, 0, 0, 0, 0, "0", 0, 0, 0, 0, 0, "", 0, 0, 0, 0, "0", 0, 0, 0},
            QString(30, '1'));
    // Joins mask and FlgVariato for each row, in code order, so one comparison shows both what
    // changed and what did not.
    auto maschere = [] {
        QStringList l;
        for (const auto& r : qz::Archivio.DB->select("SELECT CampiModificati, FlgVariato FROM PLU_001 ORDER BY Cod"))
            l << r.at(0).toString() + "/" + r.at(1).toString();
        return l;
    };
    const QString uni = QString(30, '1') + "/1";
    // The flag stays at 1: the reset turns the 30 mask digits to zero and leaves FlgVariato alone.
    const QString zeri = QString(30, '0') + "/1";

    domande_.answer(qz::vbNo);
    qz::SEGNA_TUTTI_PLU_VARIATI(nullptr);
    // Refusing the question leaves all three rows as inserted, with no further message.
    EXPECT_EQ(maschere(), QStringList({uni, uni, uni}));
    EXPECT_EQ(domande_.asked, QStringList{"Confermi tutti i PLU modificati?"});

    domande_.answer(qz::vbYes);
    qz::SEGNA_TUTTI_PLU_VARIATI(nullptr);
    EXPECT_EQ(maschere(), QStringList({zeri, zeri, zeri}));
    // Only the last entry is compared, because the list still holds the questions of the refused
    // run.
    EXPECT_EQ(domande_.asked.last(), "COMPLETATO!");
}

TEST_F(EsportaPlu, MaskResetOnAMissingTableIsLogged)
{
    // SetUp made no tables for counter 9, so the update fails on PLU_009. The next test's SetUp
    // puts the counter back to 1.
    qz::StatoProgramma.BANCO = 9;
    domande_.answer(qz::vbYes);
    qz::SEGNA_TUTTI_PLU_VARIATI(nullptr);
    EXPECT_EQ(domande_.asked, QStringList({"Confermi tutti i PLU modificati?",
                                           "PLU NON SEGNATI\nImpossibile trovare la tabella 'PLU_009'."}));
    EXPECT_TRUE(pf_.read("LOG_TX.TXT").startsWith("ERRORE |PLU NON SEGNATI: "));
}

} // namespace
