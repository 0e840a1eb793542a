// Traceability sheets, nutrition sheets and recipes.
#include <QCoreApplication>
#include <QVariant>

#include "cp1252.h"
#include "database.h"
#include "log.h"
#include "prepara.h"
#include "protocollo.h"
#include "state.h"

namespace qz {

using namespace protocollo;

namespace {

// Builds the queue for traceability sheets, nutrition sheets and recipes. Each builder loads its
// rows through righe, opens one transaction and walks the records, looking at stop before each.
// Sheets go through accodaScheda, ten messages a record; recipes are assembled in PREPARA_RICETTE,
// 109 messages each. Records whose key fails chiaveInviabile are skipped without ending the run.
const std::unique_ptr<db::Cursor>& cursoreAperto(const std::unique_ptr<db::Cursor>& c)
{
    if (!Archivio.DB || !c)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    return c;
}

// The selected rows of a table of the current counter, in key order.
QList<QVariantList> righe(const std::unique_ptr<db::Cursor>& cursore, const QString& colonne,
                          const QString& chiave, int32_t selezione)
{
    // The cursor only supplies the table name; the rows come from a separate query, so its
    // position does not matter and is not moved here.
    QString sql = QStringLiteral("SELECT %1 FROM %2").arg(colonne, cursoreAperto(cursore)->table());
    QVariantList parametri;
    if (selezione >= 1) {
        // A column name cannot be a bound parameter, so it is written into the text; the value is
        // bound.
        sql += QStringLiteral(" WHERE %1 = ?").arg(chiave);
        parametri << selezione;
    }
    sql += QStringLiteral(" ORDER BY %1").arg(chiave);
    return Archivio.DB->select(sql, parametri);
}

// A key wider than its six digits would move every later byte of the
// message: such a record is left out, and the log says so.
bool chiaveInviabile(qint64 id)
{
    // 999999 still fits; 1000000 and -1 are logged and refused.
    if (id >= 0 && id <= 999999)
        return true;
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"),
                  QStringLiteral("Codice %1 oltre le 6 cifre del messaggio: record non inviato").arg(id));
    return false;
}

// The order fixes the indexes used below: r[0] is the key and r[1] to r[10] the rows. A column
// appended by a caller, such as LenRigo, becomes r[11].
const QString colonneScheda = QStringLiteral("Id, D1, D2, D3, D4, D5, D6, D7, D8, D9, D10");

void accodaScheda(const QVariantList& r, uint8_t tipo, int larghezza)
{
    const qint64 id = r[0].toLongLong();
    if (!chiaveInviabile(id))
        return;
    // All ten rows are queued, empty ones included, each under the row character for k.
    for (int k = 0; k < 10; ++k)
        ACCODA_MESSTX(frameRecord(tipo, static_cast<uint8_t>(carattereRiga(k)), id, OP_SCRIVI,
                                  testoSpazi(r[1 + k].toString(), larghezza)));
}

} // namespace

void PREPARA_LOTTI(int32_t selezione, const bool& stop)
{
    const QList<QVariantList> sel = righe(Archivio.TRACCIABILITA, colonneScheda, QStringLiteral("Id"), selezione);
    CodaInTransazione tx;
    for (const QVariantList& r : sel) {
        if (stop) {
            // Also removes the records queued before the stop; the guard then commits the emptied
            // queues.
            SVUOTA_MESSAGGI();
            return;
        }
        accodaScheda(r, MESS_LOTTI, 10);
        QCoreApplication::processEvents();
    }
}

void PREPARA_NUTRIZIONALI(int32_t selezione, int16_t modello, const bool& stop)
{
    const QList<QVariantList> sel = righe(Archivio.NUTRIZIONALI, colonneScheda + QStringLiteral(", LenRigo"),
                                          QStringLiteral("Id"), selezione);
    CodaInTransazione tx;
    for (const QVariantList& r : sel) {
        if (stop) {
            SVUOTA_MESSAGGI();
            return;
        }
        // Rows of 40 characters exist only on model 4; elsewhere they are cut.
        const bool lunghe = !r[11].isNull() && r[11].toLongLong() == 40 && modello == 4;
        // The message type and the width must change together. A LenRigo of 40 on model 3, or a
        // NULL one, takes the ten-character form.
        if (lunghe)
            accodaScheda(r, MESS_NUTRIZIONALI_40, 40);
        else
            accodaScheda(r, MESS_NUTRIZIONALI, 10);
        QCoreApplication::processEvents();
    }
}

void PREPARA_RICETTE(int32_t selezione, const bool& stop)
{
    QString colonne = QStringLiteral("IdRicetta, TipoFNT, FlgDurva, CampiModificati");
    // After the four leading columns, RigoP1 to RigoP20 land in r[4] to r[23] and RigoV1 to
    // RigoV20 in r[24] to r[43].
    for (int i = 1; i <= 20; ++i)
        colonne += QStringLiteral(", RigoP%1").arg(i);
    for (int i = 1; i <= 20; ++i)
        colonne += QStringLiteral(", RigoV%1").arg(i);
    const QList<QVariantList> sel = righe(Archivio.RICETTE, colonne, QStringLiteral("IdRicetta"), selezione);

    const QString variata(30, u'1');
    CodaInTransazione tx;
    for (const QVariantList& r : sel) {
        if (stop) {
            SVUOTA_MESSAGGI();
            return;
        }
        bool presa = true;
        if (selezione == SEL_RICETTE_VARIATE)
            presa = r[3].isNull() || r[3].toString() == variata;
        // FlgDurva 1 keeps a recipe out even when it was selected by its code.
        if (r[2].toLongLong() == 1 || !chiaveInviabile(r[0].toLongLong()))
            presa = false;
        if (presa) {
            const qint64 id = r[0].toLongLong();
            QString attributi, testo;
            // The twenty pieces are joined without padding, so a short piece pulls the following
            // ones forward.
            for (int i = 0; i < 20; ++i) {
                attributi += r[4 + i].toString();
                testo += r[24 + i].toString();
            }
            // 936 is 36 rows of 26 bytes. The cut comes after the conversion because the rows are
            // measured in bytes; anything longer is dropped.
            const QByteArray attr = toCp1252(attributi).left(936);
            const QByteArray car = toCp1252(testo).left(936);
            // The old attribute rows are cancelled before the new ones are written; in the
            // opposite order this would cancel the new attributes.
            for (int k = 0; k < 36; ++k)
                ACCODA_MESSTX(frameRecord(MESS_RICETTE_ATTRIBUTI, static_cast<uint8_t>(carattereRiga(k)), id,
                                          OP_CANCELLA));
            const qint64 font = r[1].toLongLong() + 1;
            ACCODA_MESSTX(frameRecord(MESS_RICETTE_TESTO, 'd', id, OP_SCRIVI, unByte(font)));
            // Row k takes 26 bytes from 26 * k, and the text below is cut the same way, so
            // attribute and character at one offset share a row. With 30 bytes, row 0 holds 26,
            // row 1 holds 4 and the other rows go out with an empty payload.
            for (int k = 0; k < 36; ++k)
                ACCODA_MESSTX(frameRecord(MESS_RICETTE_ATTRIBUTI, static_cast<uint8_t>(carattereRiga(k)), id,
                                          OP_SCRIVI, attr.mid(26 * k, 26)));
            for (int k = 0; k < 36; ++k)
                ACCODA_MESSTX(frameRecord(MESS_RICETTE_TESTO, static_cast<uint8_t>(carattereRiga(k)), id,
                                          OP_SCRIVI, car.mid(26 * k, 26)));
        }
        // Reached for skipped recipes too, so the window stays responsive and a stop is noticed
        // through a long run of them.
        QCoreApplication::processEvents();
    }
}

} // namespace qz
