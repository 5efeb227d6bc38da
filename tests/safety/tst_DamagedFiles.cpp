// The damaged-files suite: account sets, the account-set registry, settings files, grid layouts,
// report templates and the workbooks of the goods import as a crash, a bad disk, a careless
// administrator or another program leave them. Each one gives a clear message (or, where the
// program has a sound default, the default), never a crash or a hang, and the file is left as it
// was. scripts/safety-suites also runs this suite built with AddressSanitizer and
// UndefinedBehaviorSanitizer.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TTestBiff.h"
#include "TTestZip.h"
#include "basedata/TGoodsImport.h"
#include "basedata/TWorkbook.h"
#include "basedata/TWorkbookFile.h"
#include "catalogue/TSchema.h"
#include "search/TSearchIndex.h"
#include "datastore/TDecimal.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "listing/TSheetWriter.h"
#include "listing/TGridLayout.h"
#include "reports/TReportTemplate.h"
#include "shell/TAccountSets.h"
#include "shell/TAccountStore.h"
#include "shell/TSysSetIni.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Reads the whole file, or gives an empty array when it cannot be opened, so a missing file and an
// empty one read alike.
QByteArray Bytes(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// WriteOnly truncates, so the content replaces whatever an earlier case left at the same path; if
// the open fails, nothing is written and no error comes back.
void Write(const QString &file, const QByteArray &content) {
    QFile f(file);
    if (f.open(QIODevice::WriteOnly))
        f.write(content);
}

// SHA-256 of the file's bytes; through Bytes, a file that cannot be read hashes the same as empty
// content.
QByteArray Hash(const QString &file) { return QCryptographicHash::hash(Bytes(file), QCryptographicHash::Sha256); }

// A damaged file as a case writes it, and whether the program left it as it was.
struct TDamaged {
    // The hash is taken from the file as it lies on disk after the write, not from the content
    // passed in, so later comparisons measure only what the program under test did to it.
    TDamaged(const QString &file, const QByteArray &content) : File(file) {
        Write(file, content);
        Before = Hash(file);
    }
    // True when the file's bytes still hash to the value recorded at construction; any byte the
    // program changed, added or cut makes it false.
    bool Unchanged() const { return Hash(File) == Before; }
    // Path kept so the file can be read again after the program has had it.
    QString File;
    // SHA-256 of the file just after it was written.
    QByteArray Before;
};

// Bytes of every value, NUL and invalid UTF-8 among them; the same for every run.
QByteArray Noise(int size, quint32 seed) {
    // A generator seeded per call gives the same bytes for the same seed on every run, and
    // different seeds give each case its own noise.
    QRandomGenerator r(seed);
    QByteArray b(size, '\0');
    // bounded(256u) yields 0 to 255, so every byte value can appear.
    for (char &c : b)
        c = char(r.bounded(256u));
    return b;
}

// Built once per process and kept in a function-local static; the temporary directory is removed
// when the lambda returns, so only the bytes outlive it.
QByteArray Template() {
    static const QByteArray bytes = [] {
        QTemporaryDir d;
        TAccountStore::WriteTemplate(d.path() + "/t.MDB");
        return Bytes(d.path() + "/t.MDB");
    }();
    return bytes;
}

// The two big-endian bytes at offset 16 of the SQLite header; bytes 0x10 0x00 give 16 × 256 =
// 4096.
int PageSize(const QByteArray &db) { return (uchar(db[16]) << 8) | uchar(db[17]); }

// db is taken by value, so the caller's array stays intact. replace swaps with.size() bytes at
// position at, which keeps the length when the range lies inside the data.
QByteArray Patched(QByteArray db, int at, const QByteArray &with) {
    db.replace(at, with.size(), with);
    return db;
}

// An account set as an earlier version made it (no search index, no bill version counters), then
// damaged: statements run on it by a plain connection.
void Alter(const QSqlDatabase &db, const TDialect &d, const QStringList &statements) {
    // The search index is dropped before the statements run in order; the statements' results are
    // not checked.
    TSearchIndex::Drop(db, d);
    for (const QString &sql : statements)
        TQuery::ExecText(db, sql);
}

// What an upgrade or any other write would change in an account set, read from the catalogue.
QStringList Catalogue(const QSqlDatabase &db, bool server) {
    // With server set, the PostgreSQL catalogue gives one row per relation and live column in the
    // current schema, plus each user trigger; otherwise every sqlite_master entry with its SQL.
    // ORDER BY 1 makes two reads comparable as lists.
    TQuery q(db,
             server
                 ? QStringLiteral(
                       "SELECT CAST(c.relkind AS text) || ' ' || c.relname || ' ' || COALESCE(a.attname, '') "
                       "FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                       "LEFT JOIN pg_attribute a ON a.attrelid = c.oid AND a.attnum > 0 "
                       "AND NOT a.attisdropped WHERE n.nspname = current_schema() "
                       "UNION ALL SELECT 't ' || tgname FROM pg_trigger WHERE NOT tgisinternal "
                       "ORDER BY 1")
                 : QStringLiteral("SELECT type || ' ' || name || ' ' || COALESCE(sql, '') FROM sqlite_master "
                                  "ORDER BY 1"));
    q.Exec();
    // One string per catalogue row, taken from the single concatenated column.
    QStringList rows;
    while (q.Next())
        rows << q.Value(0).toString();
    return rows;
}

// A workbook of the newer format with one sheet, "商品", whose part the zip's headers may give
// another unpacked size (declared), and the parts given besides.
QByteArray Xlsx(const QByteArray &sheet, qint64 declared = -1, const QList<TTestZip::TPart> &more = {}) {
    // The zip lives in a temporary directory only until its bytes are read back.
    QTemporaryDir d;
    const QString file = d.filePath("b.xlsx");
    // The workbook names one sheet whose relationship rId1 points to worksheets/sheet1.xml;
    // declared is passed with the sheet part so its header can claim a size other than the real
    // one.
    QList<TTestZip::TPart> parts = {
        {"xl/workbook.xml",
         QStringLiteral(R"(<workbook xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/)"
                        R"(relationships"><sheets><sheet name="商品" sheetId="1" r:id="rId1"/>)"
                        R"(</sheets></workbook>)")
             .toUtf8()},
        {"xl/_rels/workbook.xml.rels",
         R"(<Relationships><Relationship Id="rId1" Target="worksheets/sheet1.xml"/></Relationships>)"},
        {"xl/worksheets/sheet1.xml", sheet, declared}};
    // Extra parts follow the three base parts in the archive.
    parts += more;
    // TTestZip::Write returns an empty array on success; on failure its error text is returned in
    // place of the workbook bytes, so the case then reads that text as the file.
    const QByteArray error = TTestZip::Write(file, parts);
    return error.isEmpty() ? Bytes(file) : error;
}

// A sheet's XML around its rows: the titles 编码 and 名称, the two records A1 甲 and B1 乙, then
// what the case adds.
QByteArray GoodsSheetXml(const QString &after = {}) {
    // One inline-string cell, so no shared-strings part is needed for the titles and records.
    auto cell = [](const QString &ref, const QString &text) {
        return QStringLiteral(R"(<c r="%1" t="inlineStr"><is><t>%2</t></is></c>)").arg(ref, text);
    };
    // Row 1 holds the titles, rows 2 and 3 the records; the case's own rows come after row 3.
    QString rows = QStringLiteral("<row r=\"1\">") + cell("A1", "编码") + cell("B1", "名称") + "</row>";
    rows += QStringLiteral("<row r=\"2\">") + cell("A2", "A1") + cell("B2", "甲") + "</row>";
    rows += QStringLiteral("<row r=\"3\">") + cell("A3", "B1") + cell("B3", "乙") + "</row>";
    // The dimension element claims the whole grid up to XFD1048576, while the sheet holds three
    // rows plus whatever the case adds.
    return ("<worksheet><dimension ref=\"A1:XFD1048576\"/><sheetData>" + rows + after +
            "</sheetData></worksheet>")
        .toUtf8();
}

// Our own writer's legacy file of one sheet.
QByteArray Xls(const QStringList &titles, const QList<QVariantList> &rows) {
    QTemporaryDir d;
    // A one-sheet table named 商品 for the program's own writer.
    TSheet s;
    s.Name = QStringLiteral("商品");
    s.Titles = titles;
    // One NumberDecimals entry per title, each −1, so the list has as many entries as there are
    // columns.
    for (int i = 0; i < titles.size(); ++i)
        s.NumberDecimals << -1;
    s.Rows = rows;
    // The file is written into the temporary directory and read back before that directory goes
    // away.
    TSheetWriter::WriteXls(d.filePath("b.xls"), s);
    return Bytes(d.filePath("b.xls"));
}

// A legacy file as Excel 97-2003 writes it.
QByteArray Biff(const TTestBiff::TBook &book) {
    // The sheet stream is wrapped in a compound file.
    return TTestBiff::CompoundFile(TTestBiff::Stream(book));
}

// Built once with a fixed creation time, so every registry case starts from the same bytes.
QByteArray Registry() {
    static const QByteArray bytes = [] {
        QTemporaryDir d;
        // The data directory must exist before EnsureRegistry creates MultiDB.MDB inside it.
        QDir(d.path()).mkpath("data");
        TAccountStore::EnsureRegistry(d.path() + "/data/MultiDB.MDB", QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
        return Bytes(d.path() + "/data/MultiDB.MDB");
    }();
    return bytes;
}

} // namespace

// FDir is the application directory shared by every case for the whole run; init clears what one
// case could leave for the next.
class TestDamagedFiles : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // Ends in a slash, so callers append relative paths directly.
    QString App() const { return FDir.path() + "/"; }

private slots:
    // Runs once, before any case; init later empties only data and SysSet.ini, never these
    // directories.
    void initTestCase() {
        for (const char *d : {"data", "GridDB", "Reports"})
            QDir(FDir.path()).mkpath(d);
    }
    // Runs before each case: the globals and the session are reset, every file in data is removed
    // and SysSet.ini is deleted, so no case sees another's account set or settings.
    void init() {
        ResetGlobals();
        ResetSession();
        for (const QString &f : QDir(App() + "data").entryList(QDir::Files))
            QFile::remove(App() + "data/" + f);
        QFile::remove(App() + "SysSet.ini");
    }

    // Account sets. An empty message: the open may succeed (SQLite reads around the damage);
    // otherwise its message must start with the program's own text and name the trouble.
    void accountSets_data() {
        QTest::addColumn<QByteArray>("content");
        // A null journal means no journal file is written; an empty but non-null one is written as
        // a zero-length file.
        QTest::addColumn<QByteArray>("journal");
        QTest::addColumn<QString>("message");
        const QByteArray t = Template();
        // Page size from the sound template's header, used to place damage on page boundaries.
        const int page = PageSize(t);
        const QString invalid = QStringLiteral("账套文件不是有效的数据库文件（文件已损坏或格式不对）。");
        const QString cut = QStringLiteral("账套文件不完整（文件已被截断或损坏）。");
        QTest::newRow("noise") << Noise(64 * 1024, 1) << QByteArray() << invalid;
        // Overwrites the two page-size bytes at offset 16 with zeros.
        QTest::newRow("page size zero") << Patched(t, 16, QByteArray(2, '\0')) << QByteArray() << invalid;
        QTest::newRow("page size not a power of two") << Patched(t, 16, QByteArray::fromHex("0300")) << QByteArray()
                                                      << invalid;
        // Sets the in-header page count at offset 28 to 16,777,215 pages, far more than the file
        // holds.
        QTest::newRow("header counts more pages")
            << Patched(t, 28, QByteArray::fromHex("00ffffff")) << QByteArray() << cut;
        // Keeps the 100-byte file header and fills the rest of the first page with 0xff; the
        // expected text is only the program's prefix.
        QTest::newRow("schema page overwritten")
            << Patched(t, 100, QByteArray(page - 100, '\xff')) << QByteArray()
            << QStringLiteral("连接系统数据库发生错误");
        // Overwrites the page halfway through the file: for a template of 20 pages, page 20 / 2 =
        // 10, starting at byte 10 × page. An empty message means this open may succeed.
        QTest::newRow("a middle page overwritten")
            << Patched(t, page * (t.size() / page / 2), Noise(page, 2)) << QByteArray() << QString();
        QTest::newRow("the last page missing, no journal") << t.left(t.size() - page) << QByteArray() << cut;
        QTest::newRow("a journal of noise beside it") << t << Noise(4096, 3) << QString();
        // QByteArray("") is empty but not null, so a zero-length journal is written beside a file
        // short by one page.
        QTest::newRow("an empty journal beside a short file") << t.left(t.size() - page) << QByteArray("") << cut;
    }
    void accountSets() {
        QFETCH(QByteArray, content);
        QFETCH(QByteArray, journal);
        QFETCH(QString, message);
        // The session's account-set name selects the file data/坏账套.MDB that the data module opens.
        ActiveSession().sDBName = QStringLiteral("坏账套");
        const QString file = App() + "data/坏账套.MDB";
        const TDamaged damaged(file, content);
        // isNull, not isEmpty, so the zero-length journal case still gets its file.
        if (!journal.isNull())
            Write(file + "-journal", journal);
        {
            // The data module lives in an inner scope so its destructor has run before the file is
            // hashed again.
            Tdm dm(App());
            const TResult r = dm.DataModuleCreate();
            // When a message is expected, the open must fail, carry the full start-up prefix with
            // its line break, name the trouble and leave no connection.
            if (!message.isEmpty()) {
                QVERIFY2(!r.Ok, "opened");
                QVERIFY2(r.Message.startsWith(QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！\n")),
                         qPrintable(r.Message));
                QVERIFY2(r.Message.contains(message), qPrintable(r.Message));
                QVERIFY(!dm.Connected());
            } else if (!r.Ok) {
                QVERIFY2(r.Message.startsWith(QStringLiteral("连接系统数据库发生错误")), qPrintable(r.Message));
            }
        }
        QVERIFY(damaged.Unchanged());
    }

    void registry_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message");
        const QByteArray reg = Registry();
        const QString damaged = QStringLiteral("连接失败：账套管理文件已损坏或不是账套管理文件");
        QTest::newRow("empty") << QByteArray("") << damaged;
        QTest::newRow("noise") << Noise(8192, 4) << damaged;
        QTest::newRow("cut in half") << reg.left(reg.size() / 2) << damaged;
        // A valid account set in the registry's place must be refused as a registry too.
        QTest::newRow("an account set in its place") << Template() << damaged;
    }
    void registry() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const TDamaged damaged(App() + "data/MultiDB.MDB", content);
        {
            // Inner scope, so the registry connection ends before the file is hashed.
            TAccountSets sets(App(), DBTypeAccess);
            // The damage may surface at Connect or only when listing; List runs only after a
            // successful Connect, and one of them must fail with the expected prefix.
            TResult r = sets.Connect();
            TAccountSets::TListing listing;
            if (r.Ok)
                r = sets.List(listing);
            QVERIFY(!r.Ok);
            QVERIFY2(r.Message.startsWith(message), qPrintable(r.Message));
        }
        QVERIFY(damaged.Unchanged());
    }

    // SysSet.ini: whatever it holds, the start-up read ends with usable values.
    void settings_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("money");
        QTest::newRow("noise") << Noise(256 * 1024, 5) << "0.00";
        // The explicit length 26 keeps the two NUL bytes and the final newline, which a plain C
        // string would cut at the first NUL.
        QTest::newRow("NUL bytes") << QByteArray("[FloatSet]\nMoneySet=0.0\0\0\n", 26) << "0.00";
        QTest::newRow("one line of 8 MB") << QByteArray(8 << 20, 'x') << "0.00";
        // 400,000 keys precede the one valid MoneySet, so the expected 0.000 proves the read
        // reached the end of the section.
        QByteArray many("[FloatSet]\n");
        for (int i = 0; i < 400000; ++i)
            many += "K" + QByteArray::number(i) + "=v\n";
        many += "MoneySet=0.000\n";
        QTest::newRow("400,000 keys") << many << "0.000";
        // MoneySet is 0. followed by 1,048,576 zeros; the default 0.00 is expected in its place.
        QTest::newRow("a pattern of a million decimals")
            << "[FloatSet]\nMoneySet=0." + QByteArray(1 << 20, '0') + "\n" << "0.00";
        QTest::newRow("letters") << QByteArray("[FloatSet]\nMoneySet=abc\nPriceSet=%s%n\n") << "0.00";
    }
    void settings() {
        QFETCH(QByteArray, content);
        QFETCH(QString, money);
        const TDamaged damaged(App() + "SysSet.ini", content);
        // A fresh session, so every value checked comes from this read or its defaults.
        TSession g;
        TSysSetIni::ReadSettings(App(), g);
        QCOMPARE(g.sMoneyFormat, money);
        // Each of the three formats must be usable as a number pattern; only 40 characters are
        // printed on failure, since a bad value can be megabytes long.
        for (const QString &p : {g.sMoneyFormat, g.sPriceFormat, g.sCountFormat})
            QVERIFY2(TDecimal::IsNumberPattern(p), qPrintable(p.left(40)));
        QVERIFY(damaged.Unchanged());
    }

    // GridDB/<form>.db: a layout that cannot be read is no layout (the grid keeps its default).
    void layouts_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<int>("columns"); // -1: refused
        // 3,000 well-formed columns, Col1 to Col3000, each 80,0,F followed by its number; all must
        // be read.
        QByteArray wide("[DBGridParams]\nCount=3000\n");
        for (int i = 1; i <= 3000; ++i)
            wide += "Col" + QByteArray::number(i) + "=80,0,F" + QByteArray::number(i) + "\n";
        QTest::newRow("3,000 columns") << wide << 3000;
        // A count of 2,147,483,647 with one column present must be refused, not looped or
        // allocated.
        QTest::newRow("a count of two billion") << QByteArray("[DBGridParams]\nCount=2147483647\nCol1=80,0,A\n") << -1;
        QTest::newRow("negative count") << QByteArray("[DBGridParams]\nCount=-5\n") << -1;
        QTest::newRow("count not a number") << QByteArray("[DBGridParams]\nCount=abc\n") << -1;
        QTest::newRow("width beyond any number")
            << QByteArray("[DBGridParams]\nCount=1\nCol1=99999999999999999999,0,A\n") << -1;
        QTest::newRow("no field") << QByteArray("[DBGridParams]\nCount=1\nCol1=10,0,\n") << -1;
        QTest::newRow("noise") << Noise(64 * 1024, 6) << -1;
    }
    void layouts() {
        QFETCH(QByteArray, content);
        QFETCH(int, columns);
        const TDamaged damaged(App() + "GridDB/TfrmTest.db", content);
        QList<TGridLayoutColumn> read;
        // Read must report success exactly when the row expects columns, that is when columns ≥ 0.
        QCOMPARE(TGridLayout::Read(damaged.File, read), columns >= 0);
        // A refused layout must also leave the list empty, hence qMax(−1, 0) = 0.
        QCOMPARE(int(read.size()), qMax(columns, 0));
        QVERIFY(damaged.Unchanged());
    }

    // Reports/*.html: a template error names the trouble; nothing brings the program down.
    void templates_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("message"); // empty: the template reads
        QTest::newRow("noise") << Noise(64 * 1024, 7) << QStringLiteral("报表模板");
        QTest::newRow("invalid UTF-8") << QByteArray("<p>\xff\xfe[主表.BillCode</p>") << QStringLiteral("报表模板");
        // 100,000 opening parentheses around 1 inside one field must be refused with an expression
        // error.
        QTest::newRow("brackets 100,000 deep")
            << "[" + QByteArray(100000, '(') + "1" + QByteArray(100000, ')') + "]" << QStringLiteral("表达式");
        QTest::newRow("signs 100,000 deep") << "[" + QByteArray(100000, '-') + "1]" << QStringLiteral("表达式");
        // 29,999 copies of "1+" and a final 1 make 30,000 terms, which must be refused as too
        // long.
        QTest::newRow("30,000 terms") << "[" + QByteArray("1+").repeated(29999) + "1]" << QStringLiteral("表达式太长");
        // Deep HTML nesting outside any field must still read without error.
        QTest::newRow("200,000 nested elements")
            << QByteArray("<div>").repeated(200000) + QByteArray("</div>").repeated(200000) << QString();
        // 5 << 19 = 2,621,440 copies of "[[" give 5,242,880 bytes; this content must read without
        // error.
        QTest::newRow("5 MB of literal brackets") << QByteArray("[[").repeated(5 << 19) << QString();
        // 1,048,576 bytes of text and a final unclosed bracket; the error must name the missing ].
        QTest::newRow("unclosed at the end of 1 MB") << QByteArray(1 << 20, 'x') + "[" << QStringLiteral("]");
    }
    void templates() {
        QFETCH(QByteArray, content);
        QFETCH(QString, message);
        const TDamaged damaged(App() + "Reports/坏模板.html", content);
        QString error;
        // Only TReportError is caught; any other exception leaves the test function and fails the
        // case.
        try {
            TReportTemplate::FromFile(damaged.File);
        } catch (const TReportError &e) {
            error = e.Text();
        }
        if (message.isEmpty())
            QVERIFY2(error.isEmpty(), qPrintable(error.left(300)));
        else
            QVERIFY2(error.contains(message), qPrintable(error.left(300)));
        QVERIFY(damaged.Unchanged());
    }

    // Workbooks for the goods import: read within small memory to the cells they hold (all of
    // them, whatever FreeXL makes of them), or refused with a clear message before anything large
    // is unpacked.
    void workbooks_data() {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("lines"); // the sheet as TTestBiff::Lines() gives it; empty: refused
        QTest::addColumn<QString>("message");   // a part of the refusal
        // The three rows every readable goods workbook must give, with cells joined by |.
        const QStringList goods{"编码|名称", "A1|甲", "B1|乙"};
        QTest::newRow("a styled cell at XFD1048576")
            << "xlsx"
            << Xlsx(GoodsSheetXml(
                   R"(<row r="1048576" s="2" customFormat="1"><c r="XFD1048576" s="1"/></row>)"))
            << goods << QString();
        QTest::newRow("a text at XFD1048576")
            << "xlsx"
            << Xlsx(GoodsSheetXml(
                   R"(<row r="1048576"><c r="XFD1048576" t="inlineStr"><is><t>x</t></is></c></row>)"))
            << goods << QString();
        // Row number 2,147,483,647, the largest 32-bit signed value, must not disturb the three
        // goods rows.
        QTest::newRow("a row numbered past the last")
            << "xlsx"
            << Xlsx(GoodsSheetXml(
                   R"(<row r="2147483647"><c r="A2147483647" t="inlineStr"><is><t>x</t></is></c></row>)"))
            << goods << QString();
        QTest::newRow("a reference of sixteen letters")
            << "xlsx" << Xlsx(GoodsSheetXml(R"(<row r="4"><c r="AAAAAAAAAAAAAAAA4"><v>1</v></c></row>)"))
            << goods << QString();
        // Both oversized cases must be refused with this text naming the 256 MB limit.
        const QString huge = QStringLiteral("解压后超过 256 MB");
        // The shared-strings header claims 600 << 20 = 629,145,600 unpacked bytes for a tiny part;
        // refusal must come from the declared size.
        QTest::newRow("shared strings that unpack to 600 MB")
            << "xlsx"
            << Xlsx(GoodsSheetXml(), -1,
                    {{"xl/sharedStrings.xml", "<sst><si><t>x</t></si></sst>", 600LL << 20}})
            << QStringList() << huge;
        // The sheet claims 300 << 20 = 314,572,800 bytes, above the limit in the message.
        QTest::newRow("a sheet that unpacks to 300 MB")
            << "xlsx" << Xlsx(GoodsSheetXml(), 300LL << 20) << QStringList() << huge;
        // The header claims only 100 bytes, fewer than the sheet's real XML, and the sheet must be
        // reported as damaged.
        QTest::newRow("a sheet whose header understates it")
            << "xlsx" << Xlsx(GoodsSheetXml(), 100) << QStringList() << QStringLiteral("工作表“商品”已损坏");

        TTestBiff::TBook formulas;
        formulas.Strings = {"编码", "名称", "价格"};
        formulas.Sheets = {{QStringLiteral("商品"),
                            TTestBiff::Dimensions(3, 3) + TTestBiff::LabelSst(0, 0, 0) +
                                TTestBiff::LabelSst(0, 1, 1) + TTestBiff::LabelSst(0, 2, 2) +
                                TTestBiff::Label(1, 0, "A1") +
                                TTestBiff::FormulaText(1, 1, QStringLiteral("甲乙")) +
                                TTestBiff::FormulaNumber(1, 2, 12.5) + TTestBiff::FormulaNumber(2, 0, 1002) +
                                TTestBiff::FormulaBool(2, 1, true) + TTestBiff::FormulaError(2, 2, 0x07)}};
        // Text, number, boolean and error formula results must all come out; the true result reads
        // as 1 and the error cell as #DIV/0!.
        QTest::newRow("formulas of every result")
            << "xls" << Biff(formulas) << QStringList{"编码|名称|价格", "A1|甲乙|12.5", "1002|1|#DIV/0!"}
            << QString();
        // One row with an ASCII text and one with a CJK text, each 32,767 characters, must both
        // come back whole.
        for (const QChar c : {QChar(u'x'), QChar(u'仓')}) {
            const QString text(32767, c);
            QTest::addRow("a text of 32,767 characters %s", c == u'x' ? "x" : "仓")
                << "xls" << Xls({"编码", "名称"}, {{"A1", text}}) << QStringList{"编码|名称", "A1|" + text}
                << QString();
        }
        TTestBiff::TBook outside;
        outside.Strings = {"编码", "名称"};
        // The sheet's declared size is given as 1 by 1 while its cells reach a third row and a
        // second column; all of them are expected back.
        outside.Sheets = {{QStringLiteral("商品"),
                           TTestBiff::Dimensions(1, 1) + TTestBiff::LabelSst(0, 0, 0) +
                               TTestBiff::LabelSst(0, 1, 1) + TTestBiff::Label(1, 0, "A1") +
                               TTestBiff::Label(1, 1, QStringLiteral("甲")) + TTestBiff::Number(2, 0, 1002) +
                               TTestBiff::Label(2, 1, QStringLiteral("乙"))}};
        QTest::newRow("cells past the declared size")
            << "xls" << Biff(outside) << QStringList{"编码|名称", "A1|甲", "1002|乙"} << QString();

        // What FreeXL (the reader of the Excel 5.0/95 format) cannot read, it says in words.
        const QByteArray biff5 = TTestBiff::Biff5Dimensions(1, 1) + TTestBiff::Biff5Label(0, 0, "Code") +
                                 TTestBiff::Biff5Label(0, 1, "Name") + TTestBiff::Biff5Label(1, 0, "A1") +
                                 TTestBiff::Number(1, 1, 5);
        // An Excel 95 workbook with a number cell past its declared size must be refused with
        // FreeXL's failure text.
        QTest::newRow("an Excel 95 workbook with cells past its declared size")
            << "xls" << TTestBiff::CompoundFile(TTestBiff::Biff5Stream({{"Goods", biff5}}), "Book")
            << QStringList() << QStringLiteral("FreeXL 打开工作簿失败");

        // The sound file from which the next cases are damaged.
        const QByteArray sound = Biff(outside);
        // The compound-file signature followed by 8,192 bytes of noise.
        QTest::newRow("a compound file of noise")
            << "xls" << QByteArray::fromHex("D0CF11E0A1B11AE1") + Noise(8192, 8) << QStringList()
            << QStringLiteral("不是有效的 Excel 97-2003 工作簿");
        // Four zero bytes written 512 bytes before the end of the file; the case expects the file
        // structure to be reported damaged.
        QTest::newRow("a sector chain that loops")
            << "xls" << Patched(sound, int(sound.size()) - 512, QByteArray::fromHex("00000000"))
            << QStringList() << QStringLiteral("文件结构已损坏");
        QTest::newRow("cut in half") << "xls" << sound.left(sound.size() / 2) << QStringList()
                                     << QStringLiteral("文件结构已损坏");
        QByteArray stream = TTestBiff::Stream(outside);
        // Find gives the offset of the record with that type in the stream; the patch lands 12
        // bytes past it.
        const int sst = int(TTestBiff::Find(stream, 0x00FC));
        QTest::newRow("a shared string longer than its table")
            << "xls" << TTestBiff::CompoundFile(Patched(stream, sst + 12, QByteArray::fromHex("3075")))
            << QStringList() << QStringLiteral("共享字符串表已损坏");
        stream = TTestBiff::Stream(outside);
        // The stream is rebuilt, then the record found whose bytes at offset 4 are overwritten.
        const int sheet = int(TTestBiff::Find(stream, 0x0085));
        QTest::newRow("a sheet that begins past the stream's end")
            << "xls" << TTestBiff::CompoundFile(Patched(stream, sheet + 4, QByteArray::fromHex("ffffff7f")))
            << QStringList() << QStringLiteral("工作表“商品”已损坏");
        // A copy of the sound book with one record added to the workbook globals; the refusal must
        // mention the password.
        TTestBiff::TBook encrypted = outside;
        encrypted.Globals =
            TTestBiff::Record(0x002F, QByteArray::fromHex("0100010001000100") + QByteArray(48, 'k'));
        QTest::newRow("an encrypted workbook")
            << "xls" << Biff(encrypted) << QStringList() << QStringLiteral("密码");
    }
    void workbooks() {
        QFETCH(QString, suffix);
        QFETCH(QByteArray, content);
        QFETCH(QStringList, lines);
        QFETCH(QString, message);
        const TDamaged damaged(App() + "data/商品." + suffix, content);
        QString error;
        TSheetTable table;
        {
            // Open may return nothing with error set; ReadSheet then never runs, and
            // SheetNames().value(0) gives an empty name when there is no sheet.
            auto book = TWorkbookFile::Open(damaged.File, &error);
            const bool read = book && book->ReadSheet(book->SheetNames().value(0), table, &error);
            // Empty lines means refusal: reading must fail and the error must contain the expected
            // part.
            if (lines.isEmpty()) {
                QVERIFY2(!read, "read");
                QVERIFY2(error.contains(message), qPrintable(error.left(300)));
            } else {
                QVERIFY2(read, qPrintable(error.left(300)));
                // A read sheet must match the expected lines exactly, through the same Lines()
                // formatting.
                QCOMPARE(TTestBiff::Lines(table), lines);
            }
        }
        // The book lives in an inner scope, so it is gone before the file is hashed.
        QVERIFY(damaged.Unchanged());
    }

    // The import takes the sheet's two records and nothing of the stray cell at its far corner.
    void strayCellImports() {
        TTestAccount acc(QStringLiteral("sqlite"));
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // A styled empty cell at the last row and column of the sheet, beyond the two records.
        const TDamaged damaged(App() + "data/商品.xlsx",
                               Xlsx(GoodsSheetXml(R"(<row r="1048576"><c r="XFD1048576" s="1"/></row>)")));
        QString error;
        auto book = TWorkbookFile::Open(damaged.File, &error);
        QVERIFY2(book, qPrintable(error));
        TSheetTable table;
        QVERIFY2(book->ReadSheet(QStringLiteral("商品"), table, &error), qPrintable(error));
        // Code and name come from the sheet's titles; ClassID and SpState are given the fixed
        // values 0)全部 and 启用.
        const TGoodsImport::TMapping m{{"SpCode", QStringLiteral("编码")},
                                       {"SpName", QStringLiteral("名称")},
                                       {"ClassID", QStringLiteral("0)全部")},
                                       {"SpState", QStringLiteral("启用")}};
        int imported = 0;
        const TResult r = TGoodsImport::Import(acc.Dm(), table, m, {}, &imported);
        QVERIFY2(r, qPrintable(r.Message));
        // Both the count reported by the import and the rows in ZlSpInfo must be 2, so the corner
        // cell added no record.
        QCOMPARE(imported, 2);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo").toInt(), 2);
    }

    // An account set of an earlier version with a needed column gone is refused before the
    // upgrade touches it: the refused set stays as it was, as a file and on the server.
    void refusedAccountSetUnchanged_data() {
        QTest::addColumn<QString>("engine");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("missing");
        // The columns' sort indexes go first: the file database drops no indexed column.
        for (const QString &engine : TTestEngines::Available()) {
            // Both rows drop CKJH.BillVersion first, then the named column after its indexes.
            QTest::addRow("%s: a goods column", qPrintable(engine))
                << engine
                << QStringList{"ALTER TABLE CKJH DROP COLUMN BillVersion", "DROP INDEX IX_ZlSpInfo_SpDw_SpCode",
                               "DROP INDEX IX_ZlSpInfo_SpDw_SpCodeDesc", "ALTER TABLE ZlSpInfo DROP COLUMN SpDw"}
                << "ZlSpInfo.SpDw";
            QTest::addRow("%s: a bill's note", qPrintable(engine))
                << engine
                << QStringList{"ALTER TABLE CKJH DROP COLUMN BillVersion", "DROP INDEX IX_CKJH_JhNote_BillCode",
                               "DROP INDEX IX_CKJH_JhNote_BillCodeDesc", "ALTER TABLE CKJH DROP COLUMN JhNote"}
                << "CKJH.JhNote";
        }
    }
    void refusedAccountSetUnchanged() {
        QFETCH(QString, engine);
        QFETCH(QStringList, statements);
        QFETCH(QString, missing);
        // The refusal must end with this text naming the missing table and column.
        const QString refused = QStringLiteral("数据库不是有效的账套，缺少字段：") + missing;
        // Server path: the database is altered and its catalogue read, then a fresh data module
        // must refuse it, and the catalogue is read again through a separate connection.
        if (engine == QLatin1String("pg")) {
            TTestAccount acc(engine);
            QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
            Alter(acc.Dm().ADOCon(), acc.Dm().Dialect(), statements);
            const QStringList before = Catalogue(acc.Dm().ADOCon(), true);
            acc.Dm().Close();
            {
                Tdm dm(acc.AppPath());
                const TResult r =
                    dm.OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(),
                                          TTestEngines::Password(), acc.DbName());
                QVERIFY(!r.Ok);
                QVERIFY2(r.Message.endsWith(refused), qPrintable(r.Message));
            }
            QStringList after;
            {
                // The connection sits in its own scope so no handle to it remains when
                // removeDatabase runs below.
                QSqlDatabase db = TTestServer::Connection(QStringLiteral("catalogue"), acc.DbName());
                QVERIFY(db.open());
                after = Catalogue(db, true);
            }
            QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
            // Any upgrade step taken before the refusal would change this list of relations,
            // columns and triggers.
            QCOMPARE(after, before);
            // The file path below applies only to the file engine.
            return;
        }
        QByteArray content;
        {
            // A template is written and damaged through a plain QSQLITE connection in a temporary
            // directory, and its bytes are copied out before the directory goes away.
            QTemporaryDir d;
            const QString file = d.filePath("old.MDB");
            QVERIFY(TAccountStore::WriteTemplate(file));
            {
                QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("old"));
                db.setDatabaseName(file);
                QVERIFY(db.open());
                Alter(db, TDialect(TDBEngine::SQLite), statements);
                db.close();
            }
            // The named connection is removed only after its handle's scope has ended.
            QSqlDatabase::removeDatabase(QStringLiteral("old"));
            content = Bytes(file);
        }
        const TDamaged damaged(App() + "data/旧账套.MDB", content);
        {
            Tdm dm(App());
            // The session name selects data/旧账套.MDB as the file to open.
            dm.Session().sDBName = QStringLiteral("旧账套");
            const TResult r = dm.DataModuleCreate();
            QVERIFY(!r.Ok);
            QVERIFY2(r.Message.endsWith(refused), qPrintable(r.Message));
        }
        // The refused file must keep every byte written before the open.
        QVERIFY(damaged.Unchanged());
    }
};

QTEST_GUILESS_MAIN(TestDamagedFiles)
#include "tst_DamagedFiles.moc"
