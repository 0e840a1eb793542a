// The command line as RASTEL reads it, the sizes it takes, and where its
// names may lead.
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "rastel.h"

using rastel::Comando;
using rastel::leggiComando;

namespace {

struct CasoRiga {
    const char* riga;
    const char* sorgente;
    const char* destinazione;
    int32_t larghezza;
    int32_t altezza;
};

class Riga : public ::testing::TestWithParam<CasoRiga> {};

TEST_P(Riga, SiDivideInQuattroValori)
{
    const CasoRiga& c = GetParam();
    const Comando cmd = leggiComando(QString::fromUtf8(c.riga));
    EXPECT_EQ(cmd.sorgente, QString::fromUtf8(c.sorgente));
    EXPECT_EQ(cmd.destinazione, QString::fromUtf8(c.destinazione));
    EXPECT_EQ(cmd.larghezza, c.larghezza);
    EXPECT_EQ(cmd.altezza, c.altezza);
}

INSTANTIATE_TEST_SUITE_P(
    Casi, Riga,
    ::testing::Values(
        CasoRiga{"photo.jpg ani001.bin 640 426", "PHOTO.JPG", "ANI001.BIN", 640, 426},
        CasoRiga{"pics\\foto.png out/ani.bin 650 430", "PICS\\FOTO.PNG", "OUT/ANI.BIN", 650, 430},
        // two blanks after the source: only the source is taken
        CasoRiga{"photo.jpg  ani001.bin 640 426", "PHOTO.JPG", "", 0, 0},
        // a leading blank: no pass finds a blank after the first character
        CasoRiga{" photo.jpg ani001.bin 640 426", "", "", 0, 0},
        // no height: the third pass finds no blank
        CasoRiga{"photo.jpg ani001.bin 640", "PHOTO.JPG", "ANI001.BIN", 0, 0},
        CasoRiga{"photo.jpg", "", "", 0, 0},
        CasoRiga{"", "", "", 0, 0},
        // further words run into the height while they hold digits
        CasoRiga{"a b 640 426 7", "A", "B", 640, 4267},
        CasoRiga{"a b 640 426 x7", "A", "B", 640, 426},
        CasoRiga{"a b 640 426px", "A", "B", 640, 426},
        // whole numbers: to the nearest, a half to the even neighbour
        CasoRiga{"a b 640.5 426", "A", "B", 640, 426},
        CasoRiga{"a b 641.5 425.5", "A", "B", 642, 426},
        CasoRiga{"a b 640   426", "A", "B", 640, 426},
        CasoRiga{"a b &H10 -5", "A", "B", 16, -5},
        CasoRiga{"a b x 426", "A", "B", 0, 426},
        // a number beyond 32 bits reads as none
        CasoRiga{"a b 99999999999 426", "A", "B", 0, 426},
        // names are upper-cased letter by letter
        CasoRiga{"caffè.png perù.bin 8 4", "CAFFÈ.PNG", "PERÙ.BIN", 8, 4}));

TEST(Riga, GliArgomentiSiUnisconoConUnBlanco)
{
    EXPECT_EQ(rastel::rigaDaArgomenti({"a.jpg", "b.bin", "640", "426"}), "a.jpg b.bin 640 426");
    // an empty argument makes the double blank of a hand-typed line
    EXPECT_EQ(rastel::rigaDaArgomenti({"a.jpg", "", "b.bin"}), "a.jpg  b.bin");
    EXPECT_EQ(rastel::rigaDaArgomenti({}), "");
}

TEST(Misura, SoloQuelleCheLaSuperficiePuoPrendere)
{
    struct Caso {
        int32_t w, h;
        bool ok;
    } casi[] = {
        {640, 426, true}, {1, 1, true},       {4096, 4096, true},  {65535, 1, true},
        {0, 426, false},  {640, 0, false},    {-640, 426, false},  {640, -1, false},
        {65536, 1, false}, {4097, 4096, false}, {65535, 65535, false},
    };
    for (const Caso& c : casi)
        EXPECT_EQ(rastel::misuraAccettabile(c.w, c.h), c.ok) << c.w << " x " << c.h;
}

TEST(Percorso, ResteDentroLaCartellaDelProgramma)
{
    QTemporaryDir radice;
    const QString prog = radice.path() + "/PROG";
    ASSERT_TRUE(QDir().mkpath(prog + "/pics/sub"));
    QFile f(prog + "/pics/sub/foto.png");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    QFile fuori(radice.path() + "/fuori.png");
    ASSERT_TRUE(fuori.open(QIODevice::WriteOnly));
    fuori.close();
    // Links inside the folder: out of it, back into it, and to nowhere outside.
    ASSERT_TRUE(QFile::link(radice.path(), prog + "/LINKFUORI"));
    ASSERT_TRUE(QFile::link(radice.path() + "/fuori.png", prog + "/FUORI.PNG"));
    ASSERT_TRUE(QFile::link(radice.path() + "/nuovo.bin", prog + "/ROTTO.BIN"));
    ASSERT_TRUE(QFile::link(prog + "/pics", prog + "/LINKDENTRO"));

    struct Caso {
        const char* nome;
        const char* atteso; // relative to the program folder; nullptr = refused
    } casi[] = {
        {"PICS/SUB/FOTO.PNG", "pics/sub/foto.png"},
        {"PICS\\SUB\\FOTO.PNG", "pics/sub/foto.png"},
        {"./PICS//SUB/FOTO.PNG", "pics/sub/foto.png"},
        {"NUOVO.BIN", "NUOVO.BIN"},
        {"PICS/NUOVO.BIN", "pics/NUOVO.BIN"},
        {"MANCA/NUOVO.BIN", "MANCA/NUOVO.BIN"},
        {"../FUORI.PNG", nullptr},
        {"PICS/../../FUORI.PNG", nullptr},
        {"PICS\\..\\FOTO.PNG", nullptr},
        {"..", nullptr},
        {"/etc/passwd", nullptr},
        {"\\WINDOWS\\WIN.INI", nullptr},
        {"C:\\P\\PHOTO.JPG", nullptr},
        {"C:PHOTO.JPG", nullptr},
        {"", nullptr},
        {"/", nullptr},
        {".", nullptr},
        {"./", nullptr},
        {"LINKFUORI/FUORI.PNG", nullptr},
        {"LINKFUORI/NUOVO.BIN", nullptr},
        {"FUORI.PNG", nullptr},
        {"ROTTO.BIN", nullptr},
        {"LINKDENTRO/SUB/FOTO.PNG", "LINKDENTRO/sub/foto.png"},
        {"LINKDENTRO/NUOVO.BIN", "LINKDENTRO/NUOVO.BIN"},
    };
    for (const Caso& c : casi) {
        const QString r = rastel::percorsoNelProgramma(prog, QString::fromUtf8(c.nome));
        if (c.atteso)
            EXPECT_EQ(r, prog + "/" + c.atteso) << c.nome;
        else
            EXPECT_TRUE(r.isEmpty()) << c.nome << " -> " << r.toStdString();
    }
}

TEST(File, EliminaECreaSenzaErrori)
{
    QTemporaryDir d;
    const QString f = d.path() + "/X.BIN";
    rastel::ELIMINA_FILE(f); // nothing there: returns at once
    QFile w(f);
    ASSERT_TRUE(w.open(QIODevice::WriteOnly));
    w.close();
    rastel::ELIMINA_FILE(f);
    EXPECT_FALSE(QFile::exists(f));

    rastel::CREA_CARTELLA(d.path() + "/APPOGGIO");
    rastel::CREA_CARTELLA(d.path() + "/APPOGGIO"); // already there: no error
    EXPECT_TRUE(QDir(d.path() + "/APPOGGIO").exists());
}

} // namespace
