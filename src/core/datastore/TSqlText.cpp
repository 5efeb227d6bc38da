/*
 * Collects SQL text together with its named values. Param issues a fresh placeholder for each
 * value, += joins both the text and the value lists, and BindTo binds every value through Bound
 * when the query runs.
 */
#include "TSqlText.h"

#include <QAtomicInt>

namespace {
QAtomicInt GParamCounter;
}

QString TSqlText::Param(const QVariant &value) {
    // The counter is atomic and shared by the whole process, so every call gets a new name (:wv0,
    // :wv1, …) whatever piece or thread asks.
    const QString name = QStringLiteral(":wv%1").arg(GParamCounter.fetchAndAddOrdered(1));
    FValues.append({name, value});
    return name;
}

TSqlText &TSqlText::operator+=(const TSqlText &other) {
    FSql += other.FSql;
    FValues += other.FValues;
    return *this;
}

QString TSqlText::RefusedValue(const QList<QVariant> &values) {
    for (const QVariant &v : values)
        if (v.typeId() == QMetaType::QString && v.toString().contains(QChar(0)))
            return NulRefused;
    return {};
}

QVariant TSqlText::Bound(const QVariant &value) {
    if (!value.isNull() && value.typeId() == QMetaType::QString && value.toString().isNull())
        return QVariant(QStringLiteral(""));
    return value;
}

void TSqlText::BindTo(QSqlQuery &q) const {
    for (const auto &[name, value] : FValues)
        q.bindValue(name, Bound(value));
}
