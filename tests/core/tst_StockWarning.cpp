// The stock rows as the stock view lists them (by class with the classes below, by warehouse,
// by a search with its values bound), its red highlight, and the stock warning: which stock rows
// are outside their goods' limits.
#include "TTestAccount.h"
#include "basedata/TClassTree.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "stock/TStockView.h"
#include "stock/TStockWarning.h"

#include <QTest>

// Every slot except highlight reads the engine column with QFETCH_GLOBAL and builds a fresh
// TTestAccount, so its data starts from that account's initial state on each engine.
class TestStockWarning : public QObject {
    Q_OBJECT
private slots:
    // AddRows fills the global data table, and QTest runs each test function once per row, so both
    // account tests are checked on every engine that the table lists.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // Builds a small class tree, two warehouses, four goods and five stock rows, then checks each
    // listing filter by the codes and warehouses it returns, in the view's own order.
    void stockView() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        // Classes 5 五金 > 7 工具 > 8 手动; 9 文具. Goods in each; G4's name has a quote and a %.
        for (const char *sql : {
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (5, 0, '五金')",
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (7, 5, '工具')",
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (8, 7, '手动')",
                 "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (9, 0, '文具')",
                 "INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')",
                 "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G1', '羊角锤', 5)",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G2', '小锤', 8)",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G3', '铅笔', 9)",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G4', 'O''Brien 100%', 0)",
             })
            TQuery::ExecText(dm.ADOCon(), sql);
        // Each stock row copies SpName from its goods row through INSERT ... SELECT, so the name
        // searches below have a name to match; every count is 3, so no row depends on its count.
        for (const auto &[wh, code] : {std::pair{1, "G1"}, {2, "G1"}, {1, "G2"}, {1, "G3"}, {2, "G4"}})
            TQuery(dm.ADOCon(), "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount) "
                                "SELECT :w, SpCode, SpName, 3 FROM ZlSpInfo WHERE SpCode=:c")
                .Bind("w", wh)
                .Bind("c", QString(code))
                .Exec();
        // Turns a filter into "code@warehouse" tokens joined by spaces. When paged reading and
        // whole reading disagree it returns a marker string instead, so a later QCOMPARE fails on
        // that marker rather than on a plausible list.
        auto listed = [&](const TSqlText &where) {
            TGridSource source(dm.ADOCon(), TStockView::Rows(dm.Dialect()));
            source.SetWhere(where);
            source.Open();
            QStringList out;
            for (int r = 0; r < source.RowCount(); ++r)
                out << source.Value(r, "SpCode").toString() + "@" + source.Value(r, "StockID").toString();
            // Export and printing read every row in the whole-read form: the same rows and cells.
            const QList<QVariantList> paged = source.Rows(0, source.RowCount());
            QList<QVariantList> whole;
            auto next = source.ReadAll();
            // ReadAll hands back a callable that fills row and returns false after the last one;
            // the loop declares row once and reuses it.
            for (QVariantList row; next(row);)
                whole << row;
            if (whole != paged)
                return QStringLiteral("(the rows read whole differ)");
            return out.join(' ');
        };
        // Warehouse 1's rows come before warehouse 2's. Goods G4 has ClassID 0, which no class row
        // has, so only the unfiltered listings include it.
        const QString all = "G1@1 G2@1 G3@1 G1@2 G4@2";
        QCOMPARE(listed(TStockView::AllRows()), all);
        const QList<TClassTree::TClassRow> classes = TClassTree::Load(dm, "ZlSpClass");
        // The descendants of class 5 are 5, 7 and 8. They give G1 (class 5) in both warehouses and
        // G2 (class 8), and leave out G3 (class 9) and G4.
        QCOMPARE(listed(TStockView::ClassRows(TClassTree::DescendantIds(classes, 5))), QString("G1@1 G2@1 G1@2"));
        QCOMPARE(listed(TStockView::ClassRows(TClassTree::DescendantIds(classes, 7))), QString("G2@1"));
        // An empty id list applies no class filter and lists every row, the same as AllRows.
        QCOMPARE(listed(TStockView::ClassRows("")), all);
        // Text that tries to close the id list and add an OR clause must give no rows, so it
        // cannot widen the filter to every row.
        QCOMPARE(listed(TStockView::ClassRows("5) OR 1=1 --")), QString());
        // The warehouse is passed in the "id)name" form. Only the number before ')' picks the
        // rows, here warehouse 2's G1 and G4.
        QCOMPARE(listed(TStockView::WarehouseRows("2)二号仓库")), QString("G1@2 G4@2"));

        struct TCase {
            const char *Name, *Field, *Key;
            bool Exact;
            const char *Warehouse, *Rows; // nullptr: refused
        };
        // The search cases are these. A blank key lists everything, even without a field. Exact
        // "锤" matches nothing because both names only contain it. The key " G1 " is trimmed before
        // the exact match. A quote and a '%' are matched literally, so "0%" finds the name ending
        // "100%" and "%锤" finds nothing. A key without a field is refused.
        const TCase cases[] = {
            {"blank key", "", "  ", false, "", "G1@1 G2@1 G3@1 G1@2 G4@2"},
            {"blank key in a warehouse", "商品名称", "", false, "1)主仓库", "G1@1 G2@1 G3@1"},
            {"containing", "商品名称", "锤", false, "", "G1@1 G2@1 G1@2"},
            {"exact", "商品名称", "锤", true, "", ""},
            {"exact, trimmed", "商品编码", " G1 ", true, "", "G1@1 G1@2"},
            {"containing, in a warehouse", "商品名称", "锤", false, "2)二号仓库", "G1@2"},
            {"a quote", "商品名称", "O'Brien", false, "", "G4@2"},
            {"a literal %", "商品名称", "0%", false, "", "G4@2"},
            {"a % that matches nothing", "商品名称", "%锤", false, "", ""},
            {"key without field", "", "锤", false, "", nullptr},
        };
        for (const TCase &c : cases) {
            TSqlText where;
            const TResult r = TStockView::SearchRows(c.Field, c.Key, c.Exact, c.Warehouse, where);
            // Ok must be true exactly when the case lists rows; a null Rows marks a case that must
            // be refused.
            QVERIFY2(r.Ok == (c.Rows != nullptr), c.Name);
            if (!c.Rows) {
                QCOMPARE(r.Message, TStockView::NoFieldText);
                continue;
            }
            // On failure the message shows the case name followed by the rows actually listed.
            QVERIFY2(listed(where) == QString(c.Rows), qPrintable(QString(c.Name) + ": " + listed(where)));
        }
    }

    // IsLow turns red only when the switch is on, the threshold parses as a number and the count
    // is strictly below it. A count given as the text "0.2500" is read as 0.25, which is below
    // 0.5.
    void highlight_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("threshold");
        QTest::addColumn<QVariant>("count");
        QTest::addColumn<bool>("red");
        QTest::newRow("below") << true << "10" << QVariant(9.5) << true;
        QTest::newRow("equal") << true << "10" << QVariant(10) << false;
        QTest::newRow("no threshold") << true << "" << QVariant(-4) << false;
        QTest::newRow("not a number") << true << "1.2.3" << QVariant(0) << false;
        QTest::newRow("off") << false << "10" << QVariant(1) << false;
        QTest::newRow("decimal text") << true << "0.5" << QVariant("0.2500") << true;
    }
    void highlight() {
        QFETCH(bool, on);
        QFETCH(QString, threshold);
        QFETCH(QVariant, count);
        QFETCH(bool, red);
        QCOMPARE(TStockView::IsLow(on, threshold, count), red);
    }

    // Each row is one warehouse's count against the goods' limits; equal is inside; 0 is no limit.
    void rowsOutsideTheirLimits() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // A new account has no stock rows, so Any must be false before anything is inserted.
        QVERIFY(!TStockWarning::Any(acc.Dm()));
        struct TCase {
            const char *Code;
            int Low, High;
            QList<QPair<int, double>> Counts; // warehouse, count
        };
        // Goods LOW has a lower limit of 10: 9 is below, 10 is inside, and 50 is inside because 0
        // means no upper limit. Goods HIGH fails only at 51. Goods BOTH keeps 5 and 8 inside and
        // fails at 4.5.
        const QList<TCase> cases = {
            {"LOW", 10, 0, {{1, 9}, {2, 10}, {3, 50}}}, // only warehouse 1 is below
            {"HIGH", 0, 50, {{1, 51}, {2, 50}}},        // only warehouse 1 is above
            {"NONE", 0, 0, {{1, -5}, {2, 1000}}},       // no limits, never listed
            {"BOTH", 5, 8, {{1, 5}, {2, 8}, {3, 4.5}}}, // a fraction below the lower limit
        };
        for (const TCase &c : cases) {
            // The :c parameter is bound once and fills both SpCode and SpName.
            TQuery(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpLow, SpHi) VALUES (:c, :c, 0, :l, :h)")
                .Bind("c", QString(c.Code))
                .Bind("l", c.Low)
                .Bind("h", c.High)
                .Exec();
            for (const auto &[wh, count] : c.Counts)
                TQuery(acc.Dm().ADOCon(), "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (:w, :c, :n)")
                    .Bind("w", wh)
                    .Bind("c", QString(c.Code))
                    .Bind("n", QVariant(count))
                    .Exec();
        }
        // A stock row of goods that no longer exist has no limits.
        TQuery::ExecText(acc.Dm().ADOCon(), "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'GONE', -3)");
        QVERIFY(TStockWarning::Any(acc.Dm()));
        // The query is sorted by its second column and then its first, and the expected list is in
        // goods-code order. The stock row for GONE, with a count of -3, must not appear.
        TQuery q(acc.Dm().ADOCon(), TStockWarning::Sql() + " ORDER BY 2, 1");
        q.Exec();
        QStringList listed;
        while (q.Next())
            listed << q.Text("SpCode") + "@" + q.Text("StockID");
        QCOMPARE(listed, QStringList({"BOTH@3", "HIGH@1", "LOW@1"}));
    }
};

// This macro builds a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestStockWarning)
#include "tst_StockWarning.moc"
