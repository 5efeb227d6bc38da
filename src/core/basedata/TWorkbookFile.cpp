#include "TWorkbookFile.h"

#include "TBiff8Workbook.h"
#include "TXlsWorkbook.h"
#include "TXlsxWorkbook.h"

#include <QFile>

namespace TWorkbookFile {

std::unique_ptr<TWorkbook> Open(const QString &fileName, QString *error) {
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        if (error)
            *error = f.errorString();
        return nullptr;
    }
    const QByteArray magic = f.read(4);
    f.close();
    // A zip (the newer format) starts "PK\3\4"; Excel 97-2003 is read by our own reader, the
    // older formats (and anything else) are left to FreeXL.
    if (magic == QByteArrayLiteral("PK\x03\x04"))
        return TXlsxWorkbook::Open(fileName, error);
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

} // namespace TWorkbookFile
