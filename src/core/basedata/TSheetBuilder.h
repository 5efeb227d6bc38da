#pragma once

#include "TWorkbook.h"

#include <QHash>
#include <QList>
#include <QPair>

// A sheet gathered from the cells a reader finds, into a TSheetTable. Only cells that hold a
// value are kept, and only under a column that the first row titles: the import maps columns by
// their titles, and a stray cell far out (a format someone left at XFD1048576) must not make the
// table as wide or as long as the sheet can be. Rows come as the file has them, usually in order.
class TSheetBuilder {
public:
    // The largest sheet either format holds; cells past it come from a damaged file.
    static constexpr int MaxRows = 1048576;
    static constexpr int MaxColumns = 16384;

    // row 0 holds the titles. A null value, and a cell outside the sheet, are left out.
    void Add(int row, int column, const QVariant &value);
    // The titles, and a row for every sheet row up to the last one that has a value under a
    // title (the rows between without one share a single row of nulls).
    TSheetTable Take();

private:
    void SettleTitles();

    QHash<int, QVariant> FTitles;
    int FWidth = -1; // -1 until the titles are settled
    using TRow = QPair<int, QList<QPair<int, QVariant>>>;
    QList<TRow> FRows; // by row number; each row's cells in the order found
};
