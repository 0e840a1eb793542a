#pragma once
// Database engine layer on the SQLite C API. It gives what the program needs
// of a desktop database engine: open/create, statements with bound values,
// transactions, a catalogue, table cursors with seek on the primary key,
// byte-exact blobs, compaction and copy. Column types keep
// their declared names (INT, INTEGER, SINGLE, BYTE, TEXT(n), AUTOINCREMENT,
// OLEOBJECT) and their limits are enforced here for every write path.
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

struct sqlite3;

namespace qz::db {

namespace detail { class Stmt; }

// An engine failure: a number and a text, as shown in the "ERR N." boxes.
class Error : public std::runtime_error {
public:
    Error(int numero, const QString& testo);
    int numero() const { return numero_; }
    QString testo() const { return testo_; }
private:
    int numero_;
    QString testo_;
};

// Error numbers callers may test.
enum ErrorCode {
    ErrGeneric = 3000,
    ErrNotFound = 3024,      // file missing
    ErrExists = 3204,        // file already there
    ErrTooLong = 3163,       // text longer than its column
    ErrRange = 3349,         // number outside its column's range
    ErrType = 3421,          // not a number for a number column
    ErrDuplicate = 3022,     // duplicate key
    ErrNoTable = 3078,       // table missing
    ErrNoColumn = 3265,      // column missing
    ErrColumnExists = 3191,  // column already there
    ErrTableExists = 3010,   // table already there
    ErrNoCurrentRow = 3021,  // no current record
    ErrNotDatabase = 3343,   // not a database file
    ErrBadName = 3125,       // a table or column name that is not a plain identifier
    ErrNotEditing = 3020,    // Update/set without AddNew or Edit
    ErrRequired = 3314,      // null in a required column
    ErrZeroLength = 3315,    // empty text in a column that refuses it
    ErrDiskFull = 3026,      // no space left
    ErrReadOnly = 3027,      // file or folder cannot be written
    ErrLocked = 3260         // another connection holds the file
};

// Declared column types.
enum class Type { Int, Integer, Single, Byte, Text, AutoIncrement, OleObject };

struct Column {
    QString name;
    Type type = Type::Int;
    int size = 0;            // TEXT(n): n
    bool primaryKey = false; // the first column of every table
    bool required = false;
    bool allowZeroLength = true;
};

// "TEXT (50)", "INT", ... as written in a CREATE TABLE statement.
QString typeName(const Column& c);
// CREATE TABLE text in the declared types, for the trace log.
QString createTableText(const QString& table, const QList<Column>& cols);
// True for a plain identifier (letters, digits, '_', not starting with a digit).
bool isIdentifier(const QString& name);

class Database {
public:
    // Opens an existing file (never creates one); throws Error.
    static std::unique_ptr<Database> open(const QString& path);
    // Creates a new empty database; fails when the file exists.
    static std::unique_ptr<Database> create(const QString& path);
    ~Database();
    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString path() const { return path_; }
    // Which opening of the file this connection is, unique in the program:
    // it changes when a replaced file is opened again, and with it the
    // meaning of the engine's change counters (PRAGMA data_version).
    quint64 apertura() const { return apertura_; }

    // One statement, every value a bound parameter (? placeholders).
    // Returns the number of rows changed.
    int execute(const QString& sql, const QVariantList& params = {});
    // First column of the first row, or a null QVariant.
    QVariant scalar(const QString& sql, const QVariantList& params = {});
    // Every row of a SELECT, each as values in column order.
    QList<QVariantList> select(const QString& sql, const QVariantList& params = {});

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const;

    // Catalogue: user tables in creation order, columns in table order.
    QStringList tables();
    bool hasTable(const QString& table);
    QList<Column> columns(const QString& table);
    bool hasColumn(const QString& table, const QString& column);

    void createTable(const QString& table, const QList<Column>& cols);
    void addColumn(const QString& table, const Column& col);
    void dropTable(const QString& table);

    sqlite3* handle() const { return db_; }

private:
    friend class detail::Stmt;
    struct Cache;
    Database(sqlite3* db, const QString& path);
    // Another program may replace the file (a compaction writes a new one
    // and renames it over the old): the connection would go on reading the
    // old one and refuse every write. Between statements and outside a
    // transaction, a replaced file is opened again.
    void seguiFile();
    void ricordaFile();
    sqlite3* db_ = nullptr;
    QString path_;
    std::unique_ptr<Cache> cache_;  // prepared statements, always reset after use
    std::vector<bool> levels_;      // open transactions: true = BEGIN, false = SAVEPOINT
    quint64 dispositivo_ = 0;       // the file the connection has open
    quint64 inode_ = 0;
    quint64 apertura_ = 0;
};

// All-or-nothing: rolls back unless commit() was called.
class Transaction {
public:
    explicit Transaction(Database& db);
    ~Transaction();
    void commit();
private:
    Database& db_;
    bool done_ = false;
};

// A cursor on a table in primary-key order.
// It holds no statement between calls: each move reads the row afresh,
// so it sees what statements on the same database changed.
class Cursor {
public:
    // Table cursor on the primary key.
    Cursor(Database& db, const QString& table);
    ~Cursor();

    QString table() const { return table_; }
    QList<Column> columns() const { return cols_; }

    // Seek "=" on the primary key; false (NoMatch) leaves no current row.
    bool seek(const QVariant& key);
    bool noMatch() const { return noMatch_; }

    void moveFirst();
    void moveLast();
    void moveNext();
    void movePrevious();
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    int recordCount();

    // Current row's field: null when empty. Throws ErrNoCurrentRow/ErrNoColumn.
    QVariant value(const QString& column) const;
    QString text(const QString& column) const;   // null -> ""
    qint64 number(const QString& column) const;  // null -> 0
    double real(const QString& column) const;    // null -> 0
    QByteArray blob(const QString& column) const;
    bool isNull(const QString& column) const;

    // AddNew/Edit ... set ... update, as in a desktop database engine.
    void addNew();
    void edit();
    void set(const QString& column, const QVariant& value);
    // Writes the pending row. After AddNew the new row becomes the current
    // row; after Edit the edited row stays current. A refused write throws
    // Error and leaves the cursor in edit mode (cancelUpdate() leaves it).
    void update();
    void cancelUpdate();
    void remove();      // deletes the current row
    bool editing() const { return mode_ != Mode::None; }
    // Re-reads the current row.
    void refresh();

private:
    enum class Mode { None, Add, Edit };
    QString keyExpr() const;
    // Reads the row the statement stands on (rowid first, then every column).
    void takeRow(detail::Stmt& st);
    bool loadRow(qint64 rowid);
    bool moveBy(const QString& sql, const QVariant* key);
    void clearRow();
    void reloadColumns();
    int columnIndex(const QString& column) const;
    QVariant convertForColumn(const Column& c, const QVariant& v) const;

    Database* db_ = nullptr;
    QString table_;
    QList<Column> cols_;
    QHash<QString, int> exact_;   // column name as declared -> position
    QHash<QString, int> index_;   // case-folded column name -> position
    QStringList quotedNames_;
    QString sqlFirst_, sqlLast_, sqlNext_, sqlPrev_, sqlSeek_, sqlLoad_;
    int keyIndex_ = -1;           // -1: the table has no key, rowid order
    bool hasRow_ = false;
    qint64 rowid_ = 0;            // current row when hasRow_
    QVariant lastKey_;            // key of the last row stood on, or the key sought
    bool haveLastKey_ = false;
    QVariantList row_;
    QVariantList pending_;
    std::vector<bool> touched_;
    Mode mode_ = Mode::None;
    bool eof_ = true;
    bool bof_ = true;
    bool noMatch_ = false;
};

// Compacts a database file: VACUUM INTO a unique temporary file beside it,
// checked, then an atomic rename. The original survives any failure.
// beforeReplace runs just before the rename (the caller closes its own
// connections there: they would stay on the replaced file).
void compact(const QString& path, const std::function<void()>& beforeReplace = {});
// Copies a database file through the engine, so that the copy holds one
// committed state even while others write: an online backup into a temporary
// name, checked, then a rename. Waits for a lock a bounded time; on any
// failure the target is left as it was.
void copyFile(const QString& source, const QString& target);
// The engine's quick check in the engine's own words: {"ok"} for a sound
// file, else up to limit findings (a check stopped by damage gives the
// engine's message). Throws Error only for a lock or a missing file.
QStringList quickCheck(Database& d, int limit = 5);
// What quickCheck found, in Italian for the user: rows a field's rule
// refuses are named, damaged pages keep the engine's words.
QString motivoControllo(const QStringList& esito);
// True when the file starts with the SQLite header.
bool looksLikeDatabase(const QString& path);

} // namespace qz::db
