#include "TXlsWorkbook.h"

#include <QFile>
#include <freexl.h>

namespace {
QString FreeXLError(int rc) {
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND:
        return QStringLiteral("文件不存在。");
    case FREEXL_INSUFFICIENT_MEMORY:
        return QStringLiteral("内存不足。");
    default:
        return QStringLiteral("不是有效的 Excel 97-2003 工作簿（错误代码 %1）。").arg(rc);
    }
}
} // namespace

TXlsWorkbook::~TXlsWorkbook() {
    if (FHandle)
        freexl_close(FHandle);
}

std::unique_ptr<TXlsWorkbook> TXlsWorkbook::Open(const QString &fileName, QString *error) {
    auto book = std::unique_ptr<TXlsWorkbook>(new TXlsWorkbook);
    int rc = freexl_open(QFile::encodeName(fileName).constData(), &book->FHandle);
    if (rc != FREEXL_OK) {
        book->FHandle = nullptr;
        if (error)
            *error = FreeXLError(rc);
        return nullptr;
    }
    unsigned int count = 0;
    freexl_get_info(book->FHandle, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short i = 0; i < count; ++i) {
        const char *name = nullptr;
        if (freexl_get_worksheet_name(book->FHandle, i, &name) == FREEXL_OK && name)
            book->FSheets << QString::fromUtf8(name);
    }
    return book;
}

bool TXlsWorkbook::ReadSheet(const QString &name, TSheetTable &table, QString *error, const TProgress &progress) {
    table = {};
    const int index = FSheets.indexOf(name);
    if (index < 0 || freexl_select_active_worksheet(FHandle, static_cast<unsigned short>(index)) != FREEXL_OK) {
        if (error)
            *error = QStringLiteral("工作簿中没有工作表“%1”。").arg(name);
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    freexl_worksheet_dimensions(FHandle, &rows, &cols);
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
    for (unsigned int r = 0; r < rows; ++r) {
        QVariantList row;
        row.reserve(cols);
        for (unsigned short c = 0; c < cols; ++c) {
            QVariant v;
            if (const int rc = cell(r, c, v); rc != FREEXL_OK) {
                if (error)
                    *error = QStringLiteral("第 %1 行第 %2 列不能读取（错误代码 %3）。").arg(r + 1).arg(c + 1).arg(rc);
                return false;
            }
            row << v;
        }
        if (r == 0) {
            for (const QVariant &v : row)
                table.Columns << CellText(v).trimmed();
        } else {
            table.Rows << row;
        }
        if (progress && (r % 1000 == 0 || r + 1 == rows) && !progress(r + 1, rows)) {
            if (error)
                *error = QStringLiteral("已取消。");
            return false;
        }
    }
    return true;
}
