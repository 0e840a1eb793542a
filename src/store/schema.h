#pragma once
// The database layout, written once as data: every table with its columns in
// creation order. Creation, the upgrade and the tests all read it from here.
#include <QList>
#include <QString>

#include "db.h"

namespace qz::schema {

struct TableDef {
    QString name;             // full name, or the prefix ("PLU_") of a per-counter table
    bool perCounter = false;  // name = prefix + suffissoBanco(counter)
    bool byUpgrade = false;   // made by the upgrade, not by the creation
    QList<db::Column> columns;
    QStringList upgradeOnlyColumns;  // added by the upgrade only (never by the creation)
};

// All 22 kinds of table: the creation's order first (the per-counter six in
// CREA_TABELLE_BANCO's order), then those the upgrade adds.
const QList<TableDef>& tables();
// The six per-counter tables, in creation order.
QList<TableDef> counterTables();
// A table by its name or prefix ("BILANCE", "PLU_"); throws db::Error when unknown.
const TableDef& table(const QString& nameOrPrefix);

// Counter numbers that may name tables: 1 to 32767.
bool validCounter(qint64 banco);
// The table's real name for a counter; throws db::Error for an invalid counter.
QString tableName(const TableDef& t, qint64 banco = 0);
// Per-counter table name from its prefix: "PLU_" + suffissoBanco(banco).
QString counterTable(const QString& prefix, qint64 banco);

// Columns as the creation makes them, and the complete set after the upgrade.
QList<db::Column> creationColumns(const TableDef& t);
QList<db::Column> fullColumns(const TableDef& t);
// One column of the complete set; throws db::Error when unknown.
db::Column column(const TableDef& t, const QString& name);

} // namespace qz::schema
