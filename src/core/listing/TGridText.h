#pragma once

#include "TGridColKind.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TNumberPatterns.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TGridSource;

// What a grid shows and exports, decided here so that the widget only draws it.
namespace TGridText {
// The number pattern of a kind from the settings (sCountFormat, sPriceFormat, sMoneyFormat);
// "0" for whole numbers; empty for text and dates.
QString Pattern(TGridColKind kind, const TNumberPatterns &patterns);
// Decimals a number kind shows; -1 for text and dates.
int Decimals(TGridColKind kind, const TNumberPatterns &patterns);
bool IsNumber(TGridColKind kind);
// The kind of a column no page has set: dates for date-time values (by the driver's type, or by
// the schema's column of that name, since SQLite reports its dates as text); text otherwise.
TGridColKind DefaultKind(const TGridSource &source, int column);
// A value as the grid shows it: numbers with the kind's pattern, dates as yyyy-MM-dd (with
// hh:mm:ss for a date-time whose time is not midnight), other values as text. NULL is empty.
QString CellText(const QVariant &value, TGridColKind kind, const TNumberPatterns &patterns);
// The text a column of that kind is made wide enough for before its rows are read: any date, and
// numbers up to ten million (money) or a hundred thousand (prices, counts) in the patterns; empty
// for texts. A list read page by page cannot measure its values, and a cut amount misleads.
QString KindSample(TGridColKind kind, const TNumberPatterns &patterns);
// A footer sum with the column's pattern (text columns: two decimals).
QString SumText(const TDecimal &sum, TGridColKind kind, const TNumberPatterns &patterns);
// The length of a text in bytes of the legacy Chinese code page: a character outside ASCII
// counts 2.
int ByteLength(const QString &text);
// Column widths in characters by the fitting rule: the start width is the title's byte length,
// or 10 when the current row's value is empty; every row's trimmed text raises it; 2 is added.
// columns are field indexes of the source. A footer text (per column, may be empty) raises the
// width too, so that a total is never cut.
QList<int> FitWidths(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
                     const QStringList &titles, int currentRow, const QStringList &footers = {});
// The footer of a grid: for each of the columns (field indexes) whose title or field name is in
// the comma-separated list (case ignored), the exact sum as shown. Errors give no sums.
QHash<int, QString> FooterSums(const TGridSource &source, const QList<int> &columns,
                               const QList<TGridColKind> &kinds, const QStringList &titles,
                               const QString &sumTitles);
} // namespace TGridText
