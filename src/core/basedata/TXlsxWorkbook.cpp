/*
 * Reads .xlsx workbooks. Open opens the zip with minizip, then ReadWorkbookParts maps relationship
 * ids to part paths, takes the sheet names from workbook.xml in their order, and loads every
 * shared string into memory. ReadSheet later streams one sheet part through QXmlStreamReader into
 * a TSheetBuilder. Every part is read through TZipPart, a sequential QIODevice that refuses a part
 * whose header size is over MaxPartBytes and stops reading once the bytes actually unpacked pass
 * it. The zip handle lives as long as the workbook, and only one part at a time is read from it.
 */
#include "TXlsxWorkbook.h"

#include "TSheetBuilder.h"

#include <QFile>
#include <QIODevice>
#include <QXmlStreamReader>
#include <algorithm>
#include <unzip.h>

namespace {

// The limit is shown in megabytes: MaxPartBytes >> 20 gives 256.
QString TooLarge(const QString &path) {
    return QStringLiteral(
               "工作簿中的“%1”解压后超过 %2 MB，不能读取（文件已损坏，或者不是正常的 Excel 工作簿）。")
        .arg(path)
        .arg(TXlsxWorkbook::MaxPartBytes >> 20);
}

// One part of the zip, unpacked as it is read, never past MaxPartBytes: the zip's header says
// how large the part unpacks (a few hundred kilobytes of one repeated letter unpack to gigabytes),
// and the count of what was unpacked holds even where a header lies.
class TZipPart : public QIODevice {
public:
    explicit TZipPart(unzFile zip) : FZip(zip) {}
    ~TZipPart() override {
        if (isOpen())
            unzCloseCurrentFile(FZip);
    }
    enum class TOpen { Ok, Missing, TooLarge };
    // Only reads the part's header, and unpacks nothing unless it is within the limit. The 2 asks
    // minizip for a case-insensitive name match.
    TOpen Open(const QString &path) {
        if (unzLocateFile(FZip, path.toUtf8().constData(), 2) != UNZ_OK)
            return TOpen::Missing;
        unz_file_info64 info;
        if (unzGetCurrentFileInfo64(FZip, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            return TOpen::Missing;
        // The header's size is checked before any byte is unpacked; FSize is kept so that
        // ReadSheet can report progress against it.
        if (info.uncompressed_size > quint64(TXlsxWorkbook::MaxPartBytes))
            return TOpen::TooLarge;
        FSize = qint64(info.uncompressed_size);
        if (unzOpenCurrentFile(FZip) != UNZ_OK)
            return TOpen::Missing;
        FPath = path;
        // open() is only reached after unzOpenCurrentFile succeeded, so isOpen() in the destructor
        // means the zip has a current file to close.
        return open(QIODevice::ReadOnly) ? TOpen::Ok : TOpen::Missing;
    }
    bool isSequential() const override { return true; }
    qint64 UnpackedSize() const { return FSize; }
    qint64 Done() const { return FDone; }
    // Strictly greater: a part of exactly MaxPartBytes is allowed, and one byte more is not.
    bool TooMuch() const { return FDone > TXlsxWorkbook::MaxPartBytes; }
    // What stopped the reading, in the user's words; empty when nothing did.
    QString Problem() const { return TooMuch() ? TooLarge(FPath) : FProblem; }

protected:
    qint64 readData(char *data, qint64 maxSize) override {
        if (TooMuch())
            return -1;
        // One byte past the bound is enough to know the part is too large.
        const qint64 want = std::min({maxSize, qint64(1) << 20, TXlsxWorkbook::MaxPartBytes - FDone + 1});
        const int n = unzReadCurrentFile(FZip, data, unsigned(want));
        if (n < 0) {
            FProblem = QStringLiteral("压缩数据已损坏（错误代码 %1）。").arg(n);
            setErrorString(FProblem);
            return -1;
        }
        FDone += n;
        // The bytes over the limit are counted but never handed to the reader.
        if (TooMuch()) {
            setErrorString(Problem());
            return -1;
        }
        return n;
    }
    qint64 writeData(const char *, qint64) override { return -1; }

private:
    unzFile FZip;
    QString FPath;
    QString FProblem;
    qint64 FSize = 0;
    qint64 FDone = 0;
};

// The part, or nullptr: missing, or (with the reason in tooLarge) larger than a part may be.
std::unique_ptr<TZipPart> OpenPart(void *zip, const QString &path, QString *tooLarge) {
    // The returned part closes the zip's current file when it is destroyed. tooLarge must not be
    // null; it is written only for an oversized part, so a caller that leaves it empty can tell
    // "missing" from "too large".
    auto part = std::make_unique<TZipPart>(static_cast<unzFile>(zip));
    switch (part->Open(path)) {
    case TZipPart::TOpen::Ok:
        return part;
    case TZipPart::TOpen::TooLarge:
        *tooLarge = TooLarge(path);
        return nullptr;
    case TZipPart::TOpen::Missing:
        break;
    }
    return nullptr;
}

// "AB12" -> 27 (columns counted from 0); -1 when the reference has no letters; a column past the
// last one a sheet has gives TSheetBuilder::MaxColumns.
int ColumnOf(QStringView ref) {
    // "AB12": A gives 1, then B gives 1*26+2 = 28, and minus one this is 27. Reading stops at the
    // first non-letter. The clamp keeps a long run of letters from overflowing: the result is then
    // MaxColumns.
    int col = 0, letters = 0;
    for (QChar ch : ref) {
        const char16_t u = ch.toUpper().unicode();
        if (u < u'A' || u > u'Z')
            break;
        col = qMin(col * 26 + (u - u'A' + 1), TSheetBuilder::MaxColumns + 1);
        ++letters;
    }
    return letters ? col - 1 : -1;
}

// The text of an <si> or <is> element: its <t> pieces, phonetic runs left out.
QString RichText(QXmlStreamReader &xml) {
    // Must be called with the reader on the element's start tag. It reads on to the end tag of the
    // same name. The counter makes rPh elements that nest inside one another skip every <t> until
    // the outermost one closes.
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

// FZip is null when unzOpen64 failed.
TXlsxWorkbook::~TXlsxWorkbook() {
    if (FZip)
        unzClose(static_cast<unzFile>(FZip));
}

std::unique_ptr<TXlsxWorkbook> TXlsxWorkbook::Open(const QString &fileName, QString *error) {
    auto book = std::unique_ptr<TXlsxWorkbook>(new TXlsxWorkbook);
    book->FZip = unzOpen64(QFile::encodeName(fileName).constData());
    if (!book->FZip) {
        if (error)
            *error = QStringLiteral(
                "不是有效的 .xlsx 工作簿（Excel 2007 或更新版本的格式）：不能作为压缩包打开。");
        return nullptr;
    }
    // On failure the returned null destroys book, and its destructor closes the zip.
    if (!book->ReadWorkbookParts(error))
        return nullptr;
    return book;
}

// fail prefixes the "not a valid .xlsx" message to what went wrong. refuse passes a size message
// on unchanged.
bool TXlsxWorkbook::ReadWorkbookParts(QString *error) {
    auto fail = [error](const QString &what) {
        if (error)
            *error = QStringLiteral("不是有效的 .xlsx 工作簿（Excel 2007 或更新版本的格式）：%1").arg(what);
        return false;
    };
    auto refuse = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    QString tooLarge;
    // Relationship id -> part path.
    QHash<QString, QString> targets;
    if (auto rels = OpenPart(FZip, QStringLiteral("xl/_rels/workbook.xml.rels"), &tooLarge)) {
        QXmlStreamReader xml(rels.get());
        while (!xml.atEnd()) {
            xml.readNext();
            if (xml.isStartElement() && xml.name() == QLatin1String("Relationship")) {
                QString target = xml.attributes().value(QLatin1String("Target")).toString();
                // A Target is relative to xl/ unless it starts with '/'. "worksheets/sheet1.xml"
                // and "/xl/worksheets/sheet1.xml" both become "xl/worksheets/sheet1.xml".
                target = target.startsWith(QLatin1Char('/')) ? target.mid(1) : QStringLiteral("xl/") + target;
                targets.insert(xml.attributes().value(QLatin1String("Id")).toString(), target);
            }
        }
        // A workbook.xml.rels that is too large is refused here.
        if (rels->TooMuch())
            return refuse(rels->Problem());
    } else {
        return tooLarge.isEmpty() ? fail(QStringLiteral("缺少 workbook.xml.rels")) : refuse(tooLarge);
    }
    auto wb = OpenPart(FZip, QStringLiteral("xl/workbook.xml"), &tooLarge);
    if (!wb)
        return tooLarge.isEmpty() ? fail(QStringLiteral("缺少 workbook.xml")) : refuse(tooLarge);
    QXmlStreamReader xml(wb.get());
    while (!xml.atEnd()) {
        xml.readNext();
        if (xml.isStartElement() && xml.name() == QLatin1String("sheet")) {
            const QString name = xml.attributes().value(QLatin1String("name")).toString();
            QString rid;
            // The sheet's relationship id is matched by its local name "id", whatever its
            // namespace prefix; if several match, the last one wins.
            for (const QXmlStreamAttribute &a : xml.attributes())
                if (a.name() == QLatin1String("id"))
                    rid = a.value().toString();
            // A sheet whose id names no relationship is left out of FSheets.
            if (targets.contains(rid)) {
                FSheets << name;
                FSheetPart.insert(name, targets.value(rid));
            }
        }
    }
    // The size check comes first: a read stopped at the limit also shows up as an XML error, and
    // that error would hide the real reason.
    if (wb->TooMuch())
        return refuse(wb->Problem());
    if (xml.hasError())
        return fail(xml.errorString());
    // Released before the next part is opened. The zip has a single current file, and destroying
    // wb later would close the shared strings' reading instead.
    wb.reset();
    // The shared strings are optional, and only an oversized part is refused. The i-th <si>
    // becomes FShared[i], which is the index that cells of type "s" use.
    if (auto sst = OpenPart(FZip, QStringLiteral("xl/sharedStrings.xml"), &tooLarge)) {
        QXmlStreamReader s(sst.get());
        while (!s.atEnd()) {
            s.readNext();
            if (s.isStartElement() && s.name() == QLatin1String("si"))
                FShared << RichText(s);
        }
        if (!sst->Problem().isEmpty())
            return refuse(sst->Problem());
        if (s.hasError())
            return fail(s.errorString());
    } else if (!tooLarge.isEmpty()) {
        return refuse(tooLarge);
    }
    return true;
}

// table is cleared first, so every failure, cancelling included, leaves it empty.
bool TXlsxWorkbook::ReadSheet(const QString &name, TSheetTable &table, QString *error, const TProgress &progress) {
    table = {};
    QString tooLarge;
    auto part = FSheetPart.contains(name) ? OpenPart(FZip, FSheetPart.value(name), &tooLarge) : nullptr;
    if (!part) {
        if (error)
            *error = tooLarge.isEmpty() ? QStringLiteral("工作簿中没有工作表“%1”。").arg(name) : tooLarge;
        return false;
    }
    // The zip knows the part's unpacked size: progress by bytes read.
    const qint64 total = part->UnpackedSize();
    QXmlStreamReader xml(part.get());
    TSheetBuilder sheet;
    qint64 rowIndex = -1;
    int nextColumn = 0;
    qint64 counted = 0;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement())
            continue;
        if (xml.name() == QLatin1String("row")) {
            bool ok = false;
            const qint64 r = xml.attributes().value(QLatin1String("r")).toLongLong(&ok) - 1;
            // Rows r=1, r missing, r=2 give 0, 1, 2: a missing or non-increasing r takes the row
            // after the previous one, so row indexes always rise.
            rowIndex = ok && r > rowIndex ? r : rowIndex + 1;
            nextColumn = 0;
            // Asked every 1000 rows; the callback returns false to cancel.
            if (progress && ++counted % 1000 == 0 && !progress(part->Done(), total)) {
                if (error)
                    *error = QStringLiteral("已取消。");
                return false;
            }
        } else if (xml.name() == QLatin1String("c") && rowIndex >= 0) {
            const QXmlStreamAttributes a = xml.attributes();
            const QStringView t = a.value(QLatin1String("t"));
            // Any other t, or none (numbers, dates), is read as a number.
            enum { Number, Shared, Text, Bool } type = Number;
            if (t == QLatin1String("s"))
                type = Shared;
            else if (t == QLatin1String("str") || t == QLatin1String("e") || t == QLatin1String("inlineStr"))
                type = Text;
            else if (t == QLatin1String("b"))
                type = Bool;
            int col = ColumnOf(a.value(QLatin1String("r")));
            // A cell without a reference takes the column after the previous cell. For A1, C1 and
            // then one without r, it lands in column 3 (D).
            if (col < 0)
                col = nextColumn;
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
                        // An index outside the shared strings gives an empty text.
                        value = i >= 0 && i < FShared.size() ? FShared[i] : QString();
                    } else if (type == Text) {
                        value = v;
                    } else if (type == Bool) {
                        value = v == QLatin1String("1") ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    } else {
                        bool ok = false;
                        const double d = v.toDouble(&ok);
                        // A <v> that is no number is kept as its text.
                        value = ok ? QVariant(d) : QVariant(v);
                    }
                }
            }
            // Rows past MaxRows are dropped, but the part is still read to its end.
            if (rowIndex < TSheetBuilder::MaxRows)
                sheet.Add(int(rowIndex), col, value);
            nextColumn = qMax(nextColumn, qMin(col, TSheetBuilder::MaxColumns) + 1);
        }
    }
    // Part errors come before XML errors, for the same reason as in ReadWorkbookParts. An
    // oversized part gets its own message; corruption gets the sheet name prefixed.
    if (!part->Problem().isEmpty()) {
        if (error)
            *error = part->TooMuch() ? part->Problem()
                                     : QStringLiteral("工作表“%1”已损坏：%2").arg(name, part->Problem());
        return false;
    }
    if (xml.hasError()) {
        if (error)
            *error = QStringLiteral("工作表“%1”已损坏：%2").arg(name, xml.errorString());
        return false;
    }
    table = sheet.Take();
    if (progress)
        progress(total, total);
    return true;
}
