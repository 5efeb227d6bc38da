#pragma once

#include "TReportExpr.h"

#include <QList>
#include <QString>

enum class TReportBandKind { Detail, Pad, Columns, ColumnSums };

// A piece of a parsed template: literal text, an expression, or a band whose children repeat
// per detail row, padding line or detail column.
struct TReportNode {
    enum Kind { Literal, Expression, Repeat } K = Literal;
    QString Text;
    TReportExprPtr Expr;
    TReportBandKind Band = TReportBandKind::Detail;
    QList<TReportNode> Children;
};
