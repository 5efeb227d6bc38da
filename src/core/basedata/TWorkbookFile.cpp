#include "TWorkbookFile.h"

#include "TBiff8Workbook.h"
#include "TXlsWorkbook.h"
#include "TXlsxWorkbook.h"

#include <QFile>
#include <QFileInfo>

namespace TWorkbookFile {

namespace {
// Excel 97-2003 by our own reader, the older formats (and anything else) by FreeXL.
std::unique_ptr<TWorkbook> OpenOlder(const QString &fileName, QString *error) {
    std::unique_ptr<TBiff8Workbook> biff8;
    switch (TBiff8Workbook::Open(fileName, biff8, error)) {
    case TBiff8Workbook::TOpened::Book:
        return biff8;
    case TBiff8Workbook::TOpened::Refused:
        return nullptr;
    case TBiff8Workbook::TOpened::NotBiff8:
        break;
    }
    return TXlsWorkbook::Open(fileName, error);
}
} // namespace

std::unique_ptr<TWorkbook> Open(const QString &fileName, QString *error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return nullptr;
    }
    const QByteArray magic = f.read(4);
    f.close();
    // A zip (the newer format) starts "PK\3\4".
    if (magic == QByteArrayLiteral("PK\x03\x04"))
        return TXlsxWorkbook::Open(fileName, error);
    std::unique_ptr<TWorkbook> book = OpenOlder(fileName, error);
    // A file named .xlsx that is none: an older workbook renamed still opens; anything else is
    // explained in the terms of the format its name promises, not of the older ones tried.
    const QString suffix = QFileInfo(fileName).suffix().toLower();
    if (!book && (suffix == QLatin1String("xlsx") || suffix == QLatin1String("xlsm")) && error)
        *error = QStringLiteral(
                     "文件“%1”不是有效的 .xlsx 工作簿（Excel 2007 或更新版本的格式）：它可能只是改了扩展名，"
                     "或者已经损坏。请用 Excel 打开它，另存为 .xlsx 格式后再导入。")
                     .arg(QFileInfo(fileName).fileName());
    return book;
}

} // namespace TWorkbookFile
