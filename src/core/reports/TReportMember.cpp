#include "TReportMember.h"

QString TReportMember::BaseSql(const TDialect &dialect) const {
    const QString select = SelectFor ? SelectFor(dialect) : Select;
    return Shape.GroupBy.isEmpty() ? select : select + QStringLiteral(" WHERE 1=1") + Shape.GroupBy;
}

QPair<QDate, QDate> TReportMember::DefaultPeriod(const QDate &today) const {
    QPair<QDate, QDate> period = TQueryReport::DefaultPeriod(today, WholeYear);
    if (EndsToday)
        period.second = today;
    return period;
}
