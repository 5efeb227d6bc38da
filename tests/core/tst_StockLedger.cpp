// The stock rows: what an audit and an un-audit of each bill type does to them, and the cost price.
#include "TTestAccount.h"
#include "datastore/TQuery.h"
#include "bills/TBillStore.h"
#include "stock/TStockLedger.h"

#include <QTest>

namespace {
TDecimal D(const char *s) { return *TDecimal::Parse(QString::fromLatin1(s)); }

struct TRow {
    bool Exists = false;
    QString Count, Money, CosQty, Name, Color;
};

TRow Read(Tdm &dm, int wh, const QString &code) {
    TQuery q(dm.ADOCon(), "SELECT * FROM StockInfo WHERE StockID=:iID AND SpCode=:sCode");
    q.Bind("iID", wh).Bind("sCode", code).Exec();
    TRow r;
    if (q.Next()) {
        r.Exists = true;
        r.Count = q.Dec("SpCount").ToSqlText();
        r.Money = q.Dec("SpMoney").ToSqlText();
        r.CosQty = q.Dec("SpCosQty").ToSqlText();
        r.Name = q.Text("SpName");
        r.Color = q.Text("SpColor");
    }
    return r;
}

TStockLine Line(const char *qty, const char *amount = "0") {
    TStockLine l;
    l.SpCode = QStringLiteral("G01");
    l.SpName = QStringLiteral("羊角锤");
    l.SpKg = QStringLiteral("16oz");
    l.SpDw = QStringLiteral("把");
    l.SpColor = QStringLiteral("黑");
    l.Qty = D(qty);
    l.Amount = D(amount);
    return l;
}
} // namespace

class TestStockLedger : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // Every bill type: an audit of one line of 2.5 units for 31.25 into warehouse 1, on a row
    // that already holds 10 / 100.00 / 10, then the un-audit.
    void everyBillType() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        struct TExpect {
            const char *Table;
            const char *Count1, *Money1, *CosQty1; // warehouse 1 after the audit
            const char *Count2;                    // warehouse 2 after the audit (transfers only)
        };
        const QList<TExpect> cases = {
            {"CKJH", "12.5000", "131.2500", "12.5000", nullptr}, {"CKTH", "7.5000", "68.7500", "7.5000", nullptr},
            {"SXCH", "7.5000", "100.0000", "10.0000", nullptr},  {"SXTH", "12.5000", "100.0000", "10.0000", nullptr},
            {"LRCH", "7.5000", "100.0000", "10.0000", nullptr},  {"LRTH", "12.5000", "100.0000", "10.0000", nullptr},
            {"SCRK", "12.5000", "100.0000", "10.0000", nullptr}, {"JHCH", "7.5000", "100.0000", "10.0000", nullptr},
            {"JCRK", "12.5000", "100.0000", "10.0000", nullptr}, {"JHRK", "12.5000", "100.0000", "10.0000", nullptr},
            {"JRHC", "7.5000", "100.0000", "10.0000", nullptr},  {"SPRK", "12.5000", "100.0000", "10.0000", nullptr},
            {"SPCK", "7.5000", "100.0000", "10.0000", nullptr},  {"KCPD", "12.5000", "100.0000", "10.0000", nullptr},
            {"CKDB", "7.5000", "100.0000", "10.0000", "2.5000"},
        };
        const TBillWarehouses wh{1, 1, 2};
        for (const TExpect &c : cases) {
            TQuery::ExecText(dm.ADOCon(), "DELETE FROM StockInfo");
            TQuery::ExecText(dm.ADOCon(),
                             "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpMoney, SpCosQty) VALUES (1, 'G01', 10, 100, 10)");
            const TBillTypeInfo &type = *FindBillType(c.Table);
            TStockLedger::Post(dm, BillPosting(type, wh, {Line("2.5", "31.25")}, TStockDirection::Apply));
            TRow r = Read(dm, 1, "G01");
            QVERIFY2(r.Count == c.Count1 && r.Money == c.Money1 && r.CosQty == c.CosQty1,
                     qPrintable(QStringLiteral("%1: %2 %3 %4").arg(c.Table, r.Count, r.Money, r.CosQty)));
            QCOMPARE(r.Name, QStringLiteral("羊角锤"));
            TRow in = Read(dm, 2, "G01");
            QCOMPARE(in.Exists, c.Count2 != nullptr);
            if (c.Count2)
                QCOMPARE(in.Count, QString::fromLatin1(c.Count2));
            TStockLedger::Post(dm, BillPosting(type, wh, {Line("2.5", "31.25")}, TStockDirection::Reverse));
            r = Read(dm, 1, "G01");
            QVERIFY2(r.Count == "10.0000" && r.Money == "100.0000" && r.CosQty == "10.0000", c.Table);
            if (c.Count2)
                QCOMPARE(Read(dm, 2, "G01").Count, QStringLiteral("0.0000")); // rows stay, at zero
        }
        // Money bills have no stock effect.
        for (const char *t : {"SXSK", "JHFK", "SRDJ", "ZCDJ"}) {
            TQuery::ExecText(dm.ADOCon(), "DELETE FROM StockInfo");
            TStockLedger::Post(dm, BillPosting(*FindBillType(t), wh, {Line("1", "1")}, TStockDirection::Apply));
            QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM StockInfo").toInt(), 0);
        }
    }

    void purchaseCostAndNegativeStock() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        const TBillTypeInfo &ckjh = *FindBillType("CKJH");
        const TBillTypeInfo &sxch = *FindBillType("SXCH");
        QCOMPARE(dm.GetCosPrice("G01").ToSqlText(), QStringLiteral("0.0000")); // no purchases
        TStockLedger::Post(dm, BillPosting(ckjh, {1, 0, 0}, {Line("10", "50")}, TStockDirection::Apply));
        TRow r = Read(dm, 1, "G01");
        QCOMPARE(r.Count + r.Money + r.CosQty, QStringLiteral("10.000050.000010.0000"));
        QVERIFY(r.Color.isEmpty()); // the audit does not write the colour
        TStockLedger::Post(dm, BillPosting(ckjh, {2, 0, 0}, {Line("10", "70")}, TStockDirection::Apply));
        QCOMPARE(dm.GetCosPrice(" G01 ").ToSqlText(), QStringLiteral("6.0000"));
        TStockLedger::Post(dm, BillPosting(sxch, {1, 0, 0}, {Line("15")}, TStockDirection::Apply));
        r = Read(dm, 1, "G01");
        QCOMPARE(r.Count, QStringLiteral("-5.0000")); // more than on hand: negative, no refusal
        QCOMPARE(r.Money, QStringLiteral("50.0000"));
        QCOMPARE(dm.GetCosPrice("G01").ToSqlText(), QStringLiteral("6.0000"));
        // A delivery from a warehouse that never held the goods creates a negative row.
        TStockLedger::Post(dm, BillPosting(sxch, {3, 0, 0}, {Line("1.25")}, TStockDirection::Apply));
        QCOMPARE(Read(dm, 3, "G01").Count, QStringLiteral("-1.2500"));
        // The un-audit of a purchase receipt writes the colour.
        TStockLedger::Post(dm, BillPosting(ckjh, {2, 0, 0}, {Line("10", "70")}, TStockDirection::Reverse));
        QCOMPARE(Read(dm, 2, "G01").Color, QStringLiteral("黑"));
        QCOMPARE(dm.GetCosPrice("G01").ToSqlText(), QStringLiteral("5.0000"));
        // Fully returned purchases: no cost basis left, cost 0.
        TStockLedger::Post(dm, BillPosting(*FindBillType("CKTH"), {1, 0, 0}, {Line("10", "50")}, TStockDirection::Apply));
        QCOMPARE(dm.GetCosPrice("G01").ToSqlText(), QStringLiteral("0.0000"));
    }

    void exactSumsOverManyChanges() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        const TBillTypeInfo &ckjh = *FindBillType("CKJH");
        // Fractions a binary double cannot hold: 1000 receipts of 0.1 unit for 0.0003 must sum exactly.
        for (int i = 0; i < 1000; ++i)
            TStockLedger::Post(dm, BillPosting(ckjh, {1, 0, 0}, {Line("0.1", "0.0003")}, TStockDirection::Apply));
        TRow r = Read(dm, 1, "G01");
        QCOMPARE(r.Count, QStringLiteral("100.0000"));
        QCOMPARE(r.Money, QStringLiteral("0.3000"));
        QCOMPARE(dm.GetCosPrice("G01").ToSqlText(), QStringLiteral("0.0030"));
        for (int i = 0; i < 1000; ++i)
            TStockLedger::Post(dm, BillPosting(ckjh, {1, 0, 0}, {Line("0.1", "0.0003")}, TStockDirection::Reverse));
        r = Read(dm, 1, "G01");
        QCOMPARE(r.Count + r.Money + r.CosQty, QStringLiteral("0.00000.00000.0000"));
        // Large values keep their cents.
        TStockLedger::Post(dm, BillPosting(ckjh, {1, 0, 0}, {Line("1", "98765432109.87")}, TStockDirection::Apply));
        TStockLedger::Post(dm, BillPosting(ckjh, {1, 0, 0}, {Line("1", "0.01")}, TStockDirection::Apply));
        QCOMPARE(Read(dm, 1, "G01").Money, QStringLiteral("98765432109.8800"));
    }
};

QTEST_GUILESS_MAIN(TestStockLedger)
#include "tst_StockLedger.moc"
