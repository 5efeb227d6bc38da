// Bill numbering: prefix, the computer's date and a five-digit daily sequence per header table.
#include "TTestAccount.h"
#include "datastore/TClock.h"
#include "catalogue/TBillTypes.h"
#include "datastore/TQuery.h"

#include <QTest>

// Each test opens its own account for the current engine row and fixes the clock with TClock::Set
// before calling Tdm::GetBillCode, so the date part of every expected code is known in advance.
class TestBillCode : public QObject {
    Q_OBJECT

    static void Insert(Tdm &dm, const QString &table, const QString &code) {
        // Only BillCode and IsSH are filled, which is enough for GetBillCode to see the code as
        // used; the table name is concatenated into the SQL and the code is bound.
        TQuery(dm.ADOCon(), "INSERT INTO " + table + " (BillCode, IsSH) VALUES (:c, FALSE)").Bind("c", code).Exec();
    }
    // Defaults to 10:00, and the midnight case passes h = 0.
    static QDateTime Day(int y, int m, int d, int h = 10) { return QDateTime(QDate(y, m, d), QTime(h, 0)); }

private slots:
    // The engine rows added here make every QFETCH_GLOBAL(engine) test run once per engine.
    void initTestCase_data() { TTestEngines::AddRows(); }

    void sequence() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        TClock::Set([] { return Day(2012, 6, 18); });
        QCOMPARE(dm.GetBillCode("CKJH", "BillCode", "JH."), QStringLiteral("JH.20120618-00001")); // empty table
        Insert(dm, "CKJH", "JH.20120617-00057");
        // Yesterday's 00057 does not count toward today, so the sequence restarts at 00001.
        QCOMPARE(dm.GetBillCode("CKJH", "BillCode", "JH."), QStringLiteral("JH.20120618-00001")); // new day
        Insert(dm, "CKJH", "JH.20120618-00001");
        Insert(dm, "CKJH", "JH.20120618-00009");
        // The next number follows the highest stored one: 00001 and 00009 give 00010, not a row
        // count plus one (3). Blanks around the table, field and prefix make no difference to the
        // result.
        QCOMPARE(dm.GetBillCode(" CKJH ", " BillCode ", " JH. "), QStringLiteral("JH.20120618-00010"));
        // A bill numbered before midnight and saved after it takes the new day's code.
        TClock::Set([] { return Day(2012, 6, 19, 0); });
        QCOMPARE(dm.GetBillCode("CKJH", "BillCode", "JH."), QStringLiteral("JH.20120619-00001"));
    }

    void sharedPrefixTablesAreIndependent() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        TClock::Set([] { return Day(2024, 2, 29); });
        // The two bill types share a prefix, yet each header table keeps its own sequence: JHCH
        // goes on from 00004 to 00005, while the empty JCRK starts at 00001.
        QCOMPARE(FindBillType("JHCH")->Prefix, FindBillType("JCRK")->Prefix);
        Insert(dm, "JHCH", "JC.20240229-00004");
        QCOMPARE(dm.GetBillCode("JHCH", "BillCode", "JC."), QStringLiteral("JC.20240229-00005"));
        QCOMPARE(dm.GetBillCode("JCRK", "BillCode", "JC."), QStringLiteral("JC.20240229-00001"));
        Insert(dm, "JCRK", "JC.20240229-00004"); // the same code may exist once in each table
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM JCRK").toInt(), 1);
    }

    void emptyArgumentsTouchNoDatabase() {
        Tdm dm(QStringLiteral("/nonexistent/")); // not connected: any query would throw
        // A blank table, field or prefix returns an empty QString before any query reaches the
        // unconnected dm.
        QCOMPARE(dm.GetBillCode("", "BillCode", "JH."), QString());
        QCOMPARE(dm.GetBillCode("CKJH", "  ", "JH."), QString());
        QCOMPARE(dm.GetBillCode("CKJH", "BillCode", ""), QString());
    }

    void refusals_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("message");
        // Each stored code blocks generation: a non-digit sequence, a sequence shorter than five
        // digits, or 99999, the last number of the day.
        QTest::newRow("hand-written code") << "SX.20120618-0001A"
                                           << QStringLiteral("单据编号“SX.20120618-0001A”的流水号不是数字，不能生成新的单据编号。");
        QTest::newRow("short code") << "SX.20120618-12"
                                    << QStringLiteral("单据编号“SX.20120618-12”的流水号不是数字，不能生成新的单据编号。");
        QTest::newRow("day used up") << "SX.20120618-99999"
                                     << QStringLiteral("今天的单据编号（SX.20120618）已用完：每种单据每天最多 99999 张，请明天再录入。");
    }
    void refusals() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, stored);
        QFETCH(QString, message);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        TClock::Set([] { return Day(2012, 6, 18); });
        Insert(dm, "SXCH", stored);
        // GetBillCode must throw TDbError with exactly the row's text; QFAIL is reached only if it
        // returns.
        try {
            dm.GetBillCode("SXCH", "BillCode", "SX.");
            QFAIL("a code was produced");
        } catch (const TDbError &e) {
            QCOMPARE(e.Text(), message);
        }
        Insert(dm, "SXCH", "SX.20120618-99998"); // below the limit numbering works again after the
        TClock::Set([] { return Day(2012, 6, 19); }); // day changes
        QCOMPARE(dm.GetBillCode("SXCH", "BillCode", "SX."), QStringLiteral("SX.20120619-00001"));
    }
};

// The .moc include is needed because Q_OBJECT is declared in this .cpp.
QTEST_GUILESS_MAIN(TestBillCode)
#include "tst_BillCode.moc"
