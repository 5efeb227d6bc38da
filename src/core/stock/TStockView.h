#pragma once

#include "../datastore/TResult.h"
#include "../datastore/TSqlText.h"
#include "../listing/TGridSource.h"
#include "../listing/TGridColKind.h"

#include <QString>
#include <QStringList>

class TDialect;

// The stock view's rows: every stock row with its warehouse's name and its goods' brand,
// limits and bar code, listed by one condition at a time (all rows, a goods class with the
// classes below it, a warehouse, or a search), every value bound.
namespace TStockView {

inline const QString Caption = QStringLiteral("查看商品库存");
inline const QString NoFieldText = QStringLiteral("请选择查询字段。");
inline const QString LayoutName = QStringLiteral("TfrmViewStock");

// The statement and the columns that tell its rows apart (the warehouse and goods keys come
// first so that a page is read along the stock rows' own key).
TRowQuery Rows(const TDialect &d);
// The goods' cost price as its sales are costed: the average purchase cost over every warehouse
// (the stock rows' cost money over their costed quantity, to four places), 0 where nothing is
// costed. UnitCostOf is the expression over the stock rows of the alias, grouped by goods;
// UnitCosts a statement of SpCode and UnitCost for every goods in stock.
QString UnitCostOf(const QString &alias);
QString UnitCosts();
// The count in the goods' units ("3箱5个") beside the base count, for goods with further units:
// the statement gives the goods' units in the column, the filler the text of them for the rows
// read (TGridSource::SetRowFiller).
inline const QString UnitCountTitle = QStringLiteral("多单位数量");
TGridSource::TRowFiller UnitCounts();
// The page's columns in order: {title, field, kind}.
struct TColumn {
    QString Title;
    QString Field;
    TGridColKind Kind;
};
const QList<TColumn> &Columns();
// The search fields of 查询字段, in the list's order.
const QStringList &SearchFields();

// Every stock row (a condition that keeps all).
TSqlText AllRows();
// A class and the classes below it: idList as the class tree gives it ("5,7,9"); an empty list
// (the root) is every row. Anything but numbers in the list selects nothing.
TSqlText ClassRows(const QString &idList);
// The rows of one warehouse: the key of a "id)name" text.
TSqlText WarehouseRows(const QString &warehouseText);
// 查询: the field condition (a blank key: every row; exact: equal to the trimmed key; else
// containing the key literally), then the chosen warehouse's. Refused when a key is given but
// no field is chosen ("请选择查询字段。"), and for a key no column could hold.
TResult SearchRows(const QString &fieldCaption, const QString &key, bool exact, const QString &warehouseText,
                   TSqlText &where);

// The red highlight: a row is drawn red while the highlight is on, the threshold is a number,
// and the count is below it.
bool IsLow(bool highlight, const QString &threshold, const QVariant &count);

} // namespace TStockView
