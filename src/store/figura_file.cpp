#include "figura_file.h"

#include <QFile>
#include <cstdlib>

#include "errore.h"

namespace qz {

namespace {

quint32 u32(const QByteArray& b, int i)
{
    return quint32(quint8(b[i])) | quint32(quint8(b[i + 1])) << 8 | quint32(quint8(b[i + 2])) << 16 |
           quint32(quint8(b[i + 3])) << 24;
}

quint16 u16(const QByteArray& b, int i) { return quint16(quint8(b[i]) | quint8(b[i + 1]) << 8); }

} // namespace

QString difettoFileImmagine(const QString& percorso)
{
    QFile f(percorso);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("file non leggibile (%1)").arg(motivoFile(f));
    const qint64 dimensione = f.size();
    const QByteArray testa = f.read(54);
    if (!testa.startsWith("BM"))
        return {};
    const auto corto = [&](quint64 attesi) {
        return QStringLiteral("file incompleto: %1 byte su %2").arg(dimensione).arg(attesi);
    };
    if (testa.size() < 26)
        return corto(26);
    const quint32 inizioPixel = u32(testa, 10);
    const quint32 misuraTesta = u32(testa, 14);
    qint64 larghezza = 0, altezza = 0;
    quint32 bit = 0, compressione = 0, misuraDati = 0;
    if (misuraTesta == 12) {
        larghezza = u16(testa, 18);
        altezza = u16(testa, 20);
        bit = u16(testa, 24);
    } else {
        if (testa.size() < 38)
            return corto(14 + qint64(misuraTesta));
        larghezza = qint32(u32(testa, 18));
        altezza = std::llabs(qint64(qint32(u32(testa, 22))));
        bit = u16(testa, 28);
        compressione = u32(testa, 30);
        misuraDati = u32(testa, 34);
    }
    if (qint64(inizioPixel) > dimensione)
        return corto(inizioPixel);
    // Unsigned 64 bits: a header claiming the largest sizes (rows of 2^33
    // bytes, 2^31 rows) still fits, where signed arithmetic would wrap.
    quint64 attesi = 0;
    if (compressione == 0 || compressione == 3 || compressione == 6) {
        if (larghezza <= 0 || bit == 0 || bit > 32)
            return {}; // the decoder refuses it on its own
        const quint64 riga = (quint64(larghezza) * bit + 31) / 32 * 4;
        attesi = quint64(inizioPixel) + riga * quint64(altezza);
    } else {
        // Run-length data: only the size the header gives can be checked.
        attesi = quint64(inizioPixel) + misuraDati;
    }
    return quint64(dimensione) < attesi ? corto(attesi) : QString();
}

} // namespace qz
