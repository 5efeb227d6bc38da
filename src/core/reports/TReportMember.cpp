#include "TReportMember.h"

QString TReportMember::BaseSql(const TDialect &dialect) const {
    QString select = SelectFor ? SelectFor(dialect) : Select;
    // On the server a bill's lines are found through the index of their code's key: the citext
    // key lowers both codes at every comparison, and a month's lines looked up through it cost as
    // much as hashing every line of the table.
    if (dialect.IsServer())
        select.replace(QStringLiteral("ON a.BillCode=b.BillCode"),
                       QStringLiteral("ON ") + dialect.CodeKey(QStringLiteral("a.BillCode")) + QLatin1Char('=') +
                           dialect.CodeKey(QStringLiteral("b.BillCode")));
    return Shape.GroupBy.isEmpty() ? select : select + QStringLiteral(" WHERE 1=1") + Shape.GroupBy;
}

QPair<QDate, QDate> TReportMember::DefaultPeriod(const QDate &today) const {
    QPair<QDate, QDate> period = TQueryReport::DefaultPeriod(today, WholeYear);
    if (EndsToday)
        period.second = today;
    return period;
}
