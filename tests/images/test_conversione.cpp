// Pictures become display picture files through the real converter and
// display picture files become BMP pictures again.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QPainter>

#include "conversione_vestra.h"
#include "figure_guaste.h"
#include "helper_immagini.h"
#include "paths.h"

using namespace imgtest;

namespace {

// Gives each test a program folder with the converter and WORKIMG in place. The conversion pause
// is set through a free function and outlives the fixture, so TearDown puts 200 back for the tests
// that follow.
class Conversione : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(installaPixpack(pf.path()));
        QDir(pf.path()).mkpath(QStringLiteral("WORKIMG"));
        qz::impostaPauseConversione(0);
    }
    void TearDown() override { qz::impostaPauseConversione(200); }
    QString work(const QString& nome) const { return pf.file(QStringLiteral("WORKIMG/") + nome); }
    QByteArray leggiWork(const QString& nome) const { return pf.read(QStringLiteral("WORKIMG/") + nome); }

    qztest::ProgramFolder pf;
};

// Top half red, green and blue from left to right, bottom half black:
// a swap of two channels shows.
QImage metaMeta(int w, int h)
{
    QImage img = tinta(w, h, Qt::black);
    QPainter p(&img);
    // The green band takes what the division by three leaves over: a width of 64 splits into 21,
    // 22 and 21 pixels, so no black column remains in the top half.
    p.fillRect(0, 0, w / 3, h / 2, Qt::red);
    p.fillRect(w / 3, 0, w - 2 * (w / 3), h / 2, Qt::green);
    p.fillRect(w - w / 3, 0, w / 3, h / 2, Qt::blue);
    return img;
}

// Makes a file read-only for everyone; the program leaves such a file alone.
void solaLettura(const QString& file)
{
    // A failed ASSERT returns from this helper only; the calling test is marked failed but runs
    // on.
    ASSERT_TRUE(QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::ReadGroup | QFileDevice::ReadOther));
}

} // namespace

// Three 16-bit numbers make the header: 640 is 0x0280, 426 is 0x01AA, then the frame count. A
// width over 16 bits loses its upper part, so 0x12345 is written as 0x2345.
TEST(IntestazioneBin, SizesAndFramesHighByteFirst)
{
    struct Caso { int w, h, n; QByteArray atteso; };
    const Caso casi[] = {
        {640, 426, 1, QByteArray::fromHex("028001AA0001")},
        {650, 430, 1, QByteArray::fromHex("028A01AE0001")},
        {650, 430, 10, QByteArray::fromHex("028A01AE000A")},
        {0x12345, 3, 1, QByteArray::fromHex("234500030001")}, // low 16 bits
    };
    for (const Caso& c : casi)
        EXPECT_EQ(qz::intestazioneImmagineBin(c.w, c.h, c.n).toHex(), c.atteso.toHex()) << c.w;
}

TEST_F(Conversione, APictureBecomesAStretchedDisplayFileOfTheGivenSize)
{
    pf.write(QStringLiteral("WORKIMG/ANI007.BMP"), figura(metaMeta(64, 40)));
    // An old destination is put there first, so the checks below also show that it is replaced and
    // not appended to.
    pf.write(QStringLiteral("WORKIMG/ANI007.BIN"), "vecchio");
    EXPECT_TRUE(qz::CONVERTI_IN_BIN(QStringLiteral("ANI007.BMP"), QStringLiteral("ANI007.BIN"), 640, 426));

    const QByteArray bin = leggiWork(QStringLiteral("ANI007.BIN"));
    // 640 x 426 pixels of two bytes are 545280 bytes, and the header adds 6.
    ASSERT_EQ(bin.size(), 545286);
    EXPECT_EQ(bin.left(6).toHex(), QByteArray("028001aa0001"));
    // The pixel data is the converter's output, byte for byte, to its last byte.
    EXPECT_EQ(bin.mid(6), pf.read(QStringLiteral("APPOGGIO/TEMP.bin")));
    EXPECT_TRUE(QFileInfo::exists(pf.file(QStringLiteral("APPOGGIO/TEMP.bmp"))));
    // Red sits in the low five bits of a word, green in the middle six and blue in the high five.
    // The source is stretched ten times across, so red ends near column 210 and blue starts near
    // 430; columns 0, 320 and 639 lie well inside their bands.
    EXPECT_EQ(parola(bin, 0), 0x001F);                   // red, top left
    EXPECT_EQ(parola(bin, 320), 0x07E0);                 // green, top middle
    EXPECT_EQ(parola(bin, 639), 0xF800);                 // blue, top right
    // Pixel n is row * width + column, so 425 * 640 is the first pixel of the last row. The black
    // half being here shows that rows run from top to bottom.
    EXPECT_EQ(parola(bin, 425LL * 640), 0x0000);         // black, bottom left
    EXPECT_EQ(parola(bin, 426LL * 640 - 1), 0x0000);     // black, last pixel

    // A PNG source is read as well; 650 x 430 gives its own header.
    pf.write(QStringLiteral("WORKIMG/ANI101.PNG"), figura(tinta(10, 10, Qt::black), "PNG"));
    qz::CONVERTI_IN_BIN(QStringLiteral("ANI101.PNG"), QStringLiteral("ANI101.BIN"), 650, 430);
    const QByteArray b2 = leggiWork(QStringLiteral("ANI101.BIN"));
    ASSERT_EQ(b2.size(), 6 + 650 * 430 * 2);
    EXPECT_EQ(b2.left(6).toHex(), QByteArray("028a01ae0001"));
    // Pixel 1000 is column 350 of the second row.
    EXPECT_EQ(parola(b2, 1000), 0x0000);
}

// Every refused call must leave the old D.BIN untouched: empty names, a zero size, a missing
// source and names that climb out of WORKIMG. A source that exists but is damaged is treated
// differently, as the cut picture test shows.
TEST_F(Conversione, NothingIsWrittenWhenTheConversionCannotRun)
{
    pf.write(QStringLiteral("WORKIMG/SRC.BMP"), figura(tinta(8, 8, Qt::red)));
    struct Caso { const char* sorgente; const char* destinazione; int w, h; bool destinazioneResta; };
    const Caso casi[] = {
        {"", "D.BIN", 640, 426, true},
        {"SRC.BMP", "", 640, 426, true},
        {"SRC.BMP", "D.BIN", 0, 426, true},
        {"SRC.BMP", "D.BIN", 640, 0, true},
        {"MANCA.BMP", "D.BIN", 640, 426, true},   // a missing source leaves the destination alone
        {"../SRC.BMP", "D.BIN", 640, 426, true},  // names stay inside WORKIMG
        {"SRC.BMP", "../D.BIN", 640, 426, true},
    };
    for (const Caso& c : casi) {
        // Written again for each case, so that one case cannot hide the damage done by another.
        pf.write(QStringLiteral("WORKIMG/D.BIN"), "vecchio");
        qz::CONVERTI_IN_BIN(QString::fromLatin1(c.sorgente), QString::fromLatin1(c.destinazione), c.w, c.h);
        EXPECT_EQ(leggiWork(QStringLiteral("D.BIN")), QByteArray("vecchio")) << c.sorgente << c.destinazione;
    }
    // The "../D.BIN" case would have landed here, in the program folder itself.
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("D.BIN"))));
    EXPECT_TRUE(QFileInfo::exists(pf.file(QStringLiteral("APPOGGIO"))));
}

TEST_F(Conversione, ACutPictureIsNeverCompletedNorConverted)
{
    QImage grande(640, 426, QImage::Format_RGB32);
    grande.fill(Qt::red);
    const QByteArray intera = figura(grande);
    // 5000 bytes hold the whole header and the first pixel rows, so the file looks like a BMP
    // until its length is compared with the size its header calls for.
    pf.write(QStringLiteral("WORKIMG/ANI001.BMP"), intera.left(5000));
    pf.write(QStringLiteral("WORKIMG/ANI001.BIN"), "vecchio");
    QString motivo;
    EXPECT_FALSE(qz::CONVERTI_IN_BIN(QStringLiteral("ANI001.BMP"), QStringLiteral("ANI001.BIN"), 640, 426, &motivo));
    EXPECT_EQ(motivo, QStringLiteral("Immagine ANI001.BMP non valida: file incompleto: 5000 byte su %1").arg(intera.size()));
    // Unlike a missing source, a cut one costs the old destination: no file is left that could
    // pass for the new picture.
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("WORKIMG/ANI001.BIN"))));
    // A cut JPEG, whose decoder would paint the missing half grey.
    const QByteArray jpg = figura(qztest::sfumatura(640, 426), "JPG");
    pf.write(QStringLiteral("WORKIMG/ANI002.JPG"), jpg.left(jpg.size() / 2));
    EXPECT_FALSE(qz::CONVERTI_IN_BIN(QStringLiteral("ANI002.JPG"), QStringLiteral("ANI002.BIN"), 640, 426, &motivo));
    // Here the message gives no expected size, only that the end of the image is missing, while
    // for a BMP it names both lengths.
    EXPECT_EQ(motivo, QStringLiteral("Immagine ANI002.JPG non valida: file incompleto: %1 byte, manca la fine "
                                     "dell'immagine").arg(jpg.size() / 2));
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("WORKIMG/ANI002.BIN"))));

    // The same file whole converts.
    pf.write(QStringLiteral("WORKIMG/ANI001.BMP"), intera);
    EXPECT_TRUE(qz::CONVERTI_IN_BIN(QStringLiteral("ANI001.BMP"), QStringLiteral("ANI001.BIN"), 640, 426, &motivo));
    // The last pixel is red, so the picture was converted down to its end.
    EXPECT_EQ(parola(leggiWork(QStringLiteral("ANI001.BIN")), 640LL * 426 - 1), 0x001F);
}

// A BMP header claiming the largest sizes, with a few pixel bytes only: the
// size it would need is told whole, not wrapped into a small or negative one.
TEST_F(Conversione, AHeaderClaimingHugeSizesIsRefusedAsCutWithItsFullSize)
{
    struct Caso {
        qint32 larghezza, altezza;
        quint16 bit;
    };
    // The first case needs (2^33 - 4) * 2^31 + 54 = 18446744065119617078 bytes, which fits an
    // unsigned 64-bit number but not a signed one. The third has a height of -1, a single row
    // stored top-down, and needs 8589934642 bytes.
    const Caso casi[] = {
        {0x7FFFFFFF, qint32(0x80000000), 32}, // 2^31 rows of 2^33 bytes, bottom-up sign
        {0x7FFFFFFF, 0x7FFFFFFF, 32},
        {0x7FFFFFFF, -1, 32},
        {1 << 30, 1 << 30, 24},
    };
    for (const Caso& c : casi) {
        QByteArray bmp(54, '\0');
        // Writes a 32-bit value low byte first, as BMP headers store their numbers.
        const auto metti32 = [&](int i, quint32 v) {
            for (int k = 0; k < 4; ++k)
                bmp[i + k] = char(v >> (8 * k));
        };
        bmp[0] = 'B';
        bmp[1] = 'M';
        // The pixel data starts at byte 54, after a 14-byte file header and a 40-byte info header;
        // width and height follow at 18 and 22, the plane count at 26 and the bits per pixel at
        // 28.
        metti32(10, 54);
        metti32(14, 40);
        metti32(18, quint32(c.larghezza));
        metti32(22, quint32(c.altezza));
        bmp[26] = 1;
        bmp[28] = char(c.bit);
        bmp.append(QByteArray(6, '\x7f'));
        pf.write(QStringLiteral("WORKIMG/ENORME.BMP"), bmp);

        // BMP rows are padded to a multiple of four bytes. The width is widened before the
        // multiplication, because 0x7FFFFFFF * 32 does not fit 32 bits.
        const quint64 riga = (quint64(c.larghezza) * c.bit + 31) / 32 * 4;
        // Widened before the sign is changed: the smallest 32-bit number has no positive
        // counterpart in 32 bits.
        const quint64 righe = c.altezza < 0 ? quint64(-qint64(c.altezza)) : quint64(c.altezza);
        const quint64 attesi = 54 + riga * righe;
        QString motivo;
        EXPECT_FALSE(qz::CONVERTI_IN_BIN(QStringLiteral("ENORME.BMP"), QStringLiteral("ENORME.BIN"), 64, 32, &motivo))
            << c.larghezza << 'x' << c.altezza;
        // The 60 bytes are the 54 of the headers plus the 6 appended ones.
        EXPECT_EQ(motivo, QStringLiteral("Immagine ENORME.BMP non valida: file incompleto: 60 byte su %1").arg(attesi))
            << c.larghezza << 'x' << c.altezza;
        EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("ENORME.BIN"))));
    }
}

TEST_F(Conversione, WithoutTheConverterTheOldDestinationAndAStaleOutputAreNeverUsed)
{
    QFile::remove(pf.file(QStringLiteral("pixpack")));
    pf.write(QStringLiteral("WORKIMG/SRC.BMP"), figura(tinta(8, 8, Qt::red)));
    pf.write(QStringLiteral("WORKIMG/D.BIN"), "vecchio");
    QDir(pf.path()).mkpath(QStringLiteral("APPOGGIO"));
    // The stale output has exactly the size a 640 x 426 picture needs, so a size check alone would
    // accept it. Only deleting it before the converter runs keeps it out of D.BIN.
    pf.write(QStringLiteral("APPOGGIO/TEMP.bin"), QByteArray(640 * 426 * 2, '\x11'));

    QString motivo;
    EXPECT_FALSE(qz::CONVERTI_IN_BIN(QStringLiteral("SRC.BMP"), QStringLiteral("D.BIN"), 640, 426, &motivo));
    EXPECT_EQ(motivo, QStringLiteral("PIXPACK non trovato nella cartella del programma"));
    EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("D.BIN"))));
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("APPOGGIO/TEMP.bin"))));
    // The failure goes to the log as well as to the caller's motivo.
    EXPECT_TRUE(pf.read(QStringLiteral("LOG_TX.TXT")).contains("ERRORE |PIXPACK"));
}

TEST_F(Conversione, AHandOverFileThatCannotBeDeletedStopsTheConversion)
{
    // Another run's 4 x 2 picture and its output, left read-only.
    struct Caso { bool bmp, bin; };
    // Either hand-over file alone is enough to stop the run, and so are both together.
    for (const Caso c : {Caso{true, false}, Caso{false, true}, Caso{true, true}}) {
        // Needed in each round, since the last one ends by removing APPOGGIO.
        QDir(pf.path()).mkpath(QStringLiteral("APPOGGIO"));
        QDir(pf.path()).mkpath(QStringLiteral("WORKIMG"));
        pf.write(QStringLiteral("WORKIMG/SRC.BMP"), figura(metaMeta(30, 20)));
        pf.write(QStringLiteral("WORKIMG/ANI101.BMP"), figura(metaMeta(30, 20)));
        const QByteArray vecchioBmp = figura(tinta(4, 2, Qt::white));
        const QByteArray vecchioBin(4 * 2 * 2, '\xFF');
        if (c.bmp) {
            pf.write(QStringLiteral("APPOGGIO/TEMP.bmp"), vecchioBmp);
            solaLettura(pf.file(QStringLiteral("APPOGGIO/TEMP.bmp")));
        }
        if (c.bin) {
            pf.write(QStringLiteral("APPOGGIO/TEMP.bin"), vecchioBin);
            solaLettura(pf.file(QStringLiteral("APPOGGIO/TEMP.bin")));
        }
        // When both files are stuck, the message names TEMP.bmp.
        const QString rimasto = pf.file(c.bmp ? QStringLiteral("APPOGGIO/TEMP.bmp") : QStringLiteral("APPOGGIO/TEMP.bin"));
        const QString atteso = QStringLiteral("Impossibile cancellare ") + rimasto +
                               QStringLiteral(" lasciato da un'altra elaborazione: conversione annullata");

        QString motivo;
        EXPECT_FALSE(qz::CONVERTI_IN_BIN(QStringLiteral("SRC.BMP"), QStringLiteral("D.BIN"), 640, 426, &motivo));
        EXPECT_EQ(motivo, atteso);
        EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("D.BIN"))));

        // The frame names are global and keep what an earlier test or round put there, so all are
        // cleared before one is set.
        for (QString& f : qz::FotogrammiPubblicita)
            f.clear();
        qz::FotogrammiPubblicita[1] = QStringLiteral("ANI101.BMP");
        // The animation must give the same text as the single picture; without clearing, the first
        // call's message could satisfy the second check.
        motivo.clear();
        EXPECT_FALSE(qz::GENERA_PUBBLICITA(work(QStringLiteral("SPOT.BIN")), 650, 430, nullptr, &motivo));
        EXPECT_EQ(motivo, atteso);
        EXPECT_FALSE(QFileInfo::exists(work(QStringLiteral("SPOT.BIN"))));

        // The stale files are as they were.
        EXPECT_EQ(pf.read(QStringLiteral("APPOGGIO/TEMP.bmp")), c.bmp ? vecchioBmp : QByteArray());
        EXPECT_EQ(pf.read(QStringLiteral("APPOGGIO/TEMP.bin")), c.bin ? vecchioBin : QByteArray());
        QDir(pf.file(QStringLiteral("APPOGGIO"))).removeRecursively();
    }
}

// Calls the writing step directly, with full paths and no converter. The size must match to the
// byte: 3 * 2 pixels * 2 frames * 2 bytes = 24. One word less, one word more and an empty output
// are all refused, and the old D.BIN is gone afterwards.
TEST_F(Conversione, OnlyAnOutputOfExactlyThePictureSizeIsWritten)
{
    // 3 x 2 pixels in 2 frames: 24 bytes.
    struct Caso { qsizetype byte; bool scritto; };
    for (const Caso c : {Caso{24, true}, Caso{22, false}, Caso{26, false}, Caso{0, false}}) {
        pf.write(QStringLiteral("TEMP.bin"), QByteArray(c.byte, '\x1F'));
        pf.write(QStringLiteral("D.BIN"), "vecchio");
        QString motivo;
        EXPECT_EQ(qz::SCRIVI_IMMAGINE_BIN(pf.file(QStringLiteral("D.BIN")), 3, 2, 2, pf.file(QStringLiteral("TEMP.bin")),
                                          nullptr, &motivo),
                  c.scritto)
            << c.byte;
        if (c.scritto) {
            // The header holds width 3, height 2 and 2 frames, and the output follows unchanged.
            EXPECT_EQ(pf.read(QStringLiteral("D.BIN")), QByteArray::fromHex("000300020002") + QByteArray(24, '\x1F'));
        } else {
            EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("D.BIN")))) << c.byte;
            EXPECT_TRUE(motivo.endsWith(QStringLiteral("di %1 byte invece di 24: conversione scartata").arg(c.byte)))
                << motivo.toStdString();
        }
    }
}

TEST_F(Conversione, ADisplayFileIsPaintedWithTheSizeOfTheCall)
{
    // Header claims 99 x 99; the call's 4 x 2 wins. Words in pixel order.
    const quint16 parole[] = {0xFFFF, 0xF800, 0x07E0, 0x0000, 0x001F, 0x0821, 0x1234, 0xFFFF};
    QByteArray bin = QByteArray::fromHex("006300630001");
    for (quint16 w : parole) {
        bin += static_cast<char>(w & 0xFF);
        bin += static_cast<char>(w >> 8);
    }
    pf.write(QStringLiteral("ANI007.BIN"), bin);
    QLabel box;
    qz::CONVERTI_IN_BMP(&box, pf.file(QStringLiteral("ANI007.BIN")), pf.file(QStringLiteral("ANI007.BMP")), 4, 2);
    QImage img(pf.file(QStringLiteral("ANI007.BMP")));
    ASSERT_EQ(img.size(), QSize(4, 2));
    struct Caso { int x, y; QRgb atteso; };
    // Five-bit channels are multiplied by 8 and the six-bit green by 4, so full white becomes 248,
    // 252, 248. The word 0x1234 holds red 20, green 17 and blue 2, which gives 160, 68, 16. Word 4
    // is the first pixel of the second row.
    const Caso casi[] = {
        {0, 0, qRgb(248, 252, 248)}, {1, 0, qRgb(0, 0, 248)}, {2, 0, qRgb(0, 252, 0)}, {3, 0, qRgb(0, 0, 0)},
        {0, 1, qRgb(248, 0, 0)},     {1, 1, qRgb(8, 4, 8)},   {2, 1, qRgb(160, 68, 16)},
    };
    // The mask drops the alpha byte, so only the colour is compared.
    for (const Caso& c : casi)
        EXPECT_EQ(img.pixel(c.x, c.y) & 0xFFFFFF, c.atteso & 0xFFFFFF) << c.x << "," << c.y;
    EXPECT_TRUE(box.isHidden());
    EXPECT_EQ(box.geometry(), QRect(5, 5, 4, 2));

    // A short file: what it does not hold stays white. A missing one writes nothing.
    pf.write(QStringLiteral("CORTO.BIN"), bin.left(6 + 2));
    qz::CONVERTI_IN_BMP(&box, pf.file(QStringLiteral("CORTO.BIN")), pf.file(QStringLiteral("CORTO.BMP")), 4, 2);
    QImage corto(pf.file(QStringLiteral("CORTO.BMP")));
    ASSERT_EQ(corto.size(), QSize(4, 2));
    EXPECT_EQ(corto.pixel(3, 1) & 0xFFFFFF, 0xFFFFFFu & 0xFFFFFF);
    qz::CONVERTI_IN_BMP(&box, pf.file(QStringLiteral("MANCA.BIN")), pf.file(QStringLiteral("MANCA.BMP")), 4, 2);
    EXPECT_FALSE(QFileInfo::exists(pf.file(QStringLiteral("MANCA.BMP"))));
}

// Empty slots between the named ones are skipped: slots 2, 5 and 9 give three frames, not nine.
// Their sources differ in size, and each is stretched to 650 x 430. White, black, white makes a
// wrong order or a shifted frame visible.
TEST_F(Conversione, TheAnimationStacksTheNamedFramesInOrder)
{
    // Frames 2, 5 and 9: white, black, white.
    pf.write(QStringLiteral("WORKIMG/ANI102.BMP"), figura(tinta(20, 10, Qt::white)));
    pf.write(QStringLiteral("WORKIMG/ANI105.BMP"), figura(tinta(30, 30, Qt::black)));
    pf.write(QStringLiteral("WORKIMG/ANI109.BMP"), figura(tinta(5, 5, Qt::white)));
    for (QString& s : qz::FotogrammiPubblicita)
        s.clear();
    qz::FotogrammiPubblicita[2] = QStringLiteral("ANI102.BMP");
    qz::FotogrammiPubblicita[5] = QStringLiteral("ANI105.BMP");
    qz::FotogrammiPubblicita[9] = QStringLiteral("ANI109.BMP");
    const QString dest = work(QStringLiteral("ANI101.BIN"));
    QLabel etichetta;
    qz::GENERA_PUBBLICITA(dest, 650, 430, &etichetta);

    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray bin = f.readAll();
    const qint64 fotogramma = 650LL * 430;
    ASSERT_EQ(bin.size(), 6 + 3 * fotogramma * 2);
    EXPECT_EQ(bin.left(6).toHex(), QByteArray("028a01ae0003"));
    EXPECT_EQ(parola(bin, 0), 0xFFFF);
    // The first and last word of the second frame are both black, so its borders fall exactly at
    // multiples of 279500 pixels.
    EXPECT_EQ(parola(bin, fotogramma), 0x0000);
    EXPECT_EQ(parola(bin, 2 * fotogramma - 1), 0x0000);
    EXPECT_EQ(parola(bin, 2 * fotogramma), 0xFFFF);
    EXPECT_EQ(bin.mid(6), pf.read(QStringLiteral("APPOGGIO/TEMP.bin")));
    // The frames stay in APPOGGIO at the frame size; the stack is TEMP.bmp.
    EXPECT_EQ(QImage(pf.file(QStringLiteral("APPOGGIO/ANI105.BMP"))).size(), QSize(650, 430));
    // Three frames of 430 rows stand on top of each other: 1290 rows.
    EXPECT_EQ(QImage(pf.file(QStringLiteral("APPOGGIO/TEMP.bmp"))).size(), QSize(650, 1290));
    // The last caption: after 1,665,000 of 1,677,000 bytes.
    EXPECT_EQ(etichetta.text(), QStringLiteral("WRITE 1626 KB IN ") + dest);
}

// A named frame that is not there to read stops the animation with the
// reason in Italian.
TEST_F(Conversione, AFrameThatCannotBeOpenedIsToldInItalian)
{
    pf.write(QStringLiteral("WORKIMG/ANI101.BMP"), figura(tinta(4, 4, Qt::black)));
    // A folder with a picture's name exists but cannot be opened as a file, which needs another
    // reason than a missing one.
    QDir(pf.path()).mkpath(QStringLiteral("WORKIMG/CARTELLA.BMP"));
    const struct {
        const char* nome;
        const char* motivo;
    } casi[] = {
        {"MANCA.BMP", "File o cartella inesistente"},
        {"CARTELLA.BMP", "Al posto del file c'e' una cartella"},
    };
    const QString dest = work(QStringLiteral("ANI100.BIN"));
    for (const auto& c : casi) {
        for (QString& s : qz::FotogrammiPubblicita)
            s.clear();
        // The first frame is good, so the refusal comes from the second: one unreadable frame
        // cancels the whole animation and no shorter one is written.
        qz::FotogrammiPubblicita[1] = QStringLiteral("ANI101.BMP");
        qz::FotogrammiPubblicita[2] = QString::fromLatin1(c.nome);
        QString motivo;
        EXPECT_FALSE(qz::GENERA_PUBBLICITA(dest, 10, 4, nullptr, &motivo)) << c.nome;
        EXPECT_EQ(motivo, QStringLiteral("Immagine %1 non valida: file non leggibile (%2)")
                              .arg(QString::fromLatin1(c.nome), QString::fromLatin1(c.motivo)));
        EXPECT_FALSE(QFileInfo::exists(dest)) << c.nome;
    }
    // A frame whose header size is no BMP's (one bit flipped) is no frame.
    QByteArray guasto = figura(tinta(4, 4, Qt::black));
    // Byte 14 is the low byte of the info header's size; 40 becomes 41. Slot 1 still names the
    // good frame from the loop above.
    guasto[14] = char(41);
    pf.write(QStringLiteral("WORKIMG/GUASTO.BMP"), guasto);
    qz::FotogrammiPubblicita[2] = QStringLiteral("GUASTO.BMP");
    QString motivo;
    EXPECT_FALSE(qz::GENERA_PUBBLICITA(dest, 10, 4, nullptr, &motivo));
    EXPECT_EQ(motivo, QStringLiteral("Immagine GUASTO.BMP non valida: intestazione BMP non valida (41 byte)"));
    EXPECT_FALSE(QFileInfo::exists(dest));
}

TEST_F(Conversione, AnAnimationWithoutFramesLeavesNoFile)
{
    for (QString& s : qz::FotogrammiPubblicita)
        s.clear();
    const QString dest = work(QStringLiteral("ANI101.BIN"));
    pf.write(QStringLiteral("WORKIMG/ANI101.BIN"), "vecchio");
    // With no frame named, the old animation is removed too, not kept.
    qz::GENERA_PUBBLICITA(dest, 650, 430, nullptr);
    EXPECT_FALSE(QFileInfo::exists(dest));

    // A frame that cannot be loaded repeats the one before it.
    pf.write(QStringLiteral("WORKIMG/ANI101.BMP"), figura(tinta(4, 4, Qt::black)));
    // Plain text under a .BMP name does not stop the run as a missing file or a damaged BMP header
    // does; the slot still counts as a frame.
    pf.write(QStringLiteral("WORKIMG/ANI102.BMP"), "non un'immagine");
    qz::FotogrammiPubblicita[1] = QStringLiteral("ANI101.BMP");
    qz::FotogrammiPubblicita[2] = QStringLiteral("ANI102.BMP");
    qz::GENERA_PUBBLICITA(dest, 10, 4, nullptr);
    const QByteArray bin = leggiWork(QStringLiteral("ANI101.BIN"));
    // Two frames of 10 x 4 pixels are 160 bytes, plus the header.
    ASSERT_EQ(bin.size(), 6 + 2 * 40 * 2);
    EXPECT_EQ(bin.left(6).toHex(), QByteArray("000a00040002"));
    // Pixels 40 and 79 are the first and last of the second frame; both are black, copied from the
    // first.
    EXPECT_EQ(parola(bin, 40), 0x0000);
    EXPECT_EQ(parola(bin, 79), 0x0000);
}
