// Operations on the database file as a whole and on a counter's tables.
#include "database.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>

#include "ask.h"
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

} // namespace

void CREA_NUOVO_ARCHIVIO()
{
    CHIUDE_DB();
    const int scelta = MsgBox(QStringLiteral("Vuoi creare una copia di backup dell'archivio attuale?"), vbYesNoCancel,
                              QStringLiteral("QZ"), 4);
    if (scelta != vbYes && scelta != vbNo)
        return;
    if (scelta == vbYes) {
        try {
            const QString name = domande().file(copyRequest(programFolder()));
            if (!name.isEmpty())
                copyCurrentDatabase(withMdb(name));
        } catch (const std::exception& e) {
            // A failed backup creates no new database.
            showError(errorText(e));
            return;
        }
    }
    CREADB();
    APRE_DB();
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
        if (path.isEmpty())
            return;
        path = QDir::fromNativeSeparators(path);
        // Only a database of this program may become the current one.
        bool ours = db::looksLikeDatabase(path);
        if (ours) {
            auto d = db::Database::open(path);
            ours = d->hasTable(QStringLiteral("BANCHI"));
        }
        if (!ours)
            throw db::Error(db::ErrNotDatabase,
                            QStringLiteral("IL FILE %1 NON E' UN ARCHIVIO DI QZ!").arg(QDir::toNativeSeparators(path)));
    } catch (const std::exception& e) {
        showError(errorText(e));
        return;
    }
    CHIUDE_DB();
    StatoProgramma.ATTUALEDB = path;
    SCRIVI_INI(QStringLiteral("ATTUALEDB"), path);
    APRE_DB();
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
    CHIUDE_DB();
    try {
        copyCurrentDatabase(withMdb(name));
    } catch (const std::exception& e) {
        showError(errorText(e));
    }
    APRE_DB();
}

bool COMPATTA_DB(QString* errore)
{
    CHIUDE_DB();
    QString testo;
    try {
        // The compacted copy replaces the file only once it is complete.
        db::compact(StatoProgramma.ATTUALEDB);
    } catch (const std::exception& e) {
        testo = errorText(e);
        SCRIVI_LOG_TX(QStringLiteral("ERRORE"), testo);
    }
    const QString percorso = StatoProgramma.ATTUALEDB;
    APRE_DB();
    if (testo.isEmpty() && !Archivio.DB)
        testo = QStringLiteral("Impossibile aprire l'archivio %1").arg(QDir::toNativeSeparators(percorso));
    if (errore)
        *errore = testo;
    return testo.isEmpty();
}

void ELIMINA_BANCO(int16_t idBanco)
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
    }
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
