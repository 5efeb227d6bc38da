#pragma once

#include "TDecimal.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

// The rows behind a list grid: a base statement, the condition of the last refresh and the
// sort order, read a page at a time so that a list of a million rows opens at once and keeps
// its memory constant. Column sums come from one aggregate statement over the same rows.
// Throws TDbError.
class TGridSource {
public:
    TGridSource(const QSqlDatabase &db, const QString &baseSql);

    const QString &BaseSql() const { return FBaseSql; }
    // The base statement cut before its first WHERE (any case), as the lists' refresh does.
    QString StatementWithout() const;
    // A condition text that starts with " WHERE ..." (or is empty for every row).
    void SetWhere(const QString &where);
    const QString &Where() const { return FWhere; }
    // Sorts by a column of the result (checked against the result's columns; anything else is
    // ignored); an empty column returns to the statement's own order.
    void SetOrder(const QString &column, bool descending);
    QString OrderColumn() const { return FOrderColumn; }
    bool OrderDescending() const { return FOrderDesc; }

    // Runs the statement anew: column names, row count. Pages read before are dropped.
    void Open();
    bool IsOpen() const { return FOpen; }
    QStringList FieldNames() const { return FFields; }
    int FieldIndex(const QString &name) const; // without regard to case; -1 when absent
    int RowCount() const { return FRowCount; }
    // Rows [first, first + count), each a list of values in field order.
    QList<QVariantList> Rows(int first, int count) const;
    QVariant Value(int row, const QString &field) const;
    // Sums of the named columns over every row of the current condition, exact.
    QVector<TDecimal> Sums(const QStringList &fields) const;

    // The full statement of the current condition and order (for export and printing).
    QString CurrentSql() const;

private:
    QSqlDatabase FDb;
    QString FBaseSql;
    QString FWhere;
    QString FOrderColumn;
    bool FOrderDesc = false;
    bool FOpen = false;
    QStringList FFields;
    int FRowCount = 0;
    mutable int FCacheFirst = -1;
    mutable QList<QVariantList> FCache;
};
