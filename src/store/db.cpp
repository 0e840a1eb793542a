// Statements and binding: every value a bound parameter, prepared
// statements kept per connection, nested transactions as savepoints.
#include "db_interno.h"
#include "errore.h"

namespace qz::db {

using namespace detail;

Error::Error(int numero, const QString& testo)
    : std::runtime_error(testo.toStdString()), numero_(numero), testo_(testo)
{
}

namespace detail {

QString quoted(const QString& ident) { return QLatin1Char('"') + ident + QLatin1Char('"'); }

[[noreturn]] void fail(sqlite3* h, int rc)
{
    // An extended code holds its primary code in the low byte: 275 (a failed CHECK) & 0xFF is 19,
    // which matches a step that returned plain 19, so translate() gets 275 and can tell which
    // constraint kind failed.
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

// The variant's type picks the storage class, which the typeof() CHECKs written by columnDdl later
// judge. Parameters count from 1, as in the SQLite C API.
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
            // SQLite integers are signed 64-bit: 9223372036854775807 still binds as an integer,
            // one more goes in as a double.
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
            // In Qt 6 a variant holding a null QByteArray is not null itself, so it is tested
            // here. An empty one becomes a zero-length blob, which readValue tells apart from
            // NULL.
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
            // SQLITE_TRANSIENT makes the engine copy the bytes, since u is gone before the
            // statement runs.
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
        // The pointer is fetched before the byte count, so that the count belongs to the UTF-8
        // form of the text.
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

// Rounds a number to single precision: 0.1 held as a double becomes 0.10000000149011612. Integers
// are included because a SINGLE column stores 2.0 as the integer 2; here it turns back into a
// double.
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

void exec(sqlite3* h, const char* sql)
{
    char* err = nullptr;
    const int rc = sqlite3_exec(h, sql, nullptr, nullptr, &err);
    // The message is freed unread, because fail() takes the error text from the handle.
    sqlite3_free(err);
    if (rc != SQLITE_OK)
        fail(h, rc);
}

} // namespace detail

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
    // The rows are copied out before returning, so a caller can change the same tables while
    // looping over the result.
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
    // Autocommit off means a transaction is already open. The outer one takes the write lock at
    // once, so a lock held elsewhere shows up here and not at the first write. clear() drops
    // entries left by a transaction the engine ended itself.
    if (sqlite3_get_autocommit(db_)) {
        seguiFile();
        levels_.clear();
        exec(db_, "BEGIN IMMEDIATE");
        levels_.push_back(true);
    } else {
        // With the outer BEGIN alone in levels_, the first savepoint is qz_sp1; commit() and
        // rollback() rebuild the same name from the size minus 1.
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
    // Popped only after the engine agreed, so a refused COMMIT can still be rolled back.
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
        // ROLLBACK TO undoes the work but leaves the savepoint open; RELEASE then removes it.
        exec(db_, ("ROLLBACK TO " + name).constData());
        exec(db_, ("RELEASE " + name).constData());
    }
}

bool Database::inTransaction() const { return !sqlite3_get_autocommit(db_); }

// ---------------------------------------------------------------------------

Transaction::Transaction(Database& db) : db_(db) { db_.begin(); }

Transaction::~Transaction()
{
    // A destructor may run while another exception unwinds, and a second one escaping would end
    // the program. The catch also absorbs the "no transaction" error an outer guard meets after
    // the engine rolled everything back.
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

} // namespace qz::db
