/*
 * Estimates how the values of a server table column are spread, using the statistics PostgreSQL
 * keeps in pg_stats and pg_class. Read turns those statistics into weighted sample values and a
 * row count. RowsBefore uses them to estimate how many rows sort before a given text.
 */
#include "TColumnSample.h"

#include "TKeptSample.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"

#include <QStringList>

double TColumnSample::RowsBefore(const QString &value) const {
    if (IsEmpty())
        return -1;
    // Rows times the share that Share returns for sample values sorting before value, case
    // ignored; e.g. 1000 rows and a share of 0.25 give 250.
    return Rows * Share([&](const QString &v) { return v.compare(value, Qt::CaseInsensitive) < 0; });
}

TColumnSample TColumnSample::Read(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column) {
    TColumnSample sample;
    if (!d.IsServer())
        return sample;
    // Commonest values with their shares, then the bounds, then the share of nulls and the rows.
    const QString stats = QStringLiteral("s.schemaname = current_schema() AND s.tablename = lower(:t) AND s.attname = "
                                         "lower(:c)");
    try {
        // Each branch tags its rows 0 to 3, so one query returns the common values, the histogram
        // bounds, the null fraction and the table's row estimate. The casts turn the anyarray
        // columns into text arrays.
        TQuery q(db, QStringLiteral("SELECT 0, m.v, m.f FROM pg_stats AS s, unnest(s.most_common_vals::text::text[], "
                                    "s.most_common_freqs) AS m(v, f) WHERE %1 UNION ALL SELECT 1, b, NULL FROM pg_stats "
                                    "AS s, unnest(s.histogram_bounds::text::text[]) AS b WHERE %1 UNION ALL SELECT 2, "
                                    "NULL, s.null_frac FROM pg_stats AS s WHERE %1 UNION ALL SELECT 3, NULL, c.reltuples "
                                    "FROM pg_class AS c WHERE c.oid = to_regclass(lower(:t))")
                         .arg(stats));
        q.Bind(QStringLiteral("t"), table).Bind(QStringLiteral("c"), column).Exec();
        QStringList bounds;
        double common = 0, nulls = 0;
        while (q.Next()) {
            switch (q.Value(0).toInt()) {
            case 0:
                sample.Values.append({q.Value(1).toString(), q.Value(2).toDouble()});
                common += q.Value(2).toDouble();
                break;
            case 1:
                bounds << q.Value(1).toString();
                break;
            case 2:
                nulls = q.Value(2).toDouble();
                break;
            default:
                sample.Rows = q.Value(2).toDouble();
            }
        }
        // Each bound stands for an equal share of the rest.
        const double each = bounds.isEmpty() ? 0 : qMax(0.0, 1 - common - nulls) / double(bounds.size());
        for (const QString &b : bounds)
            sample.Values.append({b, each});
        // A table without a positive row estimate gives an empty sample, and so does a database
        // error.
        if (sample.Rows <= 0)
            sample.Values.clear();
    } catch (const TDbError &) {
        sample.Values.clear();
    }
    return sample;
}

TColumnSample TColumnSample::Kept(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column) {
    if (!d.IsServer())
        return {};
    return KeptSample<TColumnSample>(db, {table, column}, [&] { return Read(db, d, table, column); });
}
