// The stock warning: which stock rows are outside their goods' limits.
#include "TTestAccount.h"
#include "datastore/TQuery.h"
#include "stock/TStockWarning.h"

#include <QTest>

class TestStockWarning : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // Each row is one warehouse's count against the goods' limits; equal is inside; 0 is no limit.
    void rowsOutsideTheirLimits() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QVERIFY(!TStockWarning::Any(acc.Dm()));
        struct TCase {
            const char *Code;
            int Low, High;
            QList<QPair<int, double>> Counts; // warehouse, count
        };
        const QList<TCase> cases = {
            {"LOW", 10, 0, {{1, 9}, {2, 10}, {3, 50}}}, // only warehouse 1 is below
            {"HIGH", 0, 50, {{1, 51}, {2, 50}}},        // only warehouse 1 is above
            {"NONE", 0, 0, {{1, -5}, {2, 1000}}},       // no limits, never listed
            {"BOTH", 5, 8, {{1, 5}, {2, 8}, {3, 4.5}}}, // a fraction below the lower limit
        };
        for (const TCase &c : cases) {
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
        TQuery q(acc.Dm().ADOCon(), TStockWarning::Sql() + " ORDER BY 2, 1");
        q.Exec();
        QStringList listed;
        while (q.Next())
            listed << q.Text("SpCode") + "@" + q.Text("StockID");
        QCOMPARE(listed, QStringList({"BOTH@3", "HIGH@1", "LOW@1"}));
    }
};

QTEST_GUILESS_MAIN(TestStockWarning)
#include "tst_StockWarning.moc"
