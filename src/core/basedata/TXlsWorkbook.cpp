/*
 * Reads legacy Excel workbooks through the FreeXL C library. Open creates the FreeXL handle,
 * checks that it really opened, and caches the sheet names in file order. ReadSheet looks a name
 * up in that cache, selects the sheet by its position, fetches every cell of the sheet's
 * dimensions into a TSheetBuilder and returns the builder's table. Each FreeXL failure becomes a
 * message for the user with the numeric code appended. The object owns the handle and closes it on
 * destruction.
 */
#include "TXlsWorkbook.h"

#include "TSheetBuilder.h"

#include <QFile>
#include <freexl.h>

namespace {

// What a FreeXL error code means, in the user's words.
QString FreeXLWhat(int rc) {
    // Several related codes share one phrase; any code not listed falls to the generic text, so
    // new library codes still yield a message.
    switch (rc) {
    case FREEXL_NULL_HANDLE:
    case FREEXL_INVALID_HANDLE:
        return QStringLiteral("没有打开的工作簿");
    case FREEXL_INVALID_CFBF_HEADER:
    case FREEXL_CFBF_INVALID_SIGNATURE:
    case FREEXL_CFBF_INVALID_SECTOR_SIZE:
        return QStringLiteral("文件头不是 Excel 工作簿的文件头");
    case FREEXL_CFBF_READ_ERROR:
    case FREEXL_CFBF_SEEK_ERROR:
        return QStringLiteral("读取文件出错，文件可能不完整");
    case FREEXL_CFBF_EMPTY_FAT_CHAIN:
    case FREEXL_CFBF_ILLEGAL_FAT_ENTRY:
    case FREEXL_INVALID_MINI_STREAM:
    case FREEXL_CFBF_ILLEGAL_MINI_FAT_ENTRY:
        return QStringLiteral("文件结构已损坏");
    case FREEXL_BIFF_INVALID_BOF:
        return QStringLiteral("工作簿数据的开头已损坏");
    case FREEXL_BIFF_WORKBOOK_NOT_FOUND:
        return QStringLiteral("文件中没有工作簿数据");
    case FREEXL_BIFF_INVALID_SST:
    case FREEXL_BIFF_ILLEGAL_SST_INDEX:
        return QStringLiteral("共享字符串表已损坏");
    case FREEXL_BIFF_ILLEGAL_SHEET_INDEX:
    case FREEXL_BIFF_UNSELECTED_SHEET:
        return QStringLiteral("没有这个工作表");
    case FREEXL_INVALID_CHARACTER:
    case FREEXL_UNSUPPORTED_CHARSET:
        return QStringLiteral("文字的编码不对或不受支持");
    case FREEXL_ILLEGAL_CELL_ROW_COL:
        return QStringLiteral("单元格在工作表的范围之外");
    case FREEXL_ILLEGAL_RK_VALUE:
        return QStringLiteral("数值已损坏");
    case FREEXL_CRAFTED_FILE:
        return QStringLiteral("文件已严重损坏");
    default:
        return QStringLiteral("未知的错误");
    }
}

// Missing file and lack of memory get a sentence of their own; every other code is described by
// FreeXLWhat, followed by the number itself.
QString FreeXLError(int rc) {
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足。");
    default:
        return QStringLiteral("不是有效的 Excel 工作簿：%1（FreeXL 错误代码 %2）。")
            .arg(FreeXLWhat(rc))
            .arg(rc);
    }
}

} // namespace

// FHandle stays null when freexl_open failed or dropped the workbook, so only a handle that was
// actually opened is closed.
TXlsWorkbook::~TXlsWorkbook() {
    if (FHandle)
        freexl_close(FHandle);
}

std::unique_ptr<TXlsWorkbook> TXlsWorkbook::Open(const QString &fileName, QString *error) {
    // Sets the reason only when the caller passed somewhere to put it, and yields nullptr, so each
    // failure is a single return.
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return nullptr;
    };
    // The handle lives inside the owning object from the start, so a later failure (a sheet name
    // that cannot be read) still closes it when book is destroyed.
    auto book = std::unique_ptr<TXlsWorkbook>(new TXlsWorkbook);
    const int rc = freexl_open(QFile::encodeName(fileName).constData(), &book->FHandle);
    if (rc != FREEXL_OK)
        return fail(FreeXLError(rc));
    // FreeXL drops the workbook at a record it cannot parse, and then reports success all the same.
    if (!book->FHandle)
        return fail(QStringLiteral(
            "FreeXL 打开工作簿失败：它读到了不能解析的记录（文件可能已损坏），却没有说明是哪一条。"
            "请在 Excel 中把文件另存为 Excel 97-2003 或 2007 格式后再导入。"));
    unsigned int count = 0;
    if (const int info = freexl_get_info(book->FHandle, FREEXL_BIFF_SHEET_COUNT, &count); info != FREEXL_OK)
        return fail(QStringLiteral("FreeXL 不能读出工作表的数目：%1（错误代码 %2）。")
                        .arg(FreeXLWhat(info))
                        .arg(info));
    // The order here fixes each name's position in FSheets, which ReadSheet later passes back to
    // FreeXL as the sheet index.
    for (unsigned short i = 0; i < count; ++i) {
        const char *name = nullptr;
        // A success that leaves name null is treated as a failure too; the message counts sheets
        // from 1.
        if (const int got = freexl_get_worksheet_name(book->FHandle, i, &name); got != FREEXL_OK || !name)
            return fail(QStringLiteral("FreeXL 不能读出第 %1 个工作表的名称：%2（错误代码 %3）。")
                            .arg(i + 1)
                            .arg(FreeXLWhat(got))
                            .arg(got));
        book->FSheets << QString::fromUtf8(name);
    }
    return book;
}

bool TXlsWorkbook::ReadSheet(const QString &name, TSheetTable &table, QString *error,
                             const TProgress &progress) {
    // Cleared first, so every failure leaves an empty table rather than a previous sheet.
    table = {};
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    const int index = int(FSheets.indexOf(name));
    if (index < 0)
        return fail(QStringLiteral("工作簿中没有工作表“%1”。").arg(name));
    // Selecting makes this the active sheet, which the dimension and cell calls below read from;
    // they must follow it.
    if (const int rc = freexl_select_active_worksheet(FHandle, static_cast<unsigned short>(index));
        rc != FREEXL_OK)
        return fail(QStringLiteral("FreeXL 不能选中工作表“%1”：%2（错误代码 %3）。")
                        .arg(name, FreeXLWhat(rc))
                        .arg(rc));
    unsigned int rows = 0;
    unsigned short cols = 0;
    if (const int rc = freexl_worksheet_dimensions(FHandle, &rows, &cols); rc != FREEXL_OK)
        return fail(QStringLiteral("FreeXL 不能读出工作表“%1”的大小：%2（错误代码 %3）。")
                        .arg(name, FreeXLWhat(rc))
                        .arg(rc));
    // Integers are widened to double, the only number type TSheetTable holds. Dates and times
    // arrive as the text FreeXL formats. Any other type, such as a blank cell, becomes an invalid
    // QVariant, which Add drops.
    auto cell = [this](unsigned int r, unsigned short c, QVariant &out) {
        FreeXL_CellValue v;
        const int rc = freexl_get_cell_value(FHandle, r, c, &v);
        if (rc != FREEXL_OK)
            return rc;
        switch (v.type) {
        case FREEXL_CELL_INT:
            out = double(v.value.int_value);
            break;
        case FREEXL_CELL_DOUBLE:
            out = v.value.double_value;
            break;
        case FREEXL_CELL_TEXT:
        case FREEXL_CELL_SST_TEXT:
        case FREEXL_CELL_DATE:
        case FREEXL_CELL_DATETIME:
        case FREEXL_CELL_TIME:
            out = QString::fromUtf8(v.value.text_value);
            break;
        default:
            out = QVariant();
        }
        return int(FREEXL_OK);
    };
    TSheetBuilder sheet;
    // Row 0 reaches the builder as the titles. One unreadable cell aborts the whole sheet with its
    // 1-based row and column.
    for (unsigned int r = 0; r < rows; ++r) {
        for (unsigned short c = 0; c < cols; ++c) {
            QVariant v;
            if (const int rc = cell(r, c, v); rc != FREEXL_OK)
                return fail(QStringLiteral("第 %1 行第 %2 列不能读取：%3（错误代码 %4）。")
                                .arg(r + 1)
                                .arg(c + 1)
                                .arg(FreeXLWhat(rc))
                                .arg(rc));
            sheet.Add(int(r), c, v);
        }
        // Reported on rows 0, 1000, 2000… and on the last one: 2500 rows call progress with done
        // 1, 1001, 2001 and 2500. A false return cancels, and the table stays empty.
        if (progress && (r % 1000 == 0 || r + 1 == rows) && !progress(r + 1, rows))
            return fail(QStringLiteral("已取消。"));
    }
    table = sheet.Take();
    return true;
}
