// The real RASTEL, with the real PIXPACK, in a temporary program folder:
// what it writes, what it reads, and what it leaves alone.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <unistd.h>
#include <gtest/gtest.h>

#include "figure_guaste.h"
#include "helper_rastel.h"
#include "testsupport.h"
#include "pixpack/walk.h"
#include "rastel.h"

using namespace rasteltest;

namespace {

// Runs the converter as a separate program in a fresh folder and compares the files left behind
// with values worked out here. A display file must be six header bytes, width and height high byte
// first and then 00 01, followed by the packed pixels. The expected pixels come from running the
// packing library again on the TEMP.bmp the run left, so the checks need both hand-over files
// still in APPOGGIO. The refusal tests work the other way round: they record folder contents
// before the run and require them unchanged after it. Exit code 0 is expected for success and
// refusal alike, so the printed text and the files tell them apart.
QByteArray testata(int w, int h)
{
    QByteArray t;
    t.append(char((w >> 8) & 0xFF)).append(char(w & 0xFF));
    t.append(char((h >> 8) & 0xFF)).append(char(h & 0xFF));
    t.append(char(0)).append(char(1));
    return t;
}

// What PIXPACK makes of a BMP file, without header.
QByteArray impacchetta(QByteArray bmp)
{
    // The argument is taken by value because packFile wants a writable pointer; data() gives this
    // copy its own buffer, so the caller's bytes stay as read from disk. The returned array copies
    // p.bytes before p releases them.
    pixpack::Packed p;
    EXPECT_TRUE(pixpack::packFile(reinterpret_cast<uint8_t*>(bmp.data()), std::size_t(bmp.size()), false, p));
    return QByteArray(reinterpret_cast<const char*>(p.bytes.get()), qsizetype(p.size));
}

// Checks a finished display file against this run's TEMP.bmp and TEMP.bin
// and returns the surface that was drawn.
QImage verificaDestinazione(const Installazione& inst, const QString& nome, int w, int h)
{
    // The checks are EXPECT and not ASSERT because a function that returns a value cannot use the
    // fatal form. Callers must run it before another run replaces the TEMP files, since those are
    // what the destination is compared with.
    const QByteArray dest = inst.leggi(nome);
    EXPECT_EQ(dest.size(), 6 + qsizetype(w) * h * 2) << nome.toStdString();
    EXPECT_EQ(dest.left(6).toHex(' '), testata(w, h).toHex(' '));
    const QByteArray bmp = inst.leggi("APPOGGIO/TEMP.bmp");
    const QByteArray bin = inst.leggi("APPOGGIO/TEMP.bin");
    EXPECT_EQ(dest.mid(6), bin) << "the file ends with the last byte of TEMP.bin";
    EXPECT_EQ(bin, impacchetta(bmp)) << "TEMP.bin is PIXPACK's work on this run's TEMP.bmp";
    // The surface is decoded from TEMP.bmp, not from the packed words, so callers can compare
    // ordinary colours. The equality checks above are what tie those colours to the display file.
    QImage superficie = QImage::fromData(bmp, "BMP");
    EXPECT_EQ(superficie.size(), QSize(w, h));
    return superficie.convertToFormat(QImage::Format_RGB32);
}

// Every pixel of the surface within `tolleranza` of the colour.
void tuttaDiColore(const QImage& s, QColor c, int tolleranza = 0)
{
    // Differences are counted and reported once, so a wrong surface gives one failure line and not
    // one per pixel. An image without pixels would count 0 differences; the size check in
    // verificaDestinazione is what catches that.
    int diversi = 0;
    for (int y = 0; y < s.height(); ++y)
        for (int x = 0; x < s.width(); ++x) {
            const QColor p = s.pixelColor(x, y);
            if (std::abs(p.red() - c.red()) > tolleranza || std::abs(p.green() - c.green()) > tolleranza
                || std::abs(p.blue() - c.blue()) > tolleranza)
                ++diversi;
        }
    EXPECT_EQ(diversi, 0) << "expected " << c.name().toStdString() << ", first pixel "
                          << s.pixelColor(0, 0).name().toStdString();
}

// fromRgb ignores the alpha byte of its argument, so this colour is opaque and can be compared
// channel by channel.
const QColor kSfondo = QColor::fromRgb(rastel::kSfondo);

struct CasoMisura {
    int w, h;
    // The six header bytes written out as hex text, so that the header is also checked against
    // literals and not just against testata().
    const char* testata;
};

class Misure : public ::testing::TestWithParam<CasoMisura> {};

TEST_P(Misure, ScriveLaTestataEIPixelDiPixpack)
{
    const CasoMisura& c = GetParam();
    Installazione inst;
    inst.scriviImmagine("photo.png", tinta(64, 40, QColor(0, 128, 255)), "PNG");
    // an older destination in lower case, and a TEMP.bin of the same size
    // left by an earlier run: neither survives
    inst.scrivi("ani001.bin", "old");
    // The stale file has exactly w * h * 2 bytes, so a size check could not tell it from fresh
    // output; just the content comparison with impacchetta() can.
    inst.scrivi("APPOGGIO/TEMP.bin", QByteArray(c.w * c.h * 2, char(0xAB)));

    const Esecuzione e = inst.esegui({"photo.png", "ani001.bin", QString::number(c.w), QString::number(c.h)});
    EXPECT_TRUE(e.terminato);
    EXPECT_EQ(e.codice, 0);
    EXPECT_TRUE(e.uscita.isEmpty()) << e.uscita.toStdString();

    // The name was typed in lower case and the result is looked for in upper case. The listing
    // checked next shows the name as stored on disk, so the old lower-case entry must be gone and
    // not merely overwritten.
    EXPECT_EQ(inst.leggi("ANI001.BIN").left(6).toHex(' '), QByteArray(c.testata));
    EXPECT_FALSE(QDir(inst.cartella()).entryList().contains("ani001.bin"));
    const QImage s = verificaDestinazione(inst, "ANI001.BIN", c.w, c.h);
    // Tolerance 0: scaling a single flat colour, up or down, must not shift it by even one step.
    tuttaDiColore(s, QColor(0, 128, 255));
    EXPECT_TRUE(inst.esiste("photo.png")) << "the source is never touched";
}

// The literals follow from the sizes: 640 is 0x0280 and 426 is 0x01AA, giving 02 80 01 aa. 300 is
// 0x012C, so both width bytes are in use. The 3 x 1 case matters because BMP rows are padded to a
// multiple of four bytes, while the display file must be exactly 6 + 3 * 1 * 2 = 12 bytes long.
INSTANTIATE_TEST_SUITE_P(Casi, Misure,
                         ::testing::Values(CasoMisura{640, 426, "02 80 01 aa 00 01"},
                                           CasoMisura{650, 430, "02 8a 01 ae 00 01"},
                                           CasoMisura{3, 1, "00 03 00 01 00 01"},
                                           CasoMisura{300, 1, "01 2c 00 01 00 01"}));

TEST(Programma, FileDaSeicentoquarantaPerQuattrocentoventisei)
{
    Installazione inst;
    inst.scriviImmagine("photo.jpg", tinta(320, 213, Qt::white), "JPG");
    inst.esegui({"photo.jpg", "ani001.bin", "640", "426"});
    // 640 * 426 is 272640 pixels, at two bytes each 545280, plus the six header bytes 545286.
    EXPECT_EQ(inst.leggi("ANI001.BIN").size(), 545286);
}

TEST(Programma, LImmagineVieneStirataAllaMisura)
{
    // left half red, right half blue, stretched from 2 x 1 to 40 x 10
    Installazione inst;
    QImage due(2, 1, QImage::Format_RGB32);
    due.setPixelColor(0, 0, Qt::red);
    due.setPixelColor(1, 0, Qt::blue);
    inst.scriviImmagine("due.bmp", due, "BMP");

    inst.esegui({"due.bmp", "out.bin", "40", "10"});
    const QImage s = verificaDestinazione(inst, "OUT.BIN", 40, 10);
    // Just the outermost columns are compared: between the two source pixels a scaler may blend
    // red into blue, but columns 0 and 39 must keep the pure colours.
    for (int y = 0; y < 10; ++y) {
        EXPECT_EQ(s.pixelColor(0, y), QColor(Qt::red));
        EXPECT_EQ(s.pixelColor(39, y), QColor(Qt::blue));
    }
}

// One source file and the colour it must produce. A non-empty contenuto wins over colore, so a row
// fills in one of the two and leaves the other at its default.
struct CasoSfondo {
    const char* nome;
    QByteArray contenuto;  // written as is when not empty
    QColor colore;         // of a picture otherwise
    QColor atteso;
    int tolleranza;
};

class Sfondo : public ::testing::TestWithParam<CasoSfondo> {};

TEST_P(Sfondo, QuelloCheNonSiVedeHaIlColoreDelloSfondo)
{
    const CasoSfondo& c = GetParam();
    Installazione inst;
    // Format_ARGB32 keeps the alpha of the fill colour in the PNG; with a format without alpha the
    // transparent cases would reach the program opaque.
    if (!c.contenuto.isEmpty())
        inst.scrivi(c.nome, c.contenuto);
    else
        inst.scriviImmagine(c.nome, tinta(16, 16, c.colore, QImage::Format_ARGB32), "PNG");

    const Esecuzione e = inst.esegui({c.nome, "x.bin", "20", "12"});
    EXPECT_EQ(e.codice, 0);
    EXPECT_TRUE(e.uscita.isEmpty()) << e.uscita.toStdString();
    tuttaDiColore(verificaDestinazione(inst, "X.BIN", 20, 12), c.atteso, c.tolleranza);
}

// The tolerance of 2 leaves room for rounding in the blend. With alpha 128 the red channel is 128
// plus about half the background's, and green and blue are that half alone: 248 and 120 fit a
// background channel of about 240.
INSTANTIATE_TEST_SUITE_P(
    Casi, Sfondo,
    ::testing::Values(
        // not a picture at all: a plain picture of the background
        CasoSfondo{"rotto.jpg", "this is no picture", {}, kSfondo, 0},
        // fully transparent: the background; half transparent: blended onto it
        CasoSfondo{"trasp.png", {}, QColor(255, 0, 0, 0), kSfondo, 0},
        CasoSfondo{"meta.png", {}, QColor(255, 0, 0, 128), QColor(248, 120, 120), 2}));

TEST(Programma, CartelleENomiSenzaRiguardoAlleMaiuscole)
{
    Installazione inst;
    inst.scriviImmagine("pics/foto.png", tinta(8, 8, Qt::green), "PNG");
    // The output folder is made beforehand because the program does not create it: a missing
    // destination folder ends in an error line, as UnaCartellaDiDestinazioneMancanteNonLasciaNulla
    // checks.
    QDir().mkpath(inst.file("out"));

    // A backslash and a slash both have to work as folder separators. Of the destination path just
    // the file name goes to upper case: the result is out/ANI002.BIN, with the folder as it stands
    // on disk.
    const Esecuzione e = inst.esegui({"pics\\foto.png", "out/ani002.bin", "8", "4"});
    EXPECT_EQ(e.codice, 0);
    tuttaDiColore(verificaDestinazione(inst, "out/ANI002.BIN", 8, 4), Qt::green);
}

TEST(Programma, DestinazioneUgualeAllaSorgenteConverteLaSorgente)
{
    Installazione inst;
    inst.scriviImmagine("pic.bmp", tinta(10, 10, Qt::blue), "BMP");

    inst.esegui({"pic.bmp", "pic.bmp", "8", "4"});
    // The source has to be read in full before its name is cleared for the destination. Afterwards
    // the lower-case file is gone and PIC.BMP holds display data, no longer a BMP.
    EXPECT_FALSE(inst.esiste("pic.bmp"));
    tuttaDiColore(verificaDestinazione(inst, "PIC.BMP", 8, 4), Qt::blue);
}

TEST(Programma, ICanaliRestanoAlLoroPosto)
{
    // Red, green and blue thirds at the destination's own size: each third
    // keeps its own channel in the display words.
    Installazione inst;
    QImage bande = tinta(60, 10, Qt::red);
    // Each painter is a temporary that ends with its statement. That matters because an image can
    // have just one active painter at a time, so the second fill could not start while the first
    // was alive.
    QPainter(&bande).fillRect(20, 0, 20, 10, Qt::green);
    QPainter(&bande).fillRect(40, 0, 20, 10, Qt::blue);
    inst.scriviImmagine("bande.png", bande, "PNG");
    inst.esegui({"bande.png", "bande.bin", "60", "10"});
    verificaDestinazione(inst, "BANDE.BIN", 60, 10);
    const QByteArray dest = inst.leggi("BANDE.BIN");
    // Reads one display word, low byte first, from behind the six header bytes. For x = 30, y = 1
    // the index is 6 + 2 * (60 + 30) = 186.
    auto parola = [&](int x, int y) {
        const qsizetype i = 6 + 2 * (qsizetype(y) * 60 + x);
        return quint16(uchar(dest.at(i)) | (uchar(dest.at(i + 1)) << 8));
    };
    for (int y = 0; y < 10; ++y) {
        // The sampled columns 10, 30 and 50 are the middles of the three 20-pixel bands, away from
        // their edges. Red fills the low five bits, green the middle six and blue the high five.
        EXPECT_EQ(parola(10, y), 0x001F) << y;
        EXPECT_EQ(parola(30, y), 0x07E0) << y;
        EXPECT_EQ(parola(50, y), 0xF800) << y;
    }
}

// A hand-over file that cannot be deleted: the run stops, says so and
// writes no destination.
void verificaFermata(const Esecuzione& e, const Installazione& inst, const QString& rimasto)
{
    EXPECT_TRUE(e.terminato);
    EXPECT_EQ(e.codice, 0);
    // The whole text is compared, with the full path of the file that would not go, so a run that
    // stopped on the other hand-over file would fail here. trimmed() drops the line end.
    EXPECT_EQ(QString::fromLocal8Bit(e.uscita).trimmed().toStdString(),
              ("RASTEL: impossibile cancellare " + inst.file(rimasto) +
               " lasciato da un'altra elaborazione; nessun file scritto.")
                  .toStdString());
    // An older display file, where a caller leaves one, has the lower-case name, so an ANI001.BIN
    // could only come from this run.
    EXPECT_FALSE(inst.esiste("ANI001.BIN"));
    EXPECT_TRUE(inst.esiste("photo.png"));
}

TEST(Programma, UnFileDiAppoggioNonCancellabileFermaIlLavoro)
{
    // A non-empty folder under the name: no account, root included, deletes it.
    for (const char* nome : {"APPOGGIO/TEMP.bmp", "APPOGGIO/TEMP.bin"}) {
        Installazione inst;
        inst.scriviImmagine("photo.png", tinta(8, 8, Qt::red), "PNG");
        inst.scrivi("ani001.bin", "an older display file");
        // Writing a file below the name turns TEMP.bmp or TEMP.bin itself into a folder, and a
        // plain file delete fails on a folder.
        inst.scrivi(QString::fromLatin1(nome) + "/dentro", "x");
        const Esecuzione e = inst.esegui({"photo.png", "ani001.bin", "8", "4"});
        verificaFermata(e, inst, QString::fromLatin1(nome));
        EXPECT_EQ(inst.leggi("ani001.bin"), "an older display file");
        // Nothing was handed to PIXPACK.
        EXPECT_EQ(QDir(inst.file("APPOGGIO")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                  QStringList{QFileInfo(QString::fromLatin1(nome)).fileName()});
    }
}

TEST(Programma, IFileDiAppoggioDiUnAltroUtenteNonFinisconoNellaDestinazione)
{
    // Another account's run left TEMP.bmp and a TEMP.bin of exactly the
    // size asked, read-only, in a shared folder where only their owner may
    // delete them (sticky bit); this run is an account without rights on them.
    if (geteuid() != 0)
        GTEST_SKIP() << "needs root to run the program as another account";
    Installazione inst;
    inst.scriviImmagine("photo.png", tinta(8, 8, Qt::red), "PNG");
    inst.scriviImmagine("APPOGGIO/TEMP.bmp", tinta(4, 2, Qt::blue), "BMP");
    // 8 * 4 * 2 = 64 bytes is precisely the pixel data this run would expect, so the stale file
    // could pass for PIXPACK's output if it were read.
    inst.scrivi("APPOGGIO/TEMP.bin", QByteArray(8 * 4 * 2, char(0xAB)));
    const auto tutti = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                       QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                       QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    ASSERT_TRUE(QFile::setPermissions(inst.fuori(), tutti));
    ASSERT_TRUE(QFile::setPermissions(inst.cartella(), tutti));
    // chmod is used because Qt's permission flags have no sticky bit. 01777 lets anyone create
    // files in the folder but lets just a file's owner, the folder's owner or root remove them.
    ASSERT_EQ(chmod(QFile::encodeName(inst.file("APPOGGIO")).constData(), 01777), 0);
    for (const char* f : {"APPOGGIO/TEMP.bmp", "APPOGGIO/TEMP.bin"})
        ASSERT_TRUE(QFile::setPermissions(inst.file(f), QFileDevice::ReadOwner | QFileDevice::ReadGroup |
                                                            QFileDevice::ReadOther));

    const Esecuzione e = inst.esegui({"photo.png", "ani001.bin", "8", "4"}, true);
    // TEMP.bmp is the one named although TEMP.bin is just as undeletable: the run stops at the
    // first file it cannot clear.
    verificaFermata(e, inst, "APPOGGIO/TEMP.bmp");
    EXPECT_EQ(inst.leggi("APPOGGIO/TEMP.bin"), QByteArray(8 * 4 * 2, char(0xAB)));
}

TEST(Programma, UnLinkVersoFuoriNonPortaFuori)
{
    Installazione inst;
    inst.scriviImmagine("a.png", tinta(8, 8, Qt::red), "PNG");
    inst.scriviImmagine(inst.fuori() + "/fuori.png", tinta(8, 8, Qt::red), "PNG");
    inst.scrivi(inst.fuori() + "/OLD.BIN", "keep me");
    ASSERT_TRUE(QFile::link(inst.fuori(), inst.file("FUORI")));
    ASSERT_TRUE(QFile::link(inst.fuori() + "/fuori.png", inst.file("LINK.PNG")));
    ASSERT_TRUE(QFile::link(inst.fuori() + "/OLD.BIN", inst.file("OLD.BIN")));
    // This link's target does not exist. Opening the link for writing would create NUOVO.BIN
    // outside, so a check that looks just at existing targets would miss it.
    ASSERT_TRUE(QFile::link(inst.fuori() + "/NUOVO.BIN", inst.file("NUOVO.BIN")));
    const auto primaFuori = inst.fotografiaFuori();
    // The four rounds go through a linked folder, a link to an existing file, a dangling link and
    // a linked source. The names are typed in lower case while the links are in upper case, so the
    // refusal must hold after the lookup that ignores case.
    for (const QStringList& argomenti : {QStringList{"a.png", "fuori/x.bin", "8", "4"},
                                         QStringList{"a.png", "old.bin", "8", "4"},
                                         QStringList{"a.png", "nuovo.bin", "8", "4"},
                                         QStringList{"link.png", "x.bin", "8", "4"}}) {
        const Esecuzione e = inst.esegui(argomenti);
        EXPECT_EQ(e.codice, 0);
        EXPECT_EQ(inst.fotografiaFuori(), primaFuori) << argomenti.join(' ').toStdString();
        EXPECT_TRUE(QDir(inst.file("APPOGGIO")).isEmpty()) << argomenti.join(' ').toStdString();
    }
    EXPECT_FALSE(inst.esiste("X.BIN"));
}

TEST(Programma, SenzaPixpackNessunaNuovaDestinazioneENessunTempBinVecchio)
{
    // With false the installation has no PIXPACK, so the run can get as far as writing TEMP.bmp
    // but gets no TEMP.bin from it.
    Installazione inst(false);
    inst.scriviImmagine("photo.png", tinta(8, 8, Qt::red), "PNG");
    inst.scrivi("ANI001.BIN", "an older display file");
    inst.scrivi("APPOGGIO/TEMP.bin", QByteArray(8 * 4 * 2, char(0xAB)));

    const Esecuzione e = inst.esegui({"photo.png", "ani001.bin", "8", "4"});
    EXPECT_TRUE(e.terminato);
    EXPECT_EQ(e.codice, 0);
    EXPECT_TRUE(e.uscita.isEmpty());
    // A run that makes no new file leaves the old one as it was.
    EXPECT_EQ(inst.leggi("ANI001.BIN"), "an older display file");
    // The planted file had the right size for 8 x 4. It has to be removed before the hand-over, or
    // its 0xAB bytes would be taken for this run's pixels.
    EXPECT_FALSE(inst.esiste("APPOGGIO/TEMP.bin"));
    EXPECT_TRUE(inst.esiste("APPOGGIO/TEMP.bmp"));
    EXPECT_TRUE(inst.esiste("photo.png"));
}

// No room for a whole file (the limit holds for PIXPACK too): one line says
// why, the old destination stays byte for byte, nothing cut is left.
TEST(Programma, SenzaSpazioLaDestinazioneDiPrimaResta)
{
    // Both limits are far below the surface: even at two bytes a pixel, 640 x 426 needs 545280
    // bytes. They stop the write at different depths, and the outcome must be the same.
    for (const rlim_t limite : {rlim_t(8000), rlim_t(100000)}) {
        SCOPED_TRACE(limite);
        Installazione inst;
        inst.scriviImmagine("photo.png", tinta(64, 48, Qt::red), "PNG");
        inst.scrivi("ANI001.BIN", "an older display file");
        Esecuzione e;
        {
            // The limit ends with this block. The source is written before it and the results are
            // read after it, so it weighs on the run alone.
            qztest::FileSizeLimit stretta(limite);
            e = inst.esegui({"photo.png", "ani001.bin", "640", "426"});
        }
        EXPECT_TRUE(e.terminato);
        EXPECT_EQ(e.codice, 0);
        EXPECT_EQ(QString::fromLocal8Bit(e.uscita).trimmed().toStdString(),
                  ("RASTEL: impossibile scrivere " + inst.file("APPOGGIO/TEMP.bmp") +
                   " (Spazio su disco insufficiente); nessun file scritto.")
                      .toStdString());
        EXPECT_EQ(inst.leggi("ANI001.BIN"), "an older display file");
        EXPECT_FALSE(inst.esiste("APPOGGIO/TEMP.bmp"));
        EXPECT_FALSE(inst.esiste("APPOGGIO/TEMP.bin"));
    }
}

TEST(Programma, UnaCartellaDiDestinazioneMancanteNonLasciaNulla)
{
    Installazione inst;
    inst.scriviImmagine("photo.png", tinta(8, 8, Qt::red), "PNG");
    const auto prima = inst.fotografia();
    const Esecuzione e = inst.esegui({"photo.png", "manca/ani.bin", "8", "4"});
    EXPECT_EQ(e.codice, 0);
    // Start, end and number of lines are checked and the middle is left open, because the reason
    // in between is not fixed by this test.
    EXPECT_TRUE(e.uscita.startsWith("RASTEL: impossibile scrivere ")) << e.uscita.toStdString();
    EXPECT_TRUE(e.uscita.endsWith("; nessun file scritto.\n")) << e.uscita.toStdString();
    EXPECT_EQ(e.uscita.count('\n'), 1);
    EXPECT_EQ(inst.fotografia(), prima);
}

// A picture cut short or with bad data is never completed from memory:
// nothing is written, the old destination stays, one line says why.
TEST(Programma, UnImmagineTroncataNonScriveNulla)
{
    QImage grande(640, 426, QImage::Format_RGB32);
    grande.fill(Qt::blue);
    Installazione inst;
    inst.scriviImmagine("intera.bmp", grande, "BMP");
    inst.scriviImmagine("intera.png", grande, "PNG");
    const QByteArray bmp = inst.leggi("intera.bmp");
    const QByteArray png = inst.leggi("intera.png");
    const QByteArray jpg = qztest::datiFigura(qztest::sfumatura(640, 426), "JPG");
    QByteArray testa = bmp;
    // A BMP file header is 14 bytes long, so byte 14 is the low byte of the size field of the next
    // header. Flipping bit 6 turns 40 into 104, the number the message must quote.
    testa[14] = char(40 ^ 64); // one bit flipped in the header size
    // The reasons differ by what each format can tell. A BMP states its length, so the message
    // gives bytes found and bytes expected; a JPEG does not, so just the missing end is reported.
    // The first 8 bytes of a PNG are its signature alone, which makes vuoto.png a recognised type
    // without any picture.
    const struct {
        const char* nome;
        QByteArray byte;
        QByteArray motivo;
    } casi[] = {
        {"tagliata.bmp", bmp.left(5000), "file incompleto: 5000 byte su " + QByteArray::number(bmp.size())},
        {"tagliata.png", png.left(png.size() / 2), "dati dell'immagine non validi"},
        {"vuoto.png", png.left(8), "dati dell'immagine non validi"},
        {"tagliata.jpg", jpg.left(jpg.size() / 2),
         "file incompleto: " + QByteArray::number(jpg.size() / 2) + " byte, manca la fine dell'immagine"},
        {"testa.bmp", testa, "intestazione BMP non valida (104 byte)"},
    };
    for (const auto& c : casi) {
        SCOPED_TRACE(c.nome);
        inst.scrivi(c.nome, c.byte);
        // Written anew in each round, before the snapshot, so that the comparison below also
        // covers the content of the old destination.
        inst.scrivi("ani001.bin", "vecchio");
        const auto prima = inst.fotografia();
        const Esecuzione e = inst.esegui({c.nome, "ani001.bin", "640", "426"});
        EXPECT_TRUE(e.terminato);
        EXPECT_EQ(e.codice, 0);
        EXPECT_EQ(e.uscita, "RASTEL: immagine " + QByteArray(c.nome).toUpper() + " non valida (" + c.motivo +
                                "); nessun file scritto.\n");
        EXPECT_EQ(inst.fotografia(), prima);
        EXPECT_FALSE(inst.esiste("APPOGGIO/TEMP.bmp")) << "nothing was handed to PIXPACK";
    }
}

// A command line that must be ignored without a word. descrizione is for the reader of the table;
// the test itself uses just argomenti.
struct CasoNulla {
    const char* descrizione;
    QStringList argomenti;
};

class NienteDaConvertire : public ::testing::TestWithParam<CasoNulla> {};

TEST_P(NienteDaConvertire, NonToccaNienteECreaSoloAppoggio)
{
    Installazione inst;
    inst.scriviImmagine("a.png", tinta(8, 8, Qt::red), "PNG");
    inst.scrivi("old.bin", "keep me");
    inst.scriviImmagine(inst.fuori() + "/fuori.png", tinta(8, 8, Qt::red), "PNG");
    // Outside there is a file under the upper-case and one under the lower-case name, so a write
    // or delete that escapes is noticed whether or not the name was converted first.
    inst.scrivi(inst.fuori() + "/OLD.BIN", "keep me too");
    inst.scrivi(inst.fuori() + "/old.bin", "and me");
    const auto prima = inst.fotografia();
    const auto primaFuori = inst.fotografiaFuori();

    const Esecuzione e = inst.esegui(GetParam().argomenti);
    EXPECT_TRUE(e.terminato);
    EXPECT_EQ(e.codice, 0);
    EXPECT_TRUE(e.uscita.isEmpty()) << e.uscita.toStdString();
    EXPECT_EQ(inst.fotografia(), prima);
    EXPECT_EQ(inst.fotografiaFuori(), primaFuori);
    // Existence is checked separately because isEmpty() is also true for a folder that is not
    // there.
    EXPECT_TRUE(QDir(inst.file("APPOGGIO")).exists());
    EXPECT_TRUE(QDir(inst.file("APPOGGIO")).isEmpty()) << "nothing was handed to PIXPACK";
}


// 70000 does not fit the header's 16 bits, whose limit is 65535. 20000 x 20000 does fit it side by
// side but asks for 400 million pixels. 99999999999 exceeds 32 bits, so a conversion that wraps
// could turn it into a plausible width. The cases are named by index because test names may hold
// just letters, digits and underscores, which the descriptions do not respect.
INSTANTIATE_TEST_SUITE_P(
    Casi, NienteDaConvertire,
    ::testing::Values(CasoNulla{"no arguments", {}},
                      CasoNulla{"one word", {"a.png"}},
                      CasoNulla{"three words", {"a.png", "old.bin", "8"}},
                      CasoNulla{"two blanks", {"a.png", "", "old.bin", "8", "4"}},
                      CasoNulla{"leading blank", {"", "a.png", "old.bin", "8", "4"}},
                      CasoNulla{"width 0", {"a.png", "old.bin", "0", "4"}},
                      CasoNulla{"height not a number", {"a.png", "old.bin", "8", "x"}},
                      CasoNulla{"negative height", {"a.png", "old.bin", "8", "-4"}},
                      CasoNulla{"beyond the header", {"a.png", "old.bin", "70000", "4"}},
                      CasoNulla{"too many pixels", {"a.png", "old.bin", "20000", "20000"}},
                      CasoNulla{"beyond 32 bits", {"a.png", "old.bin", "99999999999", "4"}},
                      CasoNulla{"missing source", {"manca.png", "old.bin", "8", "4"}},
                      CasoNulla{"source outside", {"../fuori.png", "a.bin", "8", "4"}},
                      CasoNulla{"destination outside", {"a.png", "../old.bin", "8", "4"}},
                      CasoNulla{"destination outside, backslash", {"a.png", "..\\old.bin", "8", "4"}},
                      CasoNulla{"destination inside then out", {"a.png", "APPOGGIO/../../old.bin", "8", "4"}},
                      CasoNulla{"absolute source", {"/etc/hostname", "a.bin", "8", "4"}},
                      CasoNulla{"absolute destination", {"a.png", "/tmp/rastel-should-not-exist.bin", "8", "4"}},
                      CasoNulla{"the program folder itself", {"a.png", ".", "8", "4"}},
                      CasoNulla{"drive letter", {"C:\\P\\A.PNG", "a.bin", "8", "4"}}),
    [](const ::testing::TestParamInfo<CasoNulla>& i) { return "caso" + std::to_string(i.index); });

} // namespace
