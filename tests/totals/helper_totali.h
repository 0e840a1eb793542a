#pragma once
// What the totals tests share: the rows of the totals tables, the scale's
// totals records and the texts of a list.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QTreeWidget;

namespace qztest {

// A VENDPLU / VENDPLUTEMP row (Data and IdBanco only for VENDPLU).
struct RigaPlu {
    int cod;
    QString descrizione;
    QString data;
    int banco;
    double qta, numOP, totOP, numST, totST, numSC, totSC;
};
void inserisciPlu(const QString& tabella, const RigaPlu& r);

// A VENDOP / VENDOPTEMP row.
struct RigaOp {
    int idOp;
    QString nome;
    QString data;
    int banco;
    double numOP, totOP, numRE, totRE, numST, totST, numSC, totSC;
};
void inserisciOp(const QString& tabella, const RigaOp& r);

// The scale's records: a PLU record of 62 characters and an operator
// record of 65, the figures in hundredths (amounts) and grams (quantity).
QByteArray recordPlu(int cod, const QByteArray& descrizione, int numOP, int totOP, int numST = 0, int totST = 0,
                     int numSC = 0, int totSC = 0, int grammi = 0);
QByteArray recordOperatore(int op, int numOP, int totOP, int numRE = 0, int totRE = 0, int numST = 0,
                           int totST = 0, int numSC = 0, int totSC = 0, int totGEN = 0, int scontrini = 0);

// Row texts of a list, one QStringList per row.
QList<QStringList> righe(const QTreeWidget* lista);
// One column of every row.
QStringList colonna(const QTreeWidget* lista, int c);
QStringList intestazioni(const QTreeWidget* lista);

// Every row of a query as "a|b|c" texts.
QStringList tabella(const QString& sql);

} // namespace qztest
