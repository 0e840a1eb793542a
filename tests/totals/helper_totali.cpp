/*
 * Feeds the sales totals tests and reads back what they show. Rows go straight into the sales
 * tables through the open database in qz::Archivio, and the record builders make fixed-width byte
 * records of the same figures. The remaining helpers turn list widgets and query results into
 * plain strings that a test can compare in one step.
 */
#include "helper_totali.h"

#include <QTreeWidget>
#include <QVariant>

#include "db.h"
#include "state.h"

namespace qztest {

// Any name other than VENDPLU writes to VENDPLUTEMP, which gets no date or counter, so r.data and
// r.banco are ignored there. The bound values must follow the column order; TotGEN starts at 0.
void inserisciPlu(const QString& tabella, const RigaPlu& r)
{
    if (tabella == QLatin1String("VENDPLU"))
        qz::Archivio.DB->execute(
            "INSERT INTO VENDPLU (Cod, Descrizione1, Data, IdBanco, Qta, NumOP, TotOP, NumST, TotST, NumSC, TotSC, "
            "TotGEN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
            {r.cod, r.descrizione, r.data, r.banco, r.qta, r.numOP, r.totOP, r.numST, r.totST, r.numSC, r.totSC});
    else
        qz::Archivio.DB->execute(
            "INSERT INTO VENDPLUTEMP (Cod, Descrizione1, Qta, NumOP, TotOP, NumST, TotST, NumSC, TotSC, TotGEN) "
            "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
            {r.cod, r.descrizione, r.qta, r.numOP, r.totOP, r.numST, r.totST, r.numSC, r.totSC});
}

void inserisciOp(const QString& tabella, const RigaOp& r)
{
    if (tabella == QLatin1String("VENDOP"))
        qz::Archivio.DB->execute(
            "INSERT INTO VENDOP (IdOp, NomeOP, Data, IdBanco, NumOP, TotOP, NumRE, TotRE, NumST, TotST, NumSC, "
            "TotSC, Scontrini, TotGEN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
            {r.idOp, r.nome, r.data, r.banco, r.numOP, r.totOP, r.numRE, r.totRE, r.numST, r.totST, r.numSC,
             r.totSC});
    else
        qz::Archivio.DB->execute(
            "INSERT INTO VENDOPTEMP (IdOp, NomeOP, NumOP, TotOP, NumRE, TotRE, NumST, TotST, NumSC, TotSC, "
            "Scontrini, TotGEN) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 0)",
            {r.idOp, r.nome, r.numOP, r.totOP, r.numRE, r.totRE, r.numST, r.totST, r.numSC, r.totSC});
}

namespace {
// Pads with zeros but does not cut: 42 in 5 places gives 00042, while 123456 keeps its 6 digits
// and shifts every later field of the record. Callers must keep values within the width.
QByteArray cifre(qint64 v, int n) { return QByteArray::number(v).rightJustified(n, '0'); }
} // namespace

// The record is 62 bytes with no terminator: 5 + 16 + 5 + 6 + 5 + 6 + 5 + 6 + 8. The description
// is padded or cut to 16 bytes, so the figures start at offset 21.
QByteArray recordPlu(int cod, const QByteArray& descrizione, int numOP, int totOP, int numST, int totST, int numSC,
                     int totSC, int grammi)
{
    return cifre(cod, 5) + descrizione.leftJustified(16, ' ', true) + cifre(numOP, 5) + cifre(totOP, 6) +
           cifre(numST, 5) + cifre(totST, 6) + cifre(numSC, 5) + cifre(totSC, 6) + cifre(grammi, 8);
}

// Adds up to 65 bytes: the operator takes 10, the four count and total pairs 11 each, then totGEN
// sits at offset 54 and scontrini at 60.
QByteArray recordOperatore(int op, int numOP, int totOP, int numRE, int totRE, int numST, int totST, int numSC,
                           int totSC, int totGEN, int scontrini)
{
    return cifre(op, 10) + cifre(numOP, 5) + cifre(totOP, 6) + cifre(numRE, 5) + cifre(totRE, 6) + cifre(numST, 5) +
           cifre(totST, 6) + cifre(numSC, 5) + cifre(totSC, 6) + cifre(totGEN, 6) + cifre(scontrini, 5);
}

QList<QStringList> righe(const QTreeWidget* lista)
{
    QList<QStringList> out;
    for (int i = 0; i < lista->topLevelItemCount(); ++i) {
        QStringList r;
        for (int c = 0; c < lista->columnCount(); ++c)
            r << lista->topLevelItem(i)->text(c);
        out << r;
    }
    return out;
}

QStringList colonna(const QTreeWidget* lista, int c)
{
    QStringList out;
    for (int i = 0; i < lista->topLevelItemCount(); ++i)
        out << lista->topLevelItem(i)->text(c);
    return out;
}

QStringList intestazioni(const QTreeWidget* lista)
{
    QStringList out;
    for (int c = 0; c < lista->columnCount(); ++c)
        out << lista->headerItem()->text(c);
    return out;
}

// Each row becomes one string, such as 12|Pane|3. A null field leaves nothing between its bars,
// and a query without rows gives an empty list.
QStringList tabella(const QString& sql)
{
    QStringList out;
    for (const QVariantList& r : qz::Archivio.DB->select(sql)) {
        QStringList campi;
        for (const QVariant& v : r)
            campi << v.toString();
        out << campi.join(u'|');
    }
    return out;
}

} // namespace qztest
