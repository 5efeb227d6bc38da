#pragma once

#include "TGridColKind.h"
#include "TSheetWriter.h"

#include <QList>
#include <QString>
#include <QStringList>

class TGridSource;

// A list as a spreadsheet: what a grid exports.
namespace TGridExport {
// The rows of the source as a sheet: the columns (field indexes) in the order given, their
// titles, numbers as numbers rounded to the decimals shown, everything else as shown. The rows
// are read in one pass while the sheet is written.
TSheet Sheet(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
             const QStringList &titles, const QString &sheetName);
} // namespace TGridExport
