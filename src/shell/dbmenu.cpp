/*
 * Carries out the five database menu entries and hands back what the main window has to do next.
 * MENU_DB turns the menu index into a call; the new, open, save and upgrade entries run their
 * archive operations through protetto, which turns a failure into an error box, so a DopoMenuDb
 * still comes back. The heaviest work is COPIA_VECCHIO_FORMATO, which refills counter 1's tables
 * from the old ones in one transaction. Its menu entry then closes, checks and reopens the
 * database, in that order.
 */
#include "dbmenu.h"

#include <QDir>
#include <QSet>

#include "geometria_finestre.h"
#include "ask.h"
#include "database.h"
#include "db.h"
#include "errore.h"
#include "frmcheckdb.h"
#include "log.h"
#include "state.h"

namespace qz {

namespace {

// Old-format table -> counter 1's table, in the order of copying.
struct Copia {
    const char* vecchia;
    // Only the root of the name; tabellaBanco1 adds counter 1's suffix.
    const char* nuova;
};
constexpr Copia copie[] = {
    {"PLU", "PLU_"},
    {"RICETTE", "RICETTE_"},
    {"NUTRIZIONALI", "NUTRIZIONALI_"},
    {"TRACCIABILITA", "TRACCIABILITA_"},
};
// Emptied first, in this order; the categories are not refilled.
constexpr const char* daSvuotare[] = {"RICETTE_", "PLU_", "NUTRIZIONALI_", "TRACCIABILITA_", "CATEGORIE_"};

// The upgrade always fills counter 1, whatever the current counter.
QString tabellaBanco1(const char* radice) { return QString::fromLatin1(radice) + suffissoBanco(1); }

// Quoted, a name with blanks or one that is an SQL keyword still reads as a name.
QString virgolette(const QString& nome) { return QLatin1Char('"') + nome + QLatin1Char('"'); }

// Runs f and shows a std::exception instead of letting it out. The caller is not told, so one that
// needs the outcome captures a variable whose starting value suits a failure.
template <typename F>
void protetto(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        MOSTRA_ERRORE(QStringLiteral("OPERAZIONE SUL DATABASE NON RIUSCITA!"), motivoEccezione(e));
    }
}

} // namespace

// The position in this list is the index MENU_DB switches on, so the two must change together.
QStringList vociMenuDb()
{
    return {QStringLiteral("NUOVO DATABASE"), QStringLiteral("APRI DATABASE"),
            QStringLiteral("SALVA DATABASE"), QStringLiteral("AGGIORNA VER. <  0.60"),
            QStringLiteral("VERIFICA DATABASE")};
}

DopoMenuDb MENU_NUOVO_DATABASE(QWidget*)
{
    // True to begin with: if CREA_NUOVO_ARCHIVIO throws, nothing is assigned and the answer is
    // still a restart.
    bool chiuso = true;
    protetto([&chiuso] { chiuso = CREA_NUOVO_ARCHIVIO(); });
    // Cancelled at once: the database never closed, nothing to restart for.
    return chiuso ? DopoMenuDb::Riavvia : DopoMenuDb::Niente;
}

DopoMenuDb MENU_APRI_DATABASE(QWidget*)
{
    protetto([] { SELEZIONA_DATABASE(); });
    return DopoMenuDb::Riavvia;
}

DopoMenuDb MENU_SALVA_DATABASE(QWidget*)
{
    protetto([] { SALVA_DATABASE(); });
    return DopoMenuDb::AggiornaInfo;
}

bool COPIA_VECCHIO_FORMATO(QString* errore)
{
    try {
        auto db = db::Database::open(StatoProgramma.ATTUALEDB);
        // Nothing is emptied unless every old table is there to refill it.
        QStringList mancanti;
        for (const Copia& c : copie)
            if (!db->hasTable(QString::fromLatin1(c.vecchia)))
                mancanti << QString::fromLatin1(c.vecchia);
        if (!mancanti.isEmpty())
            throw db::Error(db::ErrNoTable,
                            QStringLiteral("Tabelle del vecchio formato non trovate: %1").arg(mancanti.join(QStringLiteral(", "))));

        // The deletes and the inserts of all four tables belong together; the commit is reached
        // only after the last row has gone in.
        db::Transaction t(*db);
        for (const char* radice : daSvuotare)
            db->execute(QStringLiteral("DELETE FROM ") + virgolette(tabellaBanco1(radice)));

        for (const Copia& c : copie) {
            const QString vecchia = QString::fromLatin1(c.vecchia);
            const QString nuova = tabellaBanco1(c.nuova);
            // Columns matched by name; those the new table lacks are left out,
            // those the old one lacks get what a new row gets.
            QSet<QString> presenti;
            // Upper case on both sides lets Cod match COD; the insert then uses the old table's
            // spelling.
            for (const db::Column& col : db->columns(nuova))
                presenti.insert(col.name.toUpper());
            QStringList nomi;
            for (const db::Column& col : db->columns(vecchia))
                if (presenti.contains(col.name.toUpper()))
                    nomi << virgolette(col.name);
            // With no column in common there is nothing to insert, and the new table stays
            // emptied.
            if (nomi.isEmpty())
                continue;
            const QString elenco = nomi.join(QLatin1Char(','));
            // Row by row, so that a refused row is named by its table and key.
            const QString chiave = virgolette(db->columns(vecchia).first().name);
            // The three-argument arg fills both places of %2 from one list, so target and source
            // columns stand in the same order: shared columns A and B give ("A","B") SELECT
            // "A","B".
            const QString inserisci = QStringLiteral("INSERT INTO %1 (%2) SELECT %2 FROM %3 WHERE rowid = ?")
                                          .arg(virgolette(nuova), elenco, virgolette(vecchia));
            // Reads just the row number, which drives the insert, and the first column, which
            // serves the error text. The other values are copied inside the database.
            const QList<QVariantList> righe = db->select(
                QStringLiteral("SELECT rowid, %1 FROM %2 ORDER BY rowid").arg(chiave, virgolette(vecchia)));
            for (const QVariantList& r : righe) {
                try {
                    db->execute(inserisci, {r.value(0)});
                } catch (const db::Error& e) {
                    // Keeps the error number and adds table, key and target to the text. It leaves
                    // through the outer catch, so the commit is not reached.
                    throw db::Error(e.numero(), QStringLiteral("Tabella %1, riga %2 = %3 (verso %4): %5")
                                                    .arg(vecchia, db->columns(vecchia).first().name,
                                                         r.value(1).toString(), nuova, e.testo()));
                }
            }
        }
        t.commit();
        return true;
    } catch (const db::Error& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), e.testo());
        if (errore)
            *errore = e.testo();
    } catch (const std::exception& e) {
        const QString testo = QString::fromLocal8Bit(e.what());
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
        if (errore)
            *errore = testo;
    }
    return false;
}

DopoMenuDb MENU_AGGIORNA_VECCHIO_FORMATO(QWidget*)
{
    const int scelta = domande().chiedi(QStringLiteral("Questa operazione puo' comportare perdita di dati! Procedo?"),
                                        QStringLiteral("QZ"), 3, 2,
                                        {QStringLiteral("SI"), QStringLiteral("ANNULLA")});
    if (scelta != 1)
        return DopoMenuDb::Niente;
    // Taken before the database is closed, so the message below names the file that was upgraded
    // even if the state changes meanwhile.
    const QString percorso = StatoProgramma.ATTUALEDB;
    QString errore;
    if (!COPIA_VECCHIO_FORMATO(&errore)) {
        MsgBox(QStringLiteral("AGGIORNAMENTO NON ESEGUITO!\n") + errore, vbOKOnly, QStringLiteral("ERRORE"), 3);
        return DopoMenuDb::Niente;
    }
    // Each step has its own protetto: a failed close or check is shown and the next step still
    // runs.
    protetto([] { CHIUDE_DB(); });
    protetto([] { CONTROLLA_DB(); });
    // The copy is made; a database that does not open again must not read
    // as a finished upgrade.
    QString motivo;
    protetto([&motivo] { APRE_DB(&motivo); });
    if (!motivo.isEmpty()) {
        MOSTRA_ERRORE(QStringLiteral("AGGIORNAMENTO ESEGUITO, MA IMPOSSIBILE RIAPRIRE L'ARCHIVIO %1!")
                          .arg(QDir::toNativeSeparators(percorso)),
                      motivo);
        return DopoMenuDb::Niente;
    }
    MsgBox(QStringLiteral("Fine aggiornamento."), vbOKOnly, QStringLiteral("QZ"), 1);
    return DopoMenuDb::Niente;
}

DopoMenuDb MENU_VERIFICA_DATABASE(QWidget* main)
{
    // The check runs only on a compacted file that is open again.
    QString errore;
    bool compattato = false;
    try {
        compattato = COMPATTA_DB(&errore);
    } catch (const std::exception& e) {
        // An exception ends like a false return, with its text as the reason, so one message
        // serves both.
        errore = motivoEccezione(e);
    }
    if (!compattato) {
        MOSTRA_ERRORE(QStringLiteral("VERIFICA NON ESEGUITA: IMPOSSIBILE COMPATTARE L'ARCHIVIO %1!")
                          .arg(QDir::toNativeSeparators(StatoProgramma.ATTUALEDB)),
                      errore);
        return DopoMenuDb::Niente;
    }
    FrmCHECKDB finestra(main);
    collocaDialogo(&finestra, Dialogo::FrmCHECKDB);
    finestra.exec();
    return DopoMenuDb::Niente;
}

DopoMenuDb MENU_DB(int indice, QWidget* main)
{
    switch (indice) {
    case 0: return MENU_NUOVO_DATABASE(main);
    case 1: return MENU_APRI_DATABASE(main);
    case 2: return MENU_SALVA_DATABASE(main);
    case 3: return MENU_AGGIORNA_VECCHIO_FORMATO(main);
    case 4: return MENU_VERIFICA_DATABASE(main);
    default: return DopoMenuDb::Niente;
    }
}

} // namespace qz
