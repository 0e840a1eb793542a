#pragma once
// Picture files for the tests, real ones made with QImage and damaged ones
// made from them: what a user's disk, camera or download can hold.
#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>

namespace qztest {

// A picture whose every pixel differs from its neighbours.
QImage sfumatura(int w, int h);
// The bytes of a picture file in a format Qt writes ("BMP", "PNG", "JPG"...).
QByteArray datiFigura(const QImage& img, const char* formato);
// A GIF of a paletted picture (Qt writes none): 8-bit codes one by one, a
// clear code every 250 so the code size stays 9 bits. Only the first
// `pixel` are coded (all when negative); conFine false drops the end code.
QByteArray gif(const QImage& paletta, qint64 pixel = -1, bool conFine = true);
// A real PNG whose header claims another size (its checksum made right).
QByteArray pngConMisura(quint32 w, quint32 h);
// A real JPEG whose frame header claims another size.
QByteArray jpegConMisura(quint16 w, quint16 h);

// Real pictures of w x h cut short, with the reason the loader gives: a
// BMP cut to 5000 bytes, a PNG, a JPEG and a GIF cut in half.
struct FiguraTagliata {
    QString nome;
    QByteArray byte;
    QString motivo;
};
QList<FiguraTagliata> figureTagliate(int w, int h);

} // namespace qztest
