#pragma once

#include "../datastore/TDialect.h"
#include "../datastore/TResult.h"
#include "../listing/TGridSource.h"
#include "../listing/TGridLayout.h"
#include "../catalogue/TBillTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

// Which bills a register lists. bsOver and bsNotOver exist in the type but no register sets them.
enum class TBillState { bsComfir, bsCancel, bsAll, bsOver, bsNotOver };

// The search state of a register: a period of whole days, an optional field condition and the
// audit state.
struct TSearchObj {
    QDate BeginDate;
    QDate EndDate;
    QString FieldName;
    QString FieldValue;
    bool Like = false; // substring match; false: exact
    TBillState Bs = TBillState::bsAll;
};

namespace TBillSearch {

// The state a register opens with and returns to on refresh: this month, every bill.
TSearchObj CurrentMonth(const QDate &today);

// " WHERE ..." for the register's statement: the period on dDate, the field condition (only
// for a field of the type's field list and a value that is not blank; the value bound, and
// taken literally by a substring match) and the audit state.
TSqlText Condition(const TBillTypeInfo &type, const TDialect &dialect, const TSearchObj &search);
// The register's statement before any search (every column of the header table, the open amount
// NotGetMoney of the purchase and sales bills computed from the settled one); printing reads a
// bill's header with it too.
QString BaseStatement(const TBillTypeInfo &type);
// The widest code the numbering gives the type ("SK.20881228-88888"): the register's code column
// is never narrower, so no code is cut, whatever the period shows.
QString WidestCode(const TBillTypeInfo &type);
// The whole statement of the register's list.
TSqlText Statement(const TBillTypeInfo &type, const TDialect &dialect, const TSearchObj &search);
// A search text the register refuses before it searches (a NUL character, far too long); the
// message names the field by its caption.
TResult CheckSearch(const TBillTypeInfo &type, const TSearchObj &search);

// The items of the two period lists, as the register shows them.
const QStringList &YearItems();
const QStringList &MonthItems();
// "6月份" for a day in June: the month list's item of the date.
QString MonthItem(const QDate &date);

// The period of a year item: 今年, 去年 and 前年 count from today, 上一年 and 下一年 from the
// year of the current begin date. False (and nothing changed) for an unknown item.
bool ChooseYear(TSearchObj &search, const QString &item, const QDate &today);
// The period of a month item within the year of the current begin date.
bool ChooseMonth(TSearchObj &search, const QString &item);

// How the register's grid shows a column of the header table: amounts with the money pattern,
// the business date as a day, the bookkeeping times with their time.
TGridColKind ColumnKind(const TBillTypeInfo &type, const QString &field);
// The register's columns before the user arranges them: the type's columns in its order, with
// their widths, the hidden ones hidden; then every other column of the statement (fields),
// hidden.
QList<TGridLayoutColumn> DefaultLayout(const TBillTypeInfo &type, const QStringList &fields);

} // namespace TBillSearch
