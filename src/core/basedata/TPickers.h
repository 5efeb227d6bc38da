#pragma once

#include "../datastore/TResult.h"
#include "../datastore/TSqlText.h"

#include <QList>
#include <QString>
#include <functional>
#include <memory>

class Tdm;
class TDialect;
class TGridSource;

// The four modal pickers through which bills and reports choose a master row. They differ only
// in data: statement, search fields, grid titles, which rows are offered and what a pick returns.
enum class TPickerKind { Goods, Partner, Employee, Fee };

// One entry of a picker's field list or grid: caption, column and (grid) width in pixels.
struct TPickField {
    QString Caption;
    QString Column;
    int Width = 100;
    // A search entry over several columns at once (全部): a row is found when any of them holds
    // the key. Equal: further columns matched only as a whole (a bar code). Column stays empty.
    QStringList Together = {};
    QStringList Equal = {};
};

struct TPickerDef {
    TPickerKind Kind;
    QString Caption; // window caption
    QString Hint;
    bool BackgroundDoubleClickChooses = false; // a double click on the window itself is 选中
    QString BaseSql;
    QString Table;       // the table BaseSql reads
    QStringList Key;     // the result columns that tell its rows apart
    QString ClassTable;  // the class tree on the left; empty: no tree
    QString StateColumn; // only rows whose state is StateInUse are offered; empty: every row
    QString StateInUse;
    QList<TPickField> SearchFields; // the field list; empty: no search bar
    int DefaultField = -1;          // the entry the field list starts on
    QList<TPickField> Columns;      // grid titles in order
    QList<QString> PriceColumns;    // shown with the price pattern
    QList<QString> DateColumns;     // shown as days
    QString ResultColumn;           // what a pick returns
    QString ResultNameColumn;       // joined to the result by ")" when set
    QString NoRowsText;             // a pick on an empty list
    QString BlankResultText;        // a pick of a row whose result is blank; empty: allowed
    QString OpenFailText;           // prefix of the error text when the list cannot be read
};

namespace TPickers {

inline const QString NoFieldText = QStringLiteral("请选择一个查询字段。");
inline const QString NoKeyText = QStringLiteral("请输入查询关键字。");
inline const QString AllFieldsCaption = QStringLiteral("全部");

const TPickerDef &Def(TPickerKind kind);

// The condition of a class selection: empty idList is the root. Rows not in use are never offered.
// alongOrder: the form read along the list's own order on the file, the class index kept out.
QString ClassCondition(const TPickerDef &def, const TDialect &dialect, const QString &idList,
                       bool alongOrder = false);
// The search field with that caption; nullptr when there is none.
const TPickField *SearchField(const TPickerDef &def, const QString &fieldCaption);
// The condition of a keyword search over the field with that caption (a contains match on the
// trimmed key, taken literally and bound; in-use rows only); refusals when no field is chosen, the
// key is blank or the key is text no column could hold (a NUL character, far too long).
// also: a condition ending in " AND " put ahead of the rest. piece: the part of the key the
// server's index is to look up (TSearchIndex::Piece); empty: the whole key.
TResult SearchCondition(const TPickerDef &def, const TDialect &dialect, const QString &fieldCaption,
                        const QString &key, TSqlText &where, const TSqlText &also = {}, const QString &piece = {});
// The same rows under a test of each row that no index serves, for reading along the list's own
// order (TGridSource::SetWhereEitherWay): the plain LIKE on the file, strpos on the server (whose
// planner would hand a LIKE of a key without case to the trigram index).
TResult AlongCondition(const TPickerDef &def, const TDialect &dialect, const QString &fieldCaption,
                       const QString &key, TSqlText &where, const TSqlText &also = {});

} // namespace TPickers

// The rows of one picker while it is open: what the tree and the search select, and the pick.
class TPicker {
public:
    TPicker(Tdm &dm, TPickerKind kind);
    ~TPicker();

    const TPickerDef &Def() const { return FDef; }
    std::shared_ptr<TGridSource> Source() const { return FSource; }
    int RowCount() const;

    // The first list: every row offered (the root of the tree). A failure carries the picker's
    // open-failure text followed by the error.
    TResult Open();
    // A class of the tree: its id list ("5,7,9"), empty for the root.
    TResult ShowClass(const QString &idList);
    // 查询: refusals for a missing field or key; a database error carries its text.
    TResult Search(const QString &fieldCaption, const QString &key);
    // Typing into the key box: a blank key returns to the class list, anything else searches.
    TResult Filter(const QString &fieldCaption, const QString &key);
    // 选中: the result text of the row, or a refusal (no rows, blank name).
    TResult Choose(int row, QString &result) const;

    // How the rows are read after the condition changed (default: the source opens itself). A
    // form passes its grid's reload, so that each change runs the statement once. May throw
    // TDbError.
    void SetOpener(std::function<void()> open) { FOpener = std::move(open); }
    // Keys a common search or class is read along before the index is used after all (a few
    // milliseconds' worth: the server, which reads along so only without a sample of rows, tests a
    // row at several times the file's cost); settable for tests of small lists.
    static constexpr int DefaultWalkRows = 20000;
    static constexpr int ServerWalkRows = 1000;
    void SetWalkRows(int rows) { FWalkRows = qMax(1, rows); }
    // Rows before a search's start from which the server's search takes the start as a range
    // (walking that many rows costs about what comparing a few thousand with the range does);
    // settable for tests of small lists.
    static constexpr double DefaultFarRows = 20000;
    void SetFarRows(double rows) { FFarRows = rows; }
    // The rows the server walks along the order for a first screen, by the sample of rows, at
    // most; more, and it reads the index's hits and sorts them (walking costs about a tenth of
    // reading a hit); settable for tests of small lists.
    static constexpr double DefaultWalkLimit = 40000;
    void SetWalkLimit(double rows) { FWalkLimit = rows; }

private:
    // along: the same rows in the form read along the list's order (TGridSource::SetWhereEitherWay).
    // start: where along begins in the key's order (SearchStart), null for the first key.
    // bound: where along stops for the first screen (SetWhereEitherWay); empty: WalkRows keys
    // from the start.
    TResult Run(const TSqlText &where, const QString &failPrefix, const TSqlText &along = {},
                const QVariant &start = {}, const TSqlText &bound = {});
    // A search's rows under its condition where: from the key's start on when one is known.
    TResult SearchFrom(const TSqlText &where, const QString &fieldCaption, const QString &key);
    // Common searches and classes on the file. SQLite reads every row an index names and sorts
    // them for a page, where a key found in many rows gives a screen sooner when the rows are
    // tested along the key's index. So when the index finds at least TSearchIndex::CommonRows rows, the
    // list tries the plain form first within the first WalkRows keys from the search key's start
    // (a class's goods may all lie far along; then the index is used after all). Only while the
    // list keeps its own order. The server's searches decide by a sample of rows instead, or
    // without one from a start far along (SearchFrom).
    bool KeepsOwnOrder() const;
    bool AlongOrder() const;
    TSqlText WalkBound(const QVariant &start = {}) const;
    // No row before the start in the key's order holds the search key (TSearchStarts::Start);
    // null when none is known. FromStart: the condition "key >= start AND ", empty without one.
    QVariant SearchStart(const QString &fieldCaption, const QString &key) const;
    TSqlText FromStart(const QVariant &start) const;
    TSqlText SearchAlong(const QString &fieldCaption, const QString &key, const QVariant &start) const;
    TSqlText ClassAlong(const QString &idList) const;

    Tdm &FDm;
    const TPickerDef &FDef;
    std::shared_ptr<TGridSource> FSource;
    QString FClassIds;
    std::function<void()> FOpener;
    int FWalkRows;
    double FFarRows = DefaultFarRows;
    double FWalkLimit = DefaultWalkLimit;
};
