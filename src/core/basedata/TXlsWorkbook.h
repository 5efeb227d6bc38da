#pragma once

#include "TWorkbook.h"

// A legacy .xls workbook (BIFF8), read with FreeXL.
class TXlsWorkbook : public TWorkbook {
public:
    ~TXlsWorkbook() override;
    static std::unique_ptr<TXlsWorkbook> Open(const QString &fileName, QString *error);

    QStringList SheetNames() const override { return FSheets; }
    bool ReadSheet(const QString &name, TSheetTable &table, QString *error, const TProgress &progress) override;

private:
    const void *FHandle = nullptr;
    QStringList FSheets;
};
