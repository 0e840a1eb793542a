/*
 * Runs two queries on BILANCE through Archivio.DB and turns the rows into list text or into an IP
 * and port pair; nothing is cached, so each call reads the table afresh.
 */
#include "fbil_dati.h"

#include <QVariant>

#include "database.h"
#include "db.h"
#include "info_bilancia.h"
#include "state.h"
#include "vb.h"

namespace qz {

QList<RigaListaBilance> RIGHE_LISTA_BILANCE()
{
    QList<RigaListaBilance> lista;
    const QList<QVariantList> righe =
        Archivio.DB->select(QStringLiteral("SELECT ID, Modello, IP, Porta, NBanco FROM BILANCE ORDER BY ID"));
    for (const QVariantList& r : righe) {
        QString modello = Trim(nomeModello(r.value(1).toInt()));
        if (modello.isEmpty())
            modello = QStringLiteral("NESSUNO");
        // The widths line the columns up in a fixed-pitch font: 15 characters of dotted IPv4, a
        // colon and a five-digit port make 21. Longer text is not cut and pushes the rest to the
        // right.
        const QString testo = QStringLiteral("%1 %2 %3 B.%4")
                                  .arg(r.value(0).toString().rightJustified(5, u' '))
                                  .arg(modello.leftJustified(11, u' '))
                                  .arg((r.value(2).toString() + u':' + r.value(3).toString()).leftJustified(21, u' '))
                                  .arg(r.value(4).toString());
        lista.append({r.value(0).toInt(), testo});
    }
    return lista;
}

bool INDIRIZZO_BILANCIA(int16_t id, QString& ip, QString& porta)
{
    const QList<QVariantList> righe =
        Archivio.DB->select(QStringLiteral("SELECT IP, Porta FROM BILANCE WHERE ID = ?"), {id});
    // Tested before either output is written, so on false ip and porta keep what the caller had in
    // them.
    if (righe.isEmpty() || righe.first().value(0).isNull() || righe.first().value(1).isNull())
        return false;
    ip = righe.first().value(0).toString();
    porta = QString::number(righe.first().value(1).toLongLong());
    return true;
}

} // namespace qz
