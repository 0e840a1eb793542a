/*
 * Gives a test a fresh database made by the program's own creation code, with helpers to fill it
 * and to read back what the program queued or logged. The constructor sets the global state,
 * creates the file and opens it, and the destructor closes it. Tests should check ok() first,
 * because the helpers use the global connection without testing it.
 */
#include "helper_archivio.h"

#include <QStringList>

#include "database.h"
#include "state.h"

namespace qztest {

ArchivioProva::ArchivioProva()
{
    qz::Setting.NUM_CLIENTE = 0;
    qz::StatoProgramma.BANCO = 1;
    qz::StatoProgramma.ATTUALEBIL = 1;
    // The answer has to be queued before CREADB runs, since that is where the file name is asked
    // for.
    domande.answerFile(cartella.file(QStringLiteral("PROVA.MDB")));
    qz::CREADB();
    // An empty name means creation did not succeed; nothing is opened and ok() reports it.
    if (!qz::StatoProgramma.ATTUALEDB.isEmpty())
        qz::APRE_DB();
}

ArchivioProva::~ArchivioProva()
{
    // A test may have closed the database itself.
    if (qz::Archivio.DB)
        qz::CHIUDE_DB();
}

bool ArchivioProva::ok() const { return qz::Archivio.DB && qz::Archivio.MESSTX && qz::Archivio.PLU; }

void ArchivioProva::inserisci(const QString& tabella, const QVariantMap& valori)
{
    QStringList colonne, segni;
    QVariantList param;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        colonne << it.key();
        segni << QStringLiteral("?");
        param << it.value();
    }
    // Names go into the SQL text and values are bound. One loop fills the three lists, so they
    // stay aligned: Cod and Tara give "(Cod,Tara) VALUES (?,?)". The map needs at least one entry.
    qz::Archivio.DB->execute(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                 .arg(tabella, colonne.join(u','), segni.join(u',')),
                             param);
}

void ArchivioProva::completaPlu(int cod)
{
    QStringList set;
    for (const char* t : {"Descrizione2", "TestoGenerico"})
        set << QStringLiteral("%1 = COALESCE(%1, ' ')").arg(QLatin1String(t));
    for (const char* t : {"FormatoBCR", "Lotto"})
        set << QStringLiteral("%1 = COALESCE(%1, '0')").arg(QLatin1String(t));
    set << QStringLiteral("FlgPrezzo = COALESCE(FlgPrezzo, 1)");
    for (const char* n : {"ModoVEN", "CodMer", "NumTasto", "Tara", "Reparto", "Sconto", "GGScad", "ModoScad",
                          "IdTracciabilita", "IdRicetta", "IDEtichetta", "TipoBCR", "IdNutrizionali", "TipoLotto"})
        set << QStringLiteral("%1 = COALESCE(%1, 0)").arg(QLatin1String(n));
    // COALESCE replaces only NULLs, so columns the test has already filled keep their values.
    qz::Archivio.DB->execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE Cod = ?").arg(tabellaBanco(QStringLiteral("PLU_")), set.join(u',')),
        {cod});
}

void ArchivioProva::aggiorna(const QString& tabella, const QString& chiave, const QVariant& valoreChiave,
                             const QVariantMap& valori)
{
    QStringList set;
    QVariantList param;
    for (auto it = valori.cbegin(); it != valori.cend(); ++it) {
        set << it.key() + QStringLiteral(" = ?");
        param << it.value();
    }
    // The key's placeholder is the last in the statement, so its value must be added after the
    // others.
    param << valoreChiave;
    qz::Archivio.DB->execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE %3 = ?").arg(tabella, set.join(u','), chiave), param);
}

QString ArchivioProva::tabellaBanco(const QString& prefisso) const
{
    return prefisso + qz::suffissoBanco(qz::StatoProgramma.BANCO);
}

QList<QByteArray> ArchivioProva::coda() const
{
    QList<QByteArray> out;
    for (const QVariantList& r :
         qz::Archivio.DB->select(QStringLiteral("SELECT Testo FROM MESSTX ORDER BY Idmess")))
        out << qz::queueBytes(r.value(0).toString());
    return out;
}

QList<QByteArray> ArchivioProva::righeLogTx() const
{
    QByteArray t = cartella.read(QStringLiteral("LOG_TX.TXT"));
    QList<QByteArray> out = t.split('\n');
    for (QByteArray& r : out)
        if (r.endsWith('\r'))
            r.chop(1);
    // A final newline makes split return an empty last item: "A\r\nB\r\n" gives A, B and "". Only
    // that one is dropped, so blank lines within the log remain, and an empty file gives an empty
    // list.
    if (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

} // namespace qztest
