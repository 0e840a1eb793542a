// Operations on the database file as a whole and on a counter's tables.
#include "database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "ask.h"
#include "errore.h"
#include "ini.h"
#include "log.h"
#include "paths.h"
#include "schema.h"
#include "state.h"
#include "util.h"
#include "vb.h"

namespace qz {

namespace {

QString errorText(const std::exception& e)
{
    if (auto* d = dynamic_cast<const db::Error*>(&e))
        return d->testo();
    return QString::fromLocal8Bit(e.what());
}

void showError(const QString& testo)
{
    MsgBox(testo, vbOKOnly, QStringLiteral("ERRORE"), 3);
    SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
}

// "Generico.MDB" -> "Generico.MDB_05032024090703.MDB"
QString datedCopyName()
{
    return QFileInfo(StatoProgramma.ATTUALEDB).fileName() + QLatin1Char('_') +
           QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyHHmmss")) + QStringLiteral(".MDB");
}

QString withMdb(QString name)
{
    name = QDir::fromNativeSeparators(name);
    if (UCase(name.right(4)) != QLatin1String(".MDB"))
        name += QStringLiteral(".MDB");
    return name;
}

FileRequest copyRequest(const QString& initDir)
{
    FileRequest r;
    r.save = true;
    r.fileName = datedCopyName();
    r.initDir = initDir;
    r.title = QStringLiteral("Salvare archivio QZ_DB.mdb");
    r.filter = QStringLiteral("All (*.*)| *.*");
    r.filterIndex = 1;
    r.overwritePrompt = true;
    r.defaultExt.clear();
    return r;
}

// Copies the closed current database to target, overwriting it; never onto itself.
void copyCurrentDatabase(const QString& target)
{
    const QString source = StatoProgramma.ATTUALEDB;
    const QString a = QFileInfo(source).canonicalFilePath();
    if (!a.isEmpty() && a == QFileInfo(target).canonicalFilePath())
        throw db::Error(db::ErrExists, QStringLiteral("Impossibile copiare l'archivio su se stesso: %1").arg(target));
    db::copyFile(source, target);
}

// Opens percorso again after a file operation. A failure keeps the path named
// (the next action tries it again, and nothing names an empty file) and
// returns the reason.
QString riapri(const QString& percorso)
{
    if (Archivio.DB && StatoProgramma.ATTUALEDB == percorso)
        return {};
    StatoProgramma.ATTUALEDB = percorso;
    QString motivo;
    APRE_DB(&motivo);
    if (!StatoProgramma.ATTUALEDB.isEmpty())
        return {};
    CHIUDE_DB();
    StatoProgramma.ATTUALEDB = percorso;
    return motivo.isEmpty() ? QStringLiteral("Apertura non riuscita.") : motivo;
}

QString nomeFile(const QString& percorso) { return QDir::toNativeSeparators(percorso); }

// The operators' columns read at login.
const char* const colonneAccesso[] = {"IdOp", "Nome", "Parola", "FlgMaster"};

} // namespace

QString MOTIVO_ARCHIVIO_INUTILIZZABILE(const QString& percorso)
{
    try {
        if (!QFileInfo(percorso).isFile())
            return QStringLiteral("Il file non esiste.");
        if (!db::looksLikeDatabase(percorso))
            return QStringLiteral("Il file non e' un archivio di QZ.");
        auto d = db::Database::open(percorso);
        if (!d->hasTable(QStringLiteral("BANCHI")) || !d->hasTable(QStringLiteral("OP")))
            return QStringLiteral("Il file non e' un archivio di QZ.");
        for (const char* c : colonneAccesso) {
            if (!d->hasColumn(QStringLiteral("OP"), QLatin1String(c)))
                return QStringLiteral("Nella tabella OP manca il campo '%1', letto all'accesso.").arg(QLatin1String(c));
        }
        const QStringList esito = db::quickCheck(*d);
        if (esito != QStringList{QStringLiteral("ok")})
            return db::motivoControllo(esito);
    } catch (const std::exception& e) {
        return motivoEccezione(e);
    }
    return {};
}

bool CREA_NUOVO_ARCHIVIO()
{
    // A stray Enter must not start replacing the database: "Annulla" is the
    // default, and it leaves the database open as it was.
    const int scelta = MsgBox(QStringLiteral("Vuoi creare una copia di backup dell'archivio attuale?"),
                              vbYesNoCancel | vbDefaultButton3, QStringLiteral("QZ"), 4);
    if (scelta != vbYes && scelta != vbNo)
        return false;
    CHIUDE_DB();
    if (scelta == vbYes) {
        QString name;
        try {
            name = domande().file(copyRequest(programFolder()));
            if (!name.isEmpty())
                copyCurrentDatabase(withMdb(name));
        } catch (const std::exception& e) {
            // A failed backup creates no new database.
            if (name.isEmpty())
                showError(errorText(e));
            else
                MOSTRA_ERRORE(QStringLiteral("IMPOSSIBILE SALVARE LA COPIA %1!").arg(nomeFile(withMdb(name))),
                              motivoEccezione(e));
            return true;
        }
    }
    CREADB();
    APRE_DB();
    return true;
}

void SELEZIONA_DATABASE()
{
    FileRequest r;
    r.save = false;
    r.fileName.clear();
    r.initDir = programFolder();
    r.title = QStringLiteral("Seleziona archivio da ripristinare");
    r.filter = QStringLiteral("Access (*.MDB)|*.MDB");
    r.filterIndex = 1;
    r.mustExist = true;
    QString path;
    try {
        path = domande().file(r);
    } catch (const std::exception& e) {
        showError(errorText(e));
        return;
    }
    if (path.isEmpty())
        return;
    path = QDir::fromNativeSeparators(path);
    // The same check as at start-up, on a connection of its own: a file that
    // could not serve is refused while the current database stays open.
    const QString motivo = MOTIVO_ARCHIVIO_INUTILIZZABILE(path);
    if (!motivo.isEmpty()) {
        MOSTRA_ERRORE(QStringLiteral("IMPOSSIBILE USARE L'ARCHIVIO %1!").arg(nomeFile(path)), motivo);
        return;
    }
    const QString prima = StatoProgramma.ATTUALEDB;
    CHIUDE_DB();
    StatoProgramma.ATTUALEDB = path;
    QString errore;
    APRE_DB(&errore);
    if (StatoProgramma.ATTUALEDB.isEmpty()) {
        // The settings keep naming the previous database, open again.
        CHIUDE_DB();
        if (!prima.isEmpty())
            riapri(prima);
        MOSTRA_ERRORE(QStringLiteral("IMPOSSIBILE USARE L'ARCHIVIO %1!").arg(nomeFile(path)),
                      errore.isEmpty() ? QStringLiteral("Apertura non riuscita.") : errore);
        return;
    }
    SCRIVI_INI(QStringLiteral("ATTUALEDB"), path);
}

void SALVA_DATABASE()
{
    QString name;
    try {
        name = domande().file(copyRequest(QFileInfo(StatoProgramma.ATTUALEDB).absolutePath()));
    } catch (const std::exception& e) {
        showError(errorText(e));
        return;
    }
    if (name.isEmpty())
        return;
    // The engine copies from a connection of its own, so the database stays
    // open: a lock met by the copy can never leave it closed.
    const QString percorso = StatoProgramma.ATTUALEDB;
    try {
        copyCurrentDatabase(withMdb(name));
    } catch (const std::exception& e) {
        MOSTRA_ERRORE(QStringLiteral("IMPOSSIBILE SALVARE LA COPIA %1!").arg(nomeFile(withMdb(name))),
                      motivoEccezione(e));
    }
    const QString motivo = riapri(percorso);
    if (!motivo.isEmpty())
        MOSTRA_ERRORE(QStringLiteral("IMPOSSIBILE APRIRE L'ARCHIVIO %1!").arg(nomeFile(percorso)), motivo);
}

bool COMPATTA_DB(QString* errore)
{
    const QString percorso = StatoProgramma.ATTUALEDB;
    QString testo;
    try {
        // The compacted copy is made beside the open database; it is closed
        // only for the rename, so a lock that stops the copy leaves it open.
        db::compact(percorso, [] { CHIUDE_DB(); });
    } catch (const std::exception& e) {
        testo = errorText(e);
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
    }
    // Open again also after a success: the cursors follow the replaced file
    // and the current counter.
    if (testo.isEmpty())
        CHIUDE_DB();
    const QString motivo = riapri(percorso);
    if (testo.isEmpty())
        testo = motivo;
    if (errore)
        *errore = testo;
    return testo.isEmpty();
}

bool ELIMINA_BANCO(int16_t idBanco, QString* motivo)
{
    try {
        if (!schema::validCounter(idBanco))
            throw db::Error(db::ErrBadName, QStringLiteral("Numero banco non valido: %1").arg(idBanco));
        // The shared cursor is left on the counter's row.
        if (Archivio.BANCHI)
            Archivio.BANCHI->seek(idBanco);

        auto d = db::Database::open(StatoProgramma.ATTUALEDB);
        db::Transaction tx(*d);
        for (const char* prefix : {"RICETTE_", "PLU_", "NUTRIZIONALI_", "TRACCIABILITA_", "CATEGORIE_"})
            d->dropTable(schema::counterTable(QLatin1String(prefix), idBanco));
        // IMGART_nnn stays with its pictures.
        const QList<QVariantList> rows = d->select(
            QStringLiteral("SELECT IDBIL01, IDBIL02, IDBIL03, IDBIL04 FROM BANCHI WHERE IdBanco = ?"), {idBanco});
        if (!rows.isEmpty()) {
            for (const QVariant& v : rows.first()) {
                const qint64 id = v.toLongLong();
                // Only a scale of this counter, and never scale 1. Its
                // picture goes with it: a later scale with its number
                // starts without one.
                if (id > 0 && id != 1 &&
                    d->execute(QStringLiteral("DELETE FROM BILANCE WHERE ID = ? AND NBanco = ?"), {id, idBanco}) > 0)
                    d->execute(QStringLiteral("DELETE FROM IMGBIL WHERE Cod = ?"), {id});
            }
        }
        d->execute(QStringLiteral("DELETE FROM BANCHI WHERE IdBanco = ?"), {idBanco});
        tx.commit();
    } catch (const std::exception& e) {
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), errorText(e));
        if (motivo)
            *motivo = errorText(e);
        return false;
    }
    return true;
}

QString LEGGI_DESCRIZIONE_BANCO(int16_t idBanco)
{
    if (VERIFICA_NULLO(Archivio.BANCHI) || Archivio.BANCHI->recordCount() == 0)
        return {};
    if (!Archivio.BANCHI->seek(idBanco))
        return QStringLiteral("NULL");
    return Trim(Archivio.BANCHI->text(QStringLiteral("Descrizione")));
}

} // namespace qz
