#include "TWorkbookFile.h"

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
    // A zip (the newer format) starts "PK\3\4"; anything else is left to the BIFF reader.
    if (magic == QByteArrayLiteral("PK\x03\x04"))
        return TXlsxWorkbook::Open(fileName, error);
    return TXlsWorkbook::Open(fileName, error);
}

} // namespace TWorkbookFile
