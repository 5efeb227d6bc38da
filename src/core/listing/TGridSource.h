#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TNumberPatterns.h"
#include "../datastore/TSqlText.h"

#include <QHash>
#include <QList>
#include <QMetaType>
#include <QPair>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>
#include <functional>
#include <memory>
#include <optional>

class TKeyWindow;
class TOrderSnapshot;

// The rows behind a list grid: a base statement, the condition of the last refresh and the
// sort order, read a page at a time so that a list of a million rows opens at once and keeps
// its memory constant. Column sums come from one aggregate statement over the same rows.
// Throws TDbError.
//
// Row order. Every page is read with an ORDER BY, so that pages read at different times fit
// together on both engines (PostgreSQL gives no order at all without one):
// - no sort chosen: the statement's own ORDER BY when it has one at its top level; otherwise the
//   result's columns from the first on (the key column of a master table or register comes
//   first, so lists show in code order), up to the last column of the key the list's
//   description names: no later column could decide, and an order that ends at the key lets
//   either engine read a page along the key's index and stop;
//   (a page far from both ends of a long list whose key is one column is read by key: the keys of
//   a stretch of the order around it are read alone with an offset, which an index of the order's
//   columns and the key answers without touching a row, and the pages near it come from those
//   keys; a list whose key has several columns reads such a page by row number from a snapshot of
//   the order's keys, made once per open and order in a table of the connection's own; without a
//   usable key, or when neither can be made, pages are read by offset as before)
// - a sort chosen: that column (NULL first when ascending, last when descending, on both
//   engines), ties in the order above, so a sort behaves like a stable sort of the listed rows.
// The columns that only break ties keep each engine's own place for NULL, which lets the
// server walk its indexes.
// Columns are named in ORDER BY by their position, never by text. A page in the second half of
// the list is read from the end in the reversed order, so the last page is as quick as the first.
// What a list reads, as its description knows it: the statement, and the result columns that
// together tell its rows apart (a master table's code or counter, a register's bill code). The
// text of the statement is never searched for its table or key; without a key the rows are
// told apart by all their columns.
// A statement whose shown columns are looked up per row (correlated sub-selects, so that
// counting and paging read the main table alone) may also come in a second form for reading
// every row at once (export, printing, fitting widths): the same columns, rows and top-level
// WHERE cut, with the look-ups as joins, which a server runs once for all rows instead of once
// per row and column.
struct TRowQuery {
    TRowQuery(const QString &sql, const QStringList &key = {}, const QString &wholeSql = {})
        : Sql(sql), Key(key), WholeSql(wholeSql) {}
    QString Sql;
    QStringList Key;
    QString WholeSql; // empty: Sql
    // The columns whose per-row look-ups make a sum over every row dear: a sum of one of them
    // reads the whole form (where each look-up is one join), a sum of others the paged form.
    QStringList WholeSums;
};

class TGridSource {
public:
    TGridSource(const QSqlDatabase &db, const TRowQuery &query);
    // A statement whose rows have no known key.
    TGridSource(const QSqlDatabase &db, const QString &baseSql) : TGridSource(db, TRowQuery{baseSql, {}}) {}

    // Rows read per statement, and how many such pages stay in memory.
    static constexpr int PageRows = 200;
    static constexpr int CachePages = 24;
    // About a screen of rows: a page when the count waits (see SetCountOnDemand), and what is
    // read of the first page at first otherwise (the rest when a row beyond is asked for).
    static constexpr int ScreenRows = 50;
    // Pages read on (FetchMore) before the rest is counted at once.
    static constexpr int OnDemandPages = 4;

    // The number patterns the source's numbers are shown with; its owner sets them from the
    // session's settings.
    const TNumberPatterns &Patterns() const { return FPatterns; }
    void SetPatterns(const TNumberPatterns &patterns) { FPatterns = patterns; }

    const QString &BaseSql() const { return FBaseSql; }
    // The base statement cut before its first WHERE (any case), as the lists' refresh does. The
    // WHERE must be a word of its own at the statement's top level (not inside brackets or
    // quotes); the text keeps its letter case so that quoted names and texts survive.
    QString StatementWithout() const;
    // A condition text that starts with " WHERE ..." (or is empty for every row); it applies
    // from the next Open. Until the first call the base statement runs as given, its own
    // condition included.
    void SetWhere(const QString &where) { SetWhere(TSqlText(where)); }
    // The same with values bound (what a search builds from the user's text), bound to every
    // statement the source runs.
    void SetWhere(const TSqlText &where);
    // The same with the values of the condition's placeholders (":name") given by name.
    void SetWhere(const QString &where, const QList<QPair<QString, QVariant>> &binds);
    // A condition in two forms that select the same rows, for a list that counts on demand:
    // indexed narrows the rows through an index; along tests them one by one, which finds a screen
    // of them sooner when many rows near the start of the list's order meet it. Open reads the first
    // page with along, within bound (a condition on the result's columns that holds for a first
    // stretch of the list's own order, so that the reading stops there); a full page there is the
    // list's first page and the list keeps along. Otherwise, without counting on demand, or once a
    // sort column is chosen, it reads with indexed. Counting always reads with indexed. Any other
    // SetWhere ends this.
    void SetWhereEitherWay(const TSqlText &indexed, const TSqlText &along, const TSqlText &bound);
    // After an Open: whether the list reads with the along form.
    bool ReadsAlong() const { return FReadsAlong; }
    const QString &Where() const { return FWhere.Sql(); }
    const QList<QPair<QString, QVariant>> &WhereBinds() const { return FWhere.Values(); }
    // The statement that selects the rows: the base statement, or after SetWhere the base cut
    // before its WHERE with the condition appended. A statement that reads a union through one
    // outer select ("SELECT * FROM (A UNION ALL B ...) alias WHERE ...") becomes the union of its
    // arms each with that condition: the same rows, but each arm read in its own order and
    // the arms merged for a page, where the outer select sorts every row of every arm. (From an
    // Open that found every arm naming its columns as the first does.)
    QString Statement() const;
    // Sorts by a column of the result (checked against the result's columns; anything else is
    // ignored); an empty column returns to the statement's own order. Set before Open, the
    // column is checked when the statement has run.
    void SetOrder(const QString &column, bool descending);
    QString OrderColumn() const { return FOrderColumn; }
    bool OrderDescending() const { return FOrderDesc; }

    // Grouped statements (report summaries) have few rows that are costly to compute: running
    // the statement again for the count, each page and the sums would cost several times one
    // run. With this set, each Open runs it once, in the order chosen, and keeps its rows; the
    // count, the pages, the sums and the one-pass read come from them (sums exact as ever).
    void SetReadWhole(bool on) { FReadWhole = on; }
    bool ReadWhole() const { return FReadWhole; }

    // The columns a footer will sum, by field name (case ignored; names that are not columns are
    // passed over): each Open counts the rows and sums these in one run of the statement, and
    // Sums of them answer from it until the next Open. Without it a sum runs the statement again.
    void SetSumFields(const QStringList &fields) { FSumFields = fields; }

    // Lists searched as the operator types (the pickers) must show their first screen at once,
    // however many rows a common key finds, and counting them would cost a pass over every one.
    // With this on, Open reads the first page and counts nothing: RowCount() is the rows known so
    // far, CountKnown() tells whether more may follow, FetchMore() reads on and, after a few pages,
    // counts the rest at once (CountAll). Pages are then a screen long. Sums and whole reads are
    // unaffected: a source that has sum fields or reads whole counts at Open as ever.
    void SetCountOnDemand(bool on) { FOnDemand = on; }
    bool CountKnown() const { return FCountKnown; }
    void FetchMore();
    void CountAll();

    // A column whose values are not the database's but worked out from the other columns of the
    // rows shown, a batch at a time (a page as it is read, a stretch of rows for export and
    // printing): the statement gives the column (empty), the filler its values, e.g. a count in
    // the goods' units with the units of the batch's goods read at once. The database neither
    // sorts nor searches by such a column. The filler may throw TDbError.
    using TRowFiller = std::function<void(const QStringList &fields, QList<QVariantList> &rows)>;
    void SetRowFiller(TRowFiller filler) { FFiller = std::move(filler); }

    // Runs the statement anew: column names, row count. Pages read before are dropped.
    void Open();
    bool IsOpen() const { return FOpen; }
    QStringList FieldNames() const { return FFields; }
    int FieldIndex(const QString &name) const; // without regard to case; -1 when absent
    // The same among any list of field names (the server names them in lower case).
    static int FieldIndexIn(const QStringList &fields, const QString &name);
    // The value type the driver reports for a column (invalid when unknown).
    QMetaType FieldType(int column) const;
    int RowCount() const { return FRowCount; }
    // Rows [first, first + count), each a list of values in field order. Decimal columns come
    // as numbers on both engines; read into TDecimal they are exact to four decimals.
    QList<QVariantList> Rows(int first, int count) const;
    QVariant Value(int row, const QString &field) const;
    QVariant Value(int row, int column) const;
    // Sums of the named columns over every row of the current condition, exact to four decimals
    // (each value is rounded to four decimals first). A name that is not a column sums to zero.
    QVector<TDecimal> Sums(const QStringList &fields) const;
    // The same by field index; an index out of range sums to zero.
    QVector<TDecimal> SumsAt(const QList<int> &columns) const;
    // Whether every row of the current condition that holds a text in the column holds the same
    // one (blanks and NULL left out; true without rows). Throws TDbError.
    bool SharesValue(int column) const;

    // The full statement of the current condition and order (for export and printing; the
    // whole-read form when the description gives one), with the condition's placeholders;
    // CurrentValues() binds them.
    QString CurrentSql() const;
    const TSqlText &CurrentValues() const { return FWhere; }
    // One pass over every row of the current condition and order, for export and printing:
    // each call fills the next row and returns false after the last. The pages in memory are
    // neither used nor disturbed.
    std::function<bool(QVariantList &row)> ReadAll() const;

private:
    // Prepares sql with the condition's values (and extra ones) bound, or runs it as text when
    // there are none; throws TDbError.
    void Run(QSqlQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &extra = {}) const;
    QList<QVariantList> ReadRows(int first, int count) const;
    // COUNT(*) of the current statement (through the indexed form when reading along).
    int CountRows() const;
    // The first page read with the along form within the bound: true (and the page kept, the
    // count at one page) when it is full.
    bool FirstPageWithinBound();
    // Every remaining row of a run statement, each value as the column's type gives it.
    QList<QVariantList> Fetch(QSqlQuery &q) const;
    // The rows [first, first + count) through the order's key snapshot, made when missing;
    // nullopt when no snapshot can serve (no usable key, names that are not plain words, an error).
    std::optional<QList<QVariantList>> SnapshotRows(int first, int count) const;
    // The rows [first, first + count) by key from a stretch of the order's keys (TKeyWindow);
    // nullopt when the list has no single plain key among its columns or an order by names.
    std::optional<QList<QVariantList>> WindowRows(int first, int count) const;
    // The ORDER BY terms of the current order (reversed: backwards) by column name (for the window
    // that numbers the snapshot); empty when a name is not a plain word.
    QString OrderByNames(bool reversed = false) const;
    // The page, read when missing; at: the row of it wanted (the first page may be held cut at
    // ScreenRows until a row beyond is wanted).
    const QList<QVariantList> &Page(int page, int at) const;
    mutable bool FFirstPageCut = false;
    // The forms of SetWhereEitherWay (FEitherWay: set), and which one the last Open kept.
    bool FEitherWay = false;
    TSqlText FIndexed, FAlong, FBound;
    bool FReadsAlong = false;
    // Rows per page: PageRows, or ScreenRows while counting on demand.
    int FPageRows = PageRows;
    bool FOnDemand = false;
    bool FCountKnown = true;
    QString OrderClause(bool reversed = false) const;
    // What orders by the column in that clause: its position, or for a text read whole on the
    // server an expression of it (see the definition).
    QString OrderTerm(int column) const;
    bool CanReverse() const;
    QString Wrapped() const;
    // The statement (a union at its top, else wrapped) with the order's clause.
    QString Ordered(bool reversed) const;
    // TStatementText::UnionArms of the current statement and condition.
    QStringList Arms() const;
    // A union is read as its arms only when each arm names its columns as the first does
    // (names: the whole's): the condition names them, and must mean the same column in every arm.
    bool ArmsNamedAlike(const QStringList &names) const;
    // A statement with the current condition in place of its own top-level WHERE.
    QString WithCondition(const QString &base) const;
    void DropPages() const;
    // The statement as a common table expression whose columns are named c1, c2, ... by position,
    // followed by " SELECT <exprs> FROM wms_t". Sums run over every row of the condition, so
    // they read the statement made for every row at once, when there is one.
    QString Aggregate(const QStringList &exprs, bool sums = false) const;
    QString SumExpression(int column) const;
    static int64_t RawSum(const QVariant &v);

    QSqlDatabase FDb;
    QString FBaseSql;
    TNumberPatterns FPatterns;
    QStringList FKey;
    QString FWholeSql;
    QStringList FWholeSums;
    // Whether sums of these columns read the whole form (see TRowQuery::WholeSums).
    bool SumsReadWhole(const QList<int> &columns) const;
    TSqlText FWhere;
    bool FWhereSet = false;
    QString FOrderColumn;
    bool FOrderDesc = false;
    bool FOpen = false;
    bool FOwnOrder = false;   // the statement has an ORDER BY of its own
    bool FUnion = false;      // the statement is read as the union of its arms (see Statement)
    int FKeyPrefix = 0;       // the columns from the first on that tell rows apart; 0: all of them
    QSet<int> FUniqueColumns; // a column that is the key on its own
    QStringList FFields;
    QList<QMetaType> FTypes;
    int FRowCount = 0;
    QStringList FSumFields;
    TRowFiller FFiller;
    // The rows read for a page or a range, filled (FFiller).
    QList<QVariantList> FilledRows(int first, int count) const;
    // ReadAll without the filler.
    std::function<bool(QVariantList &row)> Unfilled() const;
    QHash<int, TDecimal> FOpenSums; // the sums counted with the rows at Open, by column
    bool FReadWhole = false;
    mutable std::optional<QList<QVariantList>> FWhole; // the rows in order when reading whole
    const QList<QVariantList> &Whole() const;
    mutable QHash<int, QList<QVariantList>> FPages;
    mutable std::shared_ptr<TKeyWindow> FWindow;       // keys of a stretch of the order
    mutable bool FWindowRefused = false;               // it failed for this open and order
    mutable std::shared_ptr<TOrderSnapshot> FSnapshot; // the order's keys, numbered
    mutable bool FSnapshotRefused = false; // tried for this open and order, and it could not be made
    mutable QList<int> FPageUse; // least recently used first
};
