/*
 * Converts database values into report values and turns report values back into the text a filled
 * report shows.
 */
#include "TReportValue.h"

#include "../datastore/Common.h"
#include "../datastore/TDialect.h"

TReportValue TReportValue::FromData(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    // TDecimal is checked first, by its meta type, because it is not a built-in type the switch
    // could name.
    if (v.metaType() == QMetaType::fromType<TDecimal>())
        return TReportValue::Num(v.value<TDecimal>());
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return TReportValue::Num(TDecimal::FromVariant(v));
    case QMetaType::Bool:
        return TReportValue::Truth(v.toBool());
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        TReportValue r;
        r.K = TReportValue::DateTime;
        r.D = TDialect::ToDateTime(v);
        return r;
    }
    default:
        // Strings and every other type are kept as their toString text.
        return TReportValue::Str(v.toString());
    }
}

QString TReportValue::Display() const {
    switch (K) {
    case TReportValue::Null:
        return {};
    case TReportValue::Number:
        return N.ToPlainText();
    case TReportValue::Text:
        return S;
    case TReportValue::Bool:
        return B ? QStringLiteral("是") : QStringLiteral("否");
    case TReportValue::DateTime:
        // A value at exactly midnight is shown as a date alone, so dates from the data print
        // without a time.
        return D.time() == QTime(0, 0) ? FormatDate(D.date()) : FormatDateTime(D);
    }
    return {};
}

bool TReportValue::IsBlank() const {
    // Zero and false are not blank; only Null and text made of blanks are.
    return K == TReportValue::Null || (K == TReportValue::Text && S.trimmed().isEmpty());
}
