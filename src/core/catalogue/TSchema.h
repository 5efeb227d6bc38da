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

// A containing-search index over text columns of a master table. The file keeps an FTS5 trigram
// table (Name) whose content is the table itself, with each column also spelled character by
// character between spaces so that keys of one or two characters are served as well; the
// server keeps GIN indexes: the column's characters, and pg_trgm trigrams where the extension
// can be had. Triggers (file) and the indexes themselves (server) keep them in step.
// Beside it a table of starts (Name + "Start") holds, for every run of one, two or three
// characters of each column's lower-case text, the least Key of a row that has it: no row before
// it in the order of the key can hold a search key made of such runs. Triggers of both engines
// keep it in step; a row deleted or changed may leave a start lower than it need be, never higher.
struct TSearchIndexDef {
    QString Table;
    QString Name;
    QStringList Columns;
    QString Key; // the table's key, the order its lists are read in
};

struct TSearchIndexState {
    bool ShortKeys = false; // keys of one or two characters
    bool LongKeys = false;  // keys of three or more
    bool Starts = false;    // the table of starts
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
// A column that UpgradeAccountSet adds to an account set made before it was introduced.
bool UpgradeAddsColumn(const QString &column);

// Names of a table's columns, lower-cased.
QStringList ExistingColumns(const QSqlDatabase &db, const TDialect &dialect, const QString &table);
// Brings an account set made by an earlier version up to date: adds the columns it lacks that
// later versions introduced (the bills' version counter), the indexes of its tables and the
// search indexes, these once and in one transaction, filled from the rows already there.
// Throws TDbError.
void UpgradeAccountSet(const QSqlDatabase &db, const TDialect &dialect);
// The busy window's text while an older account set gets the indexes of its tables.
inline const QString IndexBusyText = QStringLiteral("正在为账套建立索引，请稍候……");

// ---- Containing-search indexes ----

// The busy window's text while an older account set gets its indexes.
inline const QString SearchIndexBusyText = QStringLiteral("正在为商品查询建立索引，请稍候……");

const QList<TSearchIndexDef> &SearchIndexes();
// The index over that column of that table (without regard to case), nullptr when none;
// spelling gets the column as the index spells it.
const TSearchIndexDef *FindSearchIndex(const QString &table, const QString &column, QString *spelling = nullptr);
// What the database holds of the indexes.
TSearchIndexState SearchIndexState(const QSqlDatabase &db, const TDialect &dialect);
// Every index the database lacks is added and filled from the rows already there, in the running
// transaction. A part the engine cannot make (no FTS5 in the file engine, pg_trgm neither
// installed nor allowed on the server) is left out, and those searches stay plain LIKE.
// Throws TDbError.
void AddSearchIndexes(const QSqlDatabase &db, const TDialect &dialect);
// Removes every part of the indexes, leaving the database as an account set made before them.
// Throws TDbError.
void DropSearchIndexes(const QSqlDatabase &db, const TDialect &dialect);
// Nothing left that AddSearchIndexes could add.
bool SearchIndexesComplete(const QSqlDatabase &db, const TDialect &dialect);
// The condition that narrows a containing search of the key in table.column to the rows the
// index names, to be joined by AND to the exact LIKE (the index may name a few rows more, never
// fewer). Empty when no index serves that column and key length, or the exact LIKE is served by
// the index as it stands. caseFree: the key has no letters with case. exact is set when the
// condition decides alone, its own exact test included, and no LIKE is to follow. piece: on the
// server, a part of the key (of three characters or more) for the index to look up in its stead
// (SearchIndexPiece); empty or the key itself: the whole key.
TSqlText SearchIndexFilter(const TDialect &dialect, const QString &table, const QString &column, const QString &key,
                           bool caseFree, bool *exact, const QString &piece = {});
// The server's test that column holds the key, by strpos: the rows LIKE '%key%' finds (lowered on
// both sides unless caseFree: the key has no letters with case), where the planner can hand
// neither to an index.
TSqlText ContainsTest(const QString &column, const QString &key, bool caseFree);
// What the server's statistics tell of a column's values: its commonest values with their shares
// of the rows, and the bounds that cut the other values into runs of equal rows, each with the
// share of such a run. Empty on the file, or before the server first gathers its statistics.
struct TColumnSample {
    double Rows = 0; // the table's rows as last estimated
    QList<QPair<QString, double>> Values;
    bool IsEmpty() const { return Values.isEmpty(); }
    // The share of the rows whose value meets test.
    template <typename F> double Share(F test) const {
        double share = 0;
        for (const auto &[value, weight] : Values)
            if (test(value))
                share += weight;
        return share;
    }
    // About how many rows have a value before value, compared without regard to case; -1 when
    // nothing is known.
    double RowsBefore(const QString &value) const;
};
TColumnSample ReadColumnSample(const QSqlDatabase &db, const TDialect &dialect, const QString &table,
                               const QString &column);
// The same, read once in a few minutes for each database (reading it costs about what a search
// does; the server gathers its statistics again only after many rows have changed), and again
// after a few seconds while there are none.
TColumnSample ColumnSample(const QSqlDatabase &db, const TDialect &dialect, const QString &table,
                           const QString &column);
// Some rows of a table as the server reads them at random, whole pages at a time: the key and
// the lowered texts of some columns, in the key's order. Where the statistics see only a hundred
// values, some thousands of rows tell how often a search key is found, and how far along.
struct TRowSample {
    double Rows = 0; // the table's rows as last estimated
    QStringList Keys;
    QList<QStringList> Texts; // per column, each row's text as the engine lowers it
    bool IsEmpty() const { return Keys.isEmpty(); }
    // About how many rows a walk along the key's order from start (empty: the first key) reads
    // before it has passed screen rows whose column'th text holds the lowered key; -1 when the
    // sample finds the key too seldom to tell.
    double WalkRows(int column, const QString &loweredKey, const QString &start, int screen) const;
};
// About SampleRows rows; empty on the file or on an error.
inline constexpr int SampleRows = 20000;
TRowSample ReadRowSample(const QSqlDatabase &db, const TDialect &dialect, const QString &table, const QString &key,
                         const QStringList &columns);
// The same, kept as ColumnSample is.
TRowSample RowSample(const QSqlDatabase &db, const TDialect &dialect, const QString &table, const QString &key,
                     const QStringList &columns);
// The part of a search key the server's trigram index should look up: the key without its
// leading and trailing characters whose runs of three the sample of the column shows in a
// quarter of the rows or more (a code's prefix shared by every goods). Such a run costs the index
// a list of nearly every row to read, and narrows nothing. At least three characters are kept;
// the key itself when nothing is known or nothing is common.
QString SearchIndexPiece(const TColumnSample &sample, const QString &key);
// How many rows of table the file's search index finds for a containing search of the key in
// column, counted up to cap (the index stops there: counting every hit of a common key would
// cost more than the search it decides). -1 on the server, where no index serves the column or
// key, or on an error.
qint64 SearchIndexHits(const QSqlDatabase &db, const TDialect &dialect, const QString &table, const QString &column,
                       const QString &key, qint64 cap);
// The least key a row of table can have whose column holds the search key (a containing
// search, as the pickers make it): the greatest start among the key's runs of three characters
// (of one or two for a shorter key). Null when the account set keeps no starts, no start is
// known for the key, or on an error.
QVariant SearchStart(const QSqlDatabase &db, const TDialect &dialect, const QString &table, const QString &column,
                     const QString &key);
// How many rows an index must find for a condition to count as common among rows rows, for a
// list read a page at a time along the order of its key's index: where testing a screen of rows
// along the order (screen × rows / hits tests) costs what fetching and sorting the hits does (a
// few times more per hit than a test), about the square root of 9 × rows.
int CommonKeyHits(qint64 rows);
// The same for a table of the file database, its largest row number standing for its size (a
// lookup, where a count would read the table). Throws TDbError.
int CommonRows(const QSqlDatabase &db, const QString &table);

} // namespace TSchema
