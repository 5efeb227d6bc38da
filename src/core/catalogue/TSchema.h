#pragma once

#include "../datastore/TDialect.h"
#include "../datastore/TResult.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

struct TColumnDef {
    QString Name;
    TColType Type;
    int Width = 0; // text columns: the most characters; 0 for other kinds
    QString Default = {}; // a NOT NULL column with this default; empty: nullable, no default
};

struct TTableDef {
    QString Name;
    QList<TColumnDef> Columns;
    QStringList PrimaryKey;   // empty: none (a counter column is its own key)
    QList<QStringList> Uniques;
    QString Parent;           // detail tables: the header whose BillCode their rows follow
    QList<QStringList> Indexes;

    const TColumnDef *Column(const QString &name) const; // without regard to case
};

// The one definition of an account set's tables and of the account-set registry, from which
// the DDL of both engines is produced.
namespace TSchema {

const QList<TTableDef> &AccountTables();
const TTableDef &RegistryTable();
const TTableDef *FindTable(const QString &name);
// A column name as the schema spells it ("SpCode" for "spcode": the server folds unquoted names
// to lower case); a name in mixed case, or one the schema does not have, comes back unchanged.
QString ColumnSpelling(const QString &name);

// An index of the schema: its name and the statement that makes it.
struct TIndexDDL {
    QString Name;
    QString Sql;
};
// The indexes of a table on that engine.
QList<TIndexDDL> IndexStatements(const TTableDef &table, const TDialect &dialect);
QStringList CreateStatements(const TTableDef &table, const TDialect &dialect);
// Everything an empty database needs to become an account set (extensions, tables, indexes).
QStringList AccountDDL(const TDialect &dialect);

// Create the tables and the seed rows of a new account set / registry. Throw TDbError.
void CreateAccountSet(const QSqlDatabase &db, const TDialect &dialect);
void CreateRegistry(const QSqlDatabase &db, const TDialect &dialect);
// A registry an older version wrote: room for hashed passwords on the server, and the passwords
// it kept as text hashed, in one transaction.
void UpgradeRegistry(const QSqlDatabase &db, const TDialect &dialect);
// The operators' secrets of an account set an older version wrote (room for a hash, the columns
// counting wrong passwords, text passwords and answers hashed), in one transaction; part of
// UpgradeAccountSet, and what the server preparation does to an account set it finds.
void UpgradeSecrets(const QSqlDatabase &db, const TDialect &dialect);

// The seed rows: the one company row, the built-in operator admin with every right, and the
// module catalogue.
void SeedAccountSet(const QSqlDatabase &db, const TDialect &dialect);

// A typed text for a column of the schema: refused, naming the field by its caption, when it holds
// a NUL character or more characters than the column takes (CheckInputText).
TResult CheckText(const QString &table, const QString &column, const QString &caption, const QString &text);

// Names of the tables the database holds, lower-cased.
QStringList ExistingTables(const QSqlDatabase &db, const TDialect &dialect);
// Account tables the database lacks (empty when it is a complete account set).
QStringList MissingAccountTables(const QSqlDatabase &db, const TDialect &dialect);

// Columns of the account tables that the database lacks, as "Table.Column" (empty when every
// table has every column; a missing table is MissingAccountTables' business). Columns that
// UpgradeAccountSet adds do not count: the check comes before the upgrade, so that an account set
// it refuses is left as it was.
QStringList MissingAccountColumns(const QSqlDatabase &db, const TDialect &dialect);
// A table that UpgradeAccountSet adds to an account set made before it was introduced (the
// operation log): its absence does not make a database less of an account set.
bool UpgradeAddsTable(const QString &table);
// A column that UpgradeAccountSet adds to an account set made before it was introduced.
bool UpgradeAddsColumn(const QString &column);

// Names of a table's columns, lower-cased.
QStringList ExistingColumns(const QSqlDatabase &db, const TDialect &dialect, const QString &table);
// Brings an account set made by an earlier version up to date: adds the columns it lacks that
// later versions introduced (the bills' version counter), the tables (the operation log), the
// catalogue's rows with the operators' rights to them (admin's allowed), the indexes of its tables and the
// search indexes (TSearchIndex), these once and in one transaction, filled from the rows already
// there. Throws TDbError.
void UpgradeAccountSet(const QSqlDatabase &db, const TDialect &dialect);
// The busy window's text while an older account set gets the indexes of its tables.
inline const QString IndexBusyText = QStringLiteral("正在为账套建立索引，请稍候……");

} // namespace TSchema
