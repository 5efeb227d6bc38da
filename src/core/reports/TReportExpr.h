#pragma once

#include "../datastore/TDecimal.h"

#include <QList>
#include <QString>
#include <memory>

struct TReportExpr;
using TReportExprPtr = std::shared_ptr<const TReportExpr>;

enum class TReportExprKind { Number, Text, Variable, Field, Call, Negate, Binary };

// An expression of a template, the text in square brackets: parsed when the template is read
// (a broken one fails then), evaluated wherever the report is filled.
struct TReportExpr {
    TReportExprKind Kind = TReportExprKind::Number;
    int Line = 0;
    QString Source; // the whole bracket, for messages
    TDecimal Number;
    QString Text;   // text literal, variable, data set, function (upper case) or operator
    QString Column; // the column of a field
    QList<TReportExprPtr> Args;

    // The text between the brackets, found at that line of the template. Throws TReportError.
    static TReportExprPtr Parse(const QString &text, int line);
};
