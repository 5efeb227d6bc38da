#pragma once

#include "../datastore/TResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>

// A table as the user sees it, ready for a spreadsheet: titles, then rows. A number cell is a
// TDecimal-compatible text or number with the display decimals of its column.
struct TSheet {
    QString Name; // sheet name (the page caption)
    QStringList Titles;
    QList<int> NumberDecimals; // per column: -1 text, otherwise a number shown with that many decimals
    QList<QVariantList> Rows;
    // Further rows after Rows, read one at a time so that a long list is never held in memory:
    // each call fills the next row and returns false after the last.
    std::function<bool(QVariantList &row)> MoreRows;
};

// Spreadsheet files: the legacy .xls (BIFF8, written by our own writer) and .xlsx.
//
// A sheet holds at most 65,536 rows in .xls and 1,048,576 in .xlsx, the titles included. Longer
// lists go on: the next sheet is named "<name>(2)", then "(3)", each again with the titles, so
// that an export never loses rows.
namespace TSheetWriter {
inline constexpr int XlsMaxRows = 65536;
inline constexpr int XlsxMaxRows = 1048576;

// The export's name rule: ".xls" is appended when the name does not contain ".xls" (letter case
// counts, as the rule is written).
QString ExportFileName(const QString &chosen);
// The name written for the chosen name and file type: the 2007 type (xlsx) keeps a name that
// already names a spreadsheet (".xls"/".xlsx" in any case) and appends ".xlsx" otherwise; the
// legacy type follows ExportFileName.
QString ExportFileName(const QString &chosen, bool xlsx);
TResult WriteXls(const QString &fileName, const TSheet &sheet);
TResult WriteXlsx(const QString &fileName, const TSheet &sheet);
// By the file name's ending: .xlsx, otherwise .xls.
TResult Write(const QString &fileName, const TSheet &sheet);

// A valid sheet name from a caption: at most 31 characters, none of []:*?/\ ; "Sheet1" when
// nothing is left. part > 1 gives the name of a continuation sheet.
QString SheetName(const QString &caption, int part = 1);
} // namespace TSheetWriter
