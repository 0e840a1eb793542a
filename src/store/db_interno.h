#pragma once
// What the engine layer's files share among themselves: the failure
// translation, value binding and reading, and the statement cache.
// Private to src/store; callers use db.h.
#include "db.h"

#include <QHash>
#include <sqlite3.h>

namespace qz::db {

namespace detail {

QString quoted(const QString& ident);
// Throws ErrBadName unless the name is a plain identifier.
void requireIdentifier(const QString& name);
// An engine failure as the program's Error.
Error translate(int rc, const QString& msg);
[[noreturn]] void fail(sqlite3* h, int rc);
void check(sqlite3* h, int rc);
void bindValue(sqlite3* h, sqlite3_stmt* st, int i, const QVariant& v);
QVariant readValue(sqlite3_stmt* st, int i);
// A value of a SINGLE column held as the single it is.
QVariant asSingle(const QVariant& v);
bool onlyBlanks(const char* tail);
// A fixed statement with no values (pragmas, transaction control).
void exec(sqlite3* h, const char* sql);

} // namespace detail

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
    Stmt(Database& db, const QString& sql) : h_((db.seguiFile(), db.db_)), cache_(db.cache_.get()), sql_(sql)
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

} // namespace qz::db
