#pragma once

#include "../datastore/TDialect.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

class Tdm;

// The conditions of a report page: its period, which bills by audit state, and the partner
// filter. Every run builds its condition from these anew and appends it to the base statement.
enum class TReportState { Audited, Unaudited, All };

// The filters a page's panel may carry below the partner: each a check box and a box beside it
// that filters only while ticked and not blank.
enum class TReportFilterKind {
    Handler,   // an employee's name: the employee picker's result, or typed text
    GoodsCode, // the goods picker's code
    GoodsName, // the name of the goods the picker chose
    GoodsSpec, // the goods' 规格型号 (size or model) the picker chose
    Warehouse, // "id)name" from the warehouse list; the id filters
    Fee,       // a fee item's name from the fee list, or typed text
    Operator,  // an operator's code from the operators' list, or typed text
    LogKind,   // a kind of the operation log from its list
};

struct TReportFilter {
    TReportFilterKind Kind;
    QString Caption; // the check box's caption
    QString Column;  // what the value is compared with: "a.RKMan"
};

// What one filter's check box and box hold.
struct TFilterValue {
    bool Ticked = false;
    QString Text;
};

struct TReportConditions {
    QDate First;
    QDate Last;
    TReportState State = TReportState::Audited;
    bool PartnerTicked = false;
    QString PartnerText; // what the partner box shows: "K001)名称", or typed text
    QList<TFilterValue> Filters; // one for each of the shape's filters, in order
};

// What a report's statement is filtered and grouped by (columns come from the program's own
// tables, never from the user).
struct TReportShape {
    QString DateColumn = QStringLiteral("a.dDate");
    QString StateColumn = QStringLiteral("a.IsSH"); // empty: the page has no state options
    QString PartnerColumn; // empty: the page has no partner filter
    QString GroupBy;       // " GROUP BY ..." appended after the condition; empty for details
    QList<TReportFilter> Filters; // after the partner, in the panel's order
    // The statement keeps the period itself, through the placeholders :wms_from (the first day)
    // and :wms_to (the day after the last); the condition then only binds them.
    bool PeriodInside = false;
};

// A condition text and the values bound to its placeholders.
struct TSqlCondition {
    QString Text; // " WHERE ... [GROUP BY ...]"
    QList<QPair<QString, QVariant>> Binds;
};

namespace TQueryReport {

inline const QString InitFailText = QStringLiteral("初始化失败。");
inline const QString BusyText = QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！");
inline const QString NoViewData = QStringLiteral("没有数据可查看。");
inline const QString NoExportData = QStringLiteral("没有数据可导出。");
inline const QString NoPrintData = QStringLiteral("没有数据可打印。");
inline const QString NoDetail = QStringLiteral("没有明细信息。");

// The period a page opens on: the month of today (its last day, also in December), or the
// calendar year.
QPair<QDate, QDate> DefaultPeriod(const QDate &today, bool wholeYear);

// The partner code of a box text: the text before its first ")"; empty when there is none.
QString PartnerCode(const QString &text);

// The object names of a filter's check box and box: "btnMan" and "cbbMan" for the handler.
QString FilterCheckName(TReportFilterKind kind);
QString FilterBoxName(TReportFilterKind kind);
// Whether the box takes typed text besides what its picker or list gives.
bool FilterTyping(TReportFilterKind kind);
// Whether the box drops down a list of items (warehouses, fee items) rather than a picker.
bool FilterIsList(TReportFilterKind kind);
// Whether leaving the box's picker without a choice empties the box, as the bill's 经手人 box
// does; the goods boxes keep what they had.
bool FilterEmptiedByNoChoice(TReportFilterKind kind);

// What a goods filter takes from the goods the picker chose (its code): the code itself, or the
// name or 规格型号 stored with it; empty for a code no goods has.
QString GoodsFilterText(Tdm &dm, TReportFilterKind kind, const QString &code);
// The fee items' names as the fee list shows them. Throws TDbError.
QStringList FeeNames(Tdm &dm);
// What a list filter's box drops down (warehouses, fee items, operators, log kinds). Throws TDbError.
QStringList FilterItems(Tdm &dm, TReportFilterKind kind);

// What a printout says under its title: "统计期间：2025-03-01 至 2025-03-31", then the state chosen
// (pages with state options) and each partner or filter box that filters, by its caption:
// "　单据状态：统计全部单据　客户名称：K001)名称　经手人：王五".
QString ConditionsText(const TReportShape &shape, const TReportConditions &conditions,
                       const QString &partnerCaption);

// " WHERE <period> [AND <partner>] [AND <filters>] [AND <state>] [GROUP BY ...]": the whole last day of the period
// on either engine; the partner code bound (a ticked filter with a blank box does not filter,
// a text without ")" filters on the empty code); a bill whose state is empty counts as not
// audited, as the bill windows treat it.
// Every value is bound; a warehouse text without a numeric key filters on no warehouse.
TSqlCondition Condition(const TDialect &dialect, const TReportShape &shape, const TReportConditions &conditions);

} // namespace TQueryReport
