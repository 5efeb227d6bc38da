// The sums of a list's columns over every row of its condition, and the test of a column
// holding one value: aggregates over the list's statement, exact on both engines.
#include "TGridSource.h"

#include "../datastore/TDbError.h"
#include "../datastore/TRoundTrips.h"

#include <QSqlError>
#include <QSqlQuery>

// A sum as the aggregate hands it over: a whole number of ten-thousandths.
int64_t TGridSource::RawSum(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const qlonglong whole = v.toString().toLongLong(&ok);
    if (ok)
        return whole;
    const auto d = TDecimal::Parse(v.toString());
    return d ? d->Raw() / TDecimal::Scale : 0;
}

QVector<TDecimal> TGridSource::Sums(const QStringList &fields) const {
    QList<int> columns;
    for (const QString &f : fields)
        columns << FieldIndex(f);
    return SumsAt(columns);
}

// Each value rounded to ten-thousandths and added as a whole number: exact on both engines
// (SQLite keeps NUMERIC values as binary fractions, and some columns are floating point).
QString TGridSource::SumExpression(int column) const {
    const QString col = QStringLiteral("c%1").arg(column + 1);
    return TRoundTrips::IsServer(FDb) ? QStringLiteral("SUM(ROUND(CAST(%1 AS NUMERIC)*10000))").arg(col)
                         : QStringLiteral("SUM(CAST(ROUND(%1*10000) AS INTEGER))").arg(col);
}

bool TGridSource::SumsReadWhole(const QList<int> &columns) const {
    for (const int c : columns)
        if (c >= 0 && c < FFields.size() && FWholeSums.contains(FFields[c], Qt::CaseInsensitive))
            return true;
    return false;
}

// A column list on the common table expression names every column by position, whatever the
// statement calls it (aliases, names that occur twice).
QString TGridSource::Aggregate(const QStringList &exprs, bool sums) const {
    QStringList names;
    for (int i = 0; i < FFields.size(); ++i)
        names << QStringLiteral("c%1").arg(i + 1);
    const QString rows = sums && !FWholeSql.isEmpty() && !FUnion ? WithCondition(FWholeSql) : Statement();
    return QStringLiteral("WITH wms_t(") + names.join(QLatin1Char(',')) + QStringLiteral(") AS (") + rows +
           QStringLiteral(") SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM wms_t");
}

QVector<TDecimal> TGridSource::SumsAt(const QList<int> &columns) const {
    QVector<TDecimal> sums(columns.size());
    if (!FOpen)
        return sums;
    if (FReadWhole) {
        // The same rule as the aggregate below: each value to ten-thousandths, then added.
        for (const QVariantList &row : Whole())
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i] >= 0 && columns[i] < row.size())
                    sums[i] = sums[i] + TDecimal::FromVariant(row[columns[i]]);
        return sums;
    }
    bool cached = true;
    for (const int c : columns)
        cached = cached && (c < 0 || c >= FFields.size() || FOpenSums.contains(c));
    if (cached) {
        for (int i = 0; i < columns.size(); ++i)
            sums[i] = FOpenSums.value(columns[i]);
        return sums;
    }
    QStringList exprs;
    QList<int> places, summed;
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        if (c < 0 || c >= FFields.size())
            continue;
        exprs << SumExpression(c);
        places << i;
        summed << c;
    }
    if (exprs.isEmpty())
        return sums;
    const QString sql = Aggregate(exprs, SumsReadWhole(summed));
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    Run(q, sql);
    if (!q.next())
        throw TDbError::From(q.lastError());
    for (int j = 0; j < places.size(); ++j)
        sums[places[j]] = TDecimal::FromRaw(RawSum(q.value(j)));
    return sums;
}

bool TGridSource::SharesValue(int column) const {
    if (!FOpen || column < 0 || column >= FFields.size())
        return true;
    if (FReadWhole) {
        QString first;
        bool seen = false;
        for (const QVariantList &row : Whole()) {
            const QString v = row.value(column).toString().trimmed();
            if (v.isEmpty())
                continue;
            if (seen && v != first)
                return false;
            first = v;
            seen = true;
        }
        return true;
    }
    const QString col = QStringLiteral("NULLIF(TRIM(c%1), '')").arg(column + 1);
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    Run(q, Aggregate({QStringLiteral("MIN(%1)").arg(col), QStringLiteral("MAX(%1)").arg(col)}));
    if (!q.next())
        throw TDbError::From(q.lastError());
    return q.value(0).isNull() || q.value(0).toString() == q.value(1).toString();
}
