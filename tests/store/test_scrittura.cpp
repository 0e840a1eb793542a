/*
 * Checks the functions that write files: scriviFileIntero replaces a whole file, scriviFilePrivato
 * does so with access for the owner only, and aggiungiAlFile appends. Full disks are imitated with
 * a limit on file size, held in a narrow scope so that the checks after it run without one. After
 * each failure the tests look at the old contents, at the reason reported and, for whole-file
 * writes, at the folder listing, where a leftover temporary file would show.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <sys/stat.h>

#include "scrittura.h"
#include "testsupport.h"

namespace {

// The marker for a file that cannot be opened keeps it distinct from an empty one.
QByteArray leggi(const QString& percorso)
{
    QFile f(percorso);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<assente>");
}

QByteArray riempi(qsizetype n) { return QByteArray(n, 'x'); }

// Hidden entries and folders count too, so a leftover under any name is found.
QStringList contenuto(const QString& cartella)
{
    return QDir(cartella).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace

// Whatever stops the write, the old file stays byte for byte, nothing is
// left beside it and the reason is in Italian.
TEST(Scrittura, AFailedWriteKeepsTheOldFileWhole)
{
    struct Caso {
        const char* nome;
        qsizetype limite; // 0: none
        qsizetype byte;
        bool cartellaAlPosto;
        const char* motivo;
    };
    // In the third case the data is one byte over the limit, so only the very last byte fails to
    // fit.
    const Caso casi[] = {
        {"limite sotto i 16 KB", 4000, 9000, false, "Spazio su disco insufficiente"},
        {"limite sopra i 16 KB", 40000, 100000, false, "Spazio su disco insufficiente"},
        {"il limite cade nell'ultimo blocco", 16384, 16385, false, "Spazio su disco insufficiente"},
        {"una cartella al posto del file", 0, 10, true, "Al posto del file c'e' una cartella"},
    };
    for (const Caso& c : casi) {
        SCOPED_TRACE(c.nome);
        QTemporaryDir dir;
        const QString f = dir.filePath(QStringLiteral("ANI101.BMP"));
        const QByteArray vecchio("contenuto di prima\r\n");
        if (c.cartellaAlPosto)
            ASSERT_TRUE(QDir().mkdir(f));
        else
            ASSERT_TRUE(qz::scriviFileIntero(f, vecchio));
        QString motivo;
        {
            std::optional<qztest::FileSizeLimit> limite;
            if (c.limite)
                limite.emplace(static_cast<rlim_t>(c.limite));
            EXPECT_FALSE(qz::scriviFileIntero(f, riempi(c.byte), &motivo));
        }
        EXPECT_EQ(motivo, QString::fromLatin1(c.motivo));
        if (!c.cartellaAlPosto) {
            EXPECT_EQ(leggi(f), vecchio);
        }
        EXPECT_EQ(contenuto(dir.path()), QStringList{QStringLiteral("ANI101.BMP")});
    }
}

// The mode 0640 set by hand must survive a replacement, while the private write forces 0600
// whatever the file had. Empty data is a valid write and leaves an empty file.
TEST(Scrittura, AWholeWriteReplacesTheFileAndKeepsItsPermissions)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("EXPPLU.CSV"));
    ASSERT_TRUE(qz::scriviFileIntero(f, "a;b\r\n"));
    ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0640), 0);
    ASSERT_TRUE(qz::scriviFileIntero(f, riempi(70000)));
    EXPECT_EQ(leggi(f), riempi(70000));
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    ASSERT_TRUE(qz::scriviFilePrivato(f, "segreto"));
    ASSERT_EQ(::stat(QFile::encodeName(f).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    EXPECT_TRUE(qz::scriviFileIntero(f, QByteArray()));
    EXPECT_EQ(leggi(f), QByteArray());
    EXPECT_EQ(contenuto(dir.path()), QStringList{QStringLiteral("EXPPLU.CSV")});

    QString motivo;
    EXPECT_FALSE(qz::scriviFileIntero(dir.filePath(QStringLiteral("manca/X.CSV")), "x", &motivo));
    EXPECT_EQ(motivo, QStringLiteral("File o cartella inesistente"));
}

// A short append is cut back: the next line starts on a line of its own.
TEST(Scrittura, AShortAppendIsCutBack)
{
    QTemporaryDir dir;
    const QString f = dir.filePath(QStringLiteral("LOG_TX.TXT"));
    ASSERT_TRUE(qz::aggiungiAlFile(f, "uno\r\n"));
    QString motivo;
    {
        // The file holds 5 bytes and the new line has 24, so 15 of them would fit under the limit
        // of 20. Those must not remain after the failure.
        qztest::FileSizeLimit limite(20);
        EXPECT_FALSE(qz::aggiungiAlFile(f, "una riga che non entra\r\n", &motivo));
    }
    EXPECT_EQ(motivo, QStringLiteral("Spazio su disco insufficiente"));
    EXPECT_EQ(leggi(f), QByteArray("uno\r\n"));
    ASSERT_TRUE(qz::aggiungiAlFile(f, "due\r\n"));
    EXPECT_EQ(leggi(f), QByteArray("uno\r\ndue\r\n"));
    // A folder cannot be appended to, and the call reports that by returning false.
    EXPECT_FALSE(qz::aggiungiAlFile(dir.path(), "x\r\n", &motivo));
}
