// Goods import: the rules over a sheet held in memory, then the workbook readers on small files
// the test writes itself.
#include "TTestAccount.h"
#include "TTestBiff.h"
#include "TTestZip.h"
#include "basedata/TGoodsImport.h"
#include "basedata/TWorkbook.h"
#include "datastore/TGlobals.h"
#include "basedata/TWorkbookFile.h"
#include "datastore/TQuery.h"
#include "listing/TSheetWriter.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

using TRows = QList<QVariantList>;
// A default QVariant, used for cells that hold nothing.
const QVariant Null;

// The sheet every case starts from; a case changes rows and mapping only.
const QStringList Columns = {"编码", "名称", "条码", "品牌", "入库价", "备注"};

// Maps goods columns to sheet titles. ClassID and SpState hold chosen values rather than titles.
// The expected rows store ClassID 1 for "1)五金" and 0 for "0)全部", and SpState is stored as given.
TGoodsImport::TMapping BaseMapping() {
    return {{"SpCode", "编码"}, {"SpName", "名称"},   {"SpSN", "条码"},      {"SpPinPai", "品牌"},
            {"SpPrice", "入库价"}, {"SpNote", "备注"}, {"ClassID", "1)五金"}, {"SpState", "停用"}};
}

// Every goods row as "code|name|barcode|brand|price|note|class|state", ordered by code.
QStringList Goods(Tdm &dm) {
    // Shows the price with two decimals and a NULL note as "<null>", so a missing note is told
    // apart from an empty one.
    QStringList rows;
    TQuery q(dm.ADOCon(), "SELECT * FROM ZlSpInfo ORDER BY SpCode");
    q.Exec();
    while (q.Next())
        rows << QStringList{q.Text("SpCode"), q.Text("SpName"),           q.Text("SpSN"),
                            q.Text("SpPinPai"), q.Dec("SpPrice").ToString(2), q.Value("SpNote").isNull() ? "<null>" : q.Text("SpNote"),
                            q.Text("ClassID"), q.Text("SpState")}
                    .join('|');
    return rows;
}

} // namespace

class TestGoodsImport : public QObject {
    Q_OBJECT
private slots:
    // Adds the global "engine" column, so every case runs once per database engine. Cases with no
    // database skip every engine but sqlite and so run once.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // The goods list always includes the OLD row that import() inserts first. Every failing case
    // expects only that row, so a failed import writes no goods, not even the records before the
    // bad one.
    void import_data() {
        QTest::addColumn<TRows>("rows");
        QTest::addColumn<TGoodsImport::TMapping>("mapping"); // changes to the base mapping
        QTest::addColumn<QString>("message");                 // the result's first words
        QTest::addColumn<QStringList>("goods");               // every goods row afterwards

        // The success names how many goods were written.
        const auto ok = [](int n) { return QStringLiteral("导入商品资料成功，共导入 %1 个商品。").arg(n); };
        const QString fail = QStringLiteral("导入商品资料失败：");
        // A code made of blanks counts as empty. TRows index 2 is Excel row 4, because row 1 holds
        // the titles. This message carries no failure prefix.
        QTest::newRow("empty code in the third record")
            << TRows{{"A1", "甲", Null, Null, Null, Null}, {"A2", "乙", Null, Null, Null, Null}, {"  ", "丙", Null, Null, Null, Null}}
            << TGoodsImport::TMapping{} << QStringLiteral("EXCEL文件中的商品编码字段为空，不能导入。请填好EXCEL列。（EXCEL第 4 行）")
            << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
        // Code, name and note are trimmed, but barcode and brand keep their spaces. "12.5" is
        // stored as 12.50.
        QTest::newRow("trimming per column")
            << TRows{{" A1 ", " 螺丝 ", " 690 ", " 恒达 ", "12.5", "  每盒100只 "}}
            << TGoodsImport::TMapping{} << ok(1)
            << QStringList{"A1|螺丝| 690 | 恒达 |12.50|每盒100只|1|停用", "OLD|旧商品|||0.00|<null>|0|启用"};
        // A field mapped to blank or empty text is not imported. The "9" in the price column is
        // ignored, price stays 0.00 and the note stays NULL.
        QTest::newRow("price not mapped, price empty")
            << TRows{{"A1", "甲", Null, Null, "9", Null}}
            << TGoodsImport::TMapping{{"SpPrice", " "}, {"SpNote", ""}} << ok(1)
            << QStringList{"A1|甲|||0.00|<null>|1|停用", "OLD|旧商品|||0.00|<null>|0|启用"};
        // A price cell made of blanks is stored as 0.00 rather than rejected.
        QTest::newRow("price empty cell")
            << TRows{{"A1", "甲", Null, Null, "  ", Null}} << TGoodsImport::TMapping{} << ok(1)
            << QStringList{"A1|甲|||0.00|<null>|1|停用", "OLD|旧商品|||0.00|<null>|0|启用"};
        // The bad value is on the second record, which is Excel row 3. The message names both the
        // column title and the text.
        QTest::newRow("price not a number")
            << TRows{{"A1", "甲", Null, Null, "1", Null}, {"A2", "乙", Null, Null, "abc", Null}} << TGoodsImport::TMapping{}
            << fail + QStringLiteral("EXCEL第 3 行“入库价”列的值“abc”不是有效的数字。")
            << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
        // Numeric cells become text without a fraction or exponent: 1001.0 gives "1001", and the
        // 13-digit barcode is kept whole.
        QTest::newRow("numbers as codes and prices")
            << TRows{{1001.0, 2002.0, 6901234567890.0, Null, 12.35, Null}} << TGoodsImport::TMapping{}
            << ok(1)
            << QStringList{"1001|2002|6901234567890||12.35|<null>|1|停用", "OLD|旧商品|||0.00|<null>|0|启用"};
        // Existing codes are compared without regard to case, so "old" clashes with OLD.
        QTest::newRow("existing code in another case")
            << TRows{{"A1", "甲", Null, Null, Null, Null}, {"old", "乙", Null, Null, Null, Null}} << TGoodsImport::TMapping{}
            << fail + QStringLiteral("商品编码“old”已经存在（EXCEL第 3 行）。") << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
        // Duplicates within the sheet also ignore case. The message quotes the later spelling and
        // both Excel rows, 2 and 4.
        QTest::newRow("duplicate within the sheet")
            << TRows{{"A1", "甲", Null, Null, Null, Null}, {"B", "乙", Null, Null, Null, Null}, {"a1", "丙", Null, Null, Null, Null}}
            << TGoodsImport::TMapping{} << fail + QStringLiteral("商品编码“a1”在EXCEL第 2 行和第 4 行重复。")
            << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
        QTest::newRow("two records") << TRows{{"A1", "甲", Null, Null, Null, Null},
                                              {"A2", "乙", Null, Null, Null, Null}}
                                     << TGoodsImport::TMapping{} << ok(2)
                                     << QStringList{"A1|甲|||0.00|<null>|1|停用",
                                                    "A2|乙|||0.00|<null>|1|停用",
                                                    "OLD|旧商品|||0.00|<null>|0|启用"};
        // A sheet with no records succeeds with a count of 0.
        QTest::newRow("header only") << TRows{} << TGoodsImport::TMapping{} << ok(0)
                                     << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
        // A mapping to a title the sheet lacks fails, naming both the title and the field's
        // caption.
        QTest::newRow("mapped column missing from the sheet")
            << TRows{{"A1", "甲", Null, Null, Null, Null}} << TGoodsImport::TMapping{{"SpColor", "颜色"}}
            << fail + QStringLiteral("EXCEL表中没有“颜色”列（商品颜色）。") << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
        // Rows whose every cell is empty or blank after the records are skipped. Compare the
        // third-record case, where a blank code next to a name is an error.
        QTest::newRow("blank rows after the last record")
            << TRows{{"A1", "甲", Null, Null, Null, Null},
                     {Null, Null, Null, Null, Null, Null},
                     {"", " ", Null, Null, Null, Null}}
            << TGoodsImport::TMapping{} << ok(1)
            << QStringList{"A1|甲|||0.00|<null>|1|停用", "OLD|旧商品|||0.00|<null>|0|启用"};
        // The name has 51 characters, one more than the 50 named in the message.
        QTest::newRow("name longer than its column")
            << TRows{{"A1", QString(51, QChar(u'长')), Null, Null, Null, Null}} << TGoodsImport::TMapping{}
            << fail + QStringLiteral("EXCEL第 2 行“名称”列的内容超过 50 个字符。") << QStringList{"OLD|旧商品|||0.00|<null>|0|启用"};
    }
    void import() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(TRows, rows);
        QFETCH(TGoodsImport::TMapping, mapping);
        QFETCH(QString, message);
        QFETCH(QStringList, goods);
        // Each case gets a fresh account, so goods never carry over between rows.
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpState, SpPrice) VALUES "
                                  "('OLD', :n, 0, :s, 0)")
            .Bind("n", QStringLiteral("旧商品"))
            .Bind("s", QStringLiteral("启用"))
            .Exec();
        // Changes from the row replace keys of the base mapping, and keys the row does not name
        // keep their base values.
        TGoodsImport::TMapping m = BaseMapping();
        for (auto it = mapping.cbegin(); it != mapping.cend(); ++it)
            m.insert(it.key(), it.value());
        const TResult r = TGoodsImport::Import(acc.Dm(), {Columns, rows}, m);
        QCOMPARE(r.Message, message);
        // The success flag must agree with the message's wording.
        QCOMPARE(bool(r), message.startsWith(QStringLiteral("导入商品资料成功")));
        QCOMPARE(Goods(acc.Dm()), goods);
        // Whether it succeeds or fails, the import leaves no transaction open.
        QVERIFY(!acc.Dm().InTransaction());
    }

    // Each row blanks the field under test and one checked later, which fixes the order of checks
    // as code, name, class, state. The box is the combo to focus.
    void mappingChecksInOrder_data() {
        QTest::addColumn<QStringList>("blank");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("box");
        QTest::newRow("code") << QStringList{"SpCode", "SpName"} << "请选择商品编码对应的EXCEL列。"
                              << "cbbSpCode";
        QTest::newRow("name") << QStringList{"SpName", "ClassID"} << "请选择商品名称对应的EXCEL列。" << "cbbSpName";
        QTest::newRow("class") << QStringList{"ClassID", "SpState"}
                               << "请选择商品类别，如果没有商品类别请在商品资料中新增。" << "cbbSpClass";
        QTest::newRow("state") << QStringList{"SpState"} << "请选择商品的使用状态。" << "cbbSpState";
    }
    void mappingChecksInOrder() {
        QFETCH_GLOBAL(QString, engine);
        // CheckMapping touches no database, so this runs on the sqlite pass only.
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(QStringList, blank);
        QFETCH(QString, message);
        QFETCH(QString, box);
        TGoodsImport::TMapping m = BaseMapping();
        // Two spaces count as unmapped.
        for (const QString &c : blank)
            m.insert(c, "  ");
        const TGoodsImport::TCheck c = TGoodsImport::CheckMapping(m);
        QCOMPARE(c.Result.Message, message);
        QCOMPARE(c.Result.Kind, TMsgKind::Warning);
        QCOMPARE(c.Box, box);
    }

    // Both readers: the legacy file as our own writer makes it (the shipped template among
    // them), the newer format from our writer and as other programs write it.
    void readers_data() {
        QTest::addColumn<QString>("kind");
        QTest::newRow("xls from the writer") << "xls";
        QTest::newRow("xlsx from the writer") << "xlsx";
    }
    // The file extension picks the writer's format. Column 0 mixes a number with text and column 1
    // text with a double, yet both must read back as the same text. NumberDecimals holds one entry
    // per column.
    void readers() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(QString, kind);
        QTemporaryDir dir;
        TSheet s;
        s.Name = QStringLiteral("商品");
        s.Titles = QStringList{"编码", "条码", "名称", "价格"};
        s.NumberDecimals = {0, 0, -1, 2};
        s.Rows = {{1001, QStringLiteral("6901234567890"), QStringLiteral("螺丝 M6"), QStringLiteral("12.35")},
                  {QStringLiteral("1002"), 6901234567891.0, QVariant(), QStringLiteral("-0.5")}};
        const QString file = dir.filePath("a." + kind);
        QVERIFY(TSheetWriter::Write(file, s));
        QString error;
        auto book = TWorkbookFile::Open(file, &error);
        QVERIFY2(book, qPrintable(error));
        QCOMPARE(book->SheetNames(), QStringList{QStringLiteral("商品")});
        TSheetTable t;
        QVERIFY2(book->ReadSheet(QStringLiteral("商品"), t, &error), qPrintable(error));
        QCOMPARE(t.Columns, s.Titles);
        QStringList cells;
        for (const QVariantList &row : t.Rows)
            for (const QVariant &v : row)
                cells << (v.isValid() ? TWorkbook::CellText(v) : "<null>");
        // The double 6901234567891.0 reads back as plain digits, and the invalid QVariant reads as
        // <null>.
        QCOMPARE(cells, (QStringList{"1001", "6901234567890", "螺丝 M6", "12.35", "1002", "6901234567891", "<null>", "-0.5"}));
        // Asking for a sheet the book lacks returns false.
        QVERIFY(!book->ReadSheet("nope", t, &error));
    }

    // Excel 97-2003 workbooks as other programs write them, read as FreeXL reads them wherever it
    // reads them right: numbers packed every way, dates and times by the built-in formats and by
    // the workbook's own, both day counts, a stream small enough for the mini stream and one that
    // is not; and an Excel 95 workbook, which FreeXL reads.
    void xlsAsFreeXLReadsIt_data() {
        // Builds a TBook from two lists: shared strings, which LabelSst refers to by index, and
        // custom number formats, each keyed by its id.
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines");
        using namespace TTestBiff;
        TBook b;
        b.Strings = {"编码", "数量", "日期", "时间", "日期时间", "自定义"};
        b.Formats = {{164, R"(yyyy"年"m"月"d"日")"}, {165, "hh:mm"}, {166, "0.00"}, {167, "[Red]0.00"}};
        // Entry n is cell format 15 + n. Format 16 shows built-in number format 14 (a date), 17
        // shows format 22 (date and time) and 18 shows format 21 (time). Formats 19 to 22 show the
        // workbook's own formats 164 to 167.
        b.CellFormats = {0, 14, 22, 21, 164, 165, 166, 167}; // cell formats 15 to 22
        QByteArray cells;
        for (int c = 0; c < 6; ++c)
            cells += LabelSst(0, c, c);
        // Row 1: RK (42 << 2) | 2 has the integer flag and reads 42. Under format 16, 45356 reads
        // 2024-03-05. Under 18, 0.5 reads 12:00:00, and under 17, 45356.25 reads 2024-03-05
        // 06:00:00. The custom date format 164 gives the same day.
        cells += Label(1, 0, "A1") + Rk(1, 1, (42 << 2) | 2) + Number(1, 2, 45356, 16) +
                 Number(1, 3, 0.5, 18) + Number(1, 4, 45356.25, 17) + Number(1, 5, 45356, 19);
        // Row 2: (1234 << 2) | 3 adds the divide-by-100 flag and reads 12.34. 0x3FF80000 reads
        // 1.5, and 0x3FF80001 reads a hundredth of that, 0.015 days, shown as 00:21:36 under hh:mm
        // because 0.015 × 1440 = 21.6 minutes. The MULRK days 60 and 61 under the date format read
        // 1900-02-29 and 1900-03-01.
        cells += Label(2, 0, "A2") + Rk(2, 1, (1234 << 2) | 3) + Rk(2, 2, 0x3FF80000) +
                 Rk(2, 3, 0x3FF80001, 20) + MulRk(2, 4, {(60 << 2) | 2, (61 << 2) | 2}, 16);
        // Row 3: the BOOLERR cell reads 1, and days 1 and 59 read 1900-01-01 and 1900-02-28. Under
        // the time format, 0.999999 reads 24:00:00, and 12.345 keeps all its digits despite
        // "0.00". Row 4 holds only -5.5 as a date and time and 7 under "[Red]0.00", so its other
        // cells read <null>.
        cells += Label(3, 0, "A3") + BoolErr(3, 1, 1, false) + Number(3, 2, 1, 16) + Number(3, 3, 59, 16) +
                 Number(3, 4, 0.999999, 18) + Number(3, 5, 12.345, 21) + Number(4, 0, -5.5, 17) +
                 Number(4, 1, 7, 22);
        b.Sheets = {{QStringLiteral("商品"), Dimensions(5, 6) + cells}};
        const QStringList kinds{
            "编码|数量|日期|时间|日期时间|自定义",
            "A1|42|2024-03-05|12:00:00|2024-03-05 06:00:00|2024-03-05",
            "A2|12.34|1.5|00:21:36|1900-02-29|1900-03-01",
            "A3|1|1900-01-01|1900-02-28|24:00:00|12.345",
            "1900-01-01 12:00:00|7|<null>|<null>|<null>|<null>",
        };
        QTest::newRow("numbers and dates, in the mini stream") << CompoundFile(Stream(b)) << kinds;

        // With the 1904 day count, day 1 is 1904-01-02 and day 1462 is 1908-01-02.
        TBook old;
        old.Date1904 = true;
        old.Strings = {"日期"};
        old.CellFormats = {0, 14};
        old.Sheets = {{QStringLiteral("商品"),
                       Dimensions(3, 1) + LabelSst(0, 0, 0) + Number(1, 0, 1, 16) + Number(2, 0, 1462, 16)}};
        QTest::newRow("the 1904 day count")
            << CompoundFile(Stream(old)) << QStringList{"日期", "1904-01-02", "1908-01-02"};

        // 300 data rows make the workbook stream large enough to get sectors of its own.
        TBook large;
        large.Strings = {"编码", "数量"};
        QByteArray rows = Dimensions(301, 2) + LabelSst(0, 0, 0) + LabelSst(0, 1, 1);
        QStringList lines{"编码|数量"};
        // The expected text uses the same QString::arg(double) formatting, so 0.25 reads "0.25"
        // and 300 × 0.25 reads "75".
        for (int r = 1; r <= 300; ++r) {
            rows += Label(r, 0, QStringLiteral("G%1").arg(r)) + Number(r, 1, r * 0.25);
            lines << QStringLiteral("G%1|%2").arg(r).arg(r * 0.25);
        }
        large.Sheets = {{QStringLiteral("商品"), rows}};
        QTest::newRow("a stream of its own sectors") << CompoundFile(Stream(large)) << lines;

        // Excel 95 has its own dimensions and label records, while numbers share the Number
        // record.
        const QByteArray biff5 = Biff5Dimensions(2, 2) + Biff5Label(0, 0, "Code") + Biff5Label(0, 1, "Name") +
                                 Biff5Label(1, 0, "A1") + Number(1, 1, 5);
        // The stream is named "Book", the name Excel 95 files use.
        QTest::newRow("Excel 95") << CompoundFile(Biff5Stream({{"Goods", biff5}}), "Book")
                                  << QStringList{"Code|Name", "A1|5"};
    }
    // Our reader and FreeXL read the same file. The two must agree with each other and with the
    // expected lines, so the lines also record what FreeXL gives.
    void xlsAsFreeXLReadsIt() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QTemporaryDir dir;
        const QString file = dir.filePath("b.xls");
        {
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        QString error;
        auto book = TWorkbookFile::Open(file, &error);
        QVERIFY2(book, qPrintable(error));
        TSheetTable ours, theirs;
        QVERIFY2(book->ReadSheet(book->SheetNames().value(0), ours, &error), qPrintable(error));
        QVERIFY2(TTestBiff::ReadWithFreeXL(file, 0, theirs, &error), qPrintable(error));
        QCOMPARE(TTestBiff::Lines(ours), TTestBiff::Lines(theirs));
        QCOMPARE(TTestBiff::Lines(ours), lines);
    }

    // TTestZip::Write returns error text, which is empty on success.
    void xlsxAsOtherProgramsWriteIt() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QTemporaryDir dir;
        const QString file = dir.filePath("other.xlsx");
        // Two sheets, the relationship targets absolute and relative, rich and inline texts,
        // a phonetic run, a skipped cell, a row number jumping ahead, a formula's cached text.
        const QByteArray err = TTestZip::Write(
            file,
            {{"[Content_Types].xml", "<Types/>"},
             {"xl/workbook.xml",
              R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets>)"
              R"(<sheet name="说明" sheetId="1" r:id="rId2"/><sheet name="货品" sheetId="2" r:id="rId1"/></sheets></workbook>)"},
             {"xl/_rels/workbook.xml.rels",
              R"(<Relationships><Relationship Id="rId1" Target="/xl/worksheets/goods.xml"/>)"
              R"(<Relationship Id="rId2" Target="worksheets/sheet1.xml"/></Relationships>)"},
             {"xl/sharedStrings.xml",
              QStringLiteral("<sst><si><t>编码</t></si><si><r><t>名</t></r><r><t>称</t></r><rPh><t>めい</t></rPh></si></sst>")
                  .toUtf8()},
             {"xl/worksheets/sheet1.xml", "<worksheet><sheetData/></worksheet>"},
             {"xl/worksheets/goods.xml",
              QStringLiteral(R"(<worksheet><sheetData><row r="1"><c r="A1" t="s"><v>0</v></c><c r="C1" t="s"><v>1</v></c></row>)"
                             R"(<row r="3"><c r="A3"><v>1001</v></c><c r="C3" t="inlineStr"><is><t xml:space="preserve"> 钉子 </t></is></c></row>)"
                             R"(<row><c t="str"><f>A3&amp;"X"</f><v>1001X</v></c><c r="B4"><v>2.5E-1</v></c></row></sheetData></worksheet>)")
                  .toUtf8()}});
        QVERIFY2(err.isEmpty(), err.constData());
        QString error;
        auto book = TWorkbookFile::Open(file, &error);
        QVERIFY2(book, qPrintable(error));
        // Sheet names come in workbook order, not in the order of their rIds, and both the
        // absolute and the relative target must resolve.
        QCOMPARE(book->SheetNames(), (QStringList{"说明", "货品"}));
        TSheetTable t;
        QVERIFY2(book->ReadSheet("货品", t, &error), qPrintable(error));
        // The title row has only cells A1 and C1, so column B gets an empty title. The second
        // shared string joins its runs "名" and "称" and leaves out the phonetic run.
        QCOMPARE(t.Columns, (QStringList{"编码", "", "名称"}));
        QStringList cells;
        for (const QVariantList &row : t.Rows)
            for (const QVariant &v : row)
                cells << (v.isValid() ? TWorkbook::CellText(v) : "<null>");
        // The missing row 2 gives three nulls. Row 3 has 1001, an empty B and " 钉子 " with its
        // spaces kept. The row without r follows as row 4: its first cell, also without r, lands
        // in A with the formula's cached "1001X", and 2.5E-1 reads 0.25.
        QCOMPARE(cells, (QStringList{"<null>", "<null>", "<null>", "1001", "<null>", " 钉子 ", "1001X", "0.25", "<null>"}));
    }

    // Sheet columns titled like a goods field fill its box: the box's label, the goods column's
    // name, the usual other titles; spaces and letter case do not count, each column serves once.
    void autoMapping_data() {
        // Columns are matched by title. The mapped value keeps the sheet's own spelling, spaces
        // and case included, such as " 商品 名称 " and "spcode".
        QTest::addColumn<QStringList>("columns");
        QTest::addColumn<TGoodsImport::TMapping>("mapping");
        QTest::newRow("the template's own titles")
            << QStringList{"商品编码", "商品名称", "商品规格", "计量单位", "入库价", "出库价"}
            << TGoodsImport::TMapping{{"SpCode", "商品编码"}, {"SpName", "商品名称"},
                                      {"SpKg", "商品规格"},   {"SpDw", "计量单位"},
                                      {"SpPrice", "入库价"},  {"SpOutPrice", "出库价"}};
        QTest::newRow("other programs' titles")
            << QStringList{"规格型号", "单位", "进价", "售价", "条形码", " 商品 名称 "}
            << TGoodsImport::TMapping{{"SpKg", "规格型号"},   {"SpDw", "单位"},   {"SpPrice", "进价"},
                                      {"SpOutPrice", "售价"}, {"SpSN", "条形码"}, {"SpName", " 商品 名称 "}};
        QTest::newRow("column names, any case")
            << QStringList{"spcode", "SPNAME", "SpNote"}
            << TGoodsImport::TMapping{{"SpCode", "spcode"}, {"SpName", "SPNAME"}, {"SpNote", "SpNote"}};
        // Titles for class and state never map, and neither do unknown or empty titles.
        QTest::newRow("nothing that names a field")
            << QStringList{"A", "数量", "所属类别", "使用状态", ""} << TGoodsImport::TMapping{};
        // Only "商品编码" is mapped, and the shorter "编码" is left out.
        QTest::newRow("one column, one field")
            << QStringList{"编码", "商品编码"} << TGoodsImport::TMapping{{"SpCode", "商品编码"}};
    }
    void autoMapping() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QFETCH(QStringList, columns);
        QFETCH(TGoodsImport::TMapping, mapping);
        QCOMPARE(TGoodsImport::AutoMapping(columns), mapping);
    }

    // Every file must fail to open with a non-empty error.
    void notAWorkbook() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("no database involved");
        QTemporaryDir dir;
        // Extensions count without regard to case, so d.XLSX is treated as .xlsx even though its
        // bytes are no zip.
        const QList<QPair<QString, QByteArray>> files = {
            {"a.xls", "plain text"},
            {"b.xlsx", QByteArray("PK\x03\x04garbage", 11)},
            {"c.xlsx", "plain text"},
            {"d.XLSX", QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8)}};
        for (const auto &[name, bytes] : files) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(bytes);
            f.close();
            QString error;
            QVERIFY(!TWorkbookFile::Open(f.fileName(), &error));
            QVERIFY(!error.isEmpty());
            // A .xlsx that is not one is told so in the words of its own format.
            if (name.endsWith("xlsx", Qt::CaseInsensitive)) {
                QVERIFY2(error.contains(".xlsx") && !error.contains("97-2003"),
                         qPrintable(name + ": " + error));
                // A file that does not start with PK must also be named in the error.
                if (!bytes.startsWith("PK"))
                    QVERIFY2(error.contains(name), qPrintable(error));
            }
        }
    }

    // The shipped template, read back and imported as it is: one goods item, codes as written.
    void templateImports() {
        // Runs on every engine, since the import writes to the account.
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("商品资料模板.xls"));
        // The template is written with WriteXls, so the legacy reader is the one that reads it
        // back.
        QVERIFY(TSheetWriter::WriteXls(file, TGoodsImport::TemplateSheet()));
        QString error;
        auto book = TWorkbookFile::Open(file, &error);
        QVERIFY2(book, qPrintable(error));
        TSheetTable t;
        QVERIFY(book->ReadSheet(book->SheetNames().value(0), t, &error));
        // Class "0)全部" stores ClassID 0, and each field whose label appears as a column title in
        // the template maps to that title.
        TGoodsImport::TMapping m{{"ClassID", "0)全部"}, {"SpState", "启用"}};
        for (const TGoodsImport::TField &f : TGoodsImport::Fields())
            if (t.Columns.contains(f.Label))
                m.insert(f.Column, f.Label);
        const TResult r = TGoodsImport::Import(acc.Dm(), t, m);
        QVERIFY2(r, qPrintable(r.Message));
        // The template's one row imports as written, with its code 1001 stored without a fraction.
        QCOMPARE(Goods(acc.Dm()), QStringList{QStringLiteral("1001|不锈钢螺丝|6901234567890|恒达|12.50|每盒100只|0|启用")});
    }
};

QTEST_GUILESS_MAIN(TestGoodsImport)
#include "tst_GoodsImport.moc"
