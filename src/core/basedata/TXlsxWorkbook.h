#pragma once

#include "TWorkbook.h"

#include <QHash>

// An Office Open XML workbook (.xlsx): a zip of XML parts, each streamed through Qt's XML stream
// reader, so memory follows the cells kept, not the file. The zip is read with the minizip library
// that the spreadsheet writer already uses (QuaZip carries its own copy of the same C functions,
// and the two cannot live in one process: the writer would call QuaZip's).
class TXlsxWorkbook : public TWorkbook {
public:
    // A part that unpacks to more is refused before it is read (and its reading stops there
    // should its header lie): the shared strings are held in memory whole.
    static constexpr qint64 MaxPartBytes = qint64(256) << 20;

    ~TXlsxWorkbook() override;
    static std::unique_ptr<TXlsxWorkbook> Open(const QString &fileName, QString *error);

    QStringList SheetNames() const override { return FSheets; }
    bool ReadSheet(const QString &name, TSheetTable &table, QString *error, const TProgress &progress) override;

private:
    bool ReadWorkbookParts(QString *error);

    void *FZip = nullptr; // unzFile
    QStringList FSheets;
    QHash<QString, QString> FSheetPart; // sheet name -> part path in the zip
    QStringList FShared;                // shared strings
};
