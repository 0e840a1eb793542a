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
    QFile pieno(QStringLiteral("/dev/full"));
    ASSERT_TRUE(pieno.open(QIODevice::WriteOnly | QIODevice::Unbuffered));
    pieno.write("x");
    pieno.flush();
    EXPECT_EQ(motivoFile(pieno), QStringLiteral("Spazio su disco insufficiente"));

    QFile cartella(folder.path());
    EXPECT_FALSE(cartella.open(QIODevice::WriteOnly));
    EXPECT_EQ(motivoFile(cartella), QStringLiteral("Al posto del file c'e' una cartella"));

    EXPECT_EQ(motivoEccezione(db::Error(db::ErrDiskFull, QStringLiteral("Spazio su disco insufficiente."))),
              QStringLiteral("Spazio su disco insufficiente."));
}
