// Pictures kept in the database as the exact bytes of their files:
// IMGBIL (one per scale) and IMGART_nnn (the current counter's).
#include "database.h"
#include "errore.h"

#include <QFile>
#include <QFileInfo>

#include "schema.h"
#include "scrittura.h"
#include "state.h"

namespace qz {

namespace {

// The counter's table follows StatoProgramma.BANCO at the moment of the call; counterTable()
// throws when that number is outside 1 to 32767.
QString pictureTable(bool bilancia)
{
    return bilancia ? QStringLiteral("IMGBIL") : schema::counterTable(QStringLiteral("IMGART_"), StatoProgramma.BANCO);
}

[[noreturn]] void fileError(const QFile& f)
{
    throw db::Error(db::ErrGeneric, QStringLiteral("%1: %2").arg(f.fileName(), motivoFile(f)));
}

} // namespace

void SALVA_IMMAGINE_DB(int16_t cod, const QString& path, bool bilancia)
{
    // A path that is missing or leads to a folder raises no error and leaves the stored picture as
    // it was.
    if (!QFileInfo(path).isFile())
        return;
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fileError(f);
    const QByteArray bytes = f.readAll();
    // readAll() returns whatever it got even when a read fails, so the error state is checked
    // before these bytes may replace a stored picture.
    if (f.error() != QFileDevice::NoError)
        fileError(f);
    f.close();
    SALVA_DATI_IMMAGINE_DB(cod, bytes, bilancia);
}

void SALVA_DATI_IMMAGINE_DB(int16_t cod, const QByteArray& bytes, bool bilancia)
{
    const QString table = pictureTable(bilancia);
    auto d = db::Database::open(StatoProgramma.ATTUALEDB);
    // The lookup and the write that depends on it run inside one transaction, ended by the commit
    // below.
    db::Transaction tx(*d);
    const bool exists =
        !d->select(QStringLiteral("SELECT Cod FROM %1 WHERE Cod = ?").arg(table), {cod}).isEmpty();
    if (exists) {
        d->execute(QStringLiteral("UPDATE %1 SET Img = ? WHERE Cod = ?").arg(table), {bytes, cod});
    } else if (bilancia) {
        // A new IMGBIL row starts with zeros in its four settings; the UPDATE above sets Img
        // alone, so settings already stored survive a change of picture.
        d->execute(QStringLiteral("INSERT INTO %1 (Cod, Pagina, Numero, Secondi, FlgAbilita, Img) "
                                  "VALUES (?, 0, 0, 0, 0, ?)")
                       .arg(table),
                   {cod, bytes});
    } else {
        d->execute(QStringLiteral("INSERT INTO %1 (Cod, Img) VALUES (?, ?)").arg(table), {cod, bytes});
    }
    tx.commit();
}

bool ESTRAI_IMMAGINE_DB(int16_t cod, const QString& path, bool bilancia, QByteArray* dati)
{
    auto d = db::Database::open(StatoProgramma.ATTUALEDB);
    const QList<QVariantList> rows =
        d->select(QStringLiteral("SELECT Img FROM %1 WHERE Cod = ?").arg(pictureTable(bilancia)), {cod});
    const QByteArray bytes = rows.isEmpty() ? QByteArray() : rows.first().value(0).toByteArray();
    // Filled before the file is touched, so the caller has the bytes even when the write below
    // throws; without a row it becomes empty.
    if (dati)
        *dati = bytes;
    // The row decides, not the size of the picture: a row with an empty Img still gives a file of
    // zero bytes and true.
    if (rows.isEmpty()) {
        // No picture stored: no file either, not an older one.
        if (QFileInfo(path).isFile() && !QFile::remove(path))
            throw db::Error(db::ErrGeneric, QStringLiteral("Impossibile cancellare %1").arg(path));
        return false;
    }
    QString motivo;
    if (!scriviFileIntero(path, bytes, &motivo))
        throw db::Error(db::ErrGeneric, QStringLiteral("%1: %2").arg(path, motivo));
    return true;
}

void CANCELLA_IMMAGINE_DB(int16_t cod, bool bilancia)
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    // Runs on the connection already open in Archivio.DB, while saving and extracting call
    // Database::open themselves. A Cod without a row deletes nothing.
    Archivio.DB->execute(QStringLiteral("DELETE FROM %1 WHERE Cod = ?").arg(pictureTable(bilancia)), {cod});
}

} // namespace qz
