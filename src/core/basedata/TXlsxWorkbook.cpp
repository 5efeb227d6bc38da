#include "TXlsxWorkbook.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <unzip.h>

namespace {

// One part of the zip, unpacked as it is read.
class TZipPart : public QIODevice {
public:
    explicit TZipPart(unzFile zip) : FZip(zip) {}
    ~TZipPart() override {
        if (isOpen())
            unzCloseCurrentFile(FZip);
    }
    bool Open(const QString &path) {
        if (unzLocateFile(FZip, path.toUtf8().constData(), 2) != UNZ_OK)
            return false;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return false;
        FSize = qint64(info.uncompressed_size);
        if (unzOpenCurrentFile(FZip) != UNZ_OK)
            return false;
        return open(QIODevice::ReadOnly);
    }
    bool isSequential() const override { return true; }
    qint64 UnpackedSize() const { return FSize; }
    qint64 Done() const { return FDone; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        const int n = unzReadCurrentFile(FZip, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            setErrorString(QStringLiteral("压缩数据已损坏（错误代码 %1）。").arg(n));
            return -1;
        }
        FDone += n;
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile FZip;
    qint64 FSize = 0;
    qint64 FDone = 0;
};

std::unique_ptr<TZipPart> OpenPart(void *zip, const QString &path) {
    auto part = std::make_unique<TZipPart>(static_cast<unzFile>(zip));
    if (!part->Open(path))
        return nullptr;
    return part;
}

// "AB12" -> 27 (columns counted from 0); -1 when the reference has no letters.
int ColumnOf(QStringView ref) {
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        col = col * 26 + (u - u'A' + 1);
        ++letters;
    }
    return letters ? col - 1 : -1;
}

// The text of an <si> or <is> element: its <t> pieces, phonetic runs left out.
QString RichText(QXmlStreamReader &xml) {
    const QString end = xml.name().toString();
    QString text;
    int phonetic = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement()) {
            if (xml.name() == QLatin1String("rPh"))
                ++phonetic;
            else if (xml.name() == QLatin1String("t") && !phonetic)
                text += xml.readElementText();
        } else if (xml.isEndElement()) {
            if (xml.name() == QLatin1String("rPh"))
                --phonetic;
            else if (xml.name() == end)
                break;
        }
    }
    return text;
}

} // namespace

TXlsxWorkbook::~TXlsxWorkbook() {
    if (FZip)
        unzClose(static_cast<unzFile>(FZip));
}

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::Open(const QString &fileName, QString *error) {
    auto book = std::unique_ptr<TXlsxWorkbook>(new TXlsxWorkbook);
    book->FZip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!book->FZip) {
        if (error)
            *error = QStringLiteral("不是有效的 Excel 2007 工作簿（不能打开压缩包）。");
        return nullptr;
    }
    if (!book->ReadWorkbookParts(error))
        return nullptr;
    return book;
}

bool TXlsxWorkbook::ReadWorkbookParts(QString *error) {
    auto fail = [error](const QString &what) {
        if (error)
            *error = QStringLiteral("不是有效的 Excel 2007 工作簿：%1").arg(what);
        return false;
    };
    // Relationship id -> part path.
    QHash<QString, QString> targets;
    if (auto rels = OpenPart(FZip, QStringLiteral("xl/_rels/workbook.xml.rels"))) {
        QXmlStreamReader xml(rels.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
    } else {
        return fail(QStringLiteral("缺少 workbook.xml.rels"));
    }
    auto wb = OpenPart(FZip, QStringLiteral("xl/workbook.xml"));
    if (!wb)
        return fail(QStringLiteral("缺少 workbook.xml"));
    QXmlStreamReader xml(wb.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            QString rid;
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            if (targets.contains(rid)) {
                FSheets << name;
                FSheetPart.insert(name, targets.value(rid));
            }
        }
    }
    if (xml.hasError())
        return fail(xml.errorString());
    wb.reset();
    if (auto sst = OpenPart(FZip, QStringLiteral("xl/sharedStrings.xml"))) {
        QXmlStreamReader s(sst.get());
        while (!s.atEnd()) {
            s.readNext();
            if (s.isStartElement() && s.name() == QLatin1String("si"))
                FShared << RichText(s);
        }
        if (s.hasError())
            return fail(s.errorString());
    }
    return true;
}

bool TXlsxWorkbook::ReadSheet(const QString &name, TSheetTable &table, QString *error, const TProgress &progress) {
    table = {};
    auto part = FSheetPart.contains(name) ? OpenPart(FZip, FSheetPart.value(name)) : nullptr;
    if (!part) {
        if (error)
            *error = QStringLiteral("工作簿中没有工作表“%1”。").arg(name);
        return false;
    }
    // The zip knows the part's unpacked size: progress by bytes read.
    const qint64 total = part->UnpackedSize();
    QXmlStreamReader xml(part.get());
    QList<QVariantList> rows;
    int width = 0;
    int rowIndex = -1;
    qint64 counted = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const int r = xml.attributes().value(QLatin1String("r")).toInt(&ok) - 1;
            rowIndex = ok && r > rowIndex ? r : rowIndex + 1;
            while (rows.size() <= rowIndex)
                rows.append(QVariantList());
            if (progress && ++counted % 1000 == 0 && !progress(part->Done(), total)) {
                if (error)
                    *error = QStringLiteral("已取消。");
                return false;
            }
        } else if (xml.name() == QLatin1String("c") && rowIndex >= 0) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView t = a.value(QLatin1String("t"));
            enum { Number, Shared, Text, Bool } type = Number;
            if (t == QLatin1String("s"))
                type = Shared;
            else if (t == QLatin1String("str") || t == QLatin1String("e") || t == QLatin1String("inlineStr"))
                type = Text;
            else if (t == QLatin1String("b"))
                type = Bool;
            int col = ColumnOf(a.value(QLatin1String("r")));
            QVariantList &row = rows[rowIndex];
            if (col < 0)
                col = int(row.size());
            QVariant value;
            // Read to the cell's end: <v> holds the value, <is> an inline text.
            while (!xml.atEnd()) {
                xml.readNext();
                if (xml.isEndElement() && xml.name() == QLatin1String("c"))
                    break;
                if (!xml.isStartElement())
                    continue;
                if (xml.name() == QLatin1String("is")) {
                    value = RichText(xml);
                } else if (xml.name() == QLatin1String("v")) {
                    const QString v = xml.readElementText();
                    if (type == Shared) {
                        const int i = v.toInt();
                        value = i >= 0 && i < FShared.size() ? FShared[i] : QString();
                    } else if (type == Text) {
                        value = v;
                    } else if (type == Bool) {
                        value = v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    } else {
                        bool ok = false;
                        const double d = v.toDouble(&ok);
                        value = ok ? QVariant(d) : QVariant(v);
                    }
                }
            }
            while (row.size() <= col)
                row.append(QVariant());
            row[col] = value;
            width = qMax(width, col + 1);
        }
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("工作表“%1”已损坏：%2").arg(name, xml.errorString());
        return false;
    }
    for (QVariantList &row : rows)
        while (row.size() < width)
            row.append(QVariant());
    if (!rows.isEmpty()) {
        for (const QVariant &v : rows.first())
            table.Columns << CellText(v).trimmed();
        rows.removeFirst();
    }
    table.Rows = std::move(rows);
    if (progress)
        progress(total, total);
    return true;
}
