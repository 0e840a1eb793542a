// PLU write messages: one message per field of each selected PLU.
#include <QCoreApplication>
#include <QVariant>

#include "database.h"
#include "prepara.h"
#include "cp1252.h"
#include "protocollo.h"
#include "state.h"
#include "vb.h"

namespace qz {

using namespace protocollo;

// Turns PLU rows into write messages, one for each field that the row's change mask lets through.
// The selected rows are read into memory first; each then passes through a fixed list of accoda
// calls that tie a mask position to a message sub-code and a payload. The stop flag is looked at
// before each record, and a stop also discards the records already queued.
void PREPARA_PLU(int32_t selezione, const bool& stop)
{
    if (!Archivio.DB || !Archivio.PLU)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    const QString tabella = Archivio.PLU->table();
    // Values are read below by their place in this list, from r[0] for Cod to r[25] for
    // CampiModificati, so a new column belongs at the end.
    QString sql = QStringLiteral(
        "SELECT Cod, Prezzo, ModoVEN, Tara, Descrizione1, GGScad, ModoScad, CodMer, FormatoBCR, "
        "IdTracciabilita, NumTasto, IdRicetta, IDEtichetta, FlgPrezzo, Descrizione2, TestoGenerico, "
        "TipoBCR, Sconto, Reparto, IdNutrizionali, TipoLotto, Lotto, Glassatura, GlassaturaTipo, "
        "NumeroANI, CampiModificati FROM %1").arg(tabella);
    QVariantList parametri;
    // A selection below 1 adds no filter and reads the whole table.
    if (selezione >= 1) {
        sql += QStringLiteral(" WHERE Cod = ?");
        parametri << selezione;
    }
    sql += QStringLiteral(" ORDER BY Cod");
    const QList<QVariantList> righe = Archivio.DB->select(sql, parametri);
    if (righe.isEmpty())
        return;

    const bool soloVariati = selezione == SEL_PLU_VARIATI;
    const QString tuttiUno(30, u'1');
    CodaInTransazione tx;
    for (const QVariantList& r : righe) {
        if (stop) {
            SVUOTA_MESSAGGI();
            return;
        }
        const qint64 cod = r[0].toLongLong();
        QString maschera = tuttiUno;
        // A NULL mask keeps the thirty "1" and sends every field, whereas an empty text sends
        // none.
        if (soloVariati && !r[25].isNull())
            maschera = r[25].toString();
        auto accoda = [&](int posizione, uint8_t sub, const QByteArray& payload) {
            // Positions count from 1, and one beyond the end of the mask is not sent. A mask
            // "00001" lets only position 5, the price, through.
            if (posizione <= maschera.size() && maschera[posizione - 1] == u'1')
                ACCODA_MESSTX(frameRecord(MESS_PLU, sub, cod, OP_SCRIVI, payload));
        };
        auto num = [&](int i) { return r[i].toLongLong(); };
        auto reale = [&](int i) { return r[i].toDouble(); };
        auto testo = [&](int i) { return r[i].toString(); };

        // The price travels in hundredths: 2.50 becomes 250 in a five-digit field.
        accoda(5, 1, numeroZeri(reale(1) * 100.0, 5));
        accoda(8, 2, numero(num(2)));
        accoda(7, 3, numeroZeri(reale(3), 5));
        accoda(1, 4, testoSpazi(testo(4), 26));
        accoda(12, 5, numeroZeri(num(5), 3));
        accoda(13, 6, numero(num(6)));
        accoda(4, 7, numeroZeri(num(7), 2));
        // Only formats of 7 or 12 characters are sent, whatever the mask says; 7 are filled on the
        // right with zeros, so "2112345" becomes "211234500000".
        const QString formato = Trim(testo(8));
        if (formato.size() == 7 || formato.size() == 12)
            accoda(14, 8, toCp1252(formato.leftJustified(12, u'0')));
        accoda(15, 9, numeroZeri(num(9), 3));
        accoda(10, 16, numeroZeri(num(10), 2));
        accoda(16, 17, numeroZeri(num(11), 6));
        accoda(17, 18, numeroZeri(num(12), 3));
        accoda(3, 20, numero(num(13)));
        accoda(2, 23, testoSpazi(testo(14), 26));
        accoda(11, 24, testoSpazi(testo(15), 26));
        accoda(21, 32, unByte(num(16)));
        accoda(9, 21, numeroZeri(reale(17), 3));
        accoda(6, 22, unByte(num(18)));
        accoda(18, 25, numeroZeri(num(19), 6));
        accoda(20, 34, unByte(num(20)));
        accoda(19, 19, testoZeri(Trim(testo(21)), 16));
        accoda(22, 28, numeroZeri(num(22), 2));
        accoda(23, 29, numeroZeri(num(23), 1));
        accoda(24, 33, numeroZeri(num(24), 6));

        // Events handled here can set the caller's stop flag; it is held by reference, so the next
        // turn sees the change. The transaction is still open meanwhile.
        QCoreApplication::processEvents();
    }
}

} // namespace qz
