// The picture loader takes a picture only when every pixel it gives comes
// from the file: damaged files made from real pictures are refused with a
// reason, whatever the memory the decoder is handed held before.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <vector>

#include "figura_file.h"
#include "figure_guaste.h"
#include "testsupport.h"

using qz::caricaFigura;
using qz::caricaFiguraDati;
using namespace qztest;

namespace {

// BMP header fields are little-endian whatever the machine. The bytes from i to i + 3 must already
// exist, as nothing here makes the array longer.
void metti32(QByteArray& b, int i, quint32 v) { qToLittleEndian<quint32>(v, b.data() + i); }

// An 8-bit paletted BMP of 16 grey levels, as Qt writes it.
QImage tavolozza16(int w, int h)
{
    QImage img(w, h, QImage::Format_Indexed8);
    QList<QRgb> colori;
    for (int i = 0; i < 16; ++i)
        colori << qRgb(i * 17, i * 17, 255 - i * 17);
    // The table has to be set before the pixels, because setPixel on an indexed image refuses an
    // index outside the table. The diagonal pattern (x + y) % 16 then uses all 16 entries, up to
    // index 15, which the case with a colour count of 8 relies on.
    img.setColorTable(colori);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, uint((x + y) % 16));
    return img;
}

// A run-length BMP (8 or 4 bits a pixel) over the header and palette of a
// real paletted BMP, with the stream given.
QByteArray bmpRle(const QByteArray& stream, bool quattroBit)
{
    QByteArray b = datiFigura(tavolozza16(16, 4), "BMP");
    // The field at offset 10 says where the pixels begin. Cutting there keeps the headers and the
    // palette, and the new stream takes the place of the old pixels.
    const quint32 inizio = qFromLittleEndian<quint32>(b.constData() + 10);
    b.truncate(int(inizio));
    // Depth and compression must agree: 4 bits go with compression 2 (RLE4), 8 bits with
    // compression 1 (RLE8).
    qToLittleEndian<quint16>(quattroBit ? 4 : 8, b.data() + 28);
    metti32(b, 30, quattroBit ? 2 : 1);
    metti32(b, 34, quint32(stream.size()));
    // At 8 bits a colour count of 0 would mean 256 entries, while the palette kept here has 16.
    metti32(b, 46, 16);
    b += stream;
    // The file size can be filled in only after the stream has been added.
    metti32(b, 2, quint32(b.size()));
    return b;
}

// Rows of 16 pixels as runs of two colours (8 + 8), each ended by a line end.
QByteArray righeRle(int righe, bool quattroBit)
{
    QByteArray s;
    for (int y = 0; y < righe; ++y) {
        // The second colour lies five entries after the first. Row 1 at 8 bits is 08 01 08 06 00
        // 00: eight pixels of colour 1, eight of colour 6, end of line. At 4 bits a run alternates
        // between the two halves of its byte, so the same index goes in both: 11 and 66.
        const char a = char(y), c = char(y + 5);
        s += QByteArray(1, 8) + (quattroBit ? char((a << 4) | a) : a);
        s += QByteArray(1, 8) + (quattroBit ? char((c << 4) | c) : c);
        s += QByteArray("\x00\x00", 2);
    }
    return s;
}

// The length is given because the marker starts with a zero byte, at which a plain C string would
// end.
const QByteArray kFineRle("\x00\x01", 2);

// Leaves freed memory of the sizes the decoders ask for full of `byte`, so
// a pixel taken from memory shows.
void sporcaMemoria(int byte)
{
    // The blocks are all held until the loop is over. Freed one by one, the same block could come
    // back from malloc each time, and only one per size would be filled.
    std::vector<void*> blocchi;
    for (size_t misura : {size_t(256), size_t(1024), size_t(4096), size_t(8192), size_t(16384), size_t(65536),
                          size_t(100000)})
        for (int k = 0; k < 4; ++k) {
            void* p = std::malloc(misura);
            std::memset(p, byte, misura);
            blocchi.push_back(p);
        }
    for (void* p : blocchi)
        std::free(p);
}

struct Esito {
    QImage figura;
    QString motivo;
};

Esito carica(const QByteArray& dati, int sporco)
{
    // This has to come right before the decoding, so that the blocks just freed are the ones
    // likely to be handed out again.
    sporcaMemoria(sporco);
    Esito e;
    e.figura = caricaFiguraDati(dati, &e.motivo);
    return e;
}

// Decoders may return different pixel formats for the same picture, and QImage's comparison needs
// equal formats, so both sides go to RGB32 first. Transparency is lost in that step and is not
// compared.
bool stessiColori(const QImage& a, const QImage& b)
{
    return a.size() == b.size() &&
           a.convertToFormat(QImage::Format_RGB32) == b.convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(CaricaFigura, DamagedPicturesAreRefusedWhateverMemoryHeld)
{
    const QByteArray bmp24 = datiFigura(sfumatura(64, 48), "BMP");
    const QByteArray bmp4 = datiFigura(tavolozza16(40, 30), "BMP"); // 16 colours: 4 bits a pixel
    // Offset 14 holds the header's own size, 40 in the real file. The sizes tried below are mostly
    // 40 with one bit changed: 41, 32, 104 and 168. With 64 the file would need 14 + 64 = 78
    // bytes, but only 54 are left.
    auto testaBmp = [&](quint32 misura) {
        QByteArray b = bmp24;
        metti32(b, 14, misura);
        return b;
    };
    // Only the declared count changes; the palette in the file keeps its 16 entries. 17 is thus
    // one too many, and 8 leaves pixels that point past the count.
    auto colori = [&](quint32 n) {
        QByteArray b = bmp4;
        metti32(b, 46, n);
        return b;
    };
    // 60 bytes hold the 54 bytes of headers and two pixels. At three bytes a pixel the declared
    // sides ask for about 1.4e19 bytes, more than a signed 64-bit integer can hold.
    QByteArray enorme = bmp24.left(60);
    metti32(enorme, 18, 0x7FFFFFFF);
    metti32(enorme, 22, 0x7FFFFFFF);
    const QByteArray jpg = datiFigura(sfumatura(64, 48), "JPG");
    const QByteArray png = datiFigura(sfumatura(64, 48), "PNG");
    const QByteArray ico = datiFigura(sfumatura(64, 48), "ICO");
    QImage paletta = tavolozza16(40, 30);
    const QByteArray gifIntera = gif(paletta);

    struct Caso {
        const char* nome;
        QByteArray dati;
        QString motivo; // the start of the reason
    };
    const QString mancano = QStringLiteral("dati dell'immagine incompleti: mancano dei pixel");
    // An early end, a short line or a delta leaves pixels that no byte of the stream sets: after
    // 08 01 00 00, for instance, eight of the row's 16 are missing. In "RLE8 cut stream" the
    // header is written before the cut and still declares 26 bytes where 17 remain. In "RLE4 cut
    // absolute run" the sizes match, but 16 literal pixels need eight bytes and two follow.
    const std::vector<Caso> casi = {
        {"header size 0", testaBmp(0), "intestazione BMP non valida (0 byte)"},
        {"header size 41 (bit 0 flipped)", testaBmp(41), "intestazione BMP non valida (41 byte)"},
        {"header size 32 (bit 3 flipped)", testaBmp(32), "intestazione BMP non valida (32 byte)"},
        {"header size 104 (bit 6 flipped)", testaBmp(104), "intestazione BMP non valida (104 byte)"},
        {"header size 168 (bit 7 flipped)", testaBmp(168), "intestazione BMP non valida (168 byte)"},
        {"54-byte file, header 64", testaBmp(64).left(54), "file incompleto: 54 byte su 78"},
        {"colour count beyond the palette", colori(300), "tavolozza incompleta: 300 colori dichiarati, 16 nel file"},
        {"colour count just beyond", colori(17), "tavolozza incompleta: 17 colori dichiarati, 16 nel file"},
        {"pixels beyond the colour count", colori(8), "dati dell'immagine non validi: colori fuori dalla tavolozza"},
        {"RLE8 early end of picture", bmpRle(righeRle(2, false) + kFineRle, false), mancano},
        {"RLE8 early end of line", bmpRle(QByteArray("\x08\x01\x00\x00", 4) + righeRle(3, false) + kFineRle, false),
         mancano},
        {"RLE8 delta", bmpRle(righeRle(1, false) + QByteArray("\x00\x02\x03\x01", 4) + righeRle(2, false) + kFineRle, false),
         mancano},
        {"RLE8 cut stream", bmpRle(righeRle(4, false) + kFineRle, false).chopped(9), "file incompleto"},
        {"RLE4 early end", bmpRle(righeRle(3, true) + kFineRle, true), mancano},
        {"RLE4 delta", bmpRle(QByteArray("\x00\x02\x10\x00", 4) + righeRle(4, true) + kFineRle, true), mancano},
        {"RLE4 cut absolute run", bmpRle(righeRle(3, true) + QByteArray("\x00\x10\x12\x34", 4), true), "file incompleto"},
        {"BMP cut to 12000 bytes", datiFigura(sfumatura(120, 80), "BMP").left(12000), "file incompleto: 12000 byte su"},
        {"BMP claiming 2^31 x 2^31", enorme, "file incompleto: 60 byte su"},
        {"JPEG cut", jpg.left(jpg.size() * 2 / 3), "file incompleto"},
        {"JPEG without its end", jpg.chopped(2), "file incompleto"},
        {"JPEG claiming 60000 x 60000", jpegConMisura(60000, 60000), "immagine troppo grande: 60000 x 60000 pixel"},
        {"PNG cut", png.left(png.size() * 2 / 3), "dati dell'immagine non validi"},
        {"PNG claiming 100000 x 100000", pngConMisura(100000, 100000), "immagine troppo grande: 100000 x 100000 pixel"},
        {"ICO cut", ico.left(ico.size() / 2), QStringLiteral("file incompleto: %1 byte su %2").arg(ico.size() / 2).arg(ico.size())},
        {"GIF cut", gifIntera.left(gifIntera.size() * 2 / 3), "file incompleto"},
        {"GIF data ending early", gif(paletta, 600), mancano},
        {"GIF data cut without end code", gif(paletta, 900, false), mancano},
    };
    for (const Caso& c : casi) {
        // Two different fillings: a pixel or a reason that depended on old memory would differ
        // between the two runs.
        const Esito a = carica(c.dati, 0xA5);
        const Esito b = carica(c.dati, 0x3C);
        EXPECT_TRUE(a.figura.isNull()) << c.nome;
        EXPECT_TRUE(b.figura.isNull()) << c.nome;
        EXPECT_TRUE(a.motivo.startsWith(c.motivo)) << c.nome << ": " << a.motivo.toStdString();
        EXPECT_EQ(a.motivo, b.motivo) << c.nome;
    }
}

TEST(CaricaFigura, WholePicturesComeBackPixelForPixel)
{
    const QImage sorgente = sfumatura(64, 48);
    const QImage paletta = tavolozza16(40, 30);
    // The expected picture for the run-length cases. BMP rows are stored from the bottom up, so
    // stream row 0 is image row 3: the bottom row has colours 0 and 5, the top row 3 and 8.
    QImage rle(16, 4, QImage::Format_RGB32);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 16; ++x)
            rle.setPixel(x, y, paletta.color((3 - y) + (x < 8 ? 0 : 5)));
    QImage mono(21, 5, QImage::Format_Mono); // rows that end inside a byte
    mono.fill(0);
    // One pixel in every third column, spread so that each of the five rows gets at least one. The
    // last, at x = 18, falls in the third byte of its row, of which only five bits are used.
    for (int x = 0; x < 21; x += 3)
        mono.setPixel(x, x % 5, 1);

    struct Caso {
        const char* nome;
        QByteArray dati;
        QImage attesa; // null: only its size and a second decoding to agree
        QSize misura;
    };
    // The stream without an end mark is accepted because its four rows already set all 64 pixels.
    // JPEG is lossy, so it has no expected picture.
    const std::vector<Caso> casi = {
        {"BMP 24", datiFigura(sorgente, "BMP"), sorgente, {64, 48}},
        {"BMP paletted", datiFigura(paletta, "BMP"), paletta, {40, 30}},
        {"BMP 1 bit", datiFigura(mono, "BMP"), mono, {21, 5}},
        {"RLE8 whole", bmpRle(righeRle(4, false) + kFineRle, false), rle, {16, 4}},
        {"RLE8 whole without end mark", bmpRle(righeRle(4, false), false), rle, {16, 4}},
        {"RLE4 whole", bmpRle(righeRle(4, true) + kFineRle, true), rle, {16, 4}},
        {"PNG", datiFigura(sorgente, "PNG"), sorgente, {64, 48}},
        {"GIF", gif(paletta), paletta, {40, 30}},
        {"JPEG", datiFigura(sorgente, "JPG"), {}, {64, 48}},
        {"PPM", datiFigura(sorgente, "PPM"), sorgente, {64, 48}},
        {"ICO", datiFigura(sorgente, "ICO"), sorgente, {64, 48}},
    };
    for (const Caso& c : casi) {
        const Esito a = carica(c.dati, 0xA5);
        const Esito b = carica(c.dati, 0x3C);
        ASSERT_FALSE(a.figura.isNull()) << c.nome << ": " << a.motivo.toStdString();
        EXPECT_TRUE(a.motivo.isEmpty()) << c.nome;
        EXPECT_EQ(a.figura.size(), c.misura) << c.nome;
        // For the JPEG this is the only check on the pixels.
        EXPECT_TRUE(stessiColori(a.figura, b.figura)) << c.nome;
        if (!c.attesa.isNull()) {
            EXPECT_TRUE(stessiColori(a.figura, c.attesa)) << c.nome;
        }
    }
}

TEST(CaricaFigura, FilesThatAreNoPictureOrCannotBeReadSayWhichIsWhich)
{
    qztest::ProgramFolder pf;
    pf.write("TESTO.BMP", "just some words, no picture");
    pf.write("FOTO.PNG", datiFigura(sfumatura(10, 10), "PNG"));
    // The starting "x" shows that the loader empties the reason itself, rather than leaving it as
    // it was.
    QString motivo = QStringLiteral("x");
    // No picture format: nothing to say, the caller decides.
    EXPECT_TRUE(caricaFigura(pf.file("TESTO.BMP"), &motivo).isNull());
    EXPECT_TRUE(motivo.isEmpty());
    EXPECT_TRUE(caricaFigura(pf.file("MANCA.PNG"), &motivo).isNull());
    EXPECT_TRUE(motivo.startsWith("file non leggibile (")) << motivo.toStdString();
    // The reason still holds the text of the failed read before this call, so a success must clear
    // it too.
    EXPECT_EQ(caricaFigura(pf.file("FOTO.PNG"), &motivo).size(), QSize(10, 10));
    EXPECT_TRUE(motivo.isEmpty());
}

// A path chosen as a picture that is no file: its reading would never end
// (a FIFO) or never begin (a folder); each is refused at once, with why.
TEST(CaricaFigura, WhatIsNoFileIsRefusedWithoutWaiting)
{
    qztest::ProgramFolder pf;
    const QString canale = pf.file("CANALE.BMP");
    // No program ever opens the other end, so an ordinary blocking open for reading would wait
    // here for ever and hang the test.
    ASSERT_EQ(::mkfifo(QFile::encodeName(canale).constData(), 0600), 0);
    // The name ends in .BMP like a picture's, so the refusal has to come from what the path is,
    // not from its extension.
    QDir().mkpath(pf.file("CARTELLA.BMP"));
    const struct {
        const char* nome;
        QString percorso;
        const char* perche;
    } casi[] = {
        {"a FIFO", canale, "canale tra programmi"},
        {"a folder", pf.file("CARTELLA.BMP"), "cartella"},
    };
    for (const auto& c : casi) {
        QString motivo;
        EXPECT_TRUE(caricaFigura(c.percorso, &motivo).isNull()) << c.nome;
        EXPECT_TRUE(motivo.startsWith("file non leggibile (")) << motivo.toStdString();
        EXPECT_TRUE(motivo.contains(QLatin1String(c.perche))) << motivo.toStdString();
    }
}
