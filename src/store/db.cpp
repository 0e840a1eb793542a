#include "db.h"
#include "errore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace qz::db {

Error::Error(int numero, const QString& testo)
    : std::runtime_error(testo.toStdString()), numero_(numero), testo_(testo)
{
}

namespace {

QString quoted(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

void requireIdentifier(const QString& name)
{
    if (!isIdentifier(name))
        throw Error(ErrBadName, QStringLiteral("Nome non valido: '%1'.").arg(name));
}

// CHECK constraints carry names that say which limit a refused value broke.
constexpr const char* CK_TYPE = "qz_type_";
constexpr const char* CK_RANGE = "qz_range_";
constexpr const char* CK_LEN = "qz_len_";
constexpr const char* CK_REQ = "qz_req_";
constexpr const char* CK_NZ = "qz_nz_";

QString afterColon(const QString& msg)
{
    const qsizetype c = msg.lastIndexOf(QLatin1String(": "));
    return c < 0 ? QString() : msg.mid(c + 2).trimmed();
}

// "t.c" -> "c"
QString columnOf(const QString& qualified)
{
    const qsizetype dot = qualified.lastIndexOf(u'.');
    return dot < 0 ? qualified : qualified.mid(dot + 1);
}

Error translate(int rc, const QString& msg)
{
    const int primary = rc & 0xFF;
    switch (rc) {
    case SQLITE_CONSTRAINT_CHECK: {
        const QString name = afterColon(msg);
        auto col = [&](const char* prefix) { return name.mid(qsizetype(std::strlen(prefix))); };
        if (name.startsWith(QLatin1String(CK_LEN)))
            return Error(ErrTooLong, QStringLiteral("Il campo e' troppo piccolo per accettare la quantita' "
                                                    "di dati che si desidera aggiungere."));
        if (name.startsWith(QLatin1String(CK_RANGE)))
            return Error(ErrRange, QStringLiteral("Il valore del campo '%1' e' fuori dall'intervallo consentito.")
                                       .arg(col(CK_RANGE)));
        if (name.startsWith(QLatin1String(CK_TYPE)))
            return Error(ErrType, QStringLiteral("Errore di conversione del tipo di dati nel campo '%1'.")
                                      .arg(col(CK_TYPE)));
        if (name.startsWith(QLatin1String(CK_REQ)))
            return Error(ErrRequired, QStringLiteral("Il campo '%1' non puo' contenere un valore Null.")
                                          .arg(col(CK_REQ)));
        if (name.startsWith(QLatin1String(CK_NZ)))
            return Error(ErrZeroLength, QStringLiteral("Il campo '%1' non puo' essere una stringa di lunghezza zero.")
                                            .arg(col(CK_NZ)));
        break;
    }
    case SQLITE_CONSTRAINT_PRIMARYKEY:
    case SQLITE_CONSTRAINT_UNIQUE:
        return Error(ErrDuplicate, QStringLiteral("Valori duplicati nell'indice, nella chiave primaria o nella relazione."));
    case SQLITE_CONSTRAINT_NOTNULL:
        return Error(ErrRequired, QStringLiteral("Il campo '%1' non puo' contenere un valore Null.")
                                      .arg(columnOf(afterColon(msg))));
    default:
        break;
    }
    switch (primary) {
    case SQLITE_MISMATCH:
        return Error(ErrType, QStringLiteral("Errore di conversione del tipo di dati."));
    case SQLITE_TOOBIG:
        return Error(ErrTooLong, QStringLiteral("Il campo e' troppo piccolo per accettare la quantita' "
                                                "di dati che si desidera aggiungere."));
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
        return Error(ErrNotDatabase, QStringLiteral("Formato di database non riconosciuto."));
    case SQLITE_CANTOPEN:
        return Error(ErrNotFound, QStringLiteral("Impossibile aprire il file del database."));
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        return Error(ErrLocked, QStringLiteral("Il database e' bloccato da un altro utente."));
    case SQLITE_READONLY:
        return Error(ErrReadOnly, QStringLiteral("Impossibile aggiornare: il database e' di sola lettura."));
    case SQLITE_FULL:
        return Error(ErrDiskFull, QStringLiteral("Spazio su disco insufficiente."));
    case SQLITE_ERROR: {
        static const QRegularExpression noTable(QStringLiteral("^no such table: (?:\\w+\\.)?(.+)$"));
        static const QRegularExpression noColumn(QStringLiteral("^(?:no such column: |table \\S+ has no column named )(.+)$"));
        static const QRegularExpression tableExists(QStringLiteral("^table \"?([^\"]+)\"? already exists$"));
        static const QRegularExpression dupColumn(QStringLiteral("^duplicate column name: (.+)$"));
        QRegularExpressionMatch m;
        if ((m = noTable.match(msg)).hasMatch())
            return Error(ErrNoTable, QStringLiteral("Impossibile trovare la tabella '%1'.").arg(m.captured(1)));
        if ((m = noColumn.match(msg)).hasMatch())
            return Error(ErrNoColumn, QStringLiteral("Elemento non trovato in questo insieme: '%1'.").arg(m.captured(1)));
        if ((m = tableExists.match(msg)).hasMatch())
            return Error(ErrTableExists, QStringLiteral("La tabella '%1' esiste gia'.").arg(m.captured(1)));
        if ((m = dupColumn.match(msg)).hasMatch())
            return Error(ErrColumnExists, QStringLiteral("Il campo '%1' esiste gia'.").arg(m.captured(1)));
        break;
    }
    default:
        break;
    }
    return Error(ErrGeneric, motivoSqlite(msg));
}

[[noreturn]] void fail(sqlite3* h, int rc)
{
    const int ext = h ? sqlite3_extended_errcode(h) : rc;
    const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString::fromUtf8(sqlite3_errstr(rc));
    // The step's own code is the reliable one; the handle's extended code
    // adds the constraint kind when it belongs to the same failure.
    throw translate((ext & 0xFF) == (rc & 0xFF) ? ext : rc, msg);
}

void check(sqlite3* h, int rc)
{
    if (rc != SQLITE_OK)
        fail(h, rc);
}

void bindValue(sqlite3* h, sqlite3_stmt* st, int i, const QVariant& v)
{
    int rc = SQLITE_OK;
    if (!v.isValid() || v.isNull()) {
        rc = sqlite3_bind_null(st, i);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
            rc = sqlite3_bind_int64(st, i, v.toLongLong());
            break;
        case QMetaType::ULong:
        case QMetaType::ULongLong: {
            const qulonglong u = v.toULongLong();
            rc = u > qulonglong(INT64_MAX) ? sqlite3_bind_double(st, i, double(u))
                                           : sqlite3_bind_int64(st, i, qint64(u));
            break;
        }
        case QMetaType::Float:
            // A single-precision value is stored as the single it is.
            rc = sqlite3_bind_double(st, i, double(v.toFloat()));
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(st, i, v.toDouble());
            break;
        case QMetaType::QByteArray: {
            const QByteArray b = v.toByteArray();
            if (b.isNull())
                rc = sqlite3_bind_null(st, i);
            else if (b.isEmpty())
                rc = sqlite3_bind_zeroblob(st, i, 0);
            else
                rc = sqlite3_bind_blob64(st, i, b.constData(), sqlite3_uint64(b.size()), SQLITE_TRANSIENT);
            break;
        }
        default: {
            // Explicit length: an embedded U+0000 is kept.
            const QByteArray u = v.toString().toUtf8();
            rc = sqlite3_bind_text64(st, i, u.constData(), sqlite3_uint64(u.size()), SQLITE_TRANSIENT, SQLITE_UTF8);
            break;
        }
        }
    }
    check(h, rc);
}

QVariant readValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return QVariant(qlonglong(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(st, i));
    case SQLITE_TEXT: {
        const auto* p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
        const int n = sqlite3_column_bytes(st, i);
        return QVariant(QString::fromUtf8(p, n));
    }
    case SQLITE_BLOB: {
        const auto* p = static_cast<const char*>(sqlite3_column_blob(st, i));
        const int n = sqlite3_column_bytes(st, i);
        if (n == 0 || !p)
            return QVariant(QByteArray("", 0)); // empty, not null
        return QVariant(QByteArray(p, n));
    }
    default:
        return QVariant();
    }
}

QVariant asSingle(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return v;
    const int id = v.metaType().id();
    if (id == QMetaType::LongLong || id == QMetaType::Double)
        return QVariant(double(float(v.toDouble())));
    return v;
}

bool onlyBlanks(const char* tail)
{
    for (; tail && *tail; ++tail)
        if (*tail != ' ' && *tail != '\t' && *tail != '\r' && *tail != '\n' && *tail != ';')
            return false;
    return true;
}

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
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0) {
        const int numero = errno;
        throw Error(ErrGeneric, QStringLiteral("Impossibile sostituire il file '%1': %2").arg(to, motivoErrno(numero)));
    }
    syncFile(QFileInfo(to).absolutePath());
}

} // namespace

// ---------------------------------------------------------------------------
// Prepared statements: taken from the connection's cache when free, always
// reset when released so that no statement holds a lock between calls.

struct Database::Cache {
    struct Entry {
        sqlite3_stmt* st = nullptr;
        bool busy = false;
        quint64 used = 0;
    };
    QHash<QString, Entry> map;
    quint64 tick = 0;
    static constexpr int MAX = 96;
};

namespace detail {

class Stmt {
public:
    Stmt(Database& db, const QString& sql) : h_(db.db_), cache_(db.cache_.get()), sql_(sql)
    {
        auto it = cache_->map.find(sql);
        if (it != cache_->map.end() && !it->busy) {
            st_ = it->st;
            it->busy = true;
            it->used = ++cache_->tick;
            cached_ = true;
            return;
        }
        const QByteArray u = sql.toUtf8();
        const char* tail = nullptr;
        const int rc = sqlite3_prepare_v3(h_, u.constData(), int(u.size()) + 1,
                                          SQLITE_PREPARE_PERSISTENT, &st_, &tail);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(st_);
            fail(h_, rc);
        }
        if (!st_)
            throw Error(ErrGeneric, QStringLiteral("Istruzione vuota."));
        if (!onlyBlanks(tail)) {
            sqlite3_finalize(st_);
            throw Error(ErrGeneric, QStringLiteral("Una sola istruzione per volta."));
        }
        if (it == cache_->map.end()) {
            if (cache_->map.size() >= Database::Cache::MAX)
                evict();
            cache_->map.insert(sql, {st_, true, ++cache_->tick});
            cached_ = true;
        }
    }
    ~Stmt()
    {
        sqlite3_reset(st_);
        sqlite3_clear_bindings(st_);
        if (cached_) {
            auto it = cache_->map.find(sql_);
            if (it != cache_->map.end() && it->st == st_)
                it->busy = false;
        } else {
            sqlite3_finalize(st_);
        }
    }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;

    void bind(const QVariantList& params)
    {
        const int n = sqlite3_bind_parameter_count(st_);
        if (n != params.size())
            throw Error(ErrGeneric, QStringLiteral("Numero di parametri errato: %1 invece di %2.")
                                        .arg(params.size())
                                        .arg(n));
        for (int i = 0; i < n; ++i)
            bindValue(h_, st_, i + 1, params.at(i));
    }
    // True on a row, false when done.
    bool step()
    {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        fail(h_, rc);
    }
    sqlite3_stmt* get() const { return st_; }
    int columns() const { return sqlite3_column_count(st_); }
    QVariant value(int i) const
    {
        const QVariant v = readValue(st_, i);
        const char* decl = sqlite3_column_decltype(st_, i);
        if (decl && qstrnicmp(decl, "SINGLE", 6) == 0)
            return asSingle(v);
        return v;
    }
    sqlite3* handle() const { return h_; }

private:
    void evict()
    {
        auto victim = cache_->map.end();
        for (auto it = cache_->map.begin(); it != cache_->map.end(); ++it)
            if (!it->busy && (victim == cache_->map.end() || it->used < victim->used))
                victim = it;
        if (victim != cache_->map.end()) {
            sqlite3_finalize(victim->st);
            cache_->map.erase(victim);
        }
    }

    sqlite3* h_;
    Database::Cache* cache_;
    QString sql_;
    sqlite3_stmt* st_ = nullptr;
    bool cached_ = false;
};

} // namespace detail

using detail::Stmt;

// ---------------------------------------------------------------------------

QString typeName(const Column& c)
{
    switch (c.type) {
    case Type::Int: return QStringLiteral("INT");
    case Type::Integer: return QStringLiteral("INTEGER");
    case Type::Single: return QStringLiteral("SINGLE");
    case Type::Byte: return QStringLiteral("BYTE");
    case Type::Text: return QStringLiteral("TEXT (%1)").arg(c.size > 0 ? c.size : 255);
    case Type::AutoIncrement: return QStringLiteral("AUTOINCREMENT");
    case Type::OleObject: return QStringLiteral("OLEOBJECT");
    }
    return {};
}

QString createTableText(const QString& table, const QList<Column>& cols)
{
    QStringList defs;
    for (const Column& c : cols) {
        QString d = c.name + QLatin1Char(' ') + typeName(c);
        if (c.primaryKey)
            d += QStringLiteral(" PRIMARY KEY");
        else if (c.required)
            d += QStringLiteral(" NOT NULL");
        defs << d;
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(table, defs.join(QStringLiteral(", ")));
}

bool isIdentifier(const QString& name)
{
    if (name.isEmpty() || name.size() > 64)
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_';
        const bool digit = c >= u'0' && c <= u'9';
        if (!(letter || (digit && i > 0)))
            return false;
    }
    // The engine's own tables are not the program's.
    return !name.startsWith(QLatin1String("sqlite_"), Qt::CaseInsensitive);
}

namespace {

QString ckClause(const char* kind, const QString& col, const QString& expr)
{
    return QStringLiteral(" CONSTRAINT \"%1%2\" CHECK (%3)").arg(QLatin1String(kind), col, expr);
}

// One column in SQLite DDL. The declared type keeps its name so the
// catalogue can report it back; the limits of each type are CHECKs.
QString columnDdl(const Column& c, bool inCreate)
{
    requireIdentifier(c.name);
    const QString n = quoted(c.name);
    QString d = n + QLatin1Char(' ');
    if (c.type == Type::AutoIncrement) {
        if (!c.primaryKey || !inCreate)
            throw Error(ErrGeneric, QStringLiteral("Il campo contatore '%1' deve essere la chiave primaria.").arg(c.name));
        return d + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    if (c.primaryKey && (!inCreate || c.type == Type::Integer || c.type == Type::OleObject))
        throw Error(ErrGeneric, QStringLiteral("Tipo non ammesso per la chiave primaria: '%1'.").arg(c.name));

    QString checks;
    auto numberType = [&](const char* allowed) {
        checks += ckClause(CK_TYPE, c.name, QStringLiteral("typeof(%1) IN (%2)").arg(n, QLatin1String(allowed)));
    };
    switch (c.type) {
    case Type::Int:
        d += QStringLiteral("INT");
        numberType("'integer','null'");
        checks += ckClause(CK_RANGE, c.name, n + QStringLiteral(" BETWEEN -2147483648 AND 2147483647"));
        break;
    case Type::Integer:
        d += QStringLiteral("INTEGER");
        numberType("'integer','null'");
        checks += ckClause(CK_RANGE, c.name, n + QStringLiteral(" BETWEEN -32768 AND 32767"));
        break;
    case Type::Byte:
        d += QStringLiteral("BYTE");
        numberType("'integer','null'");
        checks += ckClause(CK_RANGE, c.name, n + QStringLiteral(" BETWEEN 0 AND 255"));
        break;
    case Type::Single:
        d += QStringLiteral("SINGLE");
        numberType("'integer','real','null'");
        checks += ckClause(CK_RANGE, c.name, QStringLiteral("abs(%1) <= 3.4028234663852886e38").arg(n));
        break;
    case Type::Text: {
        const int size = c.size > 0 ? c.size : 255;
        d += QStringLiteral("TEXT(%1) COLLATE NOCASE").arg(size);
        checks += ckClause(CK_TYPE, c.name, QStringLiteral("typeof(%1) IN ('text','null')").arg(n));
        // length() stops at a NUL; instr() counts every character, so a text
        // holding a NUL is measured by the position of an appended end mark.
        checks += ckClause(CK_LEN, c.name,
                           QStringLiteral("length(%1) <= %2 AND (instr(%1, char(0)) = 0 OR "
                                          "instr(%1 || char(1114111), char(1114111)) <= %2 + 1)")
                               .arg(n)
                               .arg(size));
        if (!c.allowZeroLength)
            checks += ckClause(CK_NZ, c.name, n + QStringLiteral(" <> ''"));
        break;
    }
    case Type::OleObject:
        d += QStringLiteral("OLEOBJECT");
        checks += ckClause(CK_TYPE, c.name, QStringLiteral("typeof(%1) IN ('blob','null')").arg(n));
        break;
    case Type::AutoIncrement:
        break;
    }
    if (c.primaryKey)
        d += QStringLiteral(" NOT NULL PRIMARY KEY");
    else if (c.required)
        checks += ckClause(CK_REQ, c.name, n + QStringLiteral(" IS NOT NULL"));
    return d + checks;
}

Column parseColumn(const QString& name, const QString& declared, bool notNull, bool pk, const QString& tableSql)
{
    Column c;
    c.name = name;
    c.primaryKey = pk;
    QString t = declared.toUpper();
    t.remove(u' ');
    static const QRegularExpression sized(QStringLiteral("\\((\\d+)\\)"));
    const auto m = sized.match(t);
    if (t == QLatin1String("INT")) {
        c.type = Type::Int;
    } else if (t == QLatin1String("INTEGER")) {
        c.type = pk && tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) ? Type::AutoIncrement
                 : pk                                                                       ? Type::Int
                                                                                            : Type::Integer;
    } else if (t == QLatin1String("SINGLE")) {
        c.type = Type::Single;
    } else if (t == QLatin1String("BYTE")) {
        c.type = Type::Byte;
    } else if (t.startsWith(QLatin1String("TEXT")) || t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB"))) {
        c.type = Type::Text;
        c.size = m.hasMatch() ? m.captured(1).toInt() : 255;
    } else if (t.contains(QLatin1String("INT"))) {
        c.type = Type::Int;
    } else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))) {
        c.type = Type::Single;
    } else {
        c.type = Type::OleObject;
    }
    auto hasCheck = [&](const char* kind) {
        return tableSql.contains(QStringLiteral("\"%1%2\"").arg(QLatin1String(kind), name), Qt::CaseInsensitive);
    };
    c.required = pk || notNull || hasCheck(CK_REQ);
    c.allowZeroLength = !hasCheck(CK_NZ);
    return c;
}

void configure(sqlite3* h)
{
    sqlite3_extended_result_codes(h, 1);
    sqlite3_db_config(h, SQLITE_DBCONFIG_DEFENSIVE, 1, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_TRUSTED_SCHEMA, 0, nullptr);
    sqlite3_db_config(h, SQLITE_DBCONFIG_ENABLE_LOAD_EXTENSION, 0, nullptr);
    sqlite3_busy_timeout(h, 5000);
}

void exec(sqlite3* h, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(h, rc);
}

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
        const QString msg = h ? QString::fromUtf8(sqlite3_errmsg(h)) : QString();
        sqlite3_close_v2(h);
        throw translate(rc, msg);
    }
    try {
        configure(h);
        // The file stays one file: rollback journal, deleted after each commit.
        exec(h, "PRAGMA journal_mode=DELETE");
        exec(h, "SELECT count(*) FROM sqlite_master");
    } catch (const Error& e) {
        sqlite3_close_v2(h);
        if (e.numero() == ErrNotDatabase || e.numero() == ErrGeneric)
            throw Error(ErrNotDatabase, QStringLiteral("Formato di database non riconosciuto: '%1'.").arg(absPath));
        throw;
    }
    return h;
}

} // namespace

// ---------------------------------------------------------------------------

Database::Database(sqlite3* db, const QString& path) : db_(db), path_(path), cache_(std::make_unique<Cache>()) {}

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

int Database::execute(const QString& sql, const QVariantList& params)
{
    Stmt st(*this, sql);
    st.bind(params);
    while (st.step()) {
    }
    return sqlite3_changes(db_);
}

QVariant Database::scalar(const QString& sql, const QVariantList& params)
{
    Stmt st(*this, sql);
    st.bind(params);
    if (!st.step() || st.columns() == 0)
        return {};
    return st.value(0);
}

QList<QVariantList> Database::select(const QString& sql, const QVariantList& params)
{
    Stmt st(*this, sql);
    st.bind(params);
    QList<QVariantList> rows;
    while (st.step()) {
        QVariantList r;
        const int n = st.columns();
        r.reserve(n);
        for (int i = 0; i < n; ++i)
            r << st.value(i);
        rows << r;
    }
    return rows;
}

void Database::begin()
{
    if (sqlite3_get_autocommit(db_)) {
        levels_.clear();
        exec(db_, "BEGIN IMMEDIATE");
        levels_.push_back(true);
    } else {
        const QByteArray sp = "SAVEPOINT qz_sp" + QByteArray::number(qsizetype(levels_.size()));
        exec(db_, sp.constData());
        levels_.push_back(false);
    }
}

void Database::commit()
{
    if (levels_.empty())
        throw Error(ErrGeneric, QStringLiteral("Nessuna transazione attiva."));
    if (levels_.back()) {
        exec(db_, "COMMIT");
    } else {
        const QByteArray sp = "RELEASE qz_sp" + QByteArray::number(qsizetype(levels_.size() - 1));
        exec(db_, sp.constData());
    }
    levels_.pop_back();
}

void Database::rollback()
{
    if (levels_.empty())
        throw Error(ErrGeneric, QStringLiteral("Nessuna transazione attiva."));
    const bool outer = levels_.back();
    const QByteArray name = "qz_sp" + QByteArray::number(qsizetype(levels_.size() - 1));
    levels_.pop_back();
    if (sqlite3_get_autocommit(db_)) {
        // The engine already rolled the whole transaction back.
        levels_.clear();
        return;
    }
    if (outer) {
        exec(db_, "ROLLBACK");
    } else {
        exec(db_, ("ROLLBACK TO " + name).constData());
        exec(db_, ("RELEASE " + name).constData());
    }
}

bool Database::inTransaction() const { return !sqlite3_get_autocommit(db_); }

QStringList Database::tables()
{
    QStringList out;
    for (const QVariantList& r : select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        out << r.at(0).toString();
    return out;
}

bool Database::hasTable(const QString& table)
{
    if (!isIdentifier(table))
        return false;
    return scalar(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"),
                  {table})
               .toLongLong() > 0;
}

QList<Column> Database::columns(const QString& table)
{
    requireIdentifier(table);
    const QVariant sql = scalar(
        QStringLiteral("SELECT sql FROM sqlite_master WHERE type = 'table' AND name = ? COLLATE NOCASE"), {table});
    if (!sql.isValid())
        throw Error(ErrNoTable, QStringLiteral("Impossibile trovare la tabella '%1'.").arg(table));
    QList<Column> out;
    for (const QVariantList& r :
         select(QStringLiteral("SELECT name, type, \"notnull\", pk FROM pragma_table_info(?) ORDER BY cid"), {table}))
        out << parseColumn(r.at(0).toString(), r.at(1).toString(), r.at(2).toLongLong() != 0,
                           r.at(3).toLongLong() != 0, sql.toString());
    return out;
}

bool Database::hasColumn(const QString& table, const QString& column)
{
    if (!isIdentifier(table) || !isIdentifier(column) || !hasTable(table))
        return false;
    for (const Column& c : columns(table))
        if (c.name.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

void Database::createTable(const QString& table, const QList<Column>& cols)
{
    requireIdentifier(table);
    if (cols.isEmpty())
        throw Error(ErrGeneric, QStringLiteral("La tabella '%1' non ha campi.").arg(table));
    QStringList defs;
    int keys = 0;
    for (const Column& c : cols) {
        defs << columnDdl(c, true);
        keys += c.primaryKey ? 1 : 0;
    }
    if (keys > 1)
        throw Error(ErrGeneric, QStringLiteral("Una sola chiave primaria per tabella: '%1'.").arg(table));
    execute(QStringLiteral("CREATE TABLE %1 (%2)").arg(quoted(table), defs.join(QStringLiteral(", "))));
}

void Database::addColumn(const QString& table, const Column& col)
{
    requireIdentifier(table);
    requireIdentifier(col.name);
    if (!hasTable(table))
        throw Error(ErrNoTable, QStringLiteral("Impossibile trovare la tabella '%1'.").arg(table));
    if (hasColumn(table, col.name))
        throw Error(ErrColumnExists, QStringLiteral("Il campo '%1' esiste gia'.").arg(col.name));
    execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), columnDdl(col, false)));
}

void Database::dropTable(const QString& table)
{
    requireIdentifier(table);
    execute(QStringLiteral("DROP TABLE %1").arg(quoted(table)));
}

// ---------------------------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) { db_.begin(); }

Transaction::~Transaction()
{
    if (!done_) {
        try {
            db_.rollback();
        } catch (...) {
        }
    }
}

void Transaction::commit()
{
    db_.commit();
    done_ = true;
}

// ---------------------------------------------------------------------------

Cursor::Cursor(Database& db, const QString& table) : db_(&db), table_(table)
{
    requireIdentifier(table);
    reloadColumns();
    moveFirst();
}

std::unique_ptr<Cursor> Cursor::query(Database& db, const QString& table, const QString& where,
                                      const QVariantList& params, const QString& orderBy)
{
    requireIdentifier(table);
    std::unique_ptr<Cursor> c(new Cursor());
    c->db_ = &db;
    c->table_ = table;
    c->isQuery_ = true;
    c->reloadColumns();
    QString sql = QStringLiteral("SELECT rowid FROM %1").arg(quoted(table));
    if (!where.trimmed().isEmpty())
        sql += QStringLiteral(" WHERE ") + where;
    sql += QStringLiteral(" ORDER BY ") + (orderBy.trimmed().isEmpty() ? c->keyExpr() : orderBy);
    for (const QVariantList& r : db.select(sql, params))
        c->rowids_.push_back(r.at(0).toLongLong());
    c->moveFirst();
    return c;
}

Cursor::~Cursor() = default;

void Cursor::reloadColumns()
{
    cols_ = db_->columns(table_);
    keyIndex_ = -1;
    index_.clear();
    exact_.clear();
    quotedNames_.clear();
    for (int i = 0; i < cols_.size(); ++i) {
        if (cols_.at(i).primaryKey)
            keyIndex_ = i;
        exact_.insert(cols_.at(i).name, i);
        index_.insert(cols_.at(i).name.toCaseFolded(), i);
        quotedNames_ << quoted(cols_.at(i).name);
    }
    // The statements of the moves, built once per cursor.
    const QString from = QStringLiteral("SELECT rowid, * FROM %1").arg(quoted(table_));
    const QString k = keyExpr();
    sqlFirst_ = from + QStringLiteral(" ORDER BY %1 LIMIT 1").arg(k);
    sqlLast_ = from + QStringLiteral(" ORDER BY %1 DESC LIMIT 1").arg(k);
    sqlNext_ = from + QStringLiteral(" WHERE %1 > ? ORDER BY %1 LIMIT 1").arg(k);
    sqlPrev_ = from + QStringLiteral(" WHERE %1 < ? ORDER BY %1 DESC LIMIT 1").arg(k);
    sqlSeek_ = from + QStringLiteral(" WHERE %1 = ? LIMIT 1").arg(k);
    sqlLoad_ = from + QStringLiteral(" WHERE rowid = ?");
}

QString Cursor::keyExpr() const
{
    return keyIndex_ >= 0 ? quoted(cols_.at(keyIndex_).name) : QStringLiteral("rowid");
}

void Cursor::takeRow(Stmt& st)
{
    if (st.columns() != cols_.size() + 1)
        reloadColumns(); // a column was added meanwhile
    rowid_ = sqlite3_column_int64(st.get(), 0);
    row_.clear();
    row_.reserve(cols_.size());
    for (int i = 0; i < cols_.size(); ++i) {
        QVariant v = readValue(st.get(), i + 1);
        if (cols_.at(i).type == Type::Single)
            v = asSingle(v);
        row_ << v;
    }
    hasRow_ = true;
    if (keyIndex_ >= 0) {
        lastKey_ = row_.at(keyIndex_);
    } else {
        lastKey_ = rowid_;
    }
    haveLastKey_ = true;
}

bool Cursor::loadRow(qint64 rowid)
{
    Stmt st(*db_, sqlLoad_);
    st.bind({rowid});
    if (!st.step())
        return false;
    takeRow(st);
    return true;
}

void Cursor::clearRow()
{
    hasRow_ = false;
    rowid_ = 0;
    row_.clear();
}

bool Cursor::moveBy(const QString& sql, const QVariant* key)
{
    Stmt st(*db_, sql);
    if (key)
        st.bind({*key});
    if (!st.step()) {
        clearRow();
        return false;
    }
    takeRow(st);
    return true;
}

// Query cursor: from index `from` walk by `step` to the first row still there.
bool Cursor::moveQuery(int from, int step)
{
    for (int i = from; i >= 0 && i < int(rowids_.size()); i += step) {
        if (loadRow(rowids_[i])) {
            pos_ = i;
            return true;
        }
    }
    clearRow();
    pos_ = step > 0 ? int(rowids_.size()) : -1;
    return false;
}

bool Cursor::seek(const QVariant& key)
{
    mode_ = Mode::None;
    bool found = false;
    if (isQuery_) {
        const QVariant rid = db_->scalar(
            QStringLiteral("SELECT rowid FROM %1 WHERE %2 = ?").arg(quoted(table_), keyExpr()), {key});
        if (rid.isValid()) {
            const auto it = std::find(rowids_.begin(), rowids_.end(), rid.toLongLong());
            if (it != rowids_.end() && loadRow(*it)) {
                pos_ = int(it - rowids_.begin());
                found = true;
            }
        }
        if (!found)
            clearRow();
    } else {
        found = moveBy(sqlSeek_, &key);
        if (!found) {
            lastKey_ = key; // a later move goes on from the key sought
            haveLastKey_ = true;
        }
    }
    noMatch_ = !found;
    if (found) {
        bof_ = eof_ = false;
    }
    return found;
}

void Cursor::moveFirst()
{
    mode_ = Mode::None;
    const bool ok = isQuery_ ? moveQuery(0, 1) : moveBy(sqlFirst_, nullptr);
    bof_ = eof_ = !ok;
}

void Cursor::moveLast()
{
    mode_ = Mode::None;
    const bool ok = isQuery_ ? moveQuery(int(rowids_.size()) - 1, -1) : moveBy(sqlLast_, nullptr);
    bof_ = eof_ = !ok;
}

void Cursor::moveNext()
{
    if (eof_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    mode_ = Mode::None;
    if (bof_ && !hasRow_) {
        moveFirst();
        if (eof_)
            bof_ = false;
        return;
    }
    bool ok;
    if (isQuery_)
        ok = moveQuery(pos_ + 1, 1);
    else
        ok = haveLastKey_ ? moveBy(sqlNext_, &lastKey_) : moveBy(sqlFirst_, nullptr);
    bof_ = false;
    eof_ = !ok;
}

void Cursor::movePrevious()
{
    if (bof_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    mode_ = Mode::None;
    if (eof_ && !hasRow_) {
        moveLast();
        if (bof_)
            eof_ = false;
        return;
    }
    bool ok;
    if (isQuery_)
        ok = moveQuery(pos_ - 1, -1);
    else
        ok = haveLastKey_ ? moveBy(sqlPrev_, &lastKey_) : moveBy(sqlLast_, nullptr);
    eof_ = false;
    bof_ = !ok;
}

int Cursor::recordCount()
{
    if (isQuery_)
        return int(rowids_.size());
    return int(db_->scalar(QStringLiteral("SELECT count(*) FROM %1").arg(quoted(table_))).toLongLong());
}

int Cursor::columnIndex(const QString& column) const
{
    const auto hit = exact_.constFind(column);
    if (hit != exact_.constEnd())
        return hit.value();
    const auto it = index_.constFind(column.toCaseFolded());
    if (it != index_.constEnd())
        return it.value();
    throw Error(ErrNoColumn, QStringLiteral("Elemento non trovato in questo insieme: '%1'.").arg(column));
}

QVariant Cursor::value(const QString& column) const
{
    const int i = columnIndex(column);
    if (mode_ != Mode::None)
        return pending_.at(i);
    if (!hasRow_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    return i < row_.size() ? row_.at(i) : QVariant();
}

QString Cursor::text(const QString& column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', cols_.at(columnIndex(column)).type == Type::Single ? 7 : 15);
    return v.toString();
}

qint64 Cursor::number(const QString& column) const
{
    const QVariant v = value(column);
    if (!v.isValid() || v.isNull())
        return 0;
    // A value beyond the column's declared range (a file written elsewhere,
    // or damaged) is refused: callers narrow it to the column's width.
    double lo = -9223372036854775808.0, hi = 9223372036854775807.0;
    switch (cols_.at(columnIndex(column)).type) {
    case Type::Int: lo = -2147483648.0; hi = 2147483647.0; break;
    case Type::Integer: lo = -32768; hi = 32767; break;
    case Type::Byte: lo = 0; hi = 255; break;
    default: break;
    }
    const auto fuori = [&] {
        return Error(ErrRange, QStringLiteral("Il valore del campo '%1' e' fuori dall'intervallo consentito.")
                                   .arg(column));
    };
    if (v.metaType().id() == QMetaType::Double) {
        const double d = std::nearbyint(v.toDouble());
        // NaN fails both comparisons; 2^63 itself is beyond qint64.
        if (!(d >= lo && d <= hi) || d >= 9223372036854775808.0)
            throw fuori();
        return qint64(d);
    }
    const qint64 n = v.toLongLong();
    if (double(n) < lo || double(n) > hi)
        throw fuori();
    return n;
}

double Cursor::real(const QString& column) const
{
    const QVariant v = value(column);
    return (!v.isValid() || v.isNull()) ? 0.0 : v.toDouble();
}

QByteArray Cursor::blob(const QString& column) const
{
    const QVariant v = value(column);
    return (!v.isValid() || v.isNull()) ? QByteArray() : v.toByteArray();
}

bool Cursor::isNull(const QString& column) const
{
    const QVariant v = value(column);
    return !v.isValid() || v.isNull();
}

void Cursor::addNew()
{
    pending_.clear();
    for (int i = 0; i < cols_.size(); ++i)
        pending_ << QVariant();
    touched_.assign(cols_.size(), false);
    mode_ = Mode::Add;
}

void Cursor::edit()
{
    if (!hasRow_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    pending_ = row_;
    while (pending_.size() < cols_.size())
        pending_ << QVariant();
    touched_.assign(cols_.size(), false);
    mode_ = Mode::Edit;
}

QVariant Cursor::convertForColumn(const Column& c, const QVariant& v) const
{
    if (!v.isValid() || v.isNull())
        return QVariant();
    const int id = v.metaType().id();
    const bool isText = id == QMetaType::QString;
    switch (c.type) {
    case Type::Single: {
        bool ok = true;
        const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
        if (ok && (!isText || !v.toString().trimmed().isEmpty()) && std::isfinite(d) && std::fabs(d) <= 3.4028234663852886e38)
            return QVariant(double(float(d)));
        return v;
    }
    case Type::Int:
    case Type::Integer:
    case Type::Byte:
    case Type::AutoIncrement: {
        switch (id) {
        case QMetaType::Bool:
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Char:
        case QMetaType::SChar:
        case QMetaType::UChar:
        case QMetaType::Long:
        case QMetaType::LongLong:
            return QVariant(v.toLongLong());
        case QMetaType::Double:
        case QMetaType::Float:
        case QMetaType::QString: {
            bool ok = false;
            if (isText) {
                const qlonglong n = v.toString().trimmed().toLongLong(&ok);
                if (ok)
                    return QVariant(n);
            }
            const double d = isText ? v.toString().trimmed().toDouble(&ok) : v.toDouble(&ok);
            // As the engine stores a fraction in a whole-number field: half to even.
            if (ok && std::isfinite(d) && std::fabs(d) < 9.0e15)
                return QVariant(qlonglong(std::nearbyint(d)));
            return v;
        }
        default:
            return v;
        }
    }
    case Type::Text:
        if (id == QMetaType::QChar)
            return QVariant(QString(v.toChar()));
        if (isText && v.toString().isNull())
            return QVariant(QString(QLatin1String(""))); // bound as an empty text
        return v;
    case Type::OleObject:
        if (id == QMetaType::QByteArray && v.toByteArray().isNull())
            return QVariant(); // a null blob stays null
        return v;
    }
    return v;
}

namespace {
// True when the value is held as the engine gives it back for the column,
// so the cursor can keep it without reading the row again.
bool asStored(const Column& c, const QVariant& v)
{
    if (!v.isValid())
        return true;
    const int id = v.metaType().id();
    switch (c.type) {
    case Type::Single: return id == QMetaType::Double;
    case Type::Text: return id == QMetaType::QString;
    case Type::OleObject: return id == QMetaType::QByteArray && !v.toByteArray().isEmpty();
    default: return id == QMetaType::LongLong;
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.metaType() == b.metaType() && a == b;
}
} // namespace

void Cursor::set(const QString& column, const QVariant& value)
{
    if (mode_ == Mode::None)
        throw Error(ErrNotEditing, QStringLiteral("Update o CancelUpdate senza AddNew o Edit."));
    const int i = columnIndex(column);
    pending_[i] = convertForColumn(cols_.at(i), value);
    touched_[i] = true;
}

void Cursor::update()
{
    if (mode_ == Mode::None)
        throw Error(ErrNotEditing, QStringLiteral("Update o CancelUpdate senza AddNew o Edit."));
    QStringList names;
    QVariantList values;
    QList<int> written;
    bool keep = true; // every written value is held as stored: no need to read the row back
    for (int i = 0; i < cols_.size(); ++i) {
        if (!touched_[i])
            continue;
        // Only what changed is written, so an unchanged key needs no index work.
        if (mode_ == Mode::Edit && i < row_.size() && sameValue(pending_.at(i), row_.at(i)))
            continue;
        names << quotedNames_.at(i);
        values << pending_.at(i);
        written << i;
        keep = keep && asStored(cols_.at(i), pending_.at(i));
    }
    if (mode_ == Mode::Add) {
        QString sql;
        if (names.isEmpty()) {
            sql = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(quoted(table_));
        } else {
            QString marks = QStringLiteral("?");
            for (qsizetype k = 1; k < names.size(); ++k)
                marks += QStringLiteral(",?");
            sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)").arg(quoted(table_), names.join(QLatin1Char(',')), marks);
        }
        db_->execute(sql, values); // throws: the cursor stays in edit mode
        const qint64 rowid = sqlite3_last_insert_rowid(db_->handle());
        mode_ = Mode::None;
        // The new row becomes the current row.
        bool ok = true;
        if (keep) {
            row_ = pending_;
            if (keyIndex_ >= 0 && cols_.at(keyIndex_).type == Type::AutoIncrement)
                row_[keyIndex_] = QVariant(qlonglong(rowid));
            rowid_ = rowid;
            hasRow_ = true;
            lastKey_ = keyIndex_ >= 0 ? row_.at(keyIndex_) : QVariant(rowid);
            haveLastKey_ = true;
        } else {
            ok = loadRow(rowid);
        }
        if (ok) {
            if (isQuery_) {
                rowids_.push_back(rowid);
                pos_ = int(rowids_.size()) - 1;
            }
            bof_ = eof_ = false;
        }
        return;
    }
    if (names.isEmpty()) {
        mode_ = Mode::None;
        return;
    }
    QStringList sets;
    for (const QString& n : names)
        sets << n + QStringLiteral("=?");
    values << rowid_;
    const int changed = db_->execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(table_), sets.join(QLatin1Char(','))), values);
    mode_ = Mode::None;
    if (changed == 0) {
        clearRow();
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    }
    // A counter key is the row's rowid: a new key moves the row.
    if (keyIndex_ >= 0 && cols_.at(keyIndex_).type == Type::AutoIncrement && written.contains(keyIndex_))
        rowid_ = pending_.at(keyIndex_).toLongLong();
    if (keep) {
        for (int i : written)
            row_[i] = pending_.at(i);
        lastKey_ = keyIndex_ >= 0 ? row_.at(keyIndex_) : QVariant(rowid_);
    } else if (!loadRow(rowid_)) {
        clearRow();
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    }
}

void Cursor::cancelUpdate()
{
    mode_ = Mode::None;
    pending_.clear();
    touched_.clear();
}

void Cursor::remove()
{
    mode_ = Mode::None;
    if (!hasRow_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    db_->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table_)), {rowid_});
    // The key stays, so moveNext goes on to the row after the deleted one.
    clearRow();
}

void Cursor::refresh()
{
    if (hasRow_ && !loadRow(rowid_))
        clearRow();
}

// ---------------------------------------------------------------------------

namespace {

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
    auto chk = Database::open(path);
    const QStringList esito = quickCheck(*chk);
    if (esito != QStringList{QStringLiteral("ok")})
        throw Error(ErrNotDatabase, QStringLiteral("%1 non ha superato il controllo. %2").arg(what, motivoControllo(esito)));
}

} // namespace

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
        guard->execute(QStringLiteral("BEGIN IMMEDIATE"));
        {
            auto src = Database::open(abs);
            src->execute(QStringLiteral("VACUUM INTO ?"), {tmp});
        }
        syncFile(tmp);
        requireSound(tmp, QStringLiteral("Il database compattato"));
        QFile::setPermissions(tmp, fi.permissions());
        if (beforeReplace)
            beforeReplace();
        renameOver(tmp, abs);
        guard->execute(QStringLiteral("ROLLBACK"));
    } catch (...) {
        removeDatabaseFile(tmp);
        throw;
    }
}

void copyFile(const QString& source, const QString& target)
{
    const QFileInfo si(source);
    if (source.isEmpty() || !si.isFile())
        throw Error(ErrNotFound, QStringLiteral("Impossibile trovare il file '%1'.").arg(source));
    const QFileInfo ti(target);
    if (target.isEmpty() || !QDir(ti.absolutePath()).exists())
        throw Error(ErrNotFound, QStringLiteral("Impossibile trovare la cartella di '%1'.").arg(target));
    if (ti.exists() && si.canonicalFilePath() == ti.canonicalFilePath())
        return;
    const QString tmp = tempBeside(ti.absoluteFilePath(), "copia");
    try {
        {
            // A connection of its own on the source: it waits for a writer's
            // lock (busy timeout) and rolls back a journal a crash left.
            auto src = Database::open(si.absoluteFilePath());
            sqlite3* dst = nullptr;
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
            if (rc == SQLITE_DONE)
                rc = fine;
            if (rc != SQLITE_OK && rc != SQLITE_DONE) {
                const QString msg = QString::fromUtf8(sqlite3_errstr(rc));
                sqlite3_close_v2(dst);
                throw translate(rc, msg);
            }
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
    record.removeDuplicates();
    if (!pagine.isEmpty())
        return QStringLiteral("L'archivio e' danneggiato: il controllo del database ha trovato pagine "
                              "rovinate. Dettagli: ") +
               (record + pagine).join(QStringLiteral("; "));
    return QStringLiteral("L'archivio e' danneggiato: il controllo del database ha trovato record non validi (") +
           record.join(QStringLiteral("; ")) + QLatin1Char(')');
}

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
    const QString msg = QString::fromUtf8(sqlite3_errmsg(d.handle()));
    sqlite3_finalize(st);
    if (rc == SQLITE_DONE || rc == SQLITE_OK)
        return out;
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
    return f.read(16) == QByteArray("SQLite format 3\0", 16);
}

} // namespace qz::db
