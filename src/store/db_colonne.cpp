// The column rules: each declared type's limits written as named CHECKs,
// the engine's refusals told in the program's words, and the catalogue.
#include "db_interno.h"
#include "errore.h"

#include <QRegularExpression>
#include <cstring>

namespace qz::db {

using namespace detail;

namespace {

// CHECK constraints carry names that say which limit a refused value broke.
constexpr const char* CK_TYPE = "qz_type_";
// A constraint is named prefix plus column, such as qz_range_X. The names are stored in the schema
// of each database created, so changing a prefix here would stop translate() and parseColumn from
// recognising tables that already exist.
constexpr const char* CK_RANGE = "qz_range_";
constexpr const char* CK_LEN = "qz_len_";
// This prefix and the next are also read back from the table's SQL by parseColumn, as the only
// record that a non-key column is required or refuses empty text.
constexpr const char* CK_REQ = "qz_req_";
constexpr const char* CK_NZ = "qz_nz_";

// Takes what follows the last ": " of an engine message: "CHECK constraint failed: qz_len_X" gives
// "qz_len_X". Without a colon the result is empty, which matches none of the prefixes.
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

} // namespace

namespace detail {

// Table and column names cannot be bound parameters and are written into the SQL text, so the
// methods that build DDL call this first.
void requireIdentifier(const QString& name)
{
    if (!isIdentifier(name))
        throw Error(ErrBadName, QStringLiteral("Nome non valido: '%1'.").arg(name));
}

// Looks at the full extended code first, then at its low byte alone. So SQLITE_BUSY_SNAPSHOT, 517,
// matches nothing in the first switch, and 517 & 0xFF = 5 is SQLITE_BUSY, which gives ErrLocked. A
// CHECK whose name has none of the known prefixes falls through both switches and ends as
// ErrGeneric.
Error translate(int rc, const QString& msg)
{
    const int primary = rc & 0xFF;
    switch (rc) {
    case SQLITE_CONSTRAINT_CHECK: {
        const QString name = afterColon(msg);
        // Cuts the prefix off to leave the column for the message: "qz_range_X1" loses 9
        // characters and gives "X1".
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
    // Must be matched by its extended code: its low byte is SQLITE_READONLY, whose text below
    // speaks of a read-only database and would not tell the user to repeat the operation.
    case SQLITE_READONLY_DBMOVED:
        // Met only when the file was replaced during this very statement:
        // the next one opens the new file.
        return Error(ErrReadOnly, QStringLiteral("Impossibile aggiornare: un altro QZ ha appena sostituito il file "
                                                 "dell'archivio (compattazione). Nulla e' stato salvato: "
                                                 "ripetere l'operazione."));
    // columnDdl writes NOT NULL only on key columns, other required ones being refused through
    // their qz_req_ CHECK. The engine names the field as "t.c" here, so columnOf drops the table.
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
    // SQLite gives this one code for many SQL mistakes, so only the English message tells them
    // apart. The patterns depend on the engine's wording; a message that fits none of them ends as
    // ErrGeneric.
    case SQLITE_ERROR: {
        // The optional group drops a schema name: "no such table: main.X" captures "X".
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

} // namespace detail

// ---------------------------------------------------------------------------

QString typeName(const Column& c)
{
    switch (c.type) {
    case Type::Int: return QStringLiteral("INT");
    case Type::Integer: return QStringLiteral("INTEGER");
    case Type::Single: return QStringLiteral("SINGLE");
    case Type::Byte: return QStringLiteral("BYTE");
    // A size of zero or less means 255, the same default columnDdl enforces and parseColumn
    // assumes.
    case Type::Text: return QStringLiteral("TEXT (%1)").arg(c.size > 0 ? c.size : 255);
    case Type::AutoIncrement: return QStringLiteral("AUTOINCREMENT");
    case Type::OleObject: return QStringLiteral("OLEOBJECT");
    }
    return {};
}

// Builds text for the log only: nothing is validated and the CHECKs are not shown. The statement
// really run comes from createTable through columnDdl.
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

// Accepts 1 to 64 ASCII characters: "A1" passes, "1A" and accented letters do not. Since no quote
// or '%' can occur, a name can be wrapped by quoted(), put inside a constraint name and passed
// through arg() without escaping.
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

// The name is written in double quotes, and parseColumn searches the table's SQL for exactly that
// quoted form. The leading space lets clauses be appended one after another.
QString ckClause(const char* kind, const QString& col, const QString& expr)
{
    return QStringLiteral(" CONSTRAINT \"%1%2\" CHECK (%3)").arg(QLatin1String(kind), col, expr);
}

// One column in SQLite DDL. The declared type keeps its name so the
// catalogue can report it back; the limits of each type are CHECKs.
QString columnDdl(const Column& c, bool inCreate)
{
    // inCreate is false for ALTER TABLE ADD COLUMN, where SQLite accepts no primary key; both key
    // checks below refuse it before any SQL is run.
    requireIdentifier(c.name);
    const QString n = quoted(c.name);
    QString d = n + QLatin1Char(' ');
    if (c.type == Type::AutoIncrement) {
        if (!c.primaryKey || !inCreate)
            throw Error(ErrGeneric, QStringLiteral("Il campo contatore '%1' deve essere la chiave primaria.").arg(c.name));
        // SQLite allows AUTOINCREMENT only on a column declared exactly INTEGER PRIMARY KEY, so
        // this type returns early, without the CHECKs of the others.
        return d + QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    }
    // A key declared INTEGER would become SQLite's rowid itself, and parseColumn would read it
    // back as Int, so the 16-bit type is refused as a key.
    if (c.primaryKey && (!inCreate || c.type == Type::Integer || c.type == Type::OleObject))
        throw Error(ErrGeneric, QStringLiteral("Tipo non ammesso per la chiave primaria: '%1'.").arg(c.name));

    QString checks;
    // typeof() sees the value after SQLite has applied the column's affinity. In an INT column the
    // text "12" has become the integer 12 and passes, while "abc" stays text and 2.5 stays real,
    // and both are refused. Null is let through here because being required is a separate rule;
    // the range CHECKs let it through too, since a CHECK that evaluates to NULL counts as met.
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
        // The declared name INTEGER means 16 bits here, though SQLite itself would store 64; this
        // CHECK is what holds the limit.
        checks += ckClause(CK_RANGE, c.name, n + QStringLiteral(" BETWEEN -32768 AND 32767"));
        break;
    case Type::Byte:
        d += QStringLiteral("BYTE");
        numberType("'integer','null'");
        checks += ckClause(CK_RANGE, c.name, n + QStringLiteral(" BETWEEN 0 AND 255"));
        break;
    case Type::Single:
        d += QStringLiteral("SINGLE");
        // SINGLE gets numeric affinity, under which SQLite stores 3.0 as the integer 3, so
        // 'integer' must be allowed beside 'real'.
        numberType("'integer','real','null'");
        // The limit is the largest finite single-precision value written as a double; infinities
        // are refused as well.
        checks += ckClause(CK_RANGE, c.name, QStringLiteral("abs(%1) <= 3.4028234663852886e38").arg(n));
        break;
    case Type::Text: {
        const int size = c.size > 0 ? c.size : 255;
        // NOCASE makes comparisons ignore case for ASCII letters, and with them the uniqueness of
        // a text key: "abc" and "ABC" are duplicates.
        d += QStringLiteral("TEXT(%1) COLLATE NOCASE").arg(size);
        checks += ckClause(CK_TYPE, c.name, QStringLiteral("typeof(%1) IN ('text','null')").arg(n));
        // length() stops at a NUL; instr() counts every character, so a text
        // holding a NUL is measured by the position of an appended end mark.
        checks += ckClause(CK_LEN, c.name,
                           QStringLiteral("length(%1) <= %2 AND (instr(%1, char(0)) = 0 OR "
                                          "instr(%1 || char(1114111), char(1114111)) <= %2 + 1)")
                               .arg(n)
                               .arg(size));
        // A null still passes, because NULL <> '' evaluates to NULL; only the empty text is
        // refused.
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
    // NOT NULL is spelled out because SQLite otherwise accepts nulls in a primary key that is not
    // the rowid. Other required columns get a named CHECK, which parseColumn can find again.
    if (c.primaryKey)
        d += QStringLiteral(" NOT NULL PRIMARY KEY");
    else if (c.required)
        checks += ckClause(CK_REQ, c.name, n + QStringLiteral(" IS NOT NULL"));
    return d + checks;
}

// The reverse of columnDdl, which also finds the nearest type for declarations this program does
// not write. The size and type come from the declared text, the other rules from the constraint
// names in tableSql.
Column parseColumn(const QString& name, const QString& declared, bool notNull, bool pk, const QString& tableSql)
{
    Column c;
    c.name = name;
    c.primaryKey = pk;
    QString t = declared.toUpper();
    // Without spaces "TEXT (50)" and "TEXT(50)" read the same.
    t.remove(u' ');
    static const QRegularExpression sized(QStringLiteral("\\((\\d+)\\)"));
    const auto m = sized.match(t);
    // The exact names are tested before the looser contains() tests: INTEGER also contains INT and
    // would otherwise come back as the 32-bit type, as BIGINT does.
    if (t == QLatin1String("INT")) {
        c.type = Type::Int;
    } else if (t == QLatin1String("INTEGER")) {
        // An INTEGER key is a counter when the table's SQL says AUTOINCREMENT and a plain Int when
        // it does not; outside the key INTEGER is the 16-bit type.
        c.type = pk && tableSql.contains(QLatin1String("AUTOINCREMENT"), Qt::CaseInsensitive) ? Type::AutoIncrement
                 : pk                                                                       ? Type::Int
                                                                                            : Type::Integer;
    } else if (t == QLatin1String("SINGLE")) {
        c.type = Type::Single;
    } else if (t == QLatin1String("BYTE")) {
        c.type = Type::Byte;
    } else if (t.startsWith(QLatin1String("TEXT")) || t.contains(QLatin1String("CHAR")) || t.contains(QLatin1String("CLOB"))) {
        c.type = Type::Text;
        // VARCHAR(20) gives 20; a declaration without a number gives 255.
        c.size = m.hasMatch() ? m.captured(1).toInt() : 255;
    } else if (t.contains(QLatin1String("INT"))) {
        c.type = Type::Int;
    } else if (t.contains(QLatin1String("REAL")) || t.contains(QLatin1String("FLOA")) || t.contains(QLatin1String("DOUB"))) {
        c.type = Type::Single;
    } else {
        c.type = Type::OleObject;
    }
    // The closing quote is part of the search, so column X does not match the constraint
    // "qz_req_X1". Columns added later are found too, since SQLite writes them into the stored
    // CREATE TABLE text.
    auto hasCheck = [&](const char* kind) {
        return tableSql.contains(QStringLiteral("\"%1%2\"").arg(QLatin1String(kind), name), Qt::CaseInsensitive);
    };
    c.required = pk || notNull || hasCheck(CK_REQ);
    c.allowZeroLength = !hasCheck(CK_NZ);
    return c;
}

} // namespace

QStringList Database::tables()
{
    // In LIKE an underscore stands for any one character, hence the ESCAPE. The filter leaves out
    // tables such as sqlite_sequence, which SQLite creates for AUTOINCREMENT.
    QStringList out;
    for (const QVariantList& r : select(QStringLiteral(
             "SELECT name FROM sqlite_master WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid")))
        out << r.at(0).toString();
    return out;
}

bool Database::hasTable(const QString& table)
{
    // A malformed name is answered with false, not an exception, unlike in columns().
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
    // The hasTable test comes before columns(), which throws when the table is missing.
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
    // The definitions are built before anything is run, so a column refused by columnDdl leaves
    // the database untouched. A table without a key is allowed; only a second key is refused.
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
    // Both tests give the program's own error before the ALTER is tried. The new column has no
    // DEFAULT, so rows already there hold null in it.
    if (!hasTable(table))
        throw Error(ErrNoTable, QStringLiteral("Impossibile trovare la tabella '%1'.").arg(table));
    if (hasColumn(table, col.name))
        throw Error(ErrColumnExists, QStringLiteral("Il campo '%1' esiste gia'.").arg(col.name));
    execute(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(quoted(table), columnDdl(col, false)));
}

void Database::dropTable(const QString& table)
{
    requireIdentifier(table);
    // A missing table is not tested for here; translate() turns the engine's "no such table" into
    // ErrNoTable.
    execute(QStringLiteral("DROP TABLE %1").arg(quoted(table)));
}

} // namespace qz::db
