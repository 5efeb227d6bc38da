#pragma once

#include "../datastore/TDialect.h"

#include <QDate>
#include <QList>
#include <QPair>
#include <QString>
#include <QVariant>

// The conditions of a report page: its period, which bills by audit state, and the partner
// filter. Every run builds its condition from these anew and appends it to the base statement.
enum class TReportState { Audited, Unaudited, All };

struct TReportConditions {
    QDate First;
    QDate Last;
    TReportState State = TReportState::Audited;
    bool PartnerTicked = false;
    QString PartnerText; // what the partner box shows: "K001)名称", or typed text
};

// What a report's statement is filtered and grouped by (columns come from the program's own
// tables, never from the user).
struct TReportShape {
    QString DateColumn = QStringLiteral("a.dDate");
    QString StateColumn = QStringLiteral("a.IsSH"); // empty: the page has no state options
    QString PartnerColumn; // empty: the page has no partner filter
    QString GroupBy;       // " GROUP BY ..." appended after the condition; empty for details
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

// " WHERE <period> [AND <partner>] [AND <state>] [GROUP BY ...]": the whole last day of the period
// on either engine; the partner code bound (a ticked filter with a blank box does not filter,
// a text without ")" filters on the empty code); a bill whose state is empty counts as not
// audited, as the bill windows treat it.
TSqlCondition Condition(const TDialect &dialect, const TReportShape &shape, const TReportConditions &conditions);

} // namespace TQueryReport
