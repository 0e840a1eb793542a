#include "figura_file.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTransform>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "errore.h"

namespace qz {

namespace {

// Larger files are not read into memory at all.
constexpr qint64 kMassimoFile = qint64(512) << 20;

quint32 u32(const QByteArray& b, qint64 i)
{
    return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16 |
           quint32(quint8(b[i + 3])) << 24;
}

quint16 u16(const QByteArray& b, qint64 i) { return quint16(quint8(b[i]) | quint8(b[i + 1]) << 8); }

quint8 u8(const QByteArray& b, qint64 i) { return quint8(b[i]); }

QString incompleto(qint64 dimensione, quint64 attesi)
{
    return QStringLiteral("file incompleto: %1 byte su %2").arg(dimensione).arg(attesi);
}

// For formats whose length no header gives: the file stops before its end.
QString senzaFine(qint64 dimensione)
{
    return QStringLiteral("file incompleto: %1 byte, manca la fine dell'immagine").arg(dimensione);
}

QString pixelMancanti() { return QStringLiteral("dati dell'immagine incompleti: mancano dei pixel"); }

// Walks a run-length stream (8 or 4 bits a pixel) from the pixel offset:
// every pixel of the picture must be given before the stream ends. A delta,
// an early end of line or of picture, or a cut stream leaves pixels unset.
QString difettoRle(const QByteArray& d, qint64 inizio, qint64 larghezza, qint64 altezza, bool quattroBit)
{
    const qint64 tutti = larghezza * altezza;
    qint64 x = 0, y = 0;
    auto coperti = [&] { return y * larghezza + std::min(x, larghezza); };
    qint64 p = inizio;
    const qint64 n = d.size();
    while (y < altezza) {
        if (p + 2 > n)
            return coperti() >= tutti ? QString() : senzaFine(n);
        const int primo = u8(d, p), secondo = u8(d, p + 1);
        p += 2;
        if (primo > 0) {
            x += primo;
            continue;
        }
        if (secondo == 0) { // end of line
            if (x < larghezza)
                return pixelMancanti();
            x = 0;
            ++y;
        } else if (secondo == 1) { // end of picture
            return coperti() >= tutti ? QString() : pixelMancanti();
        } else if (secondo == 2) { // delta: the pixels jumped over stay unset
            if (p + 2 > n)
                return senzaFine(n);
            const qint64 nx = x + u8(d, p), ny = y + u8(d, p + 1);
            p += 2;
            if (ny * larghezza + std::min(nx, larghezza) > coperti())
                return pixelMancanti();
            x = nx;
            y = ny;
        } else { // absolute run, padded to 16 bits
            const qint64 byte = quattroBit ? (secondo + 1) / 2 : secondo;
            const qint64 dopo = p + byte + (byte & 1);
            if (p + byte > n)
                return senzaFine(n);
            x += secondo;
            p = dopo;
        }
    }
    return {};
}

// A BMP must have a header of a known size, its palette inside the file,
// and its pixels: every row uncompressed, every pixel for run-length data.
QString difettoBmp(const QByteArray& d)
{
    const qint64 dimensione = d.size();
    if (dimensione < 26)
        return incompleto(dimensione, 26);
    const quint32 inizioPixel = u32(d, 10);
    const quint32 misuraTesta = u32(d, 14);
    switch (misuraTesta) {
    case 12: case 40: case 56: case 64: case 108: case 124:
        break;
    default:
        return QStringLiteral("intestazione BMP non valida (%1 byte)").arg(misuraTesta);
    }
    if (dimensione < 14 + qint64(misuraTesta))
        return incompleto(dimensione, 14 + quint64(misuraTesta));
    qint64 larghezza = 0, altezza = 0;
    quint32 bit = 0, compressione = 0, misuraDati = 0, colori = 0;
    if (misuraTesta == 12) {
        larghezza = u16(d, 18);
        altezza = u16(d, 20);
        bit = u16(d, 24);
    } else {
        larghezza = qint32(u32(d, 18));
        altezza = std::llabs(qint64(qint32(u32(d, 22))));
        bit = u16(d, 28);
        compressione = u32(d, 30);
        misuraDati = u32(d, 34);
        colori = u32(d, 46);
    }
    if (qint64(inizioPixel) > dimensione)
        return incompleto(dimensione, inizioPixel);
    if (bit >= 1 && bit <= 8) {
        // The colour table lies between the header (and its masks) and the
        // pixels; a count beyond it would be filled from memory.
        const quint64 dichiarati = colori ? colori : quint64(1) << bit;
        quint64 inizioTavola = 14 + quint64(misuraTesta);
        if (misuraTesta == 40 && compressione == 3)
            inizioTavola += 12;
        const quint64 voce = misuraTesta == 12 ? 3 : 4;
        const quint64 fine = inizioPixel > inizioTavola ? inizioPixel : quint64(dimensione);
        const quint64 presenti = fine > inizioTavola ? (fine - inizioTavola) / voce : 0;
        if (dichiarati > presenti)
            return QStringLiteral("tavolozza incompleta: %1 colori dichiarati, %2 nel file").arg(dichiarati).arg(presenti);
    }
    if (compressione == 0 || compressione == 3 || compressione == 6) {
        if (larghezza <= 0 || bit == 0 || bit > 32)
            return {}; // the decoder refuses it on its own
        // Unsigned 64 bits: a header claiming the largest sizes (rows of
        // 2^33 bytes, 2^31 rows) still fits, where signed arithmetic wraps.
        const quint64 riga = (quint64(larghezza) * bit + 31) / 32 * 4;
        const quint64 attesi = quint64(inizioPixel) + riga * quint64(altezza);
        return quint64(dimensione) < attesi ? incompleto(dimensione, attesi) : QString();
    }
    if ((compressione == 1 && bit == 8) || (compressione == 2 && bit == 4)) {
        if (larghezza <= 0 || altezza <= 0)
            return {};
        if (quint64(larghezza) * quint64(altezza) > MASSIMO_BYTE_FIGURA / 4)
            return QStringLiteral("immagine troppo grande: %1 x %2 pixel").arg(larghezza).arg(altezza);
        if (quint64(dimensione) < quint64(inizioPixel) + misuraDati)
            return incompleto(dimensione, quint64(inizioPixel) + misuraDati);
        return difettoRle(d, inizioPixel, larghezza, altezza, compressione == 2);
    }
    return {};
}

// How many pixels an LZW stream of a GIF gives, walked to its end code (or
// to the end of its data): only lengths are followed, no colours.
quint64 pixelLzw(const QByteArray& dati, int minimo)
{
    const int pulisci = 1 << minimo, fine = pulisci + 1;
    std::vector<quint32> lunghezza(4096, 1);
    int misura = minimo + 1, prossimo = pulisci + 2, precedente = -1;
    quint64 pixel = 0;
    quint64 bitPos = 0;
    const quint64 bitTotali = quint64(dati.size()) * 8;
    while (bitPos + quint64(misura) <= bitTotali) {
        int codice = 0;
        for (int i = 0; i < misura; ++i, ++bitPos)
            codice |= ((quint8(dati[qsizetype(bitPos / 8)]) >> (bitPos % 8)) & 1) << i;
        if (codice == pulisci) {
            misura = minimo + 1;
            prossimo = pulisci + 2;
            precedente = -1;
            continue;
        }
        if (codice == fine)
            break;
        quint32 l = 0;
        if (precedente < 0) {
            if (codice > pulisci)
                break;
            l = 1;
        } else if (codice < prossimo) {
            l = lunghezza[size_t(codice)];
        } else if (codice == prossimo) {
            l = lunghezza[size_t(precedente)] + 1;
        } else {
            break; // a code not yet defined: the rest is garbage
        }
        pixel += l;
        if (precedente >= 0 && prossimo < 4096) {
            lunghezza[size_t(prossimo)] = lunghezza[size_t(precedente)] + 1;
            ++prossimo;
            if (prossimo == (1 << misura) && misura < 12)
                ++misura;
        }
        precedente = codice;
    }
    return pixel;
}

// A GIF's first picture must be whole: its blocks inside the file and its
// data giving every pixel of the frame.
QString difettoGif(const QByteArray& d)
{
    const qint64 n = d.size();
    if (n < 13)
        return senzaFine(n);
    qint64 p = 13;
    if (u8(d, 10) & 0x80)
        p += 3 * (qint64(1) << ((u8(d, 10) & 7) + 1));
    // The data blocks from p on, up to the empty one; false when cut.
    auto blocchi = [&](QByteArray* dati) {
        for (;;) {
            if (p >= n)
                return false;
            const int l = u8(d, p++);
            if (l == 0)
                return true;
            if (p + l > n)
                return false;
            if (dati)
                dati->append(d.constData() + p, l);
            p += l;
        }
    };
    for (;;) {
        if (p >= n)
            return senzaFine(n);
        const int tipo = u8(d, p++);
        if (tipo == 0x21) {
            if (p >= n || (++p, !blocchi(nullptr)))
                return senzaFine(n);
        } else if (tipo == 0x2C) {
            if (p + 9 > n)
                return senzaFine(n);
            const quint64 w = u16(d, p + 4), h = u16(d, p + 6);
            const int segni = u8(d, p + 8);
            p += 9;
            if (segni & 0x80)
                p += 3 * (qint64(1) << ((segni & 7) + 1));
            if (p >= n)
                return senzaFine(n);
            const int minimo = u8(d, p++);
            if (minimo < 1 || minimo > 11)
                return QStringLiteral("dati dell'immagine non validi");
            QByteArray dati;
            if (!blocchi(&dati))
                return senzaFine(n);
            return pixelLzw(dati, minimo) < w * h ? pixelMancanti() : QString();
        } else {
            return {}; // the trailer or garbage: the decoder finds no picture
        }
    }
}

// A JPEG must reach its end marker: a cut one is completed in grey by the
// decoder, pixels written but not held by the file.
QString difettoJpeg(const QByteArray& d)
{
    const qint64 n = d.size();
    qint64 p = 2;
    const QString cut = senzaFine(n);
    while (p < n) {
        if (u8(d, p) != 0xFF)
            return {}; // not a marker: bad data the decoder judges
        while (p < n && u8(d, p) == 0xFF)
            ++p;
        if (p >= n)
            return cut;
        const int m = u8(d, p++);
        if (m == 0xD9)
            return {};
        if ((m >= 0xD0 && m <= 0xD7) || m == 0x01)
            continue;
        if (p + 2 > n)
            return cut;
        const qint64 l = qint64(u8(d, p)) << 8 | u8(d, p + 1);
        if (l < 2 || p + l > n)
            return cut;
        p += l;
        if (m != 0xDA)
            continue;
        // Entropy-coded data up to the next marker.
        for (;;) {
            if (p + 1 >= n)
                return cut;
            if (u8(d, p) != 0xFF) {
                ++p;
                continue;
            }
            const int seguente = u8(d, p + 1);
            if (seguente == 0 || (seguente >= 0xD0 && seguente <= 0xD7) || seguente == 0xFF) {
                p += seguente == 0xFF ? 1 : 2;
                continue;
            }
            break;
        }
    }
    return cut;
}

QString difettoFigura(const QByteArray& dati);

// An icon's pictures must lie whole inside the file: a PNG one is checked
// as a PNG, a bitmap one must hold its palette, colour rows and mask rows.
QString difettoIcona(const QByteArray& d)
{
    const qint64 n = d.size();
    const int voci = u16(d, 4);
    if (voci == 0)
        return QStringLiteral("dati dell'immagine non validi");
    if (6 + 16 * qint64(voci) > n)
        return incompleto(n, 6 + 16 * quint64(voci));
    for (int i = 0; i < voci; ++i) {
        const qint64 voce = 6 + 16 * qint64(i);
        const quint64 misura = u32(d, voce + 8), inizio = u32(d, voce + 12);
        if (inizio + misura > quint64(n))
            return incompleto(n, inizio + misura);
        const QByteArray immagine = d.mid(qsizetype(inizio), qsizetype(misura));
        if (immagine.startsWith("\x89PNG")) {
            const QString difetto = difettoFigura(immagine);
            if (!difetto.isEmpty())
                return difetto;
            continue;
        }
        if (immagine.size() < 40)
            return incompleto(n, inizio + 40);
        const quint64 testa = u32(immagine, 0);
        const quint64 w = quint64(std::llabs(qint64(qint32(u32(immagine, 4)))));
        const quint64 h = quint64(std::llabs(qint64(qint32(u32(immagine, 8))))) / 2;
        const quint32 bit = u16(immagine, 14);
        const quint32 colori = u32(immagine, 32);
        if (bit == 0 || bit > 32 || w * h > MASSIMO_BYTE_FIGURA / 4)
            return QStringLiteral("dati dell'immagine non validi");
        const quint64 tavolozza = bit <= 8 ? (colori ? colori : quint64(1) << bit) * 4 : 0;
        const quint64 attesi =
            testa + tavolozza + (w * bit + 31) / 32 * 4 * h + (w + 31) / 32 * 4 * h;
        if (attesi > misura)
            return incompleto(n, inizio + attesi);
    }
    return {};
}

QString difettoStruttura(const QByteArray& d)
{
    if (d.startsWith("BM"))
        return difettoBmp(d);
    if (d.startsWith("GIF87a") || d.startsWith("GIF89a"))
        return difettoGif(d);
    if (d.startsWith("\xFF\xD8"))
        return difettoJpeg(d);
    return {};
}

// A PNG inside an icon: its decoding must succeed whole.
QString difettoFigura(const QByteArray& dati)
{
    QString motivo;
    if (caricaFiguraDati(dati, &motivo).isNull() && motivo.isEmpty())
        motivo = QStringLiteral("dati dell'immagine non validi");
    return motivo;
}

struct Lettura {
    QImage figura;
    bool nellaMemoriaData = false; // the decoder wrote into the picture given
    bool riuscita = false;
    QImageIOHandler::Transformations verso;
};

// One decoding into a picture of the reader's size and format whose every
// byte was set to `riempi` beforehand.
Lettura leggi(const QByteArray& dati, QSize misura, QImage::Format formato, int riempi)
{
    QByteArray copia = dati; // shared, not copied: the buffer only reads it
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lettore(&buffer);
    lettore.setDecideFormatFromContent(true);
    lettore.setAutoTransform(false);
    Lettura l;
    const uchar* memoria = nullptr;
    if (misura.isValid() && formato != QImage::Format_Invalid) {
        l.figura = QImage(misura, formato);
        if (l.figura.isNull())
            return l;
        std::memset(l.figura.bits(), riempi, size_t(l.figura.sizeInBytes()));
        memoria = l.figura.constBits();
    }
    l.verso = lettore.transformation();
    l.riuscita = lettore.read(&l.figura) && !l.figura.isNull();
    l.nellaMemoriaData = memoria && l.figura.constBits() == memoria && l.figura.size() == misura &&
                         l.figura.format() == formato;
    return l;
}

// Whether two decodings gave the same pixels. The padding at the end of a
// row and the unused bits of its last byte belong to no pixel.
bool stessiPixel(const QImage& a, const QImage& b)
{
    const qint64 bitRiga = qint64(a.width()) * a.depth();
    const qint64 pieni = bitRiga / 8;
    const int resto = int(bitRiga % 8);
    const bool lsb = a.format() == QImage::Format_MonoLSB;
    const quint8 maschera = resto == 0 ? 0 : lsb ? quint8((1 << resto) - 1) : quint8(0xFF << (8 - resto));
    for (int y = 0; y < a.height(); ++y) {
        const uchar* ra = a.constScanLine(y);
        const uchar* rb = b.constScanLine(y);
        if (std::memcmp(ra, rb, size_t(pieni)) != 0)
            return false;
        if (maschera && ((ra[pieni] ^ rb[pieni]) & maschera))
            return false;
    }
    return true;
}

// Every index of a paletted picture names a colour of its palette.
bool indiciNellaTavolozza(const QImage& f)
{
    if (f.format() != QImage::Format_Indexed8)
        return true;
    const int colori = f.colorCount();
    for (int y = 0; y < f.height(); ++y) {
        const uchar* r = f.constScanLine(y);
        for (int x = 0; x < f.width(); ++x)
            if (r[x] >= colori)
                return false;
    }
    return true;
}

QImage orientata(QImage f, QImageIOHandler::Transformations verso)
{
    if (verso == QImageIOHandler::TransformationNone)
        return f;
    f = f.mirrored(verso & QImageIOHandler::TransformationMirror, verso & QImageIOHandler::TransformationFlip);
    if (verso & QImageIOHandler::TransformationRotate90)
        f = f.transformed(QTransform().rotate(90));
    return f;
}

} // namespace

QImage caricaFiguraDati(const QByteArray& dati, QString* motivo, bool orienta)
{
    QString scarto;
    QString& m = motivo ? *motivo : scarto;
    m = difettoStruttura(dati);
    if (!m.isEmpty())
        return {};

    QByteArray copia = dati;
    QBuffer buffer(&copia);
    buffer.open(QIODevice::ReadOnly);
    QImageReader lettore(&buffer);
    lettore.setDecideFormatFromContent(true);
    if (!lettore.canRead())
        return {}; // no picture format known here
    const QByteArray tipo = lettore.format();
    if (tipo == "ico" || tipo == "cur") {
        m = difettoIcona(dati);
        if (!m.isEmpty())
            return {};
    }
    const QSize misura = lettore.size();
    const QImage::Format formato = lettore.imageFormat();
    if (misura.isValid() && quint64(misura.width()) * quint64(misura.height()) > MASSIMO_BYTE_FIGURA / 4) {
        m = QStringLiteral("immagine troppo grande: %1 x %2 pixel").arg(misura.width()).arg(misura.height());
        return {};
    }

    // Decoded twice into memory filled differently: a pixel the file gives
    // comes out the same, one the decoder left alone shows the fill.
    const Lettura a = leggi(dati, misura, formato, 0x00);
    if (!a.riuscita) {
        m = QStringLiteral("dati dell'immagine non validi");
        return {};
    }
    if (!a.nellaMemoriaData && tipo != "gif" && tipo != "ico" && tipo != "cur") {
        // GIF frames are built by their decoder on cleared memory, and their
        // data was counted above, as the parts of an icon were measured;
        // other decoders cannot be checked this way.
        m = QStringLiteral("formato %1 non ammesso").arg(QString::fromLatin1(tipo.toUpper()));
        return {};
    }
    if (a.nellaMemoriaData) {
        const Lettura b = leggi(dati, misura, formato, 0xFF);
        if (!b.riuscita || !b.nellaMemoriaData || !stessiPixel(a.figura, b.figura)) {
            m = pixelMancanti();
            return {};
        }
    }
    if (!indiciNellaTavolozza(a.figura)) {
        m = QStringLiteral("dati dell'immagine non validi: colori fuori dalla tavolozza");
        return {};
    }
    return orienta ? orientata(a.figura, a.verso) : a.figura;
}

QImage caricaFigura(const QString& percorso, QString* motivo, bool orienta)
{
    // A FIFO or a device would hold the program at its opening: what is
    // neither a file nor a folder (whose opening fails at once) is refused.
    if (const QFileInfo fi(percorso); fi.exists() && !fi.isFile() && !fi.isDir()) {
        if (motivo)
            *motivo = QStringLiteral("file non leggibile (%1)").arg(motivoNonLeggibile(percorso));
        return {};
    }
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly)) {
        if (motivo)
            *motivo = QStringLiteral("file non leggibile (%1)").arg(motivoFile(f));
        return {};
    }
    if (f.size() > kMassimoFile) {
        if (motivo)
            *motivo = QStringLiteral("file troppo grande: %1 byte").arg(f.size());
        return {};
    }
    const QByteArray dati = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (motivo)
            *motivo = QStringLiteral("file non leggibile (%1)").arg(motivoFile(f));
        return {};
    }
    return caricaFiguraDati(dati, motivo, orienta);
}

QByteArray datiBmp(const QImage& figura)
{
    QByteArray dati;
    QBuffer memoria(&dati); // opened by the save
    return figura.save(&memoria, "BMP") ? dati : QByteArray();
}

} // namespace qz
