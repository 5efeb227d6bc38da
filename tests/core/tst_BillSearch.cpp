// The register's search: the periods of the two lists, and the condition run on both engines.
#include "TTestAccount.h"
#include "bills/TBillSearch.h"
#include "datastore/TQuery.h"

#include <QTest>

// Checks TBillSearch twice over. The period choices and item lists are checked as pure date
// arithmetic against a fixed day. The statement built from a TSearchObj is run against a freshly
// filled CKJH table on every engine row.
class TestBillSearch : public QObject {
    Q_OBJECT
private slots:
    // Each row starts from the current month of begin, applies the items in order and expects the
    // resulting period. Every row uses begin 2020-05-01 unless it sets its own.
    void periods_data() {
        QTest::addColumn<QDate>("begin"); // the current begin date
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        // today is 2024-06-18 in every row
        const QDate b(2020, 5, 1);
        // This item and the next two count from today, not from the period. Today is 2024, so this
        // row gives 2024 while the period itself lies in 2020.
        QTest::newRow("今年") << b << QStringList{"今年"} << QDate(2024, 1, 1) << QDate(2024, 12, 31);
        QTest::newRow("去年") << b << QStringList{"去年"} << QDate(2023, 1, 1) << QDate(2023, 12, 31);
        QTest::newRow("前年") << b << QStringList{"前年"} << QDate(2022, 1, 1) << QDate(2022, 12, 31);
        // A relative year step moves the period's own year, so 2020 becomes 2019; today's 2024
        // plays no part.
        QTest::newRow("上一年 from the period")
            << b << QStringList{"上一年"} << QDate(2019, 1, 1) << QDate(2019, 12, 31);
        // The steps accumulate: 2020 becomes 2021, then 2022.
        QTest::newRow("下一年 twice")
            << b << QStringList{"下一年", "下一年"} << QDate(2022, 1, 1) << QDate(2022, 12, 31);
        // A month item keeps the year chosen before it, so the year row's 2023 becomes March 2023.
        QTest::newRow("去年 then 3月份")
            << b << QStringList{"去年", "3月份"} << QDate(2023, 3, 1) << QDate(2023, 3, 31);
        // With no year item before it, a month item takes the year of the current begin date, here
        // 2024. That year is a leap year, so the month ends on the 29th.
        QTest::newRow("leap February")
            << QDate(2024, 9, 1) << QStringList{"2月份"} << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("February") << QDate(2023, 9, 1) << QStringList{"2月份"} << QDate(2023, 2, 1)
                                  << QDate(2023, 2, 28);
        // 2100 divides by 100 but not by 400, so February has 28 days. The next row's 2000 divides
        // by 400 and gets 29.
        QTest::newRow("century, no leap")
            << QDate(2100, 1, 1) << QStringList{"2月份"} << QDate(2100, 2, 1) << QDate(2100, 2, 28);
        QTest::newRow("400 years, leap")
            << QDate(2000, 1, 1) << QStringList{"2月份"} << QDate(2000, 2, 1) << QDate(2000, 2, 29);
        // The end date follows each month's own length: November stops at 30.
        QTest::newRow("30 days") << b << QStringList{"11月份"} << QDate(2020, 11, 1) << QDate(2020, 11, 30);
        QTest::newRow("12月份") << b << QStringList{"12月份"} << QDate(2020, 12, 1) << QDate(2020, 12, 31);
        QTest::newRow("全年") << b << QStringList{"全年"} << QDate(2020, 1, 1) << QDate(2020, 12, 31);
        QTest::newRow("上半年") << b << QStringList{"上半年"} << QDate(2020, 1, 1) << QDate(2020, 6, 30);
        QTest::newRow("下半年") << b << QStringList{"下半年"} << QDate(2020, 7, 1) << QDate(2020, 12, 31);
        // A year step after a half-year gives the whole previous year, 2019-01-01 to 2019-12-31,
        // not its second half.
        QTest::newRow("下半年 then 上一年")
            << b << QStringList{"下半年", "上一年"} << QDate(2019, 1, 1) << QDate(2019, 12, 31);
        // Neither chooser accepts this item, so the period stays as CurrentMonth made it:
        // 2020-05-01 to 2020-05-31.
        QTest::newRow("unknown item changes nothing")
            << b << QStringList{"13月份"} << b << QDate(2020, 5, 31);
    }
    void periods() {
        QFETCH(QDate, begin);
        QFETCH(QStringList, items);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        const QDate today(2024, 6, 18);
        // The period starts from CurrentMonth, so the end date is already the last day of begin's
        // month before any item is applied.
        TSearchObj s = TBillSearch::CurrentMonth(begin);
        s.FieldName = "JhMan";
        s.FieldValue = "张";
        // Each item must be taken by one of the two choosers; ChooseMonth is tried only when
        // ChooseYear returns false. The month-13 row is let through so that its unchanged period
        // can be checked.
        for (const QString &item : items)
            QVERIFY(TBillSearch::ChooseYear(s, item, today) || TBillSearch::ChooseMonth(s, item) ||
                    item == "13月份");
        QCOMPARE(s.BeginDate, first);
        QCOMPARE(s.EndDate, last);
        QCOMPARE(s.FieldValue, QString("张")); // a period choice keeps the field condition
    }

    void lists() {
        // The order of the year list is fixed exactly, not just its contents.
        QCOMPARE(TBillSearch::YearItems(), QStringList({"上一年", "下一年", "前年", "去年", "今年"}));
        // The month list has 15 entries, and index 11 holds the twelfth month.
        QCOMPARE(TBillSearch::MonthItems().size(), 15);
        QCOMPARE(TBillSearch::MonthItems().at(11), QString("12月份"));
        QCOMPARE(TBillSearch::MonthItem(QDate(2024, 6, 18)), QString("6月份"));
        // On 2024-02-10 the current month runs from February 1 to 29. The condition is blank: no
        // field, no Like, and all states.
        const TSearchObj s = TBillSearch::CurrentMonth(QDate(2024, 2, 10));
        QCOMPARE(s.BeginDate, QDate(2024, 2, 1));
        QCOMPARE(s.EndDate, QDate(2024, 2, 29));
        QVERIFY(s.FieldName.isEmpty() && !s.Like && s.Bs == TBillState::bsAll);
    }

    // Every test function runs once per engine row; conditions reads the engine name through
    // QFETCH_GLOBAL.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // The codes column lists which of the six inserted bills A0 to A5 the statement returns, in
    // code order.
    void conditions_data() {
        QTest::addColumn<QDate>("first");
        QTest::addColumn<QDate>("last");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<bool>("like");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("codes");
        const QDate m1(2024, 3, 1), m31(2024, 3, 31);
        const int all = int(TBillState::bsAll);
        // A1 at midnight on the 1st and A4 at 23:59:59 on the 31st are inside. A0, one second
        // before, and A5, at the next midnight, are outside, so the end date covers the whole last
        // day.
        QTest::newRow("the month, whole days") << m1 << m31 << ""
                                               << "" << false << all << "A1 A2 A3 A4";
        // A period of a single day still reaches that day's last second.
        QTest::newRow("one day") << m31 << m31 << ""
                                 << "" << false << all << "A4";
        // Like matches part of the name. A1 and A2 both contain the searched text; A3 and A4 do
        // not.
        QTest::newRow("contains 张") << m1 << m31 << "JhMan"
                                     << "张" << true << all << "A1 A2";
        // Without Like only the whole value matches, so A2, whose name is longer, drops out.
        QTest::newRow("exactly 张三") << m1 << m31 << "JhMan"
                                      << "张三" << false << all << "A1";
        // A value holding a single quote still runs and matches A3's unit exactly.
        QTest::newRow("quote in the value") << m1 << m31 << "TheUnit"
                                            << "O'Neil" << false << all << "A3";
        // A value of spaces adds no field condition, even with Like set: all four bills in the
        // period come back.
        QTest::newRow("blank value: no field condition") << m1 << m31 << "JhMan"
                                                         << "  " << true << all << "A1 A2 A3 A4";
        // A field name that is not among the searchable fields adds no condition. The text of the
        // name has no effect and the whole month is returned.
        QTest::newRow("field not in the list") << m1 << m31 << "1=1 OR JhMan"
                                               << "x" << false << all << "A1 A2 A3 A4";
        // bsComfir selects the audited A2 and A4; bsCancel selects the unaudited A1 and A3.
        QTest::newRow("audited") << m1 << m31 << ""
                                 << "" << false << int(TBillState::bsComfir) << "A2 A4";
        QTest::newRow("not audited") << m1 << m31 << ""
                                     << "" << false << int(TBillState::bsCancel) << "A1 A3";
        // Lower-case gy matches A2's GY2, so the Like match ignores case on both engines. A4 is
        // audited but its unit code has no gy, and A0 and A5 fall outside the dates.
        QTest::newRow("all together") << m1 << m31 << "UnitCode"
                                      << "gy" << true << int(TBillState::bsComfir) << "A2";
    }
    void conditions() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QDate, first);
        QFETCH(QDate, last);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(bool, like);
        QFETCH(int, state);
        QFETCH(QString, codes);
        // Each row opens its own account, so the six bills are the only rows in CKJH.
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        struct TBill {
            const char *Code, *Date, *Man, *UnitCode, *Unit;
            bool Audited;
        };
        // A0 and A5 sit one second before and exactly at the edges of March, so the date bounds
        // can be checked on both sides.
        const TBill bills[] = {
            {"A0", "2024-02-29 23:59:59", "张三", "GY1", "甲", false},
            {"A1", "2024-03-01 00:00:00", "张三", "KH1", "乙", false},
            {"A2", "2024-03-15 12:00:00", "张三丰", "GY2", "丙", true},
            {"A3", "2024-03-20 08:00:00", "李四", "KH2", "O'Neil", false},
            {"A4", "2024-03-31 23:59:59", "王五", "KH3", "丁", true},
            {"A5", "2024-04-01 00:00:00", "张三", "GY3", "戊", true},
        };
        // Dates go through the dialect's DateTimeValue so each engine receives its own date-time
        // form; BillMoney is a fixed 1 because the search does not look at it.
        for (const TBill &b : bills)
            TQuery(dm.ADOCon(),
                   "INSERT INTO CKJH (BillCode, dDate, JhMan, UnitCode, TheUnit, IsSH, BillMoney) "
                   "VALUES (:c, :d, :m, :u, :n, :s, 1)")
                .Bind("c", b.Code)
                .Bind("d", dm.Dialect().DateTimeValue(QDateTime::fromString(b.Date, "yyyy-MM-dd hh:mm:ss")))
                .Bind("m", b.Man)
                .Bind("u", b.UnitCode)
                .Bind("n", b.Unit)
                .Bind("s", b.Audited)
                .Exec();
        TSearchObj s;
        s.BeginDate = first;
        s.EndDate = last;
        s.FieldName = field;
        s.FieldValue = value;
        s.Like = like;
        s.Bs = TBillState(state);
        // The statement must accept an appended ORDER BY; ordering by code makes the joined list
        // comparable.
        TQuery q(dm.ADOCon(),
                 TBillSearch::Statement(*FindBillType("CKJH"), dm.Dialect(), s) + " ORDER BY BillCode");
        q.Exec();
        QStringList found;
        while (q.Next())
            found << q.Text("BillCode");
        QCOMPARE(found.join(' '), codes);
    }
};

QTEST_GUILESS_MAIN(TestBillSearch)
#include "tst_BillSearch.moc"
