// The cursor: a table in key order, seek on the key,
// AddNew/Edit/Update as a desktop database engine has them, blobs.
#include "db_interno.h"

#include <cmath>

namespace qz::db {

using namespace detail;

// Opening a cursor runs a query at once: the columns must be loaded first, because that step also
// builds the SQL that moveFirst() runs. On an empty table construction still succeeds, with bof_
// and eof_ both true and no current row.
Cursor::Cursor(Database& db, const QString& table) : db_(&db), table_(table)
{
    requireIdentifier(table);
    reloadColumns();
    moveFirst();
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
        // Two maps serve columnIndex(): exact_ keeps the spelling, index_ the case-folded name.
        // When two names fold to the same text, the later column takes the slot in index_, and the
        // earlier one is still found by its exact spelling.
        exact_.insert(cols_.at(i).name, i);
        index_.insert(cols_.at(i).name.toCaseFolded(), i);
        quotedNames_ << quoted(cols_.at(i).name);
    }
    // The statements of the moves, built once per cursor.
    const QString from = QStringLiteral("SELECT rowid, * FROM %1").arg(quoted(table_));
    // Every move orders and compares on this one expression, so the key a row leaves behind in
    // lastKey_ fits the next query. All statements select rowid first and the table's columns
    // after it, the layout takeRow() relies on.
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
    // A table without a primary key column is walked in rowid order, and seek() then looks for a
    // rowid.
    return keyIndex_ >= 0 ? quoted(cols_.at(keyIndex_).name) : QStringLiteral("rowid");
}

void Cursor::takeRow(Stmt& st)
{
    // The result has one column more than the table, the leading rowid: 4 table columns give 5.
    // Any other count means cols_ is out of date, and reading on with it would miss columns or
    // pair values with the wrong types.
    if (st.columns() != cols_.size() + 1)
        reloadColumns(); // a column was added meanwhile
    rowid_ = sqlite3_column_int64(st.get(), 0);
    row_.clear();
    row_.reserve(cols_.size());
    for (int i = 0; i < cols_.size(); ++i) {
        // Result column 0 is the rowid, so table column i sits at i + 1.
        QVariant v = readValue(st.get(), i + 1);
        if (cols_.at(i).type == Type::Single)
            v = asSingle(v);
        row_ << v;
    }
    hasRow_ = true;
    // The key is remembered apart from the row, so that clearRow() can drop the row while the
    // moves still know where to go on from.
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

// Shared by seek() and the moves. A query that finds nothing clears the current row but leaves
// lastKey_ alone; bof_ and eof_ are left to the caller, which knows the direction.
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

// A miss is reported by the result and noMatch_, not by an exception, and leaves no current row.
// With keys 10, 20 and 30 and the cursor on 30, seek(15) misses and sets lastKey_ to 15;
// moveNext() then lands on 20, or movePrevious() on 10.
bool Cursor::seek(const QVariant& key)
{
    mode_ = Mode::None;
    const bool found = moveBy(sqlSeek_, &key);
    if (!found) {
        lastKey_ = key; // a later move goes on from the key sought
        haveLastKey_ = true;
    }
    noMatch_ = !found;
    if (found) {
        bof_ = eof_ = false;
    }
    return found;
}

void Cursor::moveFirst()
{
    // Moving drops a pending AddNew or Edit without writing it; this holds for seek() and the
    // other moves too.
    mode_ = Mode::None;
    const bool ok = moveBy(sqlFirst_, nullptr);
    // Both flags true means an empty table, and from there moveNext() and movePrevious() both
    // throw.
    bof_ = eof_ = !ok;
}

void Cursor::moveLast()
{
    mode_ = Mode::None;
    const bool ok = moveBy(sqlLast_, nullptr);
    bof_ = eof_ = !ok;
}

// Each step is a fresh query for the next greater key, so rows added or deleted meanwhile do not
// upset the position. With keys 10, 20 and 30 and the cursor on 30, nothing is greater: the row is
// cleared, eof_ becomes true and one more call throws.
void Cursor::moveNext()
{
    if (eof_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    mode_ = Mode::None;
    // Before the first row, the next one is the first. If the table has been emptied meanwhile,
    // moveFirst() sets both flags, and bof_ is taken back so that the cursor stands at the end
    // only and movePrevious() may still be tried.
    if (bof_ && !hasRow_) {
        moveFirst();
        if (eof_)
            bof_ = false;
        return;
    }
    const bool ok = haveLastKey_ ? moveBy(sqlNext_, &lastKey_) : moveBy(sqlFirst_, nullptr);
    bof_ = false;
    eof_ = !ok;
}

void Cursor::movePrevious()
{
    if (bof_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    mode_ = Mode::None;
    // The mirror of moveNext(): after running past the last row, stepping back lands on the last
    // row itself, not on the one before lastKey_.
    if (eof_ && !hasRow_) {
        moveLast();
        if (bof_)
            eof_ = false;
        return;
    }
    const bool ok = haveLastKey_ ? moveBy(sqlPrev_, &lastKey_) : moveBy(sqlLast_, nullptr);
    eof_ = false;
    bof_ = !ok;
}

int Cursor::recordCount()
{
    // Counted by the database at each call, so the figure includes rows added or removed through
    // other cursors.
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
    // While adding or editing, reads come from the pending values, so a caller sees what it has
    // just set. After addNew() every column therefore reads as null until set, even if a current
    // row exists.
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
    // A Single is held widened to double, and 15 digits would show the noise of that: 0.1 is held
    // as 0.10000000149011612, which 7 digits print as 0.1.
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', cols_.at(columnIndex(column)).type == Type::Single ? 7 : 15);
    return v.toString();
}

// Null reads as 0, so a caller that must tell the two apart needs isNull(). A fraction is rounded
// before the range check, half to even in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
// In a Byte column 255.4 passes as 255, while 256 throws.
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

// Only prepares an empty set of pending values; the database is not touched before update(). The
// current row stays as it was, so cancelUpdate() returns to it.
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
    // set() and update() index pending_ by column number, so it needs one slot per column even
    // when the row held fewer.
    while (pending_.size() < cols_.size())
        pending_ << QVariant();
    touched_.assign(cols_.size(), false);
    mode_ = Mode::Edit;
}

// Brings a value to the form in which the row holds it, so that update() can compare the two. What
// cannot be converted is returned unchanged and goes to the database as it is. Whole numbers are
// not checked against the column's range here: 70000 for an Integer column comes out as 70000.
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
        // Beyond the range of a float the narrowing below would not give a usable number, so such
        // values, infinities and NaN are passed on as they came.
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
                // Text is tried as a whole number first, since going through double would lose
                // digits of large values. "12" succeeds here; "2.5" fails, is read as a double
                // below and becomes 2.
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
    // An invalid variant stands for null, which is held the same way for every column type.
    if (!v.isValid())
        return true;
    const int id = v.metaType().id();
    switch (c.type) {
    case Type::Single: return id == QMetaType::Double;
    case Type::Text: return id == QMetaType::QString;
    // An empty blob does not count as stored, so update() reads the row back after writing one.
    case Type::OleObject: return id == QMetaType::QByteArray && !v.toByteArray().isEmpty();
    default: return id == QMetaType::LongLong;
    }
}

bool sameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    // The types must match as well: a Double 5.0 and a LongLong 5 count as different, and the
    // column is written.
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

// Writes the touched columns and makes the written row current. If the statement throws, mode_ and
// pending_ are still in place, so the caller can correct a value and call again or give up with
// cancelUpdate().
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
        // Must be read straight after the insert: another insert on the same connection would
        // change it.
        const qint64 rowid = sqlite3_last_insert_rowid(db_->handle());
        mode_ = Mode::None;
        // The new row becomes the current row.
        bool ok = true;
        if (keep) {
            row_ = pending_;
            // A counter key left unset is filled in by the database. It equals the new row's
            // rowid, so it can be set here without a query.
            if (keyIndex_ >= 0 && cols_.at(keyIndex_).type == Type::AutoIncrement)
                row_[keyIndex_] = QVariant(qlonglong(rowid));
            rowid_ = rowid;
            hasRow_ = true;
            lastKey_ = keyIndex_ >= 0 ? row_.at(keyIndex_) : QVariant(rowid);
            haveLastKey_ = true;
        } else {
            ok = loadRow(rowid);
        }
        if (ok)
            bof_ = eof_ = false;
        return;
    }
    // An Edit that changed nothing ends without running a statement.
    if (names.isEmpty()) {
        mode_ = Mode::None;
        return;
    }
    QStringList sets;
    for (const QString& n : names)
        sets << n + QStringLiteral("=?");
    // The rowid goes last, because its placeholder follows those of the SET list.
    values << rowid_;
    const int changed = db_->execute(
        QStringLiteral("UPDATE %1 SET %2 WHERE rowid = ?").arg(quoted(table_), sets.join(QLatin1Char(','))), values);
    mode_ = Mode::None;
    // No row with this rowid is left, so it was deleted after it was read; the cursor lets go of
    // its copy before reporting that.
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

// The current row was not touched by the pending values, so nothing has to be restored. Calling
// this without a pending edit does no harm.
void Cursor::cancelUpdate()
{
    mode_ = Mode::None;
    pending_.clear();
    touched_.clear();
}

// A pending edit is dropped first, even when the call then throws for want of a current row.
void Cursor::remove()
{
    mode_ = Mode::None;
    if (!hasRow_)
        throw Error(ErrNoCurrentRow, QStringLiteral("Nessun record corrente."));
    db_->execute(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(quoted(table_)), {rowid_});
    // The key stays, so moveNext goes on to the row after the deleted one.
    clearRow();
}

// Reads the current row again by rowid. If it is gone the cursor has no row, but lastKey_ remains
// and the moves go on from there. A pending edit keeps its own values.
void Cursor::refresh()
{
    if (hasRow_ && !loadRow(rowid_))
        clearRow();
}

} // namespace qz::db
