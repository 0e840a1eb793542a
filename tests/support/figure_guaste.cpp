/*
 * Builds picture files in memory for tests, first as sound files and then damaged by cutting the
 * bytes or rewriting the size in the header. sfumatura supplies the pixels and datiFigura encodes
 * them through Qt, while GIF is encoded by hand. The damaging functions patch fixed offsets or
 * search for a marker, so they depend on the layout of the files Qt writes.
 */
#include "figure_guaste.h"

#include <QBuffer>
#include <QtEndian>

namespace qztest {

QImage sfumatura(int w, int h)
{
    QImage img(w, h, QImage::Format_RGB32);
    // Red and green can repeat between neighbours once a side passes 255 pixels. Blue moves by 7
    // per column and 13 per row, modulo 256, so adjacent pixels still differ.
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            img.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x * 7 + y * 13) & 255));
    return img;
}

QByteArray datiFigura(const QImage& img, const char* formato)
{
    QByteArray b;
    QBuffer buf(&b);
    buf.open(QIODevice::WriteOnly);
    img.save(&buf, formato);
    return b;
}

QByteArray gif(const QImage& paletta, qint64 pixel, bool conFine)
{
    QByteArray b("GIF89a");
    auto u16 = [&](int v) {
        b += char(v & 0xFF);
        b += char(v >> 8);
    };
    u16(paletta.width());
    u16(paletta.height());
    b += char(0xF7); // a global table of 256 colours
    b += char(0);
    b += char(0);
    // The header promises 256 entries, so a shorter palette is padded with black to keep the later
    // blocks in place.
    for (int i = 0; i < 256; ++i) {
        const QRgb c = i < paletta.colorCount() ? paletta.color(i) : 0;
        b += char(qRed(c));
        b += char(qGreen(c));
        b += char(qBlue(c));
    }
    b += char(0x2C);
    u16(0);
    u16(0);
    u16(paletta.width());
    u16(paletta.height());
    b += char(0);
    b += char(8);
    QByteArray dati;
    quint32 acc = 0;
    int nbit = 0;
    auto codice = [&](int c) {
        // Codes are packed from the low bit up. Clear code 256 emits 0x00 and leaves one bit set;
        // a following 5 is shifted by one, making 11, and emits 0x0B with two bits left over.
        acc |= quint32(c) << nbit;
        nbit += 9;
        while (nbit >= 8) {
            dati += char(acc & 0xFF);
            acc >>= 8;
            nbit -= 8;
        }
    };
    const qint64 tutti = pixel < 0 ? qint64(paletta.width()) * paletta.height() : pixel;
    for (qint64 i = 0; i < tutti; ++i) {
        // A decoder adds a table entry for each code after the first, starting at 258. With 250
        // codes it stops near 507, short of the 512 at which codes would grow to 10 bits.
        if (i % 250 == 0)
            codice(256);
        // The row is i / width, so `pixel` must not exceed width times height.
        codice(paletta.pixelIndex(int(i % paletta.width()), int(i / paletta.width())));
    }
    if (conFine)
        codice(257);
    if (nbit > 0)
        dati += char(acc & 0xFF);
    // A block's length is a single byte, so 600 bytes go out as 255, 255 and 90. The zero byte
    // after the loop ends the chain, even when the end code was left out.
    for (int i = 0; i < dati.size(); i += 255) {
        const QByteArray pezzo = dati.mid(i, 255);
        b += char(pezzo.size());
        b += pezzo;
    }
    b += char(0);
    b += char(0x3B);
    return b;
}

namespace {

quint32 crc32(const QByteArray& d)
{
    quint32 c = 0xFFFFFFFFu;
    for (char ch : d) {
        c ^= quint8(ch);
        for (int k = 0; k < 8; ++k)
            c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
    }
    return ~c;
}

} // namespace

QList<FiguraTagliata> figureTagliate(int w, int h)
{
    const QImage img = sfumatura(w, h);
    const QByteArray bmp = datiFigura(img, "BMP");
    const QByteArray png = datiFigura(img, "PNG");
    const QByteArray jpg = datiFigura(img, "JPG");
    const QByteArray gif = qztest::gif(img.convertToFormat(QImage::Format_Indexed8));
    const auto senzaFine = [](qsizetype n) {
        return QStringLiteral("file incompleto: %1 byte, manca la fine dell'immagine").arg(n);
    };
    // The BMP is cut only if w and h make it longer than 5000 bytes; the others are halved at any
    // size.
    return {
        {QStringLiteral("tagliata.bmp"), bmp.left(5000), QStringLiteral("file incompleto: 5000 byte su %1").arg(bmp.size())},
        {QStringLiteral("tagliata.png"), png.left(png.size() / 2), QStringLiteral("dati dell'immagine non validi")},
        {QStringLiteral("tagliata.jpg"), jpg.left(jpg.size() / 2), senzaFine(jpg.size() / 2)},
        {QStringLiteral("tagliata.gif"), gif.left(gif.size() / 2), senzaFine(gif.size() / 2)},
    };
}

QByteArray pngConMisura(quint32 w, quint32 h)
{
    QByteArray b = datiFigura(sfumatura(8, 8), "PNG");
    // After the 8-byte signature, 4-byte length and 4-byte type, width is at 16 and height at 20.
    // The checksum covers the type and 13 data bytes, 17 from offset 12, so it must be computed
    // after both sizes are written.
    qToBigEndian<quint32>(w, b.data() + 16);
    qToBigEndian<quint32>(h, b.data() + 20);
    qToBigEndian<quint32>(crc32(b.mid(12, 17)), b.data() + 29);
    return b;
}

QByteArray jpegConMisura(quint16 w, quint16 h)
{
    QByteArray b = datiFigura(sfumatura(16, 16), "JPG");
    // The frame marker is followed by a 2-byte length and a precision byte, which puts height at
    // +5 and width at +7. The loop bound keeps both inside the array; without a marker the bytes
    // come back unchanged.
    for (int i = 2; i + 9 < b.size(); ++i)
        if (quint8(b[i]) == 0xFF && quint8(b[i + 1]) == 0xC0) {
            qToBigEndian<quint16>(h, b.data() + i + 5);
            qToBigEndian<quint16>(w, b.data() + i + 7);
            break;
        }
    return b;
}

} // namespace qztest
