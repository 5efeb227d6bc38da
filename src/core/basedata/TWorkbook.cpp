#include "TWorkbook.h"

#include "TBiff8Workbook.h"
#include "TXlsWorkbook.h"
#include "TXlsxWorkbook.h"

#include <QFile>
#include <cmath>

int TSheetTable::ColumnIndex(const QString &name) const { return Columns.indexOf(name); }

std::unique_ptr<TWorkbook> TWorkbook::Open(const QString &fileName, QString *error) {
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

QString TWorkbook::CellText(const QVariant &cell) {
    if (!cell.isValid() || cell.isNull())
        return {};
    if (cell.typeId() == QMetaType::Double) {
        const double v = cell.toDouble();
        if (std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 9.0e15)
            return QString::number(static_cast<qint64>(v));
        return QString::number(v, 'g', 15);
    }
    return cell.toString();
}

bool TWorkbook::IsEmptyCell(const QVariant &cell) { return CellText(cell).trimmed().isEmpty(); }
