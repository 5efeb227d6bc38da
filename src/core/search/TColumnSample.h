#pragma once

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>

class TDialect;

// What the server's statistics tell of a column's values: its commonest values with their shares
// of the rows, and the bounds that cut the other values into runs of equal rows, each with the
// share of such a run. Empty on the file, or before the server first gathers its statistics.
struct TColumnSample {
    double Rows = 0; // the table's rows as last estimated
    QList<QPair<QString, double>> Values;
    bool IsEmpty() const { return Values.isEmpty(); }
    // The share of the rows whose value meets test.
    template <typename F> double Share(F test) const {
        double share = 0;
        for (const auto &[value, weight] : Values)
            if (test(value))
                share += weight;
        return share;
    }
    // About how many rows have a value before value, compared without regard to case; -1 when
    // nothing is known.
    double RowsBefore(const QString &value) const;

    static TColumnSample Read(const QSqlDatabase &db, const TDialect &dialect, const QString &table,
                              const QString &column);
    // The same, read once in a few minutes for each database (reading it costs about what a search
    // does; the server gathers its statistics again only after many rows have changed), and again
    // after a few seconds while there are none.
    static TColumnSample Kept(const QSqlDatabase &db, const TDialect &dialect, const QString &table,
                              const QString &column);
};
