// The stock rows: what an audit and an un-audit of each bill type does to them, and the cost price.
#include "TTestAccount.h"
#include "datastore/TQuery.h"
#include "bills/TBillStore.h"
#include "listing/TGridSource.h"
#include "reports/TReportMembers.h"
#include "stock/TStockLedger.h"

#include <QMap>
#include <QTest>

#include <array>
#include <map>
#include <memory>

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

// Two warehouses; one audited bill of every stock-moving type dated 2024-03-04, each with the
// lines G01 1.25 and G02 0.5 (a stock-taking line a loss, fractional quantities, a transfer
// from warehouse 1 to 2), and a draft receipt of the same lines. Empty when all went well.
QString AuditEveryStockType(Tdm &dm) {
    for (const char *sql : {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')",
                            "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')"})
        TQuery::ExecText(dm.ADOCon(), sql);
    auto bill = [](const TBillTypeInfo &t, bool second) {
        TBillDraft b;
        b.Date = QDate(2024, 3, 4);
        b.Handler = {QString(), "李四"};
        b.Partner = t.PartnerKeyColumn == "DeptID" ? TRef{"5", "生产部"} : TRef{"GY001", "上海精工五金"};
        b.Warehouse = second ? TRef{"2", "二号仓库"} : TRef{"1", "主仓库"};
        b.OutWarehouse = {"1", "主仓库"};
        for (const auto &[code, qty] : {std::pair{"G01", "1.25"}, std::pair{"G02", "0.5"}}) {
            TBillLine l = TBillLines::Empty(int(b.Lines.size()) + 1);
            l.Item = {code, "货品", "", "个"};
            if (t.Detail == TDetailLayout::StockTaking) {
                l.Counted = TLineNumber::Parse(qty);
                l.System = TLineNumber::Parse("4.75"); // counted below the system quantity: a loss
            } else {
                l.Qty = TLineNumber::Parse(qty);
                if (t.Detail == TDetailLayout::GoodsWithPrice)
                    l.Price = TLineNumber::Parse("2.5");
            }
            b.Lines << l;
        }
        b.Lines = TBillLines::Padded(b.Lines);
        b.Recalc(t);
        return b;
    };
    int n = 0;
    for (const TBillTypeInfo &t : BillTypes()) {
        if (!t.HasStockEffect())
            continue;
        TBillStore store(dm, t);
        const TSaveResult saved = store.SaveNew(bill(t, t.Stock == TStockEffect::Transfer || ++n % 2 == 0));
        if (!saved)
            return t.Table + ": " + saved.Result.Message;
        const TResult audited = store.Audit(saved.Code, TAuditSource::Register);
        if (!audited.Ok)
            return t.Table + ": " + audited.Message;
    }
    const TBillTypeInfo &receipt = *FindBillType("CKJH");
    if (!TBillStore(dm, receipt).SaveNew(bill(receipt, false))) // a draft moves nothing
        return QStringLiteral("draft not saved");
    return {};
}

// How each stock-moving type moves its lines, written down here rather than taken from the
// catalogue: +1 into the bill's warehouse, -1 out of it, 0 a transfer (out of OutCK into InCK);
// cost +1/-1 when the value and the cost quantity move with the count.
struct TMove {
    int Sign;
    int Cost;
};
const QMap<QString, TMove> &Moves() {
    static const QMap<QString, TMove> moves = {
        {"CKJH", {1, 1}},  {"CKTH", {-1, -1}}, {"SXCH", {-1, 0}}, {"SXTH", {1, 0}}, {"LRCH", {-1, 0}},
        {"LRTH", {1, 0}},  {"SCRK", {1, 0}},   {"JHCH", {-1, 0}}, {"JCRK", {1, 0}}, {"JHRK", {1, 0}},
        {"JRHC", {-1, 0}}, {"SPRK", {1, 0}},   {"SPCK", {-1, 0}}, {"KCPD", {1, 0}}, {"CKDB", {0, 0}}};
    return moves;
}

// Every stock row as "count/money/cosqty", by warehouse and goods code in lower case (the
// engines match codes without regard to case).
QMap<QString, QString> Rows(Tdm &dm) {
    QMap<QString, QString> out;
    TQuery q(dm.ADOCon(), "SELECT StockID, SpCode, SpCount, SpMoney, SpCosQty FROM StockInfo");
    q.Exec();
    while (q.Next())
        out.insert(q.Text("StockID") + " " + q.Text("SpCode").toLower(),
                   q.Dec("SpCount").ToSqlText() + "/" + q.Dec("SpMoney").ToSqlText() + "/" +
                       q.Dec("SpCosQty").ToSqlText());
    return out;
}

TStockLine Goods(const QString &code, const char *qty, const char *amount = "0") {
    TStockLine l = Line(qty, amount);
    l.SpCode = code;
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

    // 核算库存 restores the ledger from the audited bills: one audited bill of every stock-moving
    // type over two warehouses (fractional quantities, a transfer, a stock-taking loss) and a
    // draft; the rows are then damaged every way and recounted.
    void recountRestoresTheLedger() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        const QString fault = AuditEveryStockType(dm);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        auto rows = [&] {
            QStringList out;
            TQuery q(dm.ADOCon(), "SELECT StockID, SpCode, SpCount, SpMoney FROM StockInfo ORDER BY StockID, SpCode");
            q.Exec();
            while (q.Next())
                out << q.Text("StockID") + " " + q.Text("SpCode") + " " + q.Dec("SpCount").ToSqlText() + " " +
                           q.Dec("SpMoney").ToSqlText();
            return out;
        };
        const QStringList snapshot = rows();
        QCOMPARE(snapshot.size(), 4);
        for (const char *sql : {"UPDATE StockInfo SET SpCount=SpCount+5 WHERE StockID=1 AND SpCode='G01'",
                                "UPDATE StockInfo SET SpCount=0 WHERE StockID=2 AND SpCode='G01'",
                                "DELETE FROM StockInfo WHERE StockID=2 AND SpCode='G02'",
                                "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpMoney) VALUES (2, 'G09', 7, 3)"})
            TQuery::ExecText(dm.ADOCon(), sql);
        TStockLedger::Recount(dm);
        QStringList expected = snapshot;
        expected[3] = expected[3].section(' ', 0, 2) + " 0.0000"; // the deleted row is back, without value
        expected << "2 G09 0.0000 3.0000";                          // a stray row counts nothing
        QCOMPARE(rows(), expected);
        QVERIFY(!dm.InTransaction());
    }

    // The goods movement report lists every line with the change its audit made: over audited
    // bills its sums per warehouse and goods are the stock rows; a transfer line comes once for
    // each warehouse; a draft only with the states that include it; the filters are bound.
    void movementReport() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        const QString fault = AuditEveryStockType(dm);
        QVERIFY2(fault.isEmpty(), qPrintable(fault));
        const TReportMember &m = *TReportMembers::Find("TfrmInOutDetail");
        auto run = [&](TReportState state, QList<TFilterValue> filters = {}) {
            TReportConditions c;
            c.First = QDate(2024, 3, 1);
            c.Last = QDate(2024, 3, 4);
            c.State = state;
            c.Filters = filters;
            TGridSource source(dm.ADOCon(), m.BaseSql(dm.Dialect()));
            const TSqlCondition cond = TQueryReport::Condition(dm.Dialect(), m.Shape, c);
            source.SetWhere(cond.Text, cond.Binds);
            source.SetOrder(m.OrderColumn, false); // as the page lists them: by date
            source.Open();
            QList<QVariantList> rows = source.Rows(0, source.RowCount());
            QStringList names = source.FieldNames();
            const int date = source.FieldIndex("业务日期");
            for (int i = 1; i < rows.size(); ++i)
                if (TDialect::ToDateTime(rows[i - 1][date]) > TDialect::ToDateTime(rows[i][date]))
                    return QList<QHash<QString, QVariant>>(); // out of date order: the checks below fail
            QList<QHash<QString, QVariant>> out;
            for (const QVariantList &r : rows) {
                QHash<QString, QVariant> h;
                for (int i = 0; i < names.size(); ++i)
                    h.insert(names[i].toLower(), r[i]);
                out << h;
            }
            return out;
        };
        const auto audited = run(TReportState::Audited);
        QMap<QString, TDecimal> sums;
        int transfers = 0;
        TDecimal transferSum;
        for (const auto &r : audited) {
            QCOMPARE(r.value("审核状态").toString(), QStringLiteral("已审核"));
            const TDecimal change = TDecimal::FromVariant(r.value("库存变动"));
            sums[r.value("仓库id").toString() + " " + r.value("商品编码").toString()] += change;
            if (r.value("单据类型").toString() == QStringLiteral("仓库调拨单")) {
                ++transfers;
                transferSum += change;
            }
        }
        QCOMPARE(transfers, 4);
        QCOMPARE(transferSum.ToSqlText(), QStringLiteral("0.0000"));
        QMap<QString, TDecimal> stock;
        TQuery q(dm.ADOCon(), "SELECT StockID, SpCode, SpCount FROM StockInfo");
        q.Exec();
        while (q.Next())
            stock[q.Text("StockID") + " " + q.Text("SpCode")] = q.Dec("SpCount");
        QCOMPARE(sums.keys(), stock.keys());
        for (const QString &k : stock.keys())
            QCOMPARE(sums[k].ToSqlText(), stock[k].ToSqlText());

        const auto drafts = run(TReportState::Unaudited);
        QCOMPARE(drafts.size(), 2);
        QCOMPARE(drafts[0].value("单据类型").toString(), QStringLiteral("采购入库单"));
        QCOMPARE(run(TReportState::All).size(), audited.size() + 2);

        // Goods code G01 in warehouse 2; the name filter with a quote finds nothing and breaks nothing.
        const auto g01 = run(TReportState::All, {{true, "G01"}, {false, ""}, {false, ""}, {true, "2)二号仓库"}});
        QVERIFY(!g01.isEmpty());
        for (const auto &r : g01)
            QVERIFY(r.value("商品编码").toString() == "G01" && r.value("仓库id").toInt() == 2);
        QVERIFY(run(TReportState::All, {{false, ""}, {true, "O'Brien"}}).isEmpty());
    }

    // The recount keeps stock writes out until it ends: an audit that comes while it waits goes
    // after it, and what that audit posts is not lost.
    void recountKeepsAConcurrentAudit() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "pg")
            QSKIP("concurrent workstations meet only on the server");
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        TQuery::ExecText(dm.ADOCon(), "INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')");
        const TBillTypeInfo &t = *FindBillType("SPRK");
        TBillStore store(dm, t);
        auto bill = [&](const char *qty) {
            TBillDraft b;
            b.Date = QDate(2024, 3, 4);
            b.Handler = {QString(), "李四"};
            b.Warehouse = {"1", "主仓库"};
            TBillLine l = TBillLines::Empty(1);
            l.Item = {"G01", "羊角锤", "", "把"};
            l.Qty = TLineNumber::Parse(qty);
            b.Lines = TBillLines::Padded({l});
            return b;
        };
        const TSaveResult first = store.SaveNew(bill("2"));
        QVERIFY(first && store.Audit(first.Code, TAuditSource::Register).Ok);
        const TSaveResult second = store.SaveNew(bill("5"));
        QVERIFY(second);
        TQuery::ExecText(dm.ADOCon(), "UPDATE StockInfo SET SpCount=100"); // damaged
        // A third session writes stock rows: the recount waits for it, and the audit queues after
        // the recount.
        int waiting = 0;
        const QList<TResult> results = TTestServer::Queued(
            acc, "LOCK TABLE StockInfo IN ROW EXCLUSIVE MODE",
            {[](Tdm &d) {
                 try {
                     TStockLedger::Recount(d);
                     return TResult::Success();
                 } catch (const TDbError &e) {
                     return TResult::Fail(e.Text());
                 }
             },
             [&](Tdm &d) { return TBillStore(d, t).Audit(second.Code, TAuditSource::Register); }},
            &waiting);
        QCOMPARE(waiting, 2);
        QVERIFY2(results[0].Ok, qPrintable(results[0].Message));
        QVERIFY2(results[1].Ok, qPrintable(results[1].Message));
        QCOMPARE(Read(dm, 1, "G01").Count, QString("7.0000"));
    }

    // The rows after a posting against rows worked out here line by line, for every stock-moving
    // type, with the stock settings off and on: lines that repeat goods (once in another case),
    // a blank code, fractions and a signed difference; then the un-audit takes back exactly that.
    void postingMatchesTheLines_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("rules");
        for (const TBillTypeInfo &t : BillTypes())
            if (t.HasStockEffect())
                for (bool rules : {false, true})
                    QTest::newRow(qPrintable(t.Table + (rules ? " settings on" : " settings off")))
                        << t.Table << rules;
    }
    void postingMatchesTheLines() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(bool, rules);
        Tdm &dm = Account(engine);
        QVERIFY2(Moves().contains(table), qPrintable(table + " moves stock: add it to Moves()"));
        const TMove move = Moves()[table];
        TQuery::ExecText(dm.ADOCon(), "DELETE FROM StockInfo");
        // With the settings on every goods is well stocked in both warehouses, so nothing is refused.
        const QList<TStockLine> seed =
            rules ? QList<TStockLine>{Goods("A1", "100", "500"), Goods("B2", "100", "500"),
                                      Goods("C3", "100", "500"), Goods("D4", "100", "500")}
                  : QList<TStockLine>{Goods("A1", "10", "50")};
        for (int wh : {1, 2})
            TStockLedger::Post(dm,
                               BillPosting(*FindBillType("CKJH"), {wh, 0, 0}, seed, TStockDirection::Apply));
        const QMap<QString, QString> before = Rows(dm);
        const QList<TStockLine> lines = {Goods("B2", "3", "37.5"),     Goods("A1", "1.25", "2.5"),
                                         Goods(" B2 ", "2.0001", "1"), Goods("c3", "1", "4"),
                                         Goods("C3", "0.5", "2"),      Goods("", "9", "9"),
                                         Goods("D4", "-0.75", "-3")};
        // The lines walked one by one onto the rows before.
        QMap<QString, std::array<TDecimal, 3>> expected;
        for (auto it = before.cbegin(); it != before.cend(); ++it) {
            const QStringList v = it.value().split('/');
            expected[it.key()] = {D(qPrintable(v[0])), D(qPrintable(v[1])), D(qPrintable(v[2]))};
        }
        const TBillWarehouses wh{2, 1, 2}; // CKid 2; a transfer from 1 into 2
        for (const TStockLine &l : lines) {
            const QString code = l.SpCode.trimmed().toLower();
            if (code.isEmpty())
                continue;
            const QList<std::pair<int, int>> legs = move.Sign == 0
                                                        ? QList<std::pair<int, int>>{{1, -1}, {2, 1}}
                                                        : QList<std::pair<int, int>>{{2, move.Sign}};
            for (const auto &[w, sign] : legs) {
                std::array<TDecimal, 3> &r = expected[QString::number(w) + " " + code];
                r[0] += l.Qty * TDecimal::FromInt(sign);
                r[1] += l.Amount * TDecimal::FromInt(move.Cost);
                r[2] += l.Qty * TDecimal::FromInt(move.Cost);
            }
        }
        QMap<QString, QString> after;
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            after.insert(it.key(), it.value()[0].ToSqlText() + "/" + it.value()[1].ToSqlText() + "/" +
                                       it.value()[2].ToSqlText());
        const TStockRules on{rules, rules};
        const TBillTypeInfo &type = *FindBillType(table);
        const TPostOutcome posted =
            TStockLedger::Post(dm, BillPosting(type, wh, lines, TStockDirection::Apply, on));
        QVERIFY2(posted.Ok(), qPrintable(posted.Refusal));
        QCOMPARE(Rows(dm), after);
        // One change per warehouse and code as written on the lines, in (warehouse, code) order.
        QStringList changes;
        for (const TStockChange &c : posted.Changes)
            changes << QString::number(c.Warehouse) + " " + c.SpCode + " " + c.Delta.ToSqlText() +
                           (c.Outbound ? " out" : "");
        QStringList sorted = changes;
        std::sort(sorted.begin(), sorted.end());
        QCOMPARE(changes, sorted);
        QCOMPARE(changes.size(), (move.Sign == 0 ? 2 : 1) * 5);
        const TPostOutcome undone =
            TStockLedger::Post(dm, BillPosting(type, wh, lines, TStockDirection::Reverse, on));
        QVERIFY2(undone.Ok(), qPrintable(undone.Refusal));
        QMap<QString, QString> back = before;
        for (const QString &k : after.keys())
            if (!back.contains(k))
                back.insert(k, "0.0000/0.0000/0.0000"); // rows made by the audit stay, at zero
        QCOMPARE(Rows(dm), back);
    }

    // Under the stock settings the posting stops at the first row, in (warehouse, goods code)
    // order, that goes short, and names it with the counts of that row alone.
    void refusalNamesTheFirstShortGoods_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<bool>("reverse");
        QTest::addColumn<bool>("noNegative");
        QTest::addColumn<QString>("onHand"); // warehouse 1, "code qty" separated by ","
        QTest::addColumn<QString>("lines");  // "code qty" separated by ","
        QTest::addColumn<QString>("message");
        const QString shortOf =
            "货品[%1 羊角锤]在仓库[主仓库]的库存不足（现有 %2，%3 %4），不允许负库存，%5失败。";
        QTest::newRow("first in code order, not on the bill")
            << "SXCH" << false << true << "G01 0.5,G03 1"
            << "G03 5,G01 1" << shortOf.arg("G01", "0.5", "出库", "1", "审核");
        QTest::newRow("repeated goods count together")
            << "SXCH" << false << true << "G02 3"
            << "G02 2,G02 2" << shortOf.arg("G02", "3", "出库", "4", "审核");
        QTest::newRow("transfer's source warehouse")
            << "CKDB" << false << true << "G01 1"
            << "G01 2" << shortOf.arg("G01", "1", "出库", "2", "审核");
        QTest::newRow("stock-taking loss") << "KCPD" << false << true << "G01 1"
                                           << "G01 -2" << shortOf.arg("G01", "1", "减少", "2", "审核");
        QTest::newRow("un-audit of a receipt")
            << "CKJH" << true << true << "G01 1"
            << "G01 3" << shortOf.arg("G01", "1", "去审需减少", "3", "去审");
        // Codes in two cases name one row: the second change finds the first one's count.
        QTest::newRow("one row in two cases")
            << "SXCH" << false << true << "G01 2"
            << "g01 1,G01 1.5" << shortOf.arg("g01", "0.5", "出库", "1", "审核");
        QTest::newRow("nothing on hand")
            << "SXCH" << false << false << "G01 0,G02 5"
            << "G02 1,G01 1"
            << "货品[G01 羊角锤]在仓库[主仓库]的库存为 0，库存小于等于零时不允许出库，审核失败。";
        QTest::newRow("down to zero") << "SXCH" << false << true << "G01 2"
                                      << "G01 1,G01 1"
                                      << "";
    }
    void refusalNamesTheFirstShortGoods() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(bool, reverse);
        QFETCH(bool, noNegative);
        QFETCH(QString, onHand);
        QFETCH(QString, lines);
        QFETCH(QString, message);
        Tdm &dm = Account(engine);
        TQuery::ExecText(dm.ADOCon(), "DELETE FROM StockInfo");
        auto parse = [](const QString &list) {
            QList<TStockLine> out;
            for (const QString &item : list.split(','))
                out << Goods(item.section(' ', 0, 0), qPrintable(item.section(' ', 1, 1)));
            return out;
        };
        TStockLedger::Post(
            dm, BillPosting(*FindBillType("SPRK"), {1, 0, 0}, parse(onHand), TStockDirection::Apply));
        const TPostOutcome out =
            TStockLedger::Post(dm, BillPosting(*FindBillType(table), {1, 1, 2}, parse(lines),
                                               reverse ? TStockDirection::Reverse : TStockDirection::Apply,
                                               {noNegative, !noNegative}));
        QCOMPARE(out.Refusal, message);
    }

    // A bill longer than one statement takes: every row is written, and under the settings the
    // count read back for a row far down the bill is its own.
    void longPosting() {
        QFETCH_GLOBAL(QString, engine);
        Tdm &dm = Account(engine);
        TQuery::ExecText(dm.ADOCon(), "DELETE FROM StockInfo");
        QList<TStockLine> lines;
        for (int i = 1; i <= 2500; ++i)
            lines << Goods(QStringLiteral("L%1").arg(i, 4, 10, QLatin1Char('0')), "1", "2");
        lines << Goods("L0007", "1", "2"); // again, at the end
        const TBillTypeInfo &receipt = *FindBillType("CKJH");
        QVERIFY(TStockLedger::Post(dm, BillPosting(receipt, {1, 0, 0}, lines, TStockDirection::Apply)).Ok());
        QCOMPARE(dm.ADOCon().isOpen(), true);
        const QMap<QString, QString> rows = Rows(dm);
        QCOMPARE(rows.size(), 2500);
        QCOMPARE(rows.value("1 l0007"), QStringLiteral("2.0000/4.0000/2.0000"));
        QCOMPARE(rows.value("1 l2500"), QStringLiteral("1.0000/2.0000/1.0000"));
        lines.removeLast();
        lines[2199].Qty = D("2"); // L2200: one more than on hand
        const TPostOutcome out = TStockLedger::Post(
            dm, BillPosting(*FindBillType("SXCH"), {1, 0, 0}, lines, TStockDirection::Apply, {true, false}));
        QCOMPARE(
            out.Refusal,
            QStringLiteral(
                "货品[L2200 羊角锤]在仓库[主仓库]的库存不足（现有 1，出库 2），不允许负库存，审核失败。"));
    }

    // A sale whose lines repeat goods, through the register and through the entry window: each
    // goods' row moves by the sum of its lines, each line keeps the cost of its goods over both
    // warehouses (none: 0), and the un-audit clears the costs and takes back exactly what it posted.
    void saleWithRepeatedGoods_data() {
        QTest::addColumn<bool>("entry");
        QTest::newRow("register") << false;
        QTest::newRow("entry window") << true;
    }
    void saleWithRepeatedGoods() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(bool, entry);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        for (const char *sql : {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')",
                                "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')",
                                "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount, SpMoney, SpCosQty) VALUES "
                                "(1, 'G01', '羊角锤', 10, 50, 10), (2, 'G01', '羊角锤', 10, 70, 10), (1, 'G02', '螺丝刀', 2, 0, 0)"})
            TQuery::ExecText(dm.ADOCon(), sql);
        ActiveSession().iIfZeroStock = 1;
        ActiveSession().iNoOutStock = 1;
        const TBillTypeInfo &t = *FindBillType("SXCH");
        TBillDraft b;
        b.Date = QDate(2024, 3, 4);
        b.Handler = {QString(), "李四"};
        b.Partner = {"GY001", "上海精工五金"};
        b.Warehouse = {"1", "主仓库"};
        for (const auto &[code, qty] : {std::pair{"G01", "3"}, std::pair{"G02", "1.5"}, std::pair{"G01", "2.25"}}) {
            TBillLine l = TBillLines::Empty(int(b.Lines.size()) + 1);
            l.Item = {code, "货品", "", "个"};
            l.Qty = TLineNumber::Parse(qty);
            l.Price = TLineNumber::Parse("9");
            b.Lines << l;
        }
        b.Lines = TBillLines::Padded(b.Lines);
        b.Recalc(t);
        TBillStore store(dm, t);
        const TSaveResult saved = store.SaveNew(b);
        QVERIFY2(saved, qPrintable(saved.Result.Message));
        b.Code = saved.Code;
        b.Version = saved.Version;
        const TResult r = entry ? store.AuditEntry(b).Result : store.Audit(saved.Code, TAuditSource::Register);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        auto stock = [&](int wh, const char *code) -> QString {
            const TRow row = Read(dm, wh, code);
            return row.Count + "/" + row.Money + "/" + row.CosQty;
        };
        QCOMPARE(stock(1, "G01") + " " + stock(1, "G02") + " " + stock(2, "G01"),
                 QString("4.7500/50.0000/10.0000 0.5000/0.0000/0.0000 10.0000/70.0000/10.0000"));
        auto costs = [&] {
            QStringList out;
            TQuery q(dm.ADOCon(), "SELECT SH, CosPrice, CosMoney, CosGuess FROM SXCH_2 WHERE BillCode=:c ORDER BY SH");
            q.Bind("c", saved.Code).Exec();
            while (q.Next())
                out << q.Text("SH") + " " +
                           (q.Value("CosPrice").isNull() ? QString("-")
                                                         : q.Dec("CosPrice").ToSqlText() + " " + q.Dec("CosMoney").ToSqlText() +
                                                               (q.Value("CosGuess").toBool() ? " guessed" : ""));
            return out;
        };
        QCOMPARE(costs(), QStringList({"1 6.0000 18.0000", "2 0.0000 0.0000", "3 6.0000 13.5000"}));
        QVERIFY(store.UnAudit(saved.Code).Ok);
        QCOMPARE(costs(), QStringList({"1 -", "2 -", "3 -"}));
        QCOMPARE(stock(1, "G01") + " " + stock(1, "G02"), QString("10.0000/50.0000/10.0000 2.0000/0.0000/0.0000"));
    }

    void cleanupTestCase() { FAccounts.clear(); }

private:
    // One account set per engine for the table-driven cases, with two warehouses.
    Tdm &Account(const QString &engine) {
        std::unique_ptr<TTestAccount> &acc = FAccounts[engine];
        if (!acc) {
            acc = std::make_unique<TTestAccount>(engine);
            if (acc->Ok())
                for (const char *sql : {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')",
                                        "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')"})
                    TQuery::ExecText(acc->Dm().ADOCon(), sql);
        }
        if (!acc->Ok())
            qFatal("%s", qPrintable(acc->Error()));
        return acc->Dm();
    }
    std::map<QString, std::unique_ptr<TTestAccount>> FAccounts;
};

QTEST_GUILESS_MAIN(TestStockLedger)
#include "tst_StockLedger.moc"
