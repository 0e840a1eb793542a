/*
 * Sorts the scale's partial-total replies by length and stores them. PLU replies go on to
 * SALVA_TOTALI_PLU, while operator replies are parsed here, given a name from the current
 * counter's row in BANCHI and inserted into VENDOPTEMP.
 */
#include "parziali.h"

#include <QVariant>

#include "db.h"
#include "log.h"
#include "ricezione.h"
#include "state.h"
#include "totali_comune.h"

namespace qz {

namespace {

// Throws rather than returning null, so callers handle a closed archive like any other database
// error.
db::Database& archivio()
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    return *Archivio.DB;
}

// The figures are single-precision columns.
QVariant singolo(double v) { return static_cast<double>(static_cast<float>(v)); }

} // namespace

void ACCODA_RICHIESTA_PARZIALE(int16_t n) { ACCODA_RICHIESTA_TOTALI(n, 0); }

TipoRispostaParziale tipoRispostaParziale(const QByteArray& risposta)
{
    // Tested first, since an empty reply would otherwise pass as a short PLU one. After that, 64
    // bytes is still Plu and 65 is Operatore.
    if (RISPOSTA_VUOTA(risposta))
        return TipoRispostaParziale::Nessuna;
    return risposta.size() > 64 ? TipoRispostaParziale::Operatore : TipoRispostaParziale::Plu;
}

void REGISTRA_PARZIALE_PLU(const QByteArray& risposta) { SALVA_TOTALI_PLU(1, risposta); }

// False means the record is to be dropped.
bool nomeOperatoreParziale(int16_t idOp, QString& nome)
{
    const QList<QVariantList> righe = archivio().select(
        QStringLiteral("SELECT NomeOP01, NomeOP02, NomeOP03, NomeOP04, NomeOP05, NomeOP06, NomeOP07, NomeOP08 "
                       "FROM BANCHI WHERE IdBanco = ?"),
        {StatoProgramma.BANCO});
    // Comes before the number checks: without a counter row, any operator gets a blank name and is
    // still stored.
    if (righe.isEmpty()) {
        nome = QString(20, u' ');
        return true;
    }
    if (idOp >= 9) {
        nome = campoSinistro(QStringLiteral("SINGLE TICKET"), 20);
        return true;
    }
    // The counter has no name column for 0 or below.
    if (idOp <= 0)
        return false;
    // Numbers 1 to 8 remain here; operator 3 reads index 2, NomeOP03.
    const QVariant v = righe.first().value(idOp - 1);
    nome = campoSinistro(v.isNull() ? QString() : v.toString(), 20);
    return true;
}

void REGISTRA_PARZIALE_OPERATORE(const QByteArray& risposta)
{
    RecordTotaliOperatore r;
    try {
        if (!LEGGI_TOTALI_OPERATORE(risposta, r))
            return;
    } catch (const db::Error&) {
        return; // an operator number beyond 16 bits is no record
    }
    try {
        QString nome;
        if (!nomeOperatoreParziale(r.IdOp, nome))
            return;
        archivio().execute(QStringLiteral("INSERT INTO VENDOPTEMP (IdOp, NomeOP, NumOP, TotOP, NumRE, TotRE, NumST, "
                                          "TotST, NumSC, TotSC, TotGEN, Scontrini) "
                                          "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                           {r.IdOp, nome, singolo(r.NumOP), singolo(r.TotOP), singolo(r.NumRE), singolo(r.TotRE),
                            singolo(r.NumST), singolo(r.TotST), singolo(r.NumSC), singolo(r.TotSC),
                            singolo(r.TotGEN), singolo(r.Scontrini)});
    } catch (const db::Error& e) {
        // The error is logged with the raw reply and goes no further, so the caller is not told
        // that the row was lost.
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        SCRIVI_LOG_TX_BYTES(QStringLiteral("ERRORE"), risposta);
    }
}

} // namespace qz
