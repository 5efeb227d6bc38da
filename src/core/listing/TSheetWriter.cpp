/*
 * Exports a TSheet's titles and rows to a spreadsheet file: the legacy binary .xls built byte by
 * byte, or .xlsx through libxlsxwriter, as Write chooses by the file name. Both paths pull rows
 * through TRowFeed, turn each value into a number or text cell with Classify by the column's
 * decimals, and start a further sheet, titles repeated, when one is full. For .xls, TXlsSheet
 * gathers cell records while the shared TXlsBook collects strings, formats and finished sheet
 * bodies; Stream then lays out the globals and patches each sheet's offset, and CompoundFile wraps
 * the result for QSaveFile. The .xlsx path writes a side file and renames it over the target.
 */
#include "TSheetWriter.h"

#include "TGridText.h"

#include "../datastore/TDecimal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSaveFile>
#include <QtEndian>
#include <cstring>
#include <xlsxwriter.h>

namespace {

// Spreadsheets hold at most this many characters in a cell.
constexpr int MaxCellText = 32767;

// The rows of a sheet, from Rows and then from MoreRows.
class TRowFeed {
public:
    explicit TRowFeed(const TSheet &sheet) : FSheet(sheet) {}
    // Hands out Rows in order, then asks MoreRows for each further row until it returns false;
    // without MoreRows the feed ends with Rows. Only a reference to the sheet is held, so it must
    // outlive the feed.
    bool Next(QVariantList &row) {
        if (FAt < FSheet.Rows.size()) {
            row = FSheet.Rows[FAt++];
            return true;
        }
        return FSheet.MoreRows ? FSheet.MoreRows(row) : false;
    }

private:
    const TSheet &FSheet;
    qsizetype FAt = 0;
};

// One cell as it goes into the file.
struct TCell {
    // None means no cell is written at all, which is how NULL and empty values leave blank cells.
    enum { None, IsText, IsNumber } Kind = None;
    QString Text;
    double Number = 0;
};

TCell Classify(const QVariant &v, int decimals) {
    TCell c;
    if (!v.isValid() || v.isNull())
        return c;
    // A column counts as numeric when its decimals are 0 or more: there a string must parse as a
    // decimal and other types must convert to double, or the value falls back to text. "12.5" in a
    // two-decimal column becomes the number 12.5, while "n/a" stays text.
    if (decimals >= 0) {
        std::optional<TDecimal> d;
        if (v.typeId() == QMetaType::QString)
            d = TDecimal::Parse(v.toString());
        else if (v.canConvert<double>())
            d = TDecimal::FromVariant(v);
        if (d) {
            c.Kind = TCell::IsNumber;
            c.Number = d->ToDouble();
            return c;
        }
    }
    // Text is cut to the cell limit; a value whose text is empty writes nothing.
    c.Text = v.toString().left(MaxCellText);
    c.Kind = c.Text.isEmpty() ? TCell::None : TCell::IsText;
    return c;
}

// Column widths in characters from the titles and the first rows, within sensible bounds.
class TWidths {
public:
    explicit TWidths(int columns) : FWidths(columns, 8) {}
    // Widths start at 8 and only grow: a shown text raises its column to its byte length plus 2,
    // capped at 60, so 12 bytes give 14. Columns past the count are ignored.
    void Note(int column, const QString &shown) {
        if (column < FWidths.size())
            FWidths[column] = qBound(FWidths[column], TGridText::ByteLength(shown) + 2, 60);
    }
    int At(int column) const { return FWidths.value(column, 8); }

private:
    QList<int> FWidths;
};

// 2 decimals give "0.00"; 0 or fewer give "0".
QString NumberPattern(int decimals) {
    return decimals <= 0 ? QStringLiteral("0") : QStringLiteral("0.") + QString(decimals, QLatin1Char('0'));
}

// ---------------------------------------------------------------------------------------------
// BIFF8: the workbook stream of the legacy .xls, inside a compound file.

class TBytes {
public:
    // Appends values little-endian to B; every XLS and compound file structure below is built
    // through it.
    QByteArray B;
    void U8(quint8 v) { B.append(char(v)); }
    void U16(quint16 v) {
        char b[2];
        qToLittleEndian(v, b);
        B.append(b, 2);
    }
    void U32(quint32 v) {
        char b[4];
        qToLittleEndian(v, b);
        B.append(b, 4);
    }
    void F64(double v) {
        quint64 bits;
        std::memcpy(&bits, &v, 8);
        char b[8];
        qToLittleEndian(bits, b);
        B.append(b, 8);
    }
    void Zero(int n) { B.append(n, '\0'); }
    void Utf16(QStringView s) {
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
        // On a little-endian host the UTF-16 units are copied unchanged; elsewhere each one goes
        // through U16.
        B.append(reinterpret_cast<const char *>(s.utf16()), s.size() * 2);
#else
        for (QChar c : s)
            U16(c.unicode());
#endif
    }
};

// Overwrites four bytes in place, for offsets known only after later bytes are written.
void PutU32(QByteArray &b, qsizetype at, quint32 v) {
    qToLittleEndian(v, b.data() + at);
}

// The largest data part written in one record: the shared strings are split at this size, and
// record lengths are 16-bit.
constexpr int MaxRecordData = 8224;

// A record is its type and data length as two 16-bit values, then the data; the caller keeps the
// data within MaxRecordData.
void Record(QByteArray &out, quint16 type, const QByteArray &data) {
    TBytes h;
    h.U16(type);
    h.U16(quint16(data.size()));
    out += h.B;
    out += data;
}

// True when every UTF-16 unit is at most 0xFF, so the shared string table can store the text one
// byte per character.
bool FitsLatin1(const QString &s) {
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return false;
    return true;
}

// ShortXLUnicodeString (sheet and font names): one-byte length, always stored as UTF-16.
void ShortString(TBytes &b, const QString &s) {
    // The length counts UTF-16 units and must stay below 256; the second byte marks the text as
    // two bytes per character.
    b.U8(quint8(s.size()));
    b.U8(1);
    b.Utf16(s);
}

enum : quint16 {
    RecBOF = 0x0809,
    RecEOF = 0x000A,
    RecCodePage = 0x0042,
    RecWindow1 = 0x003D,
    RecFont = 0x0031,
    RecFormat = 0x041E,
    RecXF = 0x00E0,
    RecStyle = 0x0293,
    RecBoundSheet = 0x0085,
    RecSST = 0x00FC,
    RecContinue = 0x003C,
    RecExtSST = 0x00FF,
    RecDimensions = 0x0200,
    RecColInfo = 0x007D,
    RecWindow2 = 0x023E,
    RecLabelSST = 0x00FD,
    RecNumber = 0x0203,
};

// The XF numbers follow the order Stream writes them in: 15 style XFs, the plain cell, the title,
// then one per distinct decimals count.
constexpr quint16 XfDefault = 15; // the first cell format after the 15 style formats
constexpr quint16 XfTitle = 16;
constexpr quint16 XfFirstNumber = 17;

QByteArray Bof(quint16 kind) {
    TBytes b;
    b.U16(0x0600); // BIFF8
    b.U16(kind);   // 0x0005 workbook globals, 0x0010 worksheet
    b.U16(0x0DBB); // build
    b.U16(0x07CC); // year
    b.U32(0);
    b.U32(0x0006); // lowest version that can read it: BIFF8
    QByteArray out;
    Record(out, RecBOF, b.B);
    return out;
}

// Builds the 20-byte XF data; font and format are indexes into the FONT and FORMAT records of the
// globals, and used is the attribute byte Stream passes in.
QByteArray XfRecord(quint16 font, quint16 format, bool style, quint8 used) {
    TBytes b;
    b.U16(font);
    b.U16(format);
    b.U16(style ? 0xFFF5 : 0x0001); // locked; a style has no parent (0xFFF)
    b.U8(0x20);                     // bottom aligned
    b.U8(0);
    b.U8(0);
    b.U8(used);
    b.U32(0); // no borders
    b.U32(0);
    b.U16(0x20C0); // pattern colours: the system's window colours
    return b.B;
}

class TXlsBook {
public:
    // Each distinct non-negative decimals count gets an XF, numbered from 17 in ascending order
    // because QMap keeps its keys sorted: decimals {2, 0, 2, -1} give 0 -> 17 and 2 -> 18.
    explicit TXlsBook(const QList<int> &decimals) {
        for (int d : decimals)
            if (d >= 0 && !FXfOfDecimals.contains(d))
                FXfOfDecimals.insert(d, 0);
        quint16 xf = XfFirstNumber;
        for (auto it = FXfOfDecimals.begin(); it != FXfOfDecimals.end(); ++it)
            it.value() = xf++;
    }

    // A decimals count without an XF, such as -1, falls back to the plain cell format.
    quint16 XfOfDecimals(int d) const { return quint16(FXfOfDecimals.value(d, XfDefault)); }

    // Repeated texts (units, states, classes) share one entry. Only recent texts are looked up:
    // a table of a million different texts would cost far more time than the bytes it saves,
    // and the string table may hold a text twice.
    quint32 Str(const QString &s) {
        // Every call counts as a use, which SST reports as its total. When the recent map reaches
        // RecentStrings entries it is emptied, not trimmed, so a repeat after that gets a new
        // index.
        ++FStringUses;
        auto it = FRecent.constFind(s);
        if (it != FRecent.constEnd())
            return *it;
        const quint32 i = quint32(FStrings.size());
        FStrings << s;
        if (FRecent.size() >= RecentStrings)
            FRecent.clear();
        FRecent.insert(s, i);
        return i;
    }

    void AddSheet(const QString &name, const QByteArray &body) { FSheets.append({name, body}); }

    QByteArray Stream() const {
        // The globals come first: BOF, code page, window, fonts, formats, XFs, style, one
        // BOUNDSHEET per sheet, the shared strings and EOF; the sheet substreams follow them.
        QByteArray g = Bof(0x0005);
        {
            TBytes b;
            b.U16(1200); // the strings are UTF-16
            Record(g, RecCodePage, b.B);
        }
        {
            TBytes b;
            b.U16(0);
            b.U16(0);
            b.U16(0x4000);
            b.U16(0x2000);
            b.U16(0x0038);
            b.U16(0); // active sheet
            b.U16(0); // first visible tab
            b.U16(1); // selected tabs
            b.U16(0x0258);
            Record(g, RecWindow1, b.B);
        }
        // Fonts 0 to 3 plain, then the bold font, which readers number 5 (there is no font 4).
        for (int i = 0; i < 5; ++i) {
            TBytes b;
            b.U16(240);            // 12 point, in twentieths
            b.U16(i == 4 ? 1 : 0); // the old bold flag, which some readers still look at
            b.U16(0x7FFF);
            b.U16(i == 4 ? 700 : 400);
            b.U16(0);
            b.U8(0);
            b.U8(0);
            b.U8(134); // GB2312 character set
            b.U8(0);
            ShortString(b, QStringLiteral("宋体"));
            Record(g, RecFont, b.B);
        }
        // One FORMAT record per decimals count, with index 164 plus the count and its pattern as
        // one-byte text; the number XFs below name the same index.
        for (auto it = FXfOfDecimals.constBegin(); it != FXfOfDecimals.constEnd(); ++it) {
            TBytes b;
            b.U16(quint16(FormatIndex(it.key())));
            const QString pattern = NumberPattern(it.key());
            b.U16(quint16(pattern.size()));
            b.U8(0);
            b.B += pattern.toLatin1();
            Record(g, RecFormat, b.B);
        }
        // The first style XF has no attribute flags set and the other fourteen share one value; XF
        // 15 is the plain cell, XF 16 uses the bold font, and the number XFs follow in the
        // constructor's order.
        for (int i = 0; i < 15; ++i)
            Record(g, RecXF, XfRecord(0, 0, true, i == 0 ? 0x00 : 0xF4));
        Record(g, RecXF, XfRecord(0, 0, false, 0x00));
        Record(g, RecXF, XfRecord(5, 0, false, 0x08));
        for (auto it = FXfOfDecimals.constBegin(); it != FXfOfDecimals.constEnd(); ++it)
            Record(g, RecXF, XfRecord(0, quint16(FormatIndex(it.key())), false, 0x04));
        {
            TBytes b;
            b.U16(0x8000); // the built-in style "Normal" on format 0
            b.U8(0);
            b.U8(0xFF);
            Record(g, RecStyle, b.B);
        }
        QList<qsizetype> sheetOffsets;
        for (const auto &s : FSheets) {
            TBytes b;
            b.U32(0); // filled in below
            b.U8(0);
            b.U8(0);
            ShortString(b, s.first);
            // The offset field sits just past the 4-byte header of the BOUNDSHEET about to be
            // written.
            sheetOffsets << g.size() + 4;
            Record(g, RecBoundSheet, b.B);
        }
        WriteSst(g);
        Record(g, RecEOF, {});

        QByteArray stream = g;
        for (int i = 0; i < FSheets.size(); ++i) {
            // Each sheet's offset is the stream's size just before its body is appended, which is
            // where that sheet's BOF starts; patching does not change the globals' size.
            PutU32(stream, sheetOffsets[i], quint32(stream.size()));
            stream += FSheets[i].second;
        }
        return stream;
    }

private:
    // Format 164 plus the decimals, so 2 decimals use format 166.
    static int FormatIndex(int decimals) { return 164 + decimals; }

    // The shared strings, split into CONTINUE records at the record size limit; a string cut
    // there goes on after a repeated option byte. EXTSST then indexes every eighth string.
    void WriteSst(QByteArray &g) const {
        struct TBucket {
            quint32 Pos;
            quint16 Offset;
        };
        QList<TBucket> buckets;
        // At least 8 strings per bucket, and more when needed to keep the buckets to 128: 2000
        // strings give (2000 + 127) / 128 = 16 per bucket, hence 125 buckets.
        const int perBucket = qMax(8, int((FStrings.size() + 127) / 128));
        TBytes rec;
        rec.U32(quint32(FStringUses));
        rec.U32(quint32(FStrings.size()));
        bool first = true;
        auto flush = [&] {
            Record(g, first ? RecSST : RecContinue, rec.B);
            first = false;
            rec.B.clear();
        };
        for (int i = 0; i < FStrings.size(); ++i) {
            const QString &s = FStrings[i];
            const bool narrow = FitsLatin1(s);
            const int charSize = narrow ? 1 : 2;
            // A string's 3-byte header and its first character must fit in the current record, or
            // that record is closed first, so a header is never split.
            if (rec.B.size() + 3 + charSize > MaxRecordData)
                flush();
            if (i % perBucket == 0)
                buckets.append({quint32(g.size() + 4 + rec.B.size()), quint16(4 + rec.B.size())});
            rec.U16(quint16(s.size()));
            rec.U8(narrow ? 0 : 1);
            qsizetype at = 0;
            while (at < s.size()) {
                // Room is counted in whole characters, so a two-byte character is never split
                // across records.
                qsizetype room = (MaxRecordData - rec.B.size()) / charSize;
                if (room <= 0) {
                    flush();
                    rec.U8(narrow ? 0 : 1);
                    continue;
                }
                const qsizetype take = qMin(room, s.size() - at);
                if (narrow)
                    rec.B += QStringView(s).mid(at, take).toLatin1();
                else
                    rec.Utf16(QStringView(s).mid(at, take));
                at += take;
            }
        }
        // The last record is always written; with no strings the SST holds only its two counts.
        flush();
        TBytes ext;
        ext.U16(quint16(perBucket));
        for (const TBucket &b : buckets) {
            ext.U32(b.Pos);
            ext.U16(b.Offset);
            ext.U16(0);
        }
        Record(g, RecExtSST, ext.B);
    }

    // Decimals to XF index, filled by the constructor and only read afterwards.
    QMap<int, int> FXfOfDecimals;
    QStringList FStrings;
    static constexpr int RecentStrings = 4096;
    // Only texts added since the map was last emptied can be matched.
    QHash<QString, quint32> FRecent;
    qsizetype FStringUses = 0;
    QList<QPair<QString, QByteArray>> FSheets;
};

// One worksheet substream: the cells are gathered first, the widths and dimensions then go in
// front of them.
class TXlsSheet {
public:
    // firstSheet decides whether WINDOW2 marks this sheet as selected.
    TXlsSheet(TXlsBook &book, int columns, bool firstSheet)
        : FBook(book), FColumns(columns), FWidths(columns), FFirst(firstSheet) {}

    void Label(int row, int col, const QString &text, quint16 xf) {
        char v[4];
        // The text goes into the book's shared strings and the cell holds only its 4-byte index;
        // the first WidthRows rows also widen the column.
        qToLittleEndian<quint32>(FBook.Str(text), v);
        Cell(RecLabelSST, row, col, xf, v, 4);
        if (row < WidthRows)
            FWidths.Note(col, text);
    }
    void Number(int row, int col, double value, quint16 xf, int decimals) {
        quint64 bits;
        std::memcpy(&bits, &value, 8);
        char v[8];
        qToLittleEndian(bits, v);
        Cell(RecNumber, row, col, xf, v, 8);
        // The width is measured on the value with the column's decimals: 1234.5 with 2 decimals is
        // "1234.50", a width of 9.
        if (row < WidthRows)
            FWidths.Note(col, QString::number(value, 'f', qMax(0, decimals)));
    }

    QByteArray Body() const {
        QByteArray s = Bof(0x0010);
        for (int c = 0; c < FColumns; ++c) {
            TBytes b;
            b.U16(quint16(c));
            b.U16(quint16(c));
            // COLINFO widths are in 1/256 of a character, at most 255 characters.
            b.U16(quint16(qMin(255, FWidths.At(c)) * 256));
            b.U16(XfDefault);
            b.U16(0);
            b.U16(0);
            Record(s, RecColInfo, b.B);
        }
        {
            // DIMENSIONS gives rows from 0 and columns from 0, each as one past the last used.
            TBytes b;
            b.U32(0);
            b.U32(quint32(FRows));
            b.U16(0);
            b.U16(quint16(FColumns));
            b.U16(0);
            Record(s, RecDimensions, b.B);
        }
        s += FCells;
        {
            TBytes b;
            b.U16(FFirst ? 0x06B6 : 0x00B6); // grid lines, headers, zeros; the first sheet selected
            b.U16(0);
            b.U16(0);
            b.U16(0x40);
            b.U16(0);
            b.U16(0);
            b.U16(0);
            b.U32(0);
            Record(s, RecWindow2, b.B);
        }
        Record(s, RecEOF, {});
        return s;
    }

private:
    // Widths follow the titles and the first rows; a long list is not measured to its end.
    static constexpr int WidthRows = 1000;

    // A cell record written straight into the sheet: row, column, format, then the value.
    void Cell(quint16 type, int row, int col, quint16 xf, const char *value, int size) {
        // 18 bytes hold the 4-byte record header, the 16-bit row, column and XF, and the longest
        // value, the 8-byte NUMBER.
        char b[18];
        qToLittleEndian<quint16>(type, b);
        qToLittleEndian<quint16>(quint16(6 + size), b + 2);
        qToLittleEndian<quint16>(quint16(row), b + 4);
        qToLittleEndian<quint16>(quint16(col), b + 6);
        qToLittleEndian<quint16>(xf, b + 8);
        std::memcpy(b + 10, value, size_t(size));
        FCells.append(b, 10 + size);
        // One past the highest row written, for DIMENSIONS.
        FRows = qMax(FRows, row + 1);
    }

    TXlsBook &FBook;
    int FColumns;
    TWidths FWidths;
    bool FFirst;
    int FRows = 0;
    QByteArray FCells;
};

// The compound file (version 3, 512-byte sectors) with the one stream "Workbook". The stream
// is padded to 4096 bytes so that it never belongs in the small-stream area, which spares the
// mini FAT altogether. Sectors: the stream, one directory sector, the FAT, then DIFAT sectors
// when the FAT needs more than the header's 109 entries.
QByteArray CompoundFile(QByteArray stream) {
    // The FAT's special sector numbers: end of a chain, free, a FAT sector and a DIFAT sector.
    constexpr quint32 EndOfChain = 0xFFFFFFFE, FreeSect = 0xFFFFFFFF, FatSect = 0xFFFFFFFD,
                      DifSect = 0xFFFFFFFC;
    // The size put in the directory is taken after this padding but before rounding to whole
    // sectors, so it is never below 4096.
    if (stream.size() < 4096)
        stream.append(4096 - stream.size(), '\0');
    const quint32 streamSize = quint32(stream.size());
    if (stream.size() % 512)
        stream.append(512 - stream.size() % 512, '\0');
    const quint32 w = quint32(stream.size() / 512);

    quint32 fat = 1, dif = 0;
    // FAT and DIFAT sectors are themselves listed in the FAT, so their counts are raised until
    // they cover themselves: a 4096-byte stream is 8 sectors, 8 + 1 + 1 = 10 in all, one FAT
    // sector and no DIFAT.
    for (;;) {
        const quint32 total = w + 1 + fat + dif;
        const quint32 needFat = (total + 127) / 128;
        // The header lists up to 109 FAT sectors; each DIFAT sector lists 127 more and a link to
        // the next.
        const quint32 needDif = needFat > 109 ? (needFat - 109 + 126) / 127 : 0;
        if (needFat == fat && needDif == dif)
            break;
        fat = needFat;
        dif = needDif;
    }
    const quint32 dirSector = w, firstFat = w + 1, firstDif = w + 1 + fat;

    QList<quint32> table(fat * 128, FreeSect);
    // The stream is one chain through sectors 0 to w - 1; the directory's single sector ends its
    // own chain, and the rest of the last FAT sector stays free.
    for (quint32 i = 0; i < w; ++i)
        table[i] = i + 1 < w ? i + 1 : EndOfChain;
    table[dirSector] = EndOfChain;
    for (quint32 i = 0; i < fat; ++i)
        table[firstFat + i] = FatSect;
    for (quint32 i = 0; i < dif; ++i)
        table[firstDif + i] = DifSect;

    TBytes h;
    h.B += QByteArray::fromHex("D0CF11E0A1B11AE1");
    h.Zero(16);
    h.U16(0x003E);
    h.U16(0x0003);
    h.U16(0xFFFE);
    h.U16(9); // 512-byte sectors
    h.U16(6); // 64-byte mini sectors
    h.Zero(6);
    h.U32(0); // directory sectors (always 0 in version 3)
    h.U32(fat);
    h.U32(dirSector);
    h.U32(0);
    h.U32(4096); // mini stream cut-off
    // With no mini FAT its start is the end mark and its sector count 0.
    h.U32(EndOfChain);
    h.U32(0);
    h.U32(dif ? firstDif : EndOfChain);
    h.U32(dif);
    // The first 109 FAT sector numbers sit in the header; unused places are free.
    for (quint32 i = 0; i < 109; ++i)
        h.U32(i < fat ? firstFat + i : FreeSect);

    // A directory entry is 128 bytes: the UTF-16 name with its terminator padded to 64 bytes, that
    // length in bytes, type, colour, no siblings, child, zeroed class id, state and times, then
    // start sector and 64-bit size.
    auto entry = [](TBytes &d, const QString &name, quint8 type, quint32 child, quint32 start, quint32 size) {
        const qsizetype at = d.B.size();
        d.Utf16(name);
        d.U16(0);
        d.B.append(64 - (d.B.size() - at), '\0');
        d.U16(quint16((name.size() + 1) * 2));
        d.U8(type);
        d.U8(1); // black
        d.U32(0xFFFFFFFF);
        d.U32(0xFFFFFFFF);
        d.U32(child);
        d.Zero(16 + 4 + 8 + 8);
        d.U32(start);
        d.U32(size);
        d.U32(0);
    };
    TBytes dir;
    // The root has no mini stream, hence the end mark and size 0; its child is entry 1, the
    // Workbook stream starting at sector 0.
    entry(dir, QStringLiteral("Root Entry"), 5, 1, EndOfChain, 0);
    entry(dir, QStringLiteral("Workbook"), 2, 0xFFFFFFFF, 0, streamSize);
    // Two empty entries fill the 512-byte directory sector, which holds four.
    for (int i = 0; i < 2; ++i) {
        const qsizetype at = dir.B.size();
        dir.Zero(64 + 2 + 2);
        dir.U32(0xFFFFFFFF);
        dir.U32(0xFFFFFFFF);
        dir.U32(0xFFFFFFFF);
        dir.B.append(128 - (dir.B.size() - at), '\0');
    }

    QByteArray file = h.B;
    file += stream;
    file += dir.B;
    TBytes t;
    for (quint32 v : table)
        t.U32(v);
    file += t.B;
    for (quint32 i = 0; i < dif; ++i) {
        TBytes d;
        // DIFAT sector i holds the FAT sector numbers from 109 + 127 * i; its last slot links to
        // the next DIFAT sector or ends the chain.
        for (quint32 k = 0; k < 127; ++k) {
            const quint32 n = 109 + i * 127 + k;
            d.U32(n < fat ? firstFat + n : FreeSect);
        }
        d.U32(i + 1 < dif ? firstDif + i + 1 : EndOfChain);
        file += d.B;
    }
    return file;
}

TResult WriteFailed(const QString &fileName, const QString &why) {
    return TResult::Fail(QStringLiteral("写入文件“%1”失败：%2").arg(fileName, why));
}

} // namespace

namespace TSheetWriter {

QString ExportFileName(const QString &chosen) {
    // Adds .xls only when ".xls" appears nowhere in the name, matched with case.
    return chosen.contains(QLatin1String(".xls")) ? chosen : chosen + QStringLiteral(".xls");
}

QString ExportFileName(const QString &chosen, bool xlsx) {
    if (!xlsx)
        return ExportFileName(chosen);
    // Here case is ignored and ".xlsx" matches too, so "list.xlsx" and "list.XLS" stay as chosen
    // and only a name with neither gets .xlsx.
    return chosen.contains(QLatin1String(".xls"), Qt::CaseInsensitive) ? chosen : chosen + QStringLiteral(".xlsx");
}

QString SheetName(const QString &caption, int part) {
    QString base;
    // Drops characters sheet names cannot hold and control characters, then apostrophes at either
    // end: caption "库存:明细" with part 2 gives "库存明细(2)".
    for (QChar c : caption)
        if (!QStringLiteral("[]:*?/\\").contains(c) && c.unicode() >= 0x20)
            base += c;
    base = base.trimmed();
    while (base.startsWith(QLatin1Char('\'')))
        base.remove(0, 1);
    if (base.isEmpty())
        base = QStringLiteral("Sheet1");
    const QString suffix = part > 1 ? QStringLiteral("(%1)").arg(part) : QString();
    // Name and suffix together stay within 31 characters; a cut inside a surrogate pair drops the
    // lone high half.
    base = base.left(31 - suffix.size());
    if (!base.isEmpty() && base.back().isHighSurrogate())
        base.chop(1);
    while (base.endsWith(QLatin1Char('\'')))
        base.chop(1);
    return base + suffix;
}

TResult WriteXls(const QString &fileName, const TSheet &sheet) {
    const int columns = int(sheet.Titles.size());
    // The book is made from the decimals first, so every number XF exists before the first cell
    // asks for it.
    TXlsBook book(sheet.NumberDecimals);
    TRowFeed feed(sheet);
    int part = 1;
    std::unique_ptr<TXlsSheet> current;
    int row = 0;
    // Each part repeats the titles on row 0 with the bold title format; only part 1 is marked
    // selected.
    auto startPart = [&] {
        current = std::make_unique<TXlsSheet>(book, columns, part == 1);
        for (int c = 0; c < columns; ++c)
            if (!sheet.Titles[c].isEmpty())
                current->Label(0, c, sheet.Titles[c].left(MaxCellText), XfTitle);
        row = 1;
    };
    startPart();
    QVariantList values;
    while (feed.Next(values)) {
        // A full sheet is closed into the book before the next starts; every finished body stays
        // in memory until the file is written.
        if (row == XlsMaxRows) {
            book.AddSheet(SheetName(sheet.Name, part), current->Body());
            ++part;
            startPart();
        }
        // Values past the titles' count are ignored, and a short row leaves its last columns
        // empty.
        for (int c = 0; c < columns && c < values.size(); ++c) {
            const int decimals = sheet.NumberDecimals.value(c, -1);
            const TCell cell = Classify(values[c], decimals);
            if (cell.Kind == TCell::IsNumber)
                current->Number(row, c, cell.Number, book.XfOfDecimals(decimals), decimals);
            else if (cell.Kind == TCell::IsText)
                current->Label(row, c, cell.Text, XfDefault);
        }
        ++row;
    }
    book.AddSheet(SheetName(sheet.Name, part), current->Body());

    // QSaveFile writes a temporary file and replaces the target only on commit, so a failed write
    // leaves the old file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        return WriteFailed(fileName, file.errorString());
    file.write(CompoundFile(book.Stream()));
    if (!file.commit())
        return WriteFailed(fileName, file.errorString());
    return TResult::Success();
}

TResult WriteXlsx(const QString &fileName, const TSheet &sheet) {
    // Written beside the target and renamed over it, so a failure leaves no half file.
    if (!QFileInfo(fileName).absoluteDir().exists())
        return WriteFailed(fileName, QStringLiteral("文件夹不存在"));
    // The side file is the target plus .part, in the file system's encoding for the library's
    // narrow path.
    const QString part = fileName + QStringLiteral(".part");
    const QByteArray partName = QFile::encodeName(part);
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE; // rows go to disk as they are written
    lxw_workbook *wb = workbook_new_opt(partName.constData(), &options);
    if (!wb)
        return WriteFailed(fileName, QStringLiteral("无法创建文件"));

    const int columns = int(sheet.Titles.size());
    lxw_format *title = workbook_add_format(wb);
    format_set_bold(title);
    // One number format per distinct non-negative decimals; a column without one gets a null
    // format from value, the library's default.
    QHash<int, lxw_format *> numberFormats;
    for (int d : sheet.NumberDecimals)
        if (d >= 0 && !numberFormats.contains(d)) {
            lxw_format *f = workbook_add_format(wb);
            format_set_num_format(f, NumberPattern(d).toLatin1().constData());
            numberFormats.insert(d, f);
        }

    lxw_worksheet *ws = nullptr;
    bool ok = true;
    int sheetNo = 1;
    int row = 0;
    // Widths follow the titles: with constant memory, columns are set before any row is written.
    auto startSheet = [&] {
        ws = workbook_add_worksheet(wb, SheetName(sheet.Name, sheetNo).toUtf8().constData());
        if (!ws) {
            ok = false;
            return;
        }
        for (int c = 0; c < columns; ++c) {
            // The title's byte length plus 4, between 10 and 60.
            const int w = qBound(10, TGridText::ByteLength(sheet.Titles[c]) + 4, 60);
            worksheet_set_column(ws, lxw_col_t(c), lxw_col_t(c), w, nullptr);
            if (worksheet_write_string(ws, 0, lxw_col_t(c),
                                       sheet.Titles[c].left(MaxCellText).toUtf8().constData(),
                                       title) != LXW_NO_ERROR)
                ok = false;
        }
        row = 1;
    };
    startSheet();
    TRowFeed feed(sheet);
    QVariantList values;
    // ok ends the loop at the first failed sheet or cell write.
    while (ok && feed.Next(values)) {
        if (row == XlsxMaxRows) {
            ++sheetNo;
            startSheet();
            if (!ok)
                break;
        }
        for (int c = 0; c < columns && c < values.size(); ++c) {
            const int decimals = sheet.NumberDecimals.value(c, -1);
            const TCell cell = Classify(values[c], decimals);
            lxw_error e = LXW_NO_ERROR;
            if (cell.Kind == TCell::IsNumber)
                e = worksheet_write_number(ws, lxw_row_t(row), lxw_col_t(c), cell.Number,
                                           numberFormats.value(decimals));
            else if (cell.Kind == TCell::IsText)
                e = worksheet_write_string(ws, lxw_row_t(row), lxw_col_t(c), cell.Text.toUtf8().constData(),
                                           nullptr);
            if (e != LXW_NO_ERROR)
                ok = false;
        }
        ++row;
    }
    // The workbook is closed on every path; after a failed close or any earlier failure the side
    // file is removed.
    const lxw_error closed = workbook_close(wb);
    if (!ok || closed != LXW_NO_ERROR) {
        QFile::remove(part);
        return WriteFailed(fileName, closed != LXW_NO_ERROR ? QString::fromUtf8(lxw_strerror(closed))
                                                            : QStringLiteral("写入单元格出错"));
    }
    // The target is removed first, since QFile::rename does not overwrite an existing file.
    QFile::remove(fileName);
    if (!QFile::rename(part, fileName)) {
        QFile::remove(part);
        return WriteFailed(fileName, QStringLiteral("无法替换目标文件"));
    }
    return TResult::Success();
}

TResult Write(const QString &fileName, const TSheet &sheet) {
    // Only a name ending in .xlsx, any case, goes to libxlsxwriter; every other name is written as
    // .xls.
    if (fileName.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        return WriteXlsx(fileName, sheet);
    return WriteXls(fileName, sheet);
}

} // namespace TSheetWriter
