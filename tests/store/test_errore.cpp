/*
 * Checks how failures become Italian text and where that text goes. One test follows a message to
 * the user and to the log; others hand errno values, failed QFile operations, an exception and
 * SQLite's English messages to the translating functions and compare the words. The last two cause
 * real database failures, so the reason is checked as db::Error carries it. ScriptedDomande
 * collects what the user would be shown, and ProgramFolder gives the folder whose log is read.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <cerrno>

#include "db.h"
#include "errore.h"
#include "paths.h"
#include "testsupport.h"

using namespace qz;

TEST(Errore, ShownAndLoggedWithItsReason)
{
    qztest::ProgramFolder folder;
    qztest::ScriptedDomande ask;
    MOSTRA_ERRORE(QStringLiteral("Impossibile scrivere il file X"), QStringLiteral("Permesso negato"));
    // ASSERT ends the test here, since asked[0] would be out of range if nothing had been shown.
    ASSERT_EQ(ask.asked.size(), 1);
    EXPECT_EQ(ask.asked[0], QStringLiteral("Impossibile scrivere il file X\nPermesso negato"));
    const QByteArray log = folder.read(QStringLiteral("LOG_TX.TXT"));
    EXPECT_TRUE(log.contains("ERRORE |Impossibile scrivere il file X: Permesso negato|")) << log.constData();

    REGISTRA_ERRORE(QStringLiteral("Solo nel log"));
    EXPECT_EQ(ask.asked.size(), 1);
    EXPECT_TRUE(folder.read(QStringLiteral("LOG_TX.TXT")).contains("ERRORE |Solo nel log|"));
}

TEST(Errore, ReasonsInItalian)
{
    const struct { int numero; const char* atteso; } casi[] = {
        {ENOSPC, "Spazio su disco insufficiente"},
        {EACCES, "Permesso negato"},
        {ENOENT, "File o cartella inesistente"},
        {EISDIR, "Al posto del file c'e' una cartella"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(motivoErrno(c.numero), QString::fromLatin1(c.atteso)) << c.numero;

    qztest::ProgramFolder folder;
    // On Linux each write to /dev/full fails with ENOSPC, so no disk has to be filled. Unbuffered
    // sends the byte to the device at once instead of keeping it until the flush.
    QFile pieno(QStringLiteral("/dev/full"));
    ASSERT_TRUE(pieno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    pieno.write("x");
    pieno.flush();
    EXPECT_EQ(motivoFile(pieno), QStringLiteral("Spazio su disco insufficiente"));

    // Linux refuses to open a folder for writing with EISDIR, the same number as in the table
    // above.
    QFile cartella(folder.path());
    EXPECT_FALSE(cartella.open(QIODevice::WriteOnly));
    EXPECT_EQ(motivoFile(cartella), QStringLiteral("Al posto del file c'e' una cartella"));

    EXPECT_EQ(motivoEccezione(db::Error(db::ErrDiskFull, QStringLiteral("Spazio su disco insufficiente."))),
              QStringLiteral("Spazio su disco insufficiente."));
}

// SQLite's raw English texts: the common ones in Italian, names kept; any
// other behind an Italian lead-in.
TEST(Errore, SqliteReasonsInItalian)
{
    // The CHECK failure comes in two wordings, with "in" and with a colon, and both must give the
    // same Italian text with the name in brackets.
    const struct { const char* inglese; const char* atteso; } casi[] = {
        {"CHECK constraint failed in OP", "Valore non ammesso dal controllo del campo (OP)"},
        {"CHECK constraint failed: prezzo", "Valore non ammesso dal controllo del campo (prezzo)"},
        {"UNIQUE constraint failed: PLU_001.Cod", "Valori duplicati nella chiave (PLU_001.Cod)"},
        {"NOT NULL constraint failed: OP.Nome", "Valore obbligatorio mancante (OP.Nome)"},
        {"database or disk is full", "Spazio su disco insufficiente"},
        {"attempt to write a readonly database", "Il database e' di sola lettura"},
        {"database is locked", "Il database e' bloccato da un altro utente"},
        {"database disk image is malformed", "Il file del database e' danneggiato"},
        {"file is not a database", "Il file non e' un database"},
        {"row 3 missing from index X", "Errore del database: row 3 missing from index X"},
    };
    for (const auto& c : casi)
        EXPECT_EQ(motivoSqlite(QString::fromLatin1(c.inglese)), QString::fromLatin1(c.atteso)) << c.inglese;
}

// A failure SQLite words itself reaches the user in Italian through the
// database layer too.
TEST(Errore, DatabaseFailuresCarryItalianReasons)
{
    qztest::ProgramFolder folder;
    auto d = db::Database::create(folder.file(QStringLiteral("PROVA.MDB")));
    d->execute(QStringLiteral("CREATE TABLE T (A INTEGER, CONSTRAINT positivo CHECK (A > 0))"));
    try {
        // -1 breaks A > 0, and SQLite names the constraint rather than the column, hence
        // "positivo" in the brackets.
        d->execute(QStringLiteral("INSERT INTO T (A) VALUES (?)"), {-1});
        ADD_FAILURE() << "the row was accepted";
    } catch (const db::Error& e) {
        EXPECT_EQ(e.testo(), QStringLiteral("Valore non ammesso dal controllo del campo (positivo)"));
    }
}

TEST(Errore, FileFailuresOfTheStoreAreToldInItalian)
{
    qztest::ProgramFolder folder;
    try {
        // The folder "manca" does not exist, and create must fail rather than make it.
        db::Database::create(folder.file(QStringLiteral("manca/nuovo.mdb")));
        FAIL() << "created in a missing folder";
    } catch (const db::Error& e) {
        EXPECT_TRUE(e.testo().endsWith(QStringLiteral("File o cartella inesistente"))) << e.testo().toStdString();
    }
}
