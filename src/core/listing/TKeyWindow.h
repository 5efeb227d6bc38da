#pragma once

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>

// The keys of a stretch of a list's order, around the rows last asked for: a page far from both
// ends of a long list is found by reading its keys alone with an offset (along an index of the
// order's columns that holds the key, without touching a row), and then its rows by key; pages
// near it come from the keys in memory. A stretch is read from whichever end of the list is
// nearer, so no offset walks more than half of it. Made afresh for every open and order.
class TKeyWindow {
public:
    // Runs a statement on the list's connection (q made afresh, forward only) with the list's
    // condition and the extra values bound; throws TDbError.
    using TRun =
        std::function<void(QSqlQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &extra)>;

    // Keys read at once: some pages either side of the one asked for.
    static constexpr int Span = 2000;

    // key: the result column that tells the rows apart (a plain name); statement: the list's
    // statement with its condition; order and reversed: its ORDER BY terms by name, forwards and
    // backwards; rows: the list's count.
    TKeyWindow(const QString &key, const QString &statement, const QString &order, const QString &reversed,
               int rows)
        : FKey(key), FStatement(statement), FOrder(order), FReversed(reversed), FRows(rows) {}

    // The keys of the rows [first, first + count), read when the stretch in memory does not hold
    // them. Throws TDbError.
    QVariantList Keys(int first, int count, const TRun &run);

private:
    QString FKey, FStatement, FOrder, FReversed;
    int FRows = 0;
    int FFirst = 0;     // the row number of FHeld's first key
    QVariantList FHeld; // keys in the list's order
};
