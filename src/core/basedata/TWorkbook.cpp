/*
 * Turns a sheet cell into text for title and emptiness tests; a null or invalid cell gives empty
 * text, and whole numbers lose their decimals.
 */
#include "TWorkbook.h"

#include <cmath>

int TSheetTable::ColumnIndex(const QString &name) const { return Columns.indexOf(name); }

QString TWorkbook::CellText(const QVariant &cell) {
    if (!cell.isValid() || cell.isNull())
        return {};
    if (cell.typeId() == QMetaType::Double) {
        const double v = cell.toDouble();
        // 9e15 stays below 2^53, so every whole double here converts to qint64 exactly, e.g.
        // 6901234567890.0 gives "6901234567890".
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15)
            return QString::number(static_cast<qint64>(v));
        return QString::number(v, 'g', 15);
    }
    return cell.toString();
}

bool TWorkbook::IsEmptyCell(const QVariant &cell) { return CellText(cell).trimmed().isEmpty(); }
