// Sales totals records from the scale into VENDPLU, VENDOP and the partial
// tables VENDPLUTEMP, VENDOPTEMP.
#include <QDate>
#include <QVariant>

#include "cp1252.h"
#include "db.h"
#include "log.h"
#include "ricezione.h"
#include "state.h"
#include "vb.h"

namespace qz {

namespace {

// The answer with zeros behind it, so fields past its end read 0.
class Campi {
public:
    // The padding is longer than the last position read in this file (65), so a short or even
    // empty answer yields zeros instead of missing text.
    explicit Campi(const QByteArray& risposta) : j_(risposta + QByteArray(100, '0')) {}
    // Characters da..a (1-based, both included).
    QByteArray grezzo(int da, int a) const { return j_.mid(da - 1, a - da + 1); }
    // Positions count from 1: numero(22, 26) takes five characters from index 21, so "00012" reads
    // as 12. numeroPulito also trims the field before converting it.
    double numero(int da, int a) const { return Val(QString::fromLatin1(grezzo(da, a))); }
    double numeroPulito(int da, int a) const { return Val(Trim(QString::fromLatin1(grezzo(da, a)))); }
private:
    QByteArray j_;
};

// A closed archive is raised as a db::Error, so the save procedures handle it exactly like a
// refused write.
db::Database& archivio()
{
    if (!Archivio.DB)
        throw db::Error(db::ErrGeneric, QStringLiteral("Archivio non aperto"));
    return *Archivio.DB;
}

// A refused write of a zeroed reading leaves its record in the trace log.
void registraErrore(const db::Error& e, const QByteArray& risposta)
{
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
    SCRIVI_LOG_TX_BYTES(QStringLiteral("ERRORE"), risposta);
}

// Figures of a stored row plus those of a new reading.
QVariantList somma(const QVariantList& vecchi, const QList<double>& nuovi)
{
    // Both lists must follow the same column order. Missing old values count as 0, so somma({},
    // cifre) only rounds the new figures to single precision; 10.5 stored plus 2.25 read gives
    // 12.75.
    QVariantList out;
    for (qsizetype i = 0; i < nuovi.size(); ++i)
        out << double(float(vecchi.value(i).toDouble() + nuovi.at(i))); // single-precision columns
    return out;
}

} // namespace

// This text is both stored in Data and used to find the day's row, so a change of format would
// stop new readings from joining rows already saved.
QString GIORNO_TOTALI() { return QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy")); }

// Numbers from 9 upwards share one name. The result is exactly 20 characters: "Operatore n.3" has
// 13 and receives 7 spaces.
QString NOME_OPERATORE_TOTALI(int16_t idOp)
{
    const QString nome = idOp >= 9 ? QStringLiteral("SINGLE TICKET") : QStringLiteral("Operatore n.") + QString::number(idOp);
    return (nome.left(20) + QString(20, u' ')).left(20);
}

// Reads one fixed-width record. False means there is nothing to save: code 0, or a zero count in
// 22-26. r may be partly filled then, and a code too large for 16 bits throws.
bool LEGGI_TOTALI_PLU(const QByteArray& risposta, RecordTotaliPlu& r)
{
    const Campi j(risposta);
    r.Cod = CInt(j.numeroPulito(1, 5));
    if (r.Cod == 0)
        return false;
    if (j.numeroPulito(22, 26) == 0)
        return false;
    r.Descrizione1 = fromCp1252(j.grezzo(6, 21));
    r.NumOP = j.numero(22, 26);
    // Amounts arrive without a decimal point, in hundredths: "001250" is 12.50. The quantity in
    // 55-62 is in thousandths, so "00001250" is 1.25.
    r.TotOP = j.numero(27, 32) / 100;
    r.NumST = j.numero(33, 37);
    r.TotST = j.numero(38, 43) / 100;
    r.NumSC = j.numero(44, 48);
    r.TotSC = j.numero(49, 54) / 100;
    r.Qta = j.numero(55, 62) / 1000;
    return true;
}

bool LEGGI_TOTALI_OPERATORE(const QByteArray& risposta, RecordTotaliOperatore& r)
{
    const Campi j(risposta);
    // Checked before the operator number is converted, so a record without operations is skipped
    // even if that number would not fit in 16 bits.
    if (j.numeroPulito(11, 15) == 0)
        return false;
    r.IdOp = CInt(j.numeroPulito(1, 10));
    r.NumOP = j.numero(11, 15);
    r.TotOP = j.numero(16, 21) / 100;
    r.NumRE = j.numero(22, 26);
    r.TotRE = j.numero(27, 32) / 100;
    r.NumST = j.numero(33, 37);
    r.TotST = j.numero(38, 43) / 100;
    r.NumSC = j.numero(44, 48);
    r.TotSC = j.numero(49, 54) / 100;
    r.TotGEN = j.numero(55, 60) / 100;
    r.Scontrini = j.numero(61, 65);
    return true;
}

// Saves one answer. With parziale other than 0 it adds a row to VENDPLUTEMP; with 0 it merges into
// the day's row of VENDPLU. Empty records are ignored, and write errors reach the caller only if
// rilancia is set.
void SALVA_TOTALI_PLU(int16_t parziale, const QByteArray& risposta, bool rilancia)
{
    RecordTotaliPlu r;
    try {
        if (!LEGGI_TOTALI_PLU(risposta, r))
            return;
    } catch (const db::Error&) {
        return; // a code beyond 16 bits is no record
    }
    // The order is binding: it must match the columns in the INSERTs, in the SELECT after Id and
    // in the UPDATE, since values are bound by position.
    const QList<double> cifre{r.NumOP, r.TotOP, r.NumST, r.TotST, r.NumSC, r.TotSC, r.Qta};
    try {
        db::Database& d = archivio();
        // The lookup and the write share one transaction, so the sum is written against the row it
        // was computed from. commit() is reached only if every statement went through.
        db::Transaction t(d);
        if (parziale != 0) {
            // Partial readings are not merged: each one becomes a row of its own, without date or
            // counter.
            d.execute(QStringLiteral("INSERT INTO VENDPLUTEMP (Cod, Descrizione1, NumOP, TotOP, NumST, TotST, "
                                     "NumSC, TotSC, Qta, TotGEN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                      QVariantList{r.Cod, r.Descrizione1} + somma({}, cifre));
        } else {
            const QString giorno = GIORNO_TOTALI();
            // A second reading of the same day and counter adds to the first:
            // the scale has zeroed what the first one holds.
            const QList<QVariantList> righe = d.select(
                QStringLiteral("SELECT Id, NumOP, TotOP, NumST, TotST, NumSC, TotSC, Qta FROM VENDPLU "
                               "WHERE Cod = ? AND Data = ? AND IdBanco = ? ORDER BY Id LIMIT 1"),
                {r.Cod, giorno, StatoProgramma.BANCO});
            if (righe.isEmpty()) {
                d.execute(QStringLiteral("INSERT INTO VENDPLU (Cod, Descrizione1, Data, IdBanco, NumOP, TotOP, "
                                         "NumST, TotST, NumSC, TotSC, Qta, TotGEN) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)"),
                          QVariantList{r.Cod, r.Descrizione1, giorno, StatoProgramma.BANCO} + somma({}, cifre));
            } else {
                const QVariantList& v = righe.first();
                // v.mid(1) drops the Id so that the old figures line up with cifre, and the Id is
                // bound last for the WHERE. A stored count of 12 and a new one of 5 are written as
                // 17.
                d.execute(QStringLiteral("UPDATE VENDPLU SET Descrizione1 = ?, NumOP = ?, TotOP = ?, NumST = ?, "
                                         "TotST = ?, NumSC = ?, TotSC = ?, Qta = ?, TotGEN = 0 WHERE Id = ?"),
                          QVariantList{r.Descrizione1} + somma(v.mid(1), cifre) + QVariantList{v.first()});
            }
        }
        t.commit();
    } catch (const db::Error& e) {
        // Logged before any rethrow, so the record is in the trace whatever the caller does with
        // the error.
        registraErrore(e, risposta);
        if (rilancia)
            throw;
    }
}

// Works like SALVA_TOTALI_PLU, but on VENDOPTEMP and VENDOP, with the operator number in place of
// the article code as part of the key.
void SALVA_TOTALI_OPERATORE(int16_t parziale, const QByteArray& risposta, bool rilancia)
{
    RecordTotaliOperatore r;
    try {
        if (!LEGGI_TOTALI_OPERATORE(risposta, r))
            return;
    } catch (const db::Error&) {
        return; // an operator number beyond 16 bits is no record
    }
    const QString nome = NOME_OPERATORE_TOTALI(r.IdOp);
    // Ten figures here, bound by position as well. TotGEN comes from the scale, whereas the
    // article tables store 0 in that column.
    const QList<double> cifre{r.NumOP, r.TotOP, r.NumRE, r.TotRE, r.NumST, r.TotST,
                              r.NumSC, r.TotSC, r.TotGEN, r.Scontrini};
    try {
        db::Database& d = archivio();
        db::Transaction t(d);
        if (parziale != 0) {
            d.execute(QStringLiteral("INSERT INTO VENDOPTEMP (IdOp, NomeOP, NumOP, TotOP, NumRE, TotRE, NumST, "
                                     "TotST, NumSC, TotSC, TotGEN, Scontrini) "
                                     "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                      QVariantList{r.IdOp, nome} + somma({}, cifre));
        } else {
            const QString giorno = GIORNO_TOTALI();
            const QList<QVariantList> righe = d.select(
                QStringLiteral("SELECT Id, NumOP, TotOP, NumRE, TotRE, NumST, TotST, NumSC, TotSC, TotGEN, "
                               "Scontrini FROM VENDOP WHERE IdOp = ? AND Data = ? AND IdBanco = ? "
                               "ORDER BY Id LIMIT 1"),
                {r.IdOp, giorno, StatoProgramma.BANCO});
            if (righe.isEmpty()) {
                d.execute(QStringLiteral("INSERT INTO VENDOP (IdOp, NomeOP, Data, IdBanco, NumOP, TotOP, NumRE, "
                                         "TotRE, NumST, TotST, NumSC, TotSC, TotGEN, Scontrini) "
                                         "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                          QVariantList{r.IdOp, nome, giorno, StatoProgramma.BANCO} + somma({}, cifre));
            } else {
                const QVariantList& v = righe.first();
                // The name is rewritten together with the sums, so the row follows the current
                // wording of NOME_OPERATORE_TOTALI.
                d.execute(QStringLiteral("UPDATE VENDOP SET NomeOP = ?, NumOP = ?, TotOP = ?, NumRE = ?, TotRE = ?, "
                                         "NumST = ?, TotST = ?, NumSC = ?, TotSC = ?, TotGEN = ?, Scontrini = ? "
                                         "WHERE Id = ?"),
                          QVariantList{nome} + somma(v.mid(1), cifre) + QVariantList{v.first()});
            }
        }
        t.commit();
    } catch (const db::Error& e) {
        // Without rilancia this log entry is the only sign of the failure, as the procedure then
        // returns normally.
        registraErrore(e, risposta);
        if (rilancia)
            throw;
    }
}

} // namespace qz
