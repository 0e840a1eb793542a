/*
 * Makes picture bytes in memory and moves them in and out of the current counter's IMGART_ table.
 * Storing goes through the program's own SALVA_IMMAGINE_DB, which takes a file path, so the bytes
 * pass through a short-lived file in the database's folder; reading back is plain SQL. fileBin and
 * parola share one layout: six header bytes, high byte first, then pixel words, low byte first.
 */
#include "helper_immagini.h"

#include <QFile>

#include "database.h"
#include "figure_guaste.h"
#include "state.h"

namespace imgtest {

QByteArray figura(const QImage& img, const char* formato) { return qztest::datiFigura(img, formato); }

QImage tinta(int w, int h, const QColor& c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

bool installaPixpack(const QString& cartellaProgramma)
{
    const QString origine = qztest::binDir() + QStringLiteral("/pixpack");
    const QString dest = cartellaProgramma + QStringLiteral("/pixpack");
    // QFile::copy refuses to overwrite, so an earlier copy has to go first.
    QFile::remove(dest);
    if (!QFile::copy(origine, dest))
        return false;
    return QFile::setPermissions(dest, QFile::permissions(dest) | QFileDevice::ExeOwner | QFileDevice::ExeUser);
}

void salvaImmagine(qztest::ArchivioProva& db, int cod, const QByteArray& byte)
{
    const QString nome = QStringLiteral("sorgente%1.dat").arg(cod);
    db.cartella.write(nome, byte);
    qz::SALVA_IMMAGINE_DB(static_cast<int16_t>(cod), db.cartella.file(nome), false);
    QFile::remove(db.cartella.file(nome));
}

QByteArray immagine(int cod)
{
    const QList<QVariantList> r = qz::Archivio.DB->select(
        QStringLiteral("SELECT Img FROM IMGART_%1 WHERE Cod = ?").arg(qz::suffissoBanco(qz::StatoProgramma.BANCO)),
        {cod});
    // A missing row and a row with an empty Img both come back empty; esisteImmagine tells them
    // apart.
    return r.isEmpty() ? QByteArray() : r.first().value(0).toByteArray();
}

bool esisteImmagine(int cod)
{
    return !qz::Archivio.DB
                ->select(QStringLiteral("SELECT Cod FROM IMGART_%1 WHERE Cod = ?")
                             .arg(qz::suffissoBanco(qz::StatoProgramma.BANCO)),
                         {cod})
                .isEmpty();
}

QByteArray fileBin(int w, int h, int fotogrammi, quint16 parola, qint64 parole)
{
    QByteArray b;
    // 640 is 0x0280 and gives the bytes 02 80.
    for (int v : {w, h, fotogrammi}) {
        b += static_cast<char>((v >> 8) & 0xFF);
        b += static_cast<char>(v & 0xFF);
    }
    for (qint64 i = 0; i < parole; ++i) {
        b += static_cast<char>(parola & 0xFF);
        b += static_cast<char>(parola >> 8);
    }
    return b;
}

quint16 parola(const QByteArray& bin, qint64 n)
{
    const auto* p = reinterpret_cast<const uchar*>(bin.constData());
    return static_cast<quint16>(p[6 + 2 * n] | (p[7 + 2 * n] << 8));
}

} // namespace imgtest
