#include "TReportMember.h"

QString TReportMember::BaseSql(const TDialect &dialect) const {
    const QString select = SelectFor ? SelectFor(dialect) : Select;
    return Shape.GroupBy.isEmpty() ? select : select + QStringLiteral(" WHERE 1=1") + Shape.GroupBy;
}
