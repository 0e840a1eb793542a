// The database file: opening and creation, compaction, online copy and
// the engine's quick check.
#include "db_interno.h"
#include "errore.h"
#include "scrittura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace qz::db {

using namespace detail;

namespace {

// compact() and copyFile() call this before the rename, so that the new contents are on disk
// before the name points to them. It is a best effort: a file that cannot be opened is passed over
// silently.
void syncFile(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

void renameOver(const QString& from, const QString& to)
{
    QString motivo;
    if (!rinominaFile(from, to, &motivo))
        throw Error(ErrGeneric, QStringLiteral("Impossibile sostituire il file '%1': %2").arg(to, motivo));
}

// Runs on each handle from openHandle() before its first statement. The extended codes are why
// quickCheck() masks a result before comparing it, and the timeout lets a statement wait up to
// five seconds for another connection's lock before it fails as busy.
void configure(sqlite3* h)
{
    sqlite3_extended_result_codes(h, 1);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(h, 5000);
}

// Opens an existing file only: without the create flag a missing path is an error, not a new
// database. The handle has no mutex of its own, so two threads must not use it at once. The caller
// owns the result.
sqlite3* openHandle(const QString& absPath)
{
    // No global memory statistics: they cost a mutex on every allocation.
    static const bool configured = [] { return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK; }();
    (void)configured;
    sqlite3* h = nullptr;
    // An absolute path never reads as a URI.
    const int rc = sqlite3_open_v2(QFile::encodeName(absPath).constData(), &h,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // A failed open can still leave a handle, which holds the message and has to be closed.
        // The text is copied first, because closing frees it.
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        sqlite3_close_v2(h);
        throw translate(rc, msg);
    }
    try {
        configure(h);
        // The file stays one file: rollback journal, deleted after each commit.
        exec(h, "PRAGMA journal_mode=DELETE");
        // Opening alone does not read the file. This query makes the engine read the header and
        // schema, so a file that is no database fails here and not at the caller's first
        // statement.
        exec(h, "SELECT count(*) FROM sqlite_master");
    } catch (const Error& e) {
        sqlite3_close_v2(h);
        // Only these two errors are reported as an unknown format; any other keeps its own number
        // and text.
        if (e.numero() == ErrNotDatabase || e.numero() == ErrGeneric)
            throw Error(ErrNotDatabase, QStringLiteral("Formato di database non riconosciuto: '%1'.").arg(absPath));
        throw;
    }
    return h;
}

} // namespace

// ---------------------------------------------------------------------------

Database::Database(sqlite3* db, const QString& path) : db_(db), path_(path), cache_(std::make_unique<Cache>())
{
    ricordaFile();
}

// Notes which file the path stands for now. The device and inode pair tells a replaced file from
// the same one, and apertura_ gets a fresh number at each opening, so two openings in one process
// differ even on the same file.
void Database::ricordaFile()
{
    static quint64 aperture = 0;
    apertura_ = ++aperture;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) == 0) {
        dispositivo_ = quint64(st.st_dev);
        inode_ = quint64(st.st_ino);
    }
}

// A rename over the path, as compact() does, leaves an open connection on the old file, which no
// longer has that name. When the path leads to another inode, this moves the connection to the new
// file.
void Database::seguiFile()
{
    // Inside a transaction, or while a statement is being read, the
    // connection stays on the file it started with.
    if (!sqlite3_get_autocommit(db_))
        return;
    for (const auto& e : cache_->map)
        if (e.busy)
            return;
    struct stat st {};
    if (::stat(QFile::encodeName(path_).constData(), &st) != 0)
        return; // gone: the statement fails on its own
    if (quint64(st.st_dev) == dispositivo_ && quint64(st.st_ino) == inode_)
        return;
    // The new file is opened before the old handle is given up: if this throws, the connection and
    // its cached statements remain as they were.
    sqlite3* nuovo = openHandle(path_);
    // Cached statements belong to the old handle and cannot run on the new one, so they are
    // finalised and dropped before it closes.
    for (auto& e : cache_->map)
        sqlite3_finalize(e.st);
    cache_->map.clear();
    sqlite3_close_v2(db_);
    db_ = nuovo;
    levels_.clear();
    ricordaFile();
}

// The order matters: statements are finalised first, then a transaction still open is rolled back,
// then the handle is closed. Work not committed by then is lost.
Database::~Database()
{
    for (auto& e : cache_->map)
        sqlite3_finalize(e.st);
    cache_->map.clear();
    if (!sqlite3_get_autocommit(db_))
        sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close_v2(db_);
}

std::unique_ptr<Database> Database::open(const QString& path)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw Error(ErrNotFound, QStringLiteral("Impossibile trovare il file '%1'.").arg(path));
    const QString abs = fi.absoluteFilePath();
    return std::unique_ptr<Database>(new Database(openHandle(abs), abs));
}

// Makes the empty file first, then opens it, since openHandle() does not create one; SQLite takes
// an empty file as an empty database. If a later step fails, the connection is closed as the try
// block is left, and the file is removed after that.
std::unique_ptr<Database> Database::create(const QString& path)
{
    if (path.isEmpty())
        throw Error(ErrNotFound, QStringLiteral("Nome del file mancante."));
    const QFileInfo fi(path);
    const QString abs = fi.absoluteFilePath();
    {
        // NewOnly: refused atomically when the file is already there.
        QFile f(abs);
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            if (fi.exists())
                throw Error(ErrExists, QStringLiteral("Il file '%1' esiste gia'.").arg(path));
            throw Error(ErrNotFound, QStringLiteral("Impossibile creare il file '%1': %2").arg(path, motivoFile(f)));
        }
    }
    try {
        sqlite3* h = openHandle(abs);
        std::unique_ptr<Database> db(new Database(h, abs));
        // Writes the header, so the new file is a database from the start.
        exec(h, "PRAGMA application_id = 1364869168");
        return db;
    } catch (...) {
        QFile::remove(abs);
        throw;
    }
}

// ---------------------------------------------------------------------------

namespace {

// The temporary file lies in the target's own folder, because a rename replaces a file in one step
// only within one file system. For "dati.db" and "compatta" the name is ".dati.db.compatta-" and
// six random characters. The empty file stays on disk, and the caller must rename or remove it.
QString tempBeside(const QString& target, const char* what)
{
    const QFileInfo fi(target);
    QTemporaryFile tmp(fi.absolutePath() + QStringLiteral("/.") + fi.fileName() + QLatin1Char('.') +
                       QLatin1String(what) + QStringLiteral("-XXXXXX"));
    tmp.setAutoRemove(false);
    if (!tmp.open())
        throw Error(ErrReadOnly, QStringLiteral("Impossibile creare un file temporaneo in '%1': %2")
                                     .arg(fi.absolutePath(), motivoFile(tmp)));
    const QString name = tmp.fileName();
    tmp.close();
    return name;
}

} // namespace

namespace {

// Removes a temporary database with the journal the engine may have left.
void removeDatabaseFile(const QString& path)
{
    QFile::remove(path);
    QFile::remove(path + QStringLiteral("-journal"));
}

// The engine's quick check of a file just written; Error when it fails.
void requireSound(const QString& path, const QString& what)
{
    // A new connection reads the file as a later user would. It closes when this function returns,
    // so it is gone before the rename.
    auto chk = Database::open(path);
    const QStringList esito = quickCheck(*chk);
    // A sound file gives exactly one row, "ok"; anything else, even an empty list, counts as a
    // failure.
    if (esito != QStringList{QStringLiteral("ok")})
        throw Error(ErrNotDatabase, QStringLiteral("%1 non ha superato il controllo. %2").arg(what, motivoControllo(esito)));
}

} // namespace

// Builds a compacted copy beside the database, checks it and renames it over the original. Up to
// the rename the original is untouched, and an exception only removes the copy.
void compact(const QString& path, const std::function<void()>& beforeReplace)
{
    const QFileInfo fi(path);
    if (path.isEmpty() || !fi.isFile())
        throw Error(ErrNotFound, QStringLiteral("Impossibile trovare il file '%1'.").arg(path));
    const QString abs = fi.absoluteFilePath();
    const QString tmp = tempBeside(abs, "compatta");
    try {
        // No other writer may start or hold a transaction until the rename:
        // its changes would go to the replaced file and be lost.
        auto guard = Database::open(abs);
        // An immediate transaction keeps other writers out but still lets readers in, which is all
        // the copy needs.
        guard->execute(QStringLiteral("BEGIN IMMEDIATE"));
        {
            // A second connection is needed because VACUUM cannot run inside a transaction, and
            // guard is in one. The target may exist as long as it is empty, as tempBeside() leaves
            // it.
            auto src = Database::open(abs);
            src->execute(QStringLiteral("VACUUM INTO ?"), {tmp});
        }
        syncFile(tmp);
        requireSound(tmp, QStringLiteral("Il database compattato"));
        // A temporary file is created for its owner alone; without this the database would lose
        // its access rights for others.
        QFile::setPermissions(tmp, fi.permissions());
        // The caller's last chance to stop: if it throws, the original stays in place.
        if (beforeReplace)
            beforeReplace();
        renameOver(tmp, abs);
        // guard still has the replaced file open and has written nothing, so this only ends its
        // transaction.
        guard->execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        removeDatabaseFile(tmp);
        throw;
    }
}

// Copies through the engine's backup interface, not byte by byte, so that a database in use gives
// a consistent copy. An existing target is replaced only after the copy has passed the check.
void copyFile(const QString& source, const QString& target)
{
    const QFileInfo si(source);
    if (source.isEmpty() || !si.isFile())
        throw Error(ErrNotFound, QStringLiteral("Impossibile trovare il file '%1'.").arg(source));
    const QFileInfo ti(target);
    if (target.isEmpty() || !QDir(ti.absolutePath()).exists())
        throw Error(ErrNotFound, QStringLiteral("Impossibile trovare la cartella di '%1'.").arg(target));
    // Canonical paths see through symbolic links, so a link to the source counts as the source,
    // and there is nothing to copy.
    if (ti.exists() && si.canonicalFilePath() == ti.canonicalFilePath())
        return;
    const QString tmp = tempBeside(ti.absoluteFilePath(), "copia");
    try {
        {
            // A connection of its own on the source: it waits for a writer's
            // lock (busy timeout) and rolls back a journal a crash left.
            auto src = Database::open(si.absoluteFilePath());
            sqlite3* dst = nullptr;
            // dst is a bare handle with no owner object, so every error path below has to close it
            // itself, after taking the message from it.
            int rc = sqlite3_open_v2(QFile::encodeName(tmp).constData(), &dst,
                                     SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
            if (rc != SQLITE_OK) {
                const QString msg = dst ? QString::fromUtf8(sqlite3_errmsg(dst)) : QString();
                sqlite3_close_v2(dst);
                throw translate(rc, msg);
            }
            sqlite3_extended_result_codes(dst, 1);
            sqlite3_backup* b = sqlite3_backup_init(dst, "main", src->handle(), "main");
            if (!b) {
                const int ext = sqlite3_extended_errcode(dst);
                const QString msg = QString::fromUtf8(sqlite3_errmsg(dst));
                sqlite3_close_v2(dst);
                throw translate(ext, msg);
            }
            // All pages in one step: the source stays read-locked throughout,
            // so the copy is one committed state.
            rc = sqlite3_backup_step(b, -1);
            const int fine = sqlite3_backup_finish(b);
            // When the step got to the end, the result of finishing decides; when it failed, its
            // own code is kept. A busy source thus ends as busy, whatever finishing returns.
            if (rc == SQLITE_DONE)
                rc = fine;
            if (rc != SQLITE_OK && rc != SQLITE_DONE) {
                const QString msg = QString::fromUtf8(sqlite3_errstr(rc));
                sqlite3_close_v2(dst);
                throw translate(rc, msg);
            }
            // Unlike sqlite3_close_v2, this refuses while something still uses the handle, so
            // success means the copy is really closed before it is synced and checked.
            if (sqlite3_close(dst) != SQLITE_OK) {
                sqlite3_close_v2(dst);
                throw Error(ErrGeneric, QStringLiteral("Impossibile chiudere la copia '%1'.").arg(target));
            }
        }
        syncFile(tmp);
        requireSound(tmp, QStringLiteral("La copia del database"));
        QFile::remove(tmp + QStringLiteral("-journal"));
        QFile::setPermissions(tmp, si.permissions());
        renameOver(tmp, ti.absoluteFilePath());
    } catch (...) {
        removeDatabaseFile(tmp);
        throw;
    }
}

// The engine's check lists damaged pages, but also rows a field's rule
// refuses (changed by another program); those are told in Italian, the page
// damage keeps the engine's words after an Italian lead-in.
QString motivoControllo(const QStringList& esito)
{
    static const QRegularExpression regola(QStringLiteral("^CHECK constraint failed in (\\S+)$"));
    static const QRegularExpression nullo(QStringLiteral("^NULL value in ([^.\\s]+)\\.(\\S+)$"));
    static const QRegularExpression indice(
        QStringLiteral("^(?:non-unique entry in index|row \\d+ missing from index|wrong # of entries in index) (\\S+)$"));
    QStringList record;
    QStringList pagine;
    // Each line goes to one of two lists. "NULL value in clienti.nome" becomes a missing value in
    // field nome of table clienti; a line that fits no pattern goes to pagine, and one such line
    // is enough to turn the whole message into page damage.
    for (const QString& riga : esito) {
        const QString r = riga.simplified();
        QRegularExpressionMatch m;
        if ((m = regola.match(r)).hasMatch())
            record << QStringLiteral("un valore non ammesso nella tabella %1").arg(m.captured(1));
        else if ((m = nullo.match(r)).hasMatch())
            record << QStringLiteral("un valore obbligatorio mancante nel campo %2 della tabella %1")
                          .arg(m.captured(1), m.captured(2));
        else if ((m = indice.match(r)).hasMatch())
            record << QStringLiteral("l'indice %1 non corrisponde alla sua tabella").arg(m.captured(1));
        else
            pagine << r;
    }
    // Many bad rows in one table give the same sentence, which is told once.
    record.removeDuplicates();
    if (!pagine.isEmpty())
        return QStringLiteral("L'archivio e' danneggiato: il controllo del database ha trovato pagine "
                              "rovinate. Dettagli: ") +
               (record + pagine).join(QStringLiteral("; "));
    return QStringLiteral("L'archivio e' danneggiato: il controllo del database ha trovato record non validi (") +
           record.join(QStringLiteral("; ")) + QLatin1Char(')');
}

// Returns the check's rows, the single row "ok" for a sound file. A limit below 1 is raised to 1.
QStringList quickCheck(Database& d, int limit)
{
    const QByteArray sql = "PRAGMA quick_check(" + QByteArray::number(std::max(1, limit)) + ")";
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(d.handle(), sql.constData(), -1, &st, nullptr);
    QStringList out;
    if (rc == SQLITE_OK) {
        while ((rc = sqlite3_step(st)) == SQLITE_ROW)
            out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    }
    // Taken before the statement is finalised, while it still describes the failed step.
    const QString msg = QString::fromUtf8(sqlite3_errmsg(d.handle()));
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE || rc == SQLITE_OK)
        return out;
    // The low byte of an extended code is its primary code: a read error, 266, gives 10, which is
    // SQLITE_IOERR. These codes mean that the check could not be carried out, so they are thrown;
    // any other failure is taken as a finding about the file and added to the list.
    const int primary = rc & 0xFF;
    if (primary == SQLITE_BUSY || primary == SQLITE_LOCKED || primary == SQLITE_NOMEM || primary == SQLITE_CANTOPEN ||
        primary == SQLITE_IOERR)
        throw translate(rc, msg);
    out << msg;
    return out;
}

bool looksLikeDatabase(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // The length is given because the signature ends in a zero byte, which counts as its
    // sixteenth. A shorter file gives fewer bytes and fails the comparison. Only the signature is
    // tested, so a damaged database can still pass.
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace qz::db
