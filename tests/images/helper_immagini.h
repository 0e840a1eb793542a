#pragma once
// What the picture tests share: a real database (counter 1, scale 1) in a
// temporary program folder holding a copy of the real converter and
// pictures made on the spot.
#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QString>
#include <functional>

#include "helper_archivio.h"

namespace imgtest {

// A picture file's bytes in a format Qt writes ("BMP", "PNG", ...).
QByteArray figura(const QImage& img, const char* formato = "BMP");
QImage tinta(int w, int h, const QColor& c);

// Copies the built converter into the program folder; false when missing.
bool installaPixpack(const QString& cartellaProgramma);

// Stores bytes as picture `cod` of the counter's IMGART_ table.
void salvaImmagine(qztest::ArchivioProva& db, int cod, const QByteArray& byte);
// The stored bytes of picture `cod` (empty when there is no row).
QByteArray immagine(int cod);
bool esisteImmagine(int cod);

// One display picture file: header and `parole` words of the same value.
QByteArray fileBin(int w, int h, int fotogrammi, quint16 parola, qint64 parole);
// The 16-bit word at pixel n of a display picture file.
quint16 parola(const QByteArray& bin, qint64 n);

} // namespace imgtest
