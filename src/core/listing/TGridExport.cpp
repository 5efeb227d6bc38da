/*
 * Builds a sheet from a grid source. The decimals of each exported column come from its kind. A
 * row callback then reads the source once, on demand, and converts each picked field to text as
 * the grid shows it or to a rounded number.
 */
#include "TGridExport.h"

#include "TGridSource.h"
#include "TGridText.h"
#include "../datastore/TDecimal.h"

namespace TGridExport {

TSheet Sheet(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
             const QStringList &titles, const QString &sheetName) {
    TSheet sheet;
    sheet.Name = sheetName;
    sheet.Titles = titles;
    for (int i = 0; i < columns.size(); ++i)
        sheet.NumberDecimals << TGridText::Decimals(kinds.value(i, TGridColKind::Text), source.Patterns());
    // A closed or empty source gives a sheet with titles and decimals but no row callback.
    if (!source.IsOpen() || source.RowCount() == 0)
        return sheet;
    auto next = source.ReadAll();
    const QList<int> decimals = sheet.NumberDecimals;
    // The callback captures copies of the lists and the patterns, so it does not depend on the
    // caller's arguments after Sheet returns.
    sheet.MoreRows = [next, columns, kinds, decimals, patterns = source.Patterns()](QVariantList &out) {
        QVariantList row;
        if (!next(row))
            return false;
        out.clear();
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = row.value(columns[i]);
            const TGridColKind kind = kinds.value(i, TGridColKind::Text);
            // A text column (decimals -1) gets the grid's cell text; a null or invalid cell in any
            // column becomes an empty value.
            if (decimals[i] < 0 || v.isNull() || !v.isValid()) {
                out << (v.isNull() || !v.isValid() ? QVariant() : QVariant(TGridText::CellText(v, kind, patterns)));
                continue;
            }
            // A text that does not parse as a decimal is kept as it is, unrounded, rather than
            // turned into a number.
            if (v.typeId() == QMetaType::QString && !TDecimal::Parse(v.toString())) {
                out << v.toString();
                continue;
            }
            // The number the grid shows, not more: sums in the sheet agree with what was seen.
            out << TDecimal::FromVariant(v).Round(decimals[i]).ToSqlText();
        }
        return true;
    };
    return sheet;
}

} // namespace TGridExport
