// Spreadsheet files: the export's name rule, sheet names, the legacy .xls read back with FreeXL
// (texts, Chinese, numbers, long and many strings, continuation sheets past 65,536 rows, the
// number formats and bold titles in the records themselves), and .xlsx read back with unzip.
#include "listing/TSheetWriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>
#include <freexl.h>

namespace {

// A workbook as FreeXL reads it: per sheet its name and cells (NULL: invalid variant, numbers
// as double, texts as QString).
struct TBook {
    QStringList Names;
    QList<QList<QVariantList>> Sheets;
};

// Fills book with every sheet's name and cell grid as FreeXL reports it, returning false with
// error set when the file cannot be opened or any cell cannot be read.
bool ReadXls(const QString &file, TBook &book, QString *error) {
    const void *h = nullptr;
    // The path goes through QFile::encodeName so non-ASCII temporary paths reach the C library in
    // the local 8-bit encoding.
    int rc = freexl_open(QFile::encodeName(file).constData(), &h);
    if (rc != FREEXL_OK) {
        *error = QStringLiteral("freexl_open: %1").arg(rc);
        return false;
    }
    unsigned int count = 0;
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    // Each sheet must be made active before its dimensions and cells can be read, so name,
    // selection and reading go together per index.
    for (unsigned short s = 0; s < count; ++s) {
        const char *name = nullptr;
        freexl_get_worksheet_name(h, s, &name);
        book.Names << QString::fromUtf8(name);
        freexl_select_active_worksheet(h, s);
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(h, &rows, &cols);
        QList<QVariantList> cells;
        for (unsigned int r = 0; r < rows; ++r) {
            QVariantList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                // On a failed cell the handle is closed before returning, so an early exit does
                // not leave the file open.
                if (freexl_get_cell_value(h, r, c, &v) != FREEXL_OK) {
                    *error = QStringLiteral("cell %1,%2").arg(r).arg(c);
                    freexl_close(h);
                    return false;
                }
                switch (v.type) {
                // Integer cells become double so the tests can compare every number against one
                // type, e.g. 12 comes back as 12.0.
                case FREEXL_CELL_INT:
                    row << double(v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    row << v.value.double_value;
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    // Both inline and shared-table texts arrive as UTF-8, so one conversion covers
                    // the Chinese texts either way.
                    row << QString::fromUtf8(v.value.text_value);
                    break;
                case FREEXL_CELL_NULL:
                    // An empty cell becomes an invalid QVariant, which is what the expected rows
                    // use for blanks.
                    row << QVariant();
                    break;
                default:
                    // Any other cell type turns into a visible marker text, so a comparison fails
                    // with the type number in its output instead of passing silently.
                    row << QStringLiteral("<type %1>").arg(v.type);
                }
            }
            cells << row;
        }
        book.Sheets << cells;
    }
    freexl_close(h);
    return true;
}

// The records of our own workbook stream (it starts at the first sector): number formats, cell
// formats, fonts and the format of each cell, to check what FreeXL does not report.
struct TRecords {
    QHash<int, QString> Formats; // format index -> pattern
    QList<QPair<int, int>> Xfs;  // cell format -> (font, format index)
    QList<bool> FontBold;        // by font index (there is no font 4)
    QHash<QPair<int, int>, int> CellXf;
};

// Walks the records one after another from byte 512 and keeps only the fields the checks need; the
// file's open result is not checked, so a missing file simply yields empty tables.
TRecords ReadRecords(const QString &file) {
    QFile f(file);
    f.open(QIODevice::ReadOnly);
    const QByteArray all = f.readAll();
    const uchar *p = reinterpret_cast<const uchar *>(all.constData());
    TRecords r;
    qsizetype at = 512;
    // Each record is a 16-bit type and a 16-bit length followed by that many data bytes, both
    // little-endian; the loop stops when fewer than 4 bytes remain.
    while (at + 4 <= all.size()) {
        const quint16 type = qFromLittleEndian<quint16>(p + at);
        const quint16 len = qFromLittleEndian<quint16>(p + at + 2);
        const uchar *d = p + at + 4;
        // A zero type with zero length ends the walk, so zero bytes after the last record are not
        // taken for records.
        if (type == 0 && len == 0)
            break;
        if (type == 0x041E) {
            // The pattern length sits after the format index; the text is read as n one-byte
            // Latin-1 characters starting after one more byte.
            const int n = qFromLittleEndian<quint16>(d + 2);
            r.Formats.insert(qFromLittleEndian<quint16>(d),
                             QString::fromLatin1(reinterpret_cast<const char *>(d + 5), n));
        } else if (type == 0x00E0) {
            // Each record of this type is appended in file order, so the list position is the cell
            // format index that the cell records refer to.
            r.Xfs.append({qFromLittleEndian<quint16>(d), qFromLittleEndian<quint16>(d + 2)});
        } else if (type == 0x0031) {
            // Inserting a false entry once four fonts are stored keeps each list position equal to
            // the font index, so the bold lookup for index 5 and up lands on the right font.
            if (r.FontBold.size() == 4)
                r.FontBold << false; // font 4 does not exist
            // A weight of 700 or more counts as bold.
            r.FontBold << (qFromLittleEndian<quint16>(d + 6) >= 700);
        } else if (type == 0x0203 || type == 0x00FD) {
            // Keyed by (row, column) from the first two fields, the value is the cell's format
            // index; both number and shared-string cells are recorded, and other cell kinds are
            // not.
            r.CellXf.insert({qFromLittleEndian<quint16>(d), qFromLittleEndian<quint16>(d + 2)},
                            qFromLittleEndian<quint16>(d + 4));
        }
        // The 4-byte header plus the data length moves to the next record; a length reaching past
        // the end ends the loop through the size check.
        at += 4 + len;
    }
    return r;
}

// Prints one archive member to standard output and returns it; if unzip fails or takes longer than
// 30 seconds, the partial or empty output makes the following contains() checks fail.
QByteArray Unzip(const QString &zip, const QString &member) {
    QProcess p;
    p.start(QStringLiteral("unzip"), {QStringLiteral("-p"), zip, member});
    p.waitForFinished(30000);
    return p.readAllStandardOutput();
}

// Returns the first n bytes, or an empty array when the file cannot be opened, so a signature
// comparison fails instead of crashing.
QByteArray Head(const QString &file, int n) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.read(n) : QByteArray();
}

// Long enough that the writer must split this string across records.
const QString LongText = QString(5000, QChar(0x4ED3)); // 10,000 bytes: more than one record

// Three text columns by decimals: -1 marks a text column, and 0, 2 and 3 give the patterns "0",
// "0.00" and "0.000" checked in xlsReadBack.
TSheet GoodsSheet() {
    TSheet s;
    s.Name = QStringLiteral("商品资料");
    s.Titles = {QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("数量"),
                QStringLiteral("进价"), QStringLiteral("金额")};
    s.NumberDecimals = {-1, -1, 0, 2, 3};
    // Numbers arrive both as strings and as numbers; the empty string and the empty QVariant both
    // read back as blank cells.
    s.Rows = {
        {"SD001", QStringLiteral("钢丝钳"), "12", "28.5", "342.123"},
        {"SD002", QStringLiteral("活动扳手 10寸"), 3, 32.0, QVariant()},
        {"", LongText, "-1", "0.1", "abc"}, // a number column with text keeps the text
    };
    return s;
}

} // namespace

class TestSheetWriter : public QObject {
    Q_OBJECT
private slots:
    // The first argument is the path chosen, the second the path the export writes.
    void exportFileName_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("written");
        QTest::newRow("no extension") << QStringLiteral("/tmp/商品") << QStringLiteral("/tmp/商品.xls");
        // Without the flag only a lower-case ".xls" anywhere in the name is enough, so ".xlsx" and
        // ".xls.bak" stay as they are.
        QTest::newRow("ends in .xls") << "/tmp/a.xls"
                                      << "/tmp/a.xls";
        QTest::newRow(".xlsx contains .xls") << "/tmp/a.xlsx"
                                             << "/tmp/a.xlsx";
        QTest::newRow(".xls inside the name") << "/tmp/a.xls.bak"
                                              << "/tmp/a.xls.bak";
        QTest::newRow("other extension") << "/tmp/a.csv"
                                         << "/tmp/a.csv.xls";
        // "a.XLS" gets ".xls" appended because the match is case-sensitive.
        QTest::newRow("capitals do not count") << "/tmp/a.XLS"
                                               << "/tmp/a.XLS.xls";
    }
    void exportFileName() {
        QFETCH(QString, chosen);
        QFETCH(QString, written);
        QCOMPARE(TSheetWriter::ExportFileName(chosen), written);
        // The result with false must equal the default, so the one-argument form is the .xls mode.
        QCOMPARE(TSheetWriter::ExportFileName(chosen, false), written);
    }
    // The 2007 type: a name already naming a spreadsheet stays, whatever its letter case.
    void exportFileNameXlsx() {
        QCOMPARE(TSheetWriter::ExportFileName("/tmp/a", true), QString("/tmp/a.xlsx"));
        QCOMPARE(TSheetWriter::ExportFileName("/tmp/a.XLSX", true), QString("/tmp/a.XLSX"));
        // In the .xlsx mode an existing ".xls" name is also kept, and only other endings get
        // ".xlsx".
        QCOMPARE(TSheetWriter::ExportFileName("/tmp/a.xls", true), QString("/tmp/a.xls"));
        QCOMPARE(TSheetWriter::ExportFileName("/tmp/a.csv", true), QString("/tmp/a.csv.xlsx"));
    }

    void sheetName_data() {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<int>("part");
        QTest::addColumn<QString>("name");
        QTest::newRow("plain") << QStringLiteral("商品资料管理") << 1 << QStringLiteral("商品资料管理");
        QTest::newRow("forbidden characters") << "a[b]:c*d?e/f\\g" << 1 << "abcdefg";
        // A caption that is only spaces falls back to "Sheet1".
        QTest::newRow("empty") << "  " << 1 << "Sheet1";
        QTest::newRow("continuation") << QStringLiteral("商品") << 3 << QStringLiteral("商品(3)");
        // 40 characters are cut to 28 so that with "(2)" the name is exactly 31 long.
        QTest::newRow("cut to 31 with the suffix") << QString(40, 'x') << 2 << QString(28, 'x') + "(2)";
        QTest::newRow("quotes at the ends") << "'abc'" << 1 << "abc";
    }
    void sheetName() {
        QFETCH(QString, caption);
        QFETCH(int, part);
        QFETCH(QString, name);
        QCOMPARE(TSheetWriter::SheetName(caption, part), name);
    }

    // Writes the goods sheet as .xls, checks the leading signature bytes, then compares what
    // FreeXL reads with the rows given and checks the formats and fonts in the records.
    void xlsReadBack() {
        QTemporaryDir dir;
        const QString file = dir.filePath("goods.xls");
        const TResult r = TSheetWriter::WriteXls(file, GoodsSheet());
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(Head(file, 8), QByteArray::fromHex("D0CF11E0A1B11AE1"));
        TBook book;
        QString error;
        QVERIFY2(ReadXls(file, book, &error), qPrintable(error));
        QCOMPARE(book.Names, QStringList{QStringLiteral("商品资料")});
        const QList<QVariantList> &cells = book.Sheets[0];
        // Four rows: the title row plus the three data rows.
        QCOMPARE(cells.size(), 4);
        QCOMPARE(cells[0],
                 QVariantList({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("数量"),
                               QStringLiteral("进价"), QStringLiteral("金额")}));
        QCOMPARE(cells[1], QVariantList({"SD001", QStringLiteral("钢丝钳"), 12.0, 28.5, 342.123}));
        QCOMPARE(cells[2], QVariantList({"SD002", QStringLiteral("活动扳手 10寸"), 3.0, 32.0, QVariant()}));
        // The empty code and the text "abc" in a number column both survive: the first as a blank,
        // the second as text.
        QCOMPARE(cells[3], QVariantList({QVariant(), LongText, -1.0, 0.1, "abc"}));

        // Number cells carry the pattern of their decimals; titles are bold, other texts not.
        const TRecords rec = ReadRecords(file);
        auto pattern = [&rec](int row, int col) {
            // -1 marks a cell with no cell record at all.
            const int xf = rec.CellXf.value({row, col}, -1);
            return xf < 0 ? QStringLiteral("<no cell>")
                          : rec.Formats.value(rec.Xfs.value(xf).second, "General");
        };
        auto bold = [&rec](int row, int col) {
            // A missing cell reads as cell format 0, so bold() of an absent cell does not fail by
            // itself.
            return rec.FontBold.value(rec.Xfs.value(rec.CellXf.value({row, col})).first);
        };
        QCOMPARE(pattern(1, 2), QStringLiteral("0"));
        QCOMPARE(pattern(1, 3), QStringLiteral("0.00"));
        QCOMPARE(pattern(1, 4), QStringLiteral("0.000"));
        QCOMPARE(pattern(1, 0), QStringLiteral("General"));
        QCOMPARE(pattern(3, 4), QStringLiteral("General")); // the text in a number column
        QVERIFY(bold(0, 0) && bold(0, 4));
        QVERIFY(!bold(1, 1));
        // At least sixteen cell formats must be present, whatever the writer adds after them.
        QVERIFY(rec.Xfs.size() >= 16); // the fifteen style formats and the default cell format
    }

    void xlsWithOnlyTitles() {
        QTemporaryDir dir;
        TSheet s;
        s.Name = QStringLiteral("空表");
        s.Titles = {QStringLiteral("编号"), QStringLiteral("名称")};
        s.NumberDecimals = {-1, 2};
        const QString file = dir.filePath("empty.xls");
        QVERIFY(TSheetWriter::WriteXls(file, s).Ok);
        TBook book;
        QString error;
        QVERIFY2(ReadXls(file, book, &error), qPrintable(error));
        QCOMPARE(book.Sheets.size(), 1);
        // A sheet with titles and no rows still comes back as one sheet with just the title row.
        QCOMPARE(book.Sheets[0], QList<QVariantList>({{QStringLiteral("编号"), QStringLiteral("名称")}}));
    }

    // Thousands of different strings fill several CONTINUE records of the string table, and
    // repeated ones share entries (also after the writer forgot the early ones); rows come from
    // Rows first and then from MoreRows.
    void xlsManyStrings() {
        QTemporaryDir dir;
        TSheet s;
        s.Name = "many";
        s.Titles = {"text", "n"};
        s.NumberDecimals = {-1, 0};
        s.Rows = {{QStringLiteral("首行"), 0}};
        // 9000 generated rows plus the title row and the row from Rows give n + 2 rows read back.
        const int n = 9000;
        // Mixed widths so that both one-byte and two-byte strings are cut at record ends.
        auto text = [](int i) {
            // Every third row uses one of 30 repeating texts, e.g. rows 3 and 33 both give the
            // same text, so 3000 rows need only 30 table entries.
            if (i % 3 == 0)
                return QStringLiteral("重复%1").arg(i % 30);
            // Odd rows get two-byte Chinese texts, even rows one-byte ASCII texts.
            return i % 2 ? QStringLiteral("商品名称第%1号").arg(i) : QStringLiteral("goods-%1").arg(i);
        };
        int next = 1;
        // Called until it returns false; next is captured by reference, so it counts from 1 to n
        // across calls and row i carries the number i.
        s.MoreRows = [&next, &text](QVariantList &row) {
            if (next > n)
                return false;
            row = {text(next), next};
            ++next;
            return true;
        };
        const QString file = dir.filePath("many.xls");
        QVERIFY(TSheetWriter::WriteXls(file, s).Ok);
        TBook book;
        QString error;
        QVERIFY2(ReadXls(file, book, &error), qPrintable(error));
        const QList<QVariantList> &cells = book.Sheets[0];
        QCOMPARE(cells.size(), n + 2);
        QCOMPARE(cells[1], QVariantList({QStringLiteral("首行"), 0.0}));
        for (int i = 1; i <= n; ++i)
            if (cells[i + 1][0].toString() != text(i) || cells[i + 1][1].toDouble() != i)
                QFAIL(qPrintable(QStringLiteral("row %1: %2").arg(i).arg(cells[i + 1][0].toString())));
        unsigned int strings = 0;
        const void *h = nullptr;
        QCOMPARE(freexl_open(QFile::encodeName(file).constData(), &h), FREEXL_OK);
        freexl_get_info(h, FREEXL_BIFF_STRING_COUNT, &strings);
        freexl_close(h);
        // Fewer table strings than rows proves the repeated texts were stored once.
        QVERIFY2(strings < unsigned(n), qPrintable(QString::number(strings))); // repeats were shared
    }

    // Past 65,536 rows the list goes on in a second sheet with the titles again; the file is
    // large enough for the compound file's extra FAT index sectors.
    void xlsContinuesOnFurtherSheets() {
        QTemporaryDir dir;
        TSheet s;
        s.Name = QStringLiteral("商品");
        // Six number columns and one text column give every row both number and shared-string
        // records.
        s.Titles = {"a", "b", "c", "d", "e", "f", "g"};
        s.NumberDecimals = {0, 0, 0, 0, 0, 0, -1};
        const int n = 70000;
        int next = 0;
        s.MoreRows = [&next](QVariantList &row) {
            if (next >= n)
                return false;
            row.clear();
            for (int c = 0; c < 6; ++c)
                row << next * 10 + c;
            row << QStringLiteral("第%1类").arg(next % 7);
            ++next;
            return true;
        };
        const QString file = dir.filePath("big.xls");
        QVERIFY(TSheetWriter::WriteXls(file, s).Ok);
        // The header holds 109 FAT sector entries, each covering 128 sectors of 512 bytes, so a
        // file above 7,143,424 bytes needs further index sectors.
        QVERIFY(QFileInfo(file).size() > 109 * 128 * 512); // beyond what the header's FAT index holds
        TBook book;
        QString error;
        QVERIFY2(ReadXls(file, book, &error), qPrintable(error));
        QCOMPARE(book.Names, QStringList({QStringLiteral("商品"), QStringLiteral("商品(2)")}));
        // One row of the first sheet goes to the titles, so it holds XlsMaxRows - 1 data rows;
        // with 65,536 that is 65,535 rows, leaving 70000 - 65535 = 4465 for the second sheet plus
        // its title row.
        const int first = TSheetWriter::XlsMaxRows - 1;
        QCOMPARE(book.Sheets[0].size(), TSheetWriter::XlsMaxRows);
        QCOMPARE(book.Sheets[1].size(), n - first + 1);
        QCOMPARE(book.Sheets[1][0].first().toString(), QStringLiteral("a"));
        // The last row of the first sheet is data row first - 1, whose first column was written as
        // that index times 10.
        QCOMPARE(book.Sheets[0].last().first().toDouble(), double((first - 1) * 10));
        // The second sheet's first data row carries on at row index first, right after its
        // repeated title row.
        QCOMPARE(book.Sheets[1][1].first().toDouble(), double(first * 10));
        QCOMPARE(book.Sheets[1].last()[5].toDouble(), double((n - 1) * 10 + 5));
        QCOMPARE(book.Sheets[1].last()[6].toString(), QStringLiteral("第%1类").arg((n - 1) % 7));
    }

    void xlsxReadBack() {
        if (QStandardPaths::findExecutable("unzip").isEmpty())
            QSKIP("unzip is not installed");
        QTemporaryDir dir;
        const QString file = dir.filePath("goods.xlsx");
        const TResult r = TSheetWriter::Write(file, GoodsSheet());
        QVERIFY2(r.Ok, qPrintable(r.Message));
        // No file with the ".part" suffix may remain next to the written workbook.
        QVERIFY(!QFile::exists(file + ".part"));
        QCOMPARE(Head(file, 2), QByteArray("PK"));
        const QString sheetXml = QString::fromUtf8(Unzip(file, "xl/worksheets/sheet1.xml"));
        const QString workbookXml = QString::fromUtf8(Unzip(file, "xl/workbook.xml"));
        const QString styles = QString::fromUtf8(Unzip(file, "xl/styles.xml"));
        QVERIFY(workbookXml.contains(QStringLiteral("name=\"商品资料\"")));
        QVERIFY(sheetXml.contains(QStringLiteral("钢丝钳")));
        QVERIFY(sheetXml.contains(QStringLiteral("活动扳手 10寸")));
        QVERIFY(sheetXml.contains(LongText));
        // Only the values that are numbers are listed; "abc" in the number column is not expected
        // as a value.
        for (const char *v : {"<v>12</v>", "<v>28.5</v>", "<v>342.123</v>", "<v>-1</v>", "<v>0.1</v>"})
            QVERIFY2(sheetXml.contains(QLatin1String(v)), v);
        QVERIFY(styles.contains("formatCode=\"0.00\""));
        QVERIFY(styles.contains("formatCode=\"0.000\""));
        // The bold font of the titles appears in the styles.
        QVERIFY(styles.contains("<b/>"));
    }

    void writeChoosesTheFormatByEnding_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("magic");
        QTest::newRow(".xls") << "a.xls" << QByteArray::fromHex("D0CF11E0");
        // The ending is matched without regard to case: ".XLSX" still produces a zip archive.
        QTest::newRow(".XLSX") << "a.XLSX" << QByteArray("PK\x03\x04");
        // Any ending other than the .xlsx one falls back to the compound .xls file.
        QTest::newRow("anything else") << "a.dat" << QByteArray::fromHex("D0CF11E0");
    }
    void writeChoosesTheFormatByEnding() {
        QFETCH(QString, name);
        QFETCH(QByteArray, magic);
        QTemporaryDir dir;
        QVERIFY(TSheetWriter::Write(dir.filePath(name), GoodsSheet()).Ok);
        QCOMPARE(Head(dir.filePath(name), 4), magic);
    }

    void failureLeavesNoFile_data() {
        QTest::addColumn<QString>("name");
        // The folder does not exist under the temporary directory, so the write cannot create the
        // file.
        QTest::newRow("xls") << "no/such/folder/a.xls";
        QTest::newRow("xlsx") << "no/such/folder/a.xlsx";
    }
    void failureLeavesNoFile() {
        QFETCH(QString, name);
        QTemporaryDir dir;
        const QString file = dir.filePath(name);
        const TResult r = TSheetWriter::Write(file, GoodsSheet());
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        // The message names the full path that failed.
        QVERIFY(r.Message.contains(file));
        // No file, partial or finished, may be left in the temporary directory after the failure.
        QVERIFY(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    }
};

// The tests need no GUI, so a core application is enough to run them.
QTEST_GUILESS_MAIN(TestSheetWriter)
#include "tst_SheetWriter.moc"
