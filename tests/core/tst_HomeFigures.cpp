// The home page's figures against sums made by hand on a small account set: drafts left out,
// returns subtracted, bills put in their own month, stock valued per top-level class with the
// classes below it, and figures held back from operators without their module's right; and on
// the demo company against sums made by walking its audited bills.
#include "TTestAccount.h"
#include "datastore/TClock.h"
#include "admin/TRights.h"
#include "datastore/TQuery.h"
#include "reports/THomeFigures.h"
#include "shell/Tdm.h"
#include "tools/TDemoData.h"

#include <QDateTime>
#include <QTest>

using namespace THomeFigures;

namespace {

// The fixed day every figure is computed against; the twelve-month window it implies runs from
// 2025-04 to 2026-03.
const QDate Today(2026, 3, 15);

// The test literals must parse, since the result of Parse is dereferenced without a check.
TDecimal D(const char *text) {
    return *TDecimal::Parse(QString::fromLatin1(text));
}

// A bill line given as text: goods code, quantity and money, each parsed through D when inserted.
struct TLine {
    const char *Code;
    const char *Qty;
    const char *Money;
};

// Writes one header row into the table, then its lines into the table named with a "_2" suffix.
// The audited flag goes into IsSH, and the time text must match "yyyy-MM-dd hh:mm".
void AddBill(Tdm &dm, const QString &table, const QString &code, const QString &when, bool audited,
             const char *money, const QList<TLine> &lines = {}) {
    TQuery(dm.ADOCon(),
           QStringLiteral("INSERT INTO %1 (BillCode, dDate, IsSH, BillMoney) VALUES (:c, :d, :s, :m)")
               .arg(table))
        .Bind("c", code)
        .Bind("d", dm.Dialect().DateTimeValue(QDateTime::fromString(when, "yyyy-MM-dd hh:mm")))
        .Bind("s", audited)
        .Bind("m", D(money))
        .Exec();
    // Line numbers start at 1 again for each bill, because the counter is local to this call.
    int sh = 0;
    for (const TLine &l : lines)
        TQuery(dm.ADOCon(), QStringLiteral("INSERT INTO %1_2 (BillCode, SH, SpCode, SpName, SpQty, SpMoney) "
                                           "VALUES (:c, :sh, :g, :n, :q, :m)")
                                .arg(table))
            .Bind("c", code)
            .Bind("sh", ++sh)
            .Bind("g", QString::fromLatin1(l.Code))
            .Bind("n", QStringLiteral("货品") + QString::fromLatin1(l.Code))
            .Bind("q", D(l.Qty))
            .Bind("m", D(l.Money))
            .Exec();
}

// Builds a class tree of 5 > 7 > 8 plus 9, and goods in several classes, including G4 with ClassID
// 0. It also adds stock rows over two warehouses, two partners, and bills on both sides of the
// month and year boundaries.
void Fill(Tdm &dm) {
    for (const char *sql : {
             "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (5, 0, '五金')",
             "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (7, 5, '工具')",
             "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (8, 7, '手动')",
             "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (9, 0, '文具')",
             "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow, SpHi) VALUES ('G1', '羊角锤', "
             "5, 9, 12, 0)",
             "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow, SpHi) VALUES ('G2', '小锤', 8, "
             "2, 0, 3)",
             "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow, SpHi) VALUES ('G3', '铅笔', 9, "
             "7, 0, 0)",
             "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow, SpHi) VALUES ('G4', '杂物', 0, "
             "3, 0, 0)",
             "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow, SpHi) VALUES ('G5', '橡皮', 9, "
             "4, 0, 0)",
             // G1 at the cost 50/15 = 3.3333 over two warehouses; G2 without cost: its purchase
             // price; G5 sold out.
             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (1, 'G1', 10, 10, "
             "33.3333)",
             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (2, 'G1', 5, 5, "
             "16.6667)",
             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (1, 'G2', 4, 0, 0)",
             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (1, 'G3', 2, 2, 3)",
             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (2, 'G4', 1, 0, 0)",
             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (1, 'G5', 0, 3, 12)",
             "INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C1', '甲', 100.1, 0)",
             "INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('C2', '乙', 0.0001, 50)",
         })
        TQuery::ExecText(dm.ADOCon(), sql);
    // S1 is audited this month, S2 is a draft, S3 falls in the previous month, S4 sits on the
    // first instant of the window, and S5 lies one minute before it.
    AddBill(dm, "SXCH", "S1", "2026-03-02 09:00", true, "100.50",
            {{"G1", "5", "50.25"}, {"G2", "6", "50.25"}});
    AddBill(dm, "SXCH", "S2", "2026-03-05 10:00", false, "999", {{"G3", "100", "999"}});
    AddBill(dm, "SXCH", "S3", "2026-02-28 23:30", true, "40", {{"G3", "40", "40"}});
    AddBill(dm, "SXCH", "S4", "2025-04-01 00:00", true, "7", {{"G3", "1", "7"}});
    AddBill(dm, "SXCH", "S5", "2025-03-31 23:59", true, "1000", {{"G3", "50", "1000"}});
    AddBill(dm, "SXTH", "R1", "2026-03-10 08:00", true, "20.25", {{"G1", "2", "20.25"}});
    AddBill(dm, "SXTH", "R2", "2026-03-11 08:00", false, "5", {{"G1", "1", "5"}});
    AddBill(dm, "SXTH", "R3", "2026-03-12 08:00", true, "10", {{"G4", "1", "10"}});
    // P1 less T1 gives exactly 300 for 2026-01, and the draft P2 must not count.
    AddBill(dm, "CKJH", "P1", "2026-01-15 12:00", true, "300.1234");
    AddBill(dm, "CKJH", "P2", "2026-03-01 12:00", false, "500");
    AddBill(dm, "CKTH", "T1", "2026-01-20 12:00", true, "0.1234");
}

// Renders a month series as its count, its first and last month, and only the non-zero months. For
// example, twelve months with only January at 300 give "12: 2025-04..2026-03 2026-01=300".
QString Months(const QList<TMonthAmount> &months) {
    QStringList out;
    for (const TMonthAmount &m : months)
        if (!m.Amount.IsZero())
            out << m.Month.toString("yyyy-MM") + "=" + m.Amount.ToPlainText();
    // On an empty list, value() yields invalid dates, which render as empty text rather than
    // failing.
    return QString::number(months.size()) + ": " + months.value(0).Month.toString("yyyy-MM") + ".." +
           months.value(months.size() - 1).Month.toString("yyyy-MM") + " " + out.join(' ');
}

// Engines return dDate either as a date type or as text, so text is cut to its first ten
// characters and read as a day.
QDate DayOf(const QVariant &v) {
    if (v.metaType().id() == QMetaType::QDateTime || v.metaType().id() == QMetaType::QDate)
        return v.toDate();
    return QDate::fromString(v.toString().left(10), QStringLiteral("yyyy-MM-dd"));
}

// Every audited bill of a table as (day, amount, settled).
struct TBillRow {
    QDate Day;
    TDecimal Money;
    TDecimal Settled;
    QString Code;
};
// Reads every row and keeps the audited ones by testing IsSH in C++, not in the SQL.
QList<TBillRow> Audited(Tdm &dm, const char *table) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT dDate, BillMoney, GetedMoney, BillCode, IsSH FROM %1").arg(QLatin1String(table)));
    q.Exec();
    QList<TBillRow> out;
    while (q.Next())
        if (q.Value(4).toBool())
            out.append({DayOf(q.Value(0)), q.Dec("BillMoney"), q.Dec("GetedMoney"), q.Value(3).toString()});
    return out;
}

} // namespace

class TestHomeFigures : public QObject {
    Q_OBJECT
private slots:
    // Each test slot runs once per engine row added here, and fetches the engine through
    // QFETCH_GLOBAL.
    void initTestCase_data() { TTestEngines::AddRows(); }

    void figures() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        Fill(dm);

        // 2026-03: 100.50 - 20.25 - 10 (the drafts S2, R2 left out); S5 is thirteen months back.
        QCOMPARE(Months(Sales(dm, Today)),
                 QString("12: 2025-04..2026-03 2025-04=7 2026-02=40 2026-03=70.25"));
        // Only 2026-01 is non-zero, because P1 300.1234 less T1 0.1234 gives 300, and the draft P2
        // is left out.
        QCOMPARE(Months(Purchases(dm, Today)), QString("12: 2025-04..2026-03 2026-01=300"));

        // G2 6, G1 5-2; G4 only returned and G3 only in a draft this month.
        QStringList best;
        // Expected order: G2 with 6 and money 50.25, then G1 with 5 - 2 = 3 and money 50.25 -
        // 20.25 = 30. G4 nets to -1 and does not appear.
        for (const TBestSeller &b : BestSellers(dm, Today))
            best << b.SpCode + ":" + b.SpName + ":" + b.Qty.ToPlainText() + ":" + b.Money.ToPlainText();
        QCOMPARE(best.join(' '), QString("G2:小锤:6:50.25 G1:羊角锤:3:30"));
        // A day with no bills in its month yields an empty list.
        QVERIFY(BestSellers(dm, QDate(2024, 1, 1)).isEmpty());

        // 五金 with 工具 > 手动: G1 15 x 3.3333 + G2 4 x 2; 文具 G3 2 x 1.5; 未分类 G4 1 x 3.
        QStringList value;
        // G1 is 15 × 3.3333 = 49.9995 and G2 is 4 × 2 = 8, so class 5 holds 57.9995. G5, with
        // count 0, adds nothing to class 9 despite its cost.
        for (const TClassValue &c : StockValue(dm))
            value << QString::number(c.ClassID) + ":" + c.ClassName + ":" + c.Value.ToPlainText();
        QCOMPARE(value.join(' '), QString("5:五金:57.9995 0:未分类:3 9:文具:3"));

        // G3 to G5 have both limits at 0 and add nothing to the expected 3.
        QCOMPARE(StockWarnings(dm), 3); // G1 in both warehouses under 12, G2 over 3

        // Open amounts of the audited bills: S1 100.50 + S3 40 (10.25 received) + S4 7 + S5 1000,
        // less R1 20.25 and R3 10; P1 300.1234 (0.1 paid) less T1 0.1234. The partners' balance
        // columns (moved by receipts and payments only) do not count.
        TQuery::ExecText(dm.ADOCon(), "UPDATE SXCH SET GetedMoney=10.25 WHERE BillCode='S3'");
        TQuery::ExecText(dm.ADOCon(), "UPDATE CKJH SET GetedMoney=0.1 WHERE BillCode='P1'");
        const TPartnerMoney money = PartnerMoney(dm);
        // S1 100.50 + S3 29.75 + S4 7 + S5 1000 = 1137.25, less 20.25 and 10, gives 1107. P1
        // 300.0234 less T1 0.1234 gives 299.9.
        QCOMPARE(money.Receivable, D("1107"));
        QCOMPARE(money.Payable, D("299.9"));
    }

    // On the demo company, filled as of the test's day: every figure against sums made here by
    // walking the audited bills one by one.
    void demoCompany() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        // The clock is pinned before the demo data is filled, so the demo bills fall around Today
        // and inside the window.
        TClock::Set([] { return QDateTime(Today, QTime(12, 0)); });
        TDemoData::Fill(dm);

        // First day of the eleventh month back: for 2026-03-15 this is 2025-04-01.
        const QDate first = QDate(Today.year(), Today.month(), 1).addMonths(-11);
        auto byMonth = [&](const char *out, const char *back) {
            QMap<QDate, TDecimal> sums;
            // Outgoing bills add and return bills subtract, keyed by the first day of their month.
            // Months without bills stay absent from the map.
            for (const auto &[table, sign] : {std::pair{out, 1}, std::pair{back, -1}})
                for (const TBillRow &b : Audited(dm, table))
                    if (b.Day >= first && b.Day <= Today) {
                        const QDate m(b.Day.year(), b.Day.month(), 1);
                        sums[m] = sign > 0 ? sums[m] + b.Money : sums[m] - b.Money;
                    }
            return sums;
        };
        for (const auto &[figure, hand] : {std::pair{Sales(dm, Today), byMonth("SXCH", "SXTH")},
                                           std::pair{Purchases(dm, Today), byMonth("CKJH", "CKTH")}}) {
            QCOMPARE(figure.size(), 12);
            TDecimal total;
            for (const TMonthAmount &m : figure) {
                // For a month missing from the hand sums, value() gives a default TDecimal, which
                // is compared as zero.
                QCOMPARE(m.Amount, hand.value(m.Month));
                total = total + m.Amount;
            }
            QVERIFY(!total.IsZero()); // the demo company trades within the year
        }

        // Sums what remains open on each audited bill: money less what has been settled, with
        // returns subtracted.
        auto open = [&](const char *out, const char *back) {
            TDecimal sum;
            for (const TBillRow &b : Audited(dm, out))
                sum = sum + (b.Money - b.Settled);
            for (const TBillRow &b : Audited(dm, back))
                sum = sum - (b.Money - b.Settled);
            return sum;
        };
        const TPartnerMoney money = PartnerMoney(dm);
        QCOMPARE(money.Receivable, open("SXCH", "SXTH"));
        QCOMPARE(money.Payable, open("CKJH", "CKTH"));

        // This month's quantities per goods from the audited lines.
        QMap<QString, TDecimal> sold;
        const QDate monthStart(Today.year(), Today.month(), 1);
        // Nets this month's audited line quantities per goods code, with sales adding and returns
        // subtracting, as the figure does.
        for (const auto &[table, sign] : {std::pair{"SXCH", 1}, std::pair{"SXTH", -1}})
            for (const TBillRow &b : Audited(dm, table)) {
                if (b.Day < monthStart || b.Day > Today)
                    continue;
                TQuery l(dm.ADOCon(), QStringLiteral("SELECT SpCode, SpQty FROM %1_2 WHERE BillCode=:c").arg(QLatin1String(table)));
                l.Bind("c", b.Code).Exec();
                while (l.Next()) {
                    // The code is trimmed so that padded and unpadded readings of the same goods
                    // share one key.
                    const QString code = l.Value(0).toString().trimmed();
                    sold[code] = sign > 0 ? sold[code] + l.Dec("SpQty") : sold[code] - l.Dec("SpQty");
                }
            }
        const QList<TBestSeller> best = BestSellers(dm, Today);
        QVERIFY(!best.isEmpty());
        QVERIFY(best.size() <= 10);
        for (int i = 0; i < best.size(); ++i) {
            // Each listed quantity must equal the hand net. The order must never rise from one
            // entry to the next.
            QCOMPARE(best[i].Qty, sold.value(best[i].SpCode));
            if (i > 0)
                QVERIFY(!(best[i - 1].Qty < best[i].Qty));
        }
        int positive = 0;
        for (const TDecimal &q : sold)
            positive += TDecimal() < q ? 1 : 0;
        // The list must hold every goods with a positive net this month, capped at ten.
        QCOMPARE(best.size(), qMin(10, positive));

        // The stock value of all classes together: each goods' count at its cost price (to four
        // decimals), or its purchase price without cost.
        TDecimal handValue;
        QList<QPair<QString, TDecimal>> goods; // read whole before the next statement runs
        TQuery g(dm.ADOCon(), "SELECT SpCode, SpPrice FROM ZlSpInfo");
        g.Exec();
        while (g.Next())
            goods.append({g.Value(0).toString(), g.Dec("SpPrice")});
        for (const auto &[code, purchasePrice] : goods) {
            TQuery st(dm.ADOCon(), "SELECT SpCount, SpCosQty, SpMoney FROM StockInfo WHERE SpCode=:c");
            st.Bind("c", code).Exec();
            TDecimal count, cosQty, cosMoney;
            while (st.Next()) {
                count = count + st.Dec("SpCount");
                cosQty = cosQty + st.Dec("SpCosQty");
                cosMoney = cosMoney + st.Dec("SpMoney");
            }
            // Cost price is the total cost money over the total cost quantity across all
            // warehouses, for example G1 at 50 / 15. When no cost quantity exists, the purchase
            // price is used instead.
            const TDecimal price = TDecimal() < cosQty ? cosMoney / cosQty : purchasePrice;
            handValue = handValue + count * price;
        }
        TDecimal value;
        for (const TClassValue &c : StockValue(dm))
            value = value + c.Value;
        QCOMPARE(value, handValue);
    }

    void rights() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        Fill(dm);
        TMenuRights rights;
        rights.Set("mmSXCH", false);
        rights.Set("mmCKFK", false);
        rights.Set("mmViewStock", true);
        // With mmSXCH off, sales and best sellers are withheld. With mmCKFK off, payables are
        // withheld. Purchases, stock value and receivables are still loaded.
        const TFigures f = Load(dm, rights, Today);
        QVERIFY(!f.Sales && !f.BestSellers && !f.Payable);
        QVERIFY(f.Purchases && f.StockValue && f.Receivable);
        QCOMPARE(f.StockWarnings.value_or(-1), 3);
        // Without the payments set in figures(): 100.50 + 40 + 7 + 1000 - 20.25 - 10 = 1117.25.
        QCOMPARE(*f.Receivable, D("1117.25"));
        // A default TMenuRights lets every figure asserted here through.
        const TFigures all = Load(dm, TMenuRights(), Today);
        QVERIFY(all.Sales && all.BestSellers && all.Payable && all.StockValue);
    }
};

QTEST_GUILESS_MAIN(TestHomeFigures)
#include "tst_HomeFigures.moc"
