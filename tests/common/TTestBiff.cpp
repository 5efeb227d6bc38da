/*
 * Builds Excel 97-2003 and Excel 95 workbook streams byte by byte, wraps one in a compound file
 * and reads sheets back for comparison in the readers' tests. Little-endian writers feed Record,
 * which puts the type and length in front of each payload. The cell builders make records that
 * Stream or Biff5Stream place after the globals, and each sheet record is patched afterwards with
 * the offset of its sheet's BOF. CompoundFile lays out the header, data sectors, directory, mini
 * FAT and FAT. Lines and ReadWithFreeXL turn a sheet into comparable text lines.
 */
#include "TTestBiff.h"

#include "basedata/TSheetBuilder.h"

#include <QFile>
#include <QtEndian>
#include <cstring>
#include <freexl.h>

namespace {

QByteArray U8(int v) {
    return QByteArray(1, char(v));
}
QByteArray U16(int v) {
    char b[2];
    qToLittleEndian(quint16(v), b);
    return QByteArray(b, 2);
}
QByteArray U32(quint32 v) {
    char b[4];
    qToLittleEndian(v, b);
    return QByteArray(b, 4);
}
// The double's bits go through an integer, so they are written little-endian whatever the host's
// byte order.
QByteArray F64(double v) {
    quint64 bits;
    std::memcpy(&bits, &v, 8);
    char b[8];
    qToLittleEndian(bits, b);
    return QByteArray(b, 8);
}
// Each QChar is one UTF-16 unit, so a character outside the basic plane gives two units and counts
// as two.
QByteArray Utf16(const QString &s) {
    QByteArray b;
    for (QChar c : s)
        b += U16(c.unicode());
    return b;
}
// XLUnicodeString: character count, flags (always UTF-16 here), characters.
QByteArray UnicodeString(const QString &s) {
    // The count is in UTF-16 units and flag 1 marks two-byte characters; e.g. "ab" gives 02 00 01
    // 61 00 62 00.
    return U16(int(s.size())) + U8(1) + Utf16(s);
}

// Every cell record starts with the row, the column and the cell format index, two bytes each.
QByteArray Cell(int row, int col, int xf) {
    return U16(row) + U16(col) + U16(xf);
}
// The formula 1+2: two integer tokens and an addition.
QByteArray Formula(int row, int col, int xf, const QByteArray &value) {
    // After the cached value come a zero flags word, four zero bytes, the token length (7 here)
    // and the tokens.
    const QByteArray tokens = QByteArray::fromHex("1e01001e020003");
    return TTestBiff::Record(0x0006,
                             Cell(row, col, xf) + value + U16(0) + U32(0) + U16(int(tokens.size())) + tokens);
}
// Eight bytes, like an F64, so every formula record has the same size; kind 0 is used for text, 1
// for a boolean and 2 for an error, with value holding the boolean or the error code.
QByteArray Special(int kind, int value) {
    return U8(kind) + U8(0) + U8(value) + U8(0) + U16(0) + U16(0xFFFF);
}

QByteArray Bof(int kind) {
    return TTestBiff::Record(0x0809, U16(0x0600) + U16(kind) + U16(0x0DBB) + U16(0x07CC) + U32(0) + U32(6));
}
QByteArray Eof() {
    return TTestBiff::Record(0x000A, {});
}

// SST with its CONTINUE records: a string cut at the record size goes on after a repeated flags
// byte, as Excel writes it.
QByteArray Sst(const QStringList &strings) {
    // Once a record's data reaches this size it is written out, and the data that follows goes
    // into a CONTINUE record.
    constexpr int max = 8224;
    QByteArray out;
    QByteArray rec = U32(quint32(strings.size())) + U32(quint32(strings.size()));
    bool first = true;
    auto flush = [&] {
        out += TTestBiff::Record(first ? 0x00FC : 0x003C, rec);
        first = false;
        rec.clear();
    };
    for (const QString &s : strings) {
        // A string starts only where its count, its flags and at least one character (5 bytes)
        // fit, so a string's header is never cut off from its first character.
        if (rec.size() + 5 > max)
            flush();
        rec += U16(int(s.size())) + U8(1);
        qsizetype at = 0;
        while (at < s.size()) {
            // room counts whole characters left; at 0 the record is flushed and the CONTINUE
            // repeats the flags byte. E.g. a 5000-character first string: 8 count bytes plus 3
            // header bytes leave room for 4106 characters (8223 bytes in all); room is then 0, so
            // the other 894 follow one flags byte in a CONTINUE.
            const qsizetype room = (max - rec.size()) / 2;
            if (room <= 0) {
                flush();
                rec += U8(1);
                continue;
            }
            const qsizetype take = qMin(room, s.size() - at);
            rec += Utf16(s.mid(at, take));
            at += take;
        }
    }
    // The last, partly filled record is always written, so even an empty list gives an SST with
    // its two counts.
    flush();
    return out;
}

} // namespace

namespace TTestBiff {

QByteArray Record(quint16 type, const QByteArray &data) {
    return U16(type) + U16(int(data.size())) + data;
}

QByteArray Number(int row, int col, double value, int xf) {
    return Record(0x0203, Cell(row, col, xf) + F64(value));
}
QByteArray Rk(int row, int col, quint32 rk, int xf) {
    return Record(0x027E, Cell(row, col, xf) + U32(rk));
}
QByteArray MulRk(int row, int col, const QList<quint32> &rks, int xf) {
    QByteArray d = U16(row) + U16(col);
    for (quint32 rk : rks)
        d += U16(xf) + U32(rk);
    // The final field is the last column covered; e.g. col 2 with three values gives 4.
    return Record(0x00BD, d + U16(col + int(rks.size()) - 1));
}
QByteArray LabelSst(int row, int col, int index, int xf) {
    return Record(0x00FD, Cell(row, col, xf) + U32(quint32(index)));
}
QByteArray Label(int row, int col, const QString &text, int xf) {
    return Record(0x0204, Cell(row, col, xf) + UnicodeString(text));
}
QByteArray BoolErr(int row, int col, int value, bool error, int xf) {
    return Record(0x0205, Cell(row, col, xf) + U8(value) + U8(error ? 1 : 0));
}
QByteArray FormulaNumber(int row, int col, double value, int xf) {
    return Formula(row, col, xf, F64(value));
}
QByteArray FormulaText(int row, int col, const QString &text, int xf) {
    return Formula(row, col, xf, Special(0, 0)) + Record(0x0207, UnicodeString(text));
}
QByteArray FormulaBool(int row, int col, bool value, int xf) {
    return Formula(row, col, xf, Special(1, value ? 1 : 0));
}
QByteArray FormulaError(int row, int col, int code, int xf) {
    return Formula(row, col, xf, Special(2, code));
}
// Rows are a 32-bit field and columns a 16-bit field here; Biff5Dimensions writes rows in 16 bits.
QByteArray Dimensions(int rows, int cols) {
    return Record(0x0200, U32(0) + U32(quint32(rows)) + U16(0) + U16(cols) + U16(0));
}

qsizetype Find(const QByteArray &stream, quint16 type) {
    qsizetype at = 0;
    while (at + 4 <= stream.size()) {
        const uchar *p = reinterpret_cast<const uchar *>(stream.constData()) + at;
        if (qFromLittleEndian<quint16>(p) == type)
            return at;
        // Jumps over the data part by its length; it stops when fewer than four bytes remain, so a
        // stream cut inside a header yields -1.
        at += 4 + qFromLittleEndian<quint16>(p + 2);
    }
    return -1;
}

QByteArray Stream(const TBook &book) {
    QByteArray g = Bof(0x0005) + book.Globals + Record(0x0042, U16(1200));
    if (book.Date1904)
        g += Record(0x0022, U16(1));
    for (int i = 0; i < 5; ++i)
        g += Record(0x0031, U16(200) + U16(0) + U16(0x7FFF) + U16(400) + U16(0) + U8(0) + U8(0) + U8(0) +
                                U8(0) + U8(5) + U8(1) + Utf16(QStringLiteral("Arial")));
    for (const auto &f : book.Formats)
        g += Record(0x041E, U16(f.first) + UnicodeString(f.second));
    auto xf = [](int format, bool style) {
        return Record(0x00E0, U16(0) + U16(format) + U16(style ? 0xFFF5 : 0x0001) + U8(0x20) + U8(0) + U8(0) +
                                  U8(0) + U32(0) + U32(0) + U16(0x20C0));
    };
    for (int i = 0; i < 15; ++i)
        g += xf(0, true);
    // The fifteen style formats take xf 0 to 14, so the first cell format is xf 15, the builders'
    // default; without CellFormats one with format 0 is still written. E.g. {14, 0} gives xf 15
    // with format 14 and xf 16 with format 0.
    for (int format : book.CellFormats.isEmpty() ? QList<int>{0} : book.CellFormats)
        g += xf(format, false);
    QList<qsizetype> offsets;
    for (const TSheet &s : book.Sheets) {
        // Notes where the sheet record's four-byte stream position sits, right after its record
        // header; it is written as 0 and filled in below.
        offsets << g.size() + 4;
        g += Record(0x0085, U32(0) + U8(0) + U8(0) + U8(int(s.Name.size())) + U8(1) + Utf16(s.Name));
    }
    if (!book.Strings.isEmpty())
        g += Sst(book.Strings);
    g += Eof();
    for (int i = 0; i < book.Sheets.size(); ++i) {
        // g now holds the globals and the earlier sheets, so g.size() is where this sheet's BOF
        // begins.
        qToLittleEndian(quint32(g.size()), g.data() + offsets[i]);
        g += Bof(0x0010) + book.Sheets[i].Cells + Eof();
    }
    return g;
}

QByteArray Biff5Label(int row, int col, const QString &text, int xf) {
    return Record(0x0204, Cell(row, col, xf) + U16(int(text.size())) + text.toLatin1());
}

QByteArray Biff5Dimensions(int rows, int cols) {
    return Record(0x0200, U16(0) + U16(rows) + U16(0) + U16(cols) + U16(0));
}

QByteArray Biff5Stream(const QList<TSheet> &sheets) {
    auto bof = [](int kind) { return Record(0x0809, U16(0x0500) + U16(kind) + U16(0x0DBB) + U16(0x07CC)); };
    QByteArray g = bof(0x0005) + Record(0x0042, U16(1252));
    for (int i = 0; i < 16; ++i)
        g += Record(0x00E0, U16(0) + U16(0) + U16(i < 15 ? 0xFFF5 : 0x0001) + QByteArray(10, '\0'));
    QList<qsizetype> offsets;
    for (const TSheet &s : sheets) {
        offsets << g.size() + 4;
        g += Record(0x0085, U32(0) + U8(0) + U8(0) + U8(int(s.Name.size())) + s.Name.toLatin1());
    }
    g += Eof();
    for (int i = 0; i < sheets.size(); ++i) {
        qToLittleEndian(quint32(g.size()), g.data() + offsets[i]);
        g += bof(0x0010) + sheets[i].Cells + Eof();
    }
    return g;
}

QByteArray CompoundFile(const QByteArray &stream, const QString &name) {
    constexpr quint32 End = 0xFFFFFFFE, Free = 0xFFFFFFFF, FatSect = 0xFFFFFFFD;
    // Streams under 4096 bytes go into 64-byte mini sectors held in the root entry's stream; the
    // body is then padded to 512-byte sectors in either case.
    const bool mini = stream.size() < 4096;
    QByteArray body = stream; // the stream itself, or the mini stream that holds it
    if (mini && body.size() % 64)
        body.append(64 - body.size() % 64, '\0');
    if (body.size() % 512)
        body.append(512 - body.size() % 512, '\0');
    const quint32 n = quint32(body.size() / 512);
    // Body sectors are 0 to n-1, the directory is sector n, the mini FAT n+1 when used, and the
    // FAT sectors follow. E.g. 100 bytes pad to 128, then 512: n=1, directory 1, mini FAT 2, FAT
    // from 3.
    const quint32 dir = n, miniFat = n + 1, firstFat = n + (mini ? 2 : 1);
    quint32 fats = 1;
    // Each FAT sector maps 128 sectors and must also map the FAT sectors themselves; for the
    // 100-byte case (3+1+127)/128 = 1 suffices.
    while ((firstFat + fats + 127) / 128 > fats)
        ++fats;
    QList<quint32> fat(fats * 128, Free);
    // The body is one chain; the directory and the mini FAT are one-sector chains, and the FAT
    // sectors are marked as such.
    for (quint32 i = 0; i < n; ++i)
        fat[i] = i + 1 < n ? i + 1 : End;
    fat[dir] = End;
    if (mini)
        fat[miniFat] = End;
    for (quint32 i = 0; i < fats; ++i)
        fat[firstFat + i] = FatSect;

    QByteArray h = QByteArray::fromHex("D0CF11E0A1B11AE1") + QByteArray(16, '\0') + U16(0x3E) + U16(3) +
                   U16(0xFFFE) + U16(9) + U16(6) + QByteArray(6, '\0') + U32(0) + U32(fats) + U32(dir) +
                   U32(0) + U32(4096) + U32(mini ? miniFat : End) + U32(mini ? 1 : 0) + U32(End) + U32(0);
    // The header's 109 slots list the FAT sectors; the rest are marked free.
    for (quint32 i = 0; i < 109; ++i)
        h += U32(i < fats ? firstFat + i : Free);

    auto entry = [](const QString &entryName, int type, quint32 child, quint32 start, quint32 size) {
        QByteArray e = Utf16(entryName) + U16(0);
        e.append(64 - e.size(), '\0');
        e += U16(int(entryName.size() + 1) * 2) + U8(type) + U8(1) + U32(Free) + U32(Free) + U32(child) +
             QByteArray(36, '\0') + U32(start) + U32(size) + U32(0);
        return e;
    };
    // The root entry points at the mini stream only when it is used, with its size rounded up to
    // 64 (128 for 100 bytes); the workbook entry is its only child.
    QByteArray d = entry(QStringLiteral("Root Entry"), 5, 1, mini ? 0 : End,
                         mini ? quint32(stream.size() + 63) / 64 * 64 : 0) +
                   entry(name, 2, Free, 0, quint32(stream.size()));
    d.append(512 - d.size(), '\0');
    // The directory sector holds four 128-byte entries; the two unused ones get their three link
    // fields, at offset 68 in the entry layout above, set to all ones, the same value as Free.
    for (int i = 2; i < 4; ++i)
        d.replace(i * 128 + 68, 12, QByteArray(12, char(0xFF)));

    QByteArray file = h + body + d;
    if (mini) {
        QByteArray m;
        const quint32 sectors = quint32(stream.size() + 63) / 64;
        // One mini FAT sector chains the stream's 64-byte blocks; e.g. 100 bytes take two blocks:
        // 1, then End.
        for (quint32 i = 0; i < 128; ++i)
            m += U32(i < sectors ? (i + 1 < sectors ? i + 1 : End) : Free);
        file += m;
    }
    // The FAT goes last, so it lands at firstFat as the header says.
    for (quint32 v : fat)
        file += U32(v);
    return file;
}

QStringList Lines(const TSheetTable &table) {
    QStringList lines{table.Columns.join(QLatin1Char('|'))};
    for (const QVariantList &row : table.Rows) {
        QStringList cells;
        for (const QVariant &v : row)
            cells << (v.isValid() ? TWorkbook::CellText(v) : QStringLiteral("<null>"));
        lines << cells.join(QLatin1Char('|'));
    }
    return lines;
}

// Callers pass a non-null error; it receives the reason on every failure.
bool ReadWithFreeXL(const QString &file, int sheet, TSheetTable &table, QString *error) {
    const void *h = nullptr;
    const int rc = freexl_open(QFile::encodeName(file).constData(), &h);
    if (rc != FREEXL_OK || !h) {
        *error = QStringLiteral("freexl_open: %1, %2").arg(rc).arg(h ? "a handle" : "no handle");
        return false;
    }
    unsigned int rows = 0;
    unsigned short cols = 0;
    bool ok = freexl_select_active_worksheet(h, static_cast<unsigned short>(sheet)) == FREEXL_OK &&
              freexl_worksheet_dimensions(h, &rows, &cols) == FREEXL_OK;
    TSheetBuilder builder;
    for (unsigned int r = 0; ok && r < rows; ++r)
        for (unsigned short c = 0; ok && c < cols; ++c) {
            FreeXL_CellValue v;
            ok = freexl_get_cell_value(h, r, c, &v) == FREEXL_OK;
            // Integers become doubles, as the program's readers shape numbers; null cells are not
            // added to the builder.
            if (v.type == FREEXL_CELL_INT)
                builder.Add(int(r), c, double(v.value.int_value));
            else if (v.type == FREEXL_CELL_DOUBLE)
                builder.Add(int(r), c, v.value.double_value);
            else if (v.type != FREEXL_CELL_NULL)
                builder.Add(int(r), c, QString::fromUtf8(v.value.text_value));
        }
    // The handle is closed on every path once opened, and table gets what was read even after a
    // failure.
    freexl_close(h);
    if (!ok)
        *error = QStringLiteral("FreeXL cannot read the sheet");
    table = builder.Take();
    return ok;
}

} // namespace TTestBiff
