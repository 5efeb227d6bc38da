#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

// One sheet read as a table: the first row gives the column names, each further row is a
// record. A cell is null (an invalid QVariant), a text (QString) or a number (double).
struct TSheetTable {
    QStringList Columns;
    QList<QVariantList> Rows;

    int ColumnIndex(const QString &name) const; // -1 when the sheet has no such column
};

// A spreadsheet workbook open for reading (TWorkbookFile opens one of either kind).
class TWorkbook {
public:
    virtual ~TWorkbook() = default;

    // Reading goes on while it returns true: done and total count rows.
    using TProgress = std::function<bool(qint64 done, qint64 total)>;

    virtual QStringList SheetNames() const = 0;
    // False with the reason in error (a damaged sheet, or cancelled through progress).
    virtual bool ReadSheet(const QString &name, TSheetTable &table, QString *error, const TProgress &progress = {}) = 0;

    // A cell as text: numbers that are whole come without decimals ("1001", "6901234567890",
    // never "1001.0" or "6.9e+12"), others with the digits they were written with.
    static QString CellText(const QVariant &cell);
    static bool IsEmptyCell(const QVariant &cell);
};
