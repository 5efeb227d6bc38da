#include "TQueryReport.h"

#include "../datastore/Common.h"

namespace TQueryReport {

QPair<QDate, QDate> DefaultPeriod(const QDate &today, bool wholeYear) {
    if (wholeYear)
        return {QDate(today.year(), 1, 1), QDate(today.year(), 12, 31)};
    return {QDate(today.year(), today.month(), 1), MonthLastDay(today)};
}

QString PartnerCode(const QString &text) {
    const qsizetype at = text.indexOf(QLatin1Char(')'));
    return at < 0 ? QString() : text.left(at).trimmed();
}

TSqlCondition Condition(const TDialect &dialect, const TReportShape &shape, const TReportConditions &c) {
    TSqlCondition out;
    out.Text = QStringLiteral(" WHERE ") + dialect.DateRange(shape.DateColumn, c.First, c.Last);
    if (!shape.PartnerColumn.isEmpty() && c.PartnerTicked && !c.PartnerText.trimmed().isEmpty()) {
        out.Text += QStringLiteral(" AND ") + shape.PartnerColumn + QStringLiteral("=:PartnerCode");
        out.Binds.append({QStringLiteral(":PartnerCode"), PartnerCode(c.PartnerText)});
    }
    switch (shape.StateColumn.isEmpty() ? TReportState::All : c.State) {
    case TReportState::Audited:
        out.Text += QStringLiteral(" AND ") + shape.StateColumn + QLatin1Char('=') + dialect.Bool(true);
        break;
    case TReportState::Unaudited:
        out.Text += QStringLiteral(" AND (%1=%2 OR %1 IS NULL)").arg(shape.StateColumn, dialect.Bool(false));
        break;
    case TReportState::All:
        break;
    }
    out.Text += shape.GroupBy;
    return out;
}

} // namespace TQueryReport
