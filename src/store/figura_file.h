#pragma once
// The one way a picture file becomes pixels. Decoders complete a short or
// sparse file from whatever memory held (a cut BMP, an RLE stream that skips
// pixels, a palette larger than the file, a cut JPEG or GIF), so a picture
// is taken only when every pixel it gives comes from its bytes.
#include <QByteArray>
#include <QImage>
#include <QString>

namespace qz {

// The largest picture decoded, in bytes of 32-bit pixels: a header may claim
// any size, and nothing that large is allocated.
constexpr quint64 MASSIMO_BYTE_FIGURA = quint64(128) << 20;

// Decodes the picture file whole, or gives a null picture. *motivo then says
// why in the user's words when the file is a damaged or unusable picture
// (cut short, bad data, pixels it does not hold, too large), and stays empty
// when the file is no picture format known here. With orienta the picture is
// turned as its own orientation tag asks.
QImage caricaFigura(const QString& percorso, QString* motivo = nullptr, bool orienta = false);
// The same for the bytes of a picture file held in memory.
QImage caricaFiguraDati(const QByteArray& dati, QString* motivo = nullptr, bool orienta = false);

// The picture as the bytes of a BMP file, made in memory so that the file
// can be written whole; empty when it cannot be made one.
QByteArray datiBmp(const QImage& figura);

} // namespace qz
