#pragma once

#include "TWorkbook.h"

#include <QByteArray>
#include <QHash>
#include <QList>

// An Excel 97-2003 workbook (BIFF8: the "Workbook" stream of a compound file), read record by
// record. FreeXL 1.0.6 cannot read what Excel writes every day: a shared string that runs over
// more than one continuation record (any text of more than some 4,000 Chinese or 8,000 Latin
// characters may) makes it drop the whole workbook while it reports success, or else cut the
// text short without a word; a cell outside the size its sheet declares makes it drop the
// workbook too; and it leaves formula cells empty. Here every text is read whole, a formula cell
// gives the value Excel last computed for it, and every cell is read where it is. Numbers in a
// date or time format come out as the text FreeXL gives for them ("2024-03-05",
// "2024-03-05 09:30:00", "09:30:00"). FreeXL still reads the older formats (TXlsWorkbook).
class TBiff8Workbook : public TWorkbook {
public:
    // The workbook stream is held in memory while the workbook is open.
    static constexpr qint64 MaxStreamBytes = qint64(256) << 20;

    enum class TOpened {
        Book,     // book is set
        NotBiff8, // no compound file, or an older stream (Excel 5.0/95 and before): for FreeXL
        Refused,  // a damaged or unreadable file: the reason is in error
    };
    static TOpened Open(const QString &fileName, std::unique_ptr<TBiff8Workbook> &book, QString *error);

    QStringList SheetNames() const override;
    bool ReadSheet(const QString &name, TSheetTable &table, QString *error,
                   const TProgress &progress) override;

    // How a cell format shows a number: as the number, or as a date, a date and time, a time.
    enum class TDateKind : quint8 { None, Date, DateTime, Time };

private:
    struct TSheetEntry {
        QString Name;
        quint32 Offset; // of its BOF record in the stream
    };

    QString ReadGlobals();
    TDateKind DateKindOfXf(int xf) const;
    QVariant NumberCell(double value, int xf) const;

    QByteArray FStream;
    QList<TSheetEntry> FSheets;
    QStringList FShared;
    QList<quint16> FXfFormats;          // the number format of each cell format
    QHash<int, TDateKind> FDateFormats; // the workbook's own formats that show dates or times
    bool F1904 = false;
};
