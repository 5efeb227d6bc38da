#pragma once

#include "../datastore/TResult.h"
#include "../catalogue/TSchema.h"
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

const TPickerDef &Def(TPickerKind kind);

// The condition of a class selection: empty idList is the root. Rows not in use are never offered.
// along: the list is read along its own order (TPagedAlong); on the file a class for which
// TSchema::ReadAlong holds is then tested row by row along that order rather than read through
// the class index and sorted.
QString ClassCondition(const TPickerDef &def, const TDialect &dialect, const QString &idList,
                       const TPagedAlong &along = {});
// The condition of a keyword search over the field with that caption (a contains match on the
// trimmed key, taken literally and bound; in-use rows only); refusals when no field is chosen, the
// key is blank or the key is text no column could hold (a NUL character, far too long).
// along: see TPagedAlong.
TResult SearchCondition(const TPickerDef &def, const TDialect &dialect, const QString &fieldCaption,
                        const QString &key, TSqlText &where, const TPagedAlong &along = {});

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

private:
    TResult Run(const TSqlText &where, const QString &failPrefix);
    // How the rows are read while the list keeps its own order (along the key), for a search or
    // class to weigh its index against that order; nothing once the operator sorted by a column.
    TPagedAlong PagedAlong() const;

    Tdm &FDm;
    const TPickerDef &FDef;
    std::shared_ptr<TGridSource> FSource;
    QString FClassIds;
    std::function<void()> FOpener;
};
