#include "TSheetBuilder.h"

#include <algorithm>

void TSheetBuilder::SettleTitles() {
    FWidth = 0;
    for (auto it = FTitles.cbegin(); it != FTitles.cend(); ++it)
        if (!TWorkbook::IsEmptyCell(it.value()))
            FWidth = qMax(FWidth, it.key() + 1);
}

void TSheetBuilder::Add(int row, int column, const QVariant &value) {
    if (!value.isValid() || value.isNull() || row < 0 || row >= MaxRows || column < 0 || column >= MaxColumns)
        return;
    if (row == 0) {
        FTitles.insert(column, value);
        if (FWidth >= 0 && column >= FWidth && !TWorkbook::IsEmptyCell(value))
            FWidth = column + 1; // a title after the first records: the sheet's rows are out of order
        return;
    }
    // The titles come first in every file that keeps its rows in order.
    if (FWidth < 0)
        SettleTitles();
    if (column >= FWidth)
        return;
    if (FRows.isEmpty() || FRows.last().first < row) {
        FRows.append({row, {{column, value}}});
        return;
    }
    auto at =
        std::lower_bound(FRows.begin(), FRows.end(), row, [](const TRow &r, int n) { return r.first < n; });
    if (at != FRows.end() && at->first == row)
        at->second.append({column, value});
    else
        FRows.insert(at, {row, {{column, value}}});
}

TSheetTable TSheetBuilder::Take() {
    if (FWidth < 0)
        SettleTitles();
    TSheetTable t;
    for (int c = 0; c < FWidth; ++c)
        t.Columns << TWorkbook::CellText(FTitles.value(c)).trimmed();
    const QVariantList blank(FWidth);
    if (!FRows.isEmpty())
        t.Rows.reserve(FRows.last().first);
    for (const TRow &r : std::as_const(FRows)) {
        while (t.Rows.size() < r.first - 1)
            t.Rows.append(blank);
        QVariantList row(FWidth);
        // A cell given twice keeps the later value, as a reader that overwrote it would.
        for (const auto &cell : r.second)
            if (cell.first < FWidth)
                row[cell.first] = cell.second;
        t.Rows.append(row);
    }
    FTitles.clear();
    FRows.clear();
    FWidth = -1;
    return t;
}
