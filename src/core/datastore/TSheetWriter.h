#pragma once

#include "TResult.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

// A table as the user sees it, ready for a spreadsheet: titles, then rows. A number cell is a
// TDecimal-compatible text or number with the display decimals of its column.
struct TSheet {
    QString Name;                // sheet name (the page caption)
    QStringList Titles;
    QList<int> NumberDecimals;   // per column: -1 text, otherwise a number shown with that many decimals
    QList<QVariantList> Rows;
};

// Spreadsheet files: the legacy .xls (BIFF8, written by our own writer) and .xlsx.
namespace TSheetWriter {
// The export's name rule: ".xls" is appended when the name does not contain ".xls".
QString ExportFileName(const QString &chosen);
TResult WriteXls(const QString &fileName, const TSheet &sheet);
TResult WriteXlsx(const QString &fileName, const TSheet &sheet);
// By the file name's ending: .xlsx, otherwise .xls.
TResult Write(const QString &fileName, const TSheet &sheet);
} // namespace TSheetWriter
