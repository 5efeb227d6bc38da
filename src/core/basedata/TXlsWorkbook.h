#pragma once

#include "TWorkbook.h"

// A workbook of the older .xls formats (Excel 5.0/95 and before), read with FreeXL. Excel
// 97-2003 workbooks are TBiff8Workbook's.
class TXlsWorkbook : public TWorkbook {
public:
    ~TXlsWorkbook() override;
    static std::unique_ptr<TXlsWorkbook> Open(const QString &fileName, QString *error);

    QStringList SheetNames() const override { return FSheets; }
    bool ReadSheet(const QString &name, TSheetTable &table, QString *error,
                   const TProgress &progress) override;

private:
    const void *FHandle = nullptr;
    QStringList FSheets;
};
