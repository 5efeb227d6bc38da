#pragma once

#include "../datastore/TDecimal.h"

#include <QDateTime>
#include <QString>
#include <QVariant>

// A value while a template is filled in: a number (exact), text, yes/no, a date, or nothing.
struct TReportValue {
    enum Kind { Null, Number, Text, Bool, DateTime } K = Null;
    TDecimal N;
    QString S;
    bool B = false;
    QDateTime D;

    static TReportValue Num(const TDecimal &d) {
        TReportValue v;
        v.K = Number;
        v.N = d;
        return v;
    }
    static TReportValue Str(const QString &s) {
        TReportValue v;
        v.K = Text;
        v.S = s;
        return v;
    }
    static TReportValue Truth(bool b) {
        TReportValue v;
        v.K = Bool;
        v.B = b;
        return v;
    }
    // A value of the report's data as an expression sees it.
    static TReportValue FromData(const QVariant &v);
    // As the report shows it.
    QString Display() const;
    // Nothing, or text of blanks only.
    bool IsBlank() const;
};
