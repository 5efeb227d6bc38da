// The demo company: its stock rows must be exactly what its audited bills say, recomputed here
// from the bill tables without the ledger; its bills must be whole and refer to master rows
// that exist; drafts must have left stock alone; and no stock may ever have gone negative.

#include "TTestAccount.h"
#include "datastore/TClock.h"
#include "catalogue/TBillTypes.h"
#include "datastore/TDecimal.h"
#include "tools/TDemoData.h"
#include "datastore/TQuery.h"

#include <QtTest>

#include <algorithm>
#include <map>
#include <memory>

namespace {

// What an audited bill does to the quantity on hand, per header table and warehouse column.
struct TEffect {
    // Header table; its lines are read from the table of the same name with "_2" appended, joined
    // on BillCode.
    const char *Table;
    // Header column holding the warehouse id the lines move stock in or out of.
    const char *WarehouseColumn;
    // +1 if an audited line adds its SpQty to stock, -1 if it removes it.
    int Sign;
};

// CKDB appears twice, once per side of a transfer, so each transfer line yields one move out of
// OutCK and one into InCK.
const TEffect Effects[] = {
    {"CKJH", "CKid", +1}, {"CKTH", "CKid", -1}, {"SXCH", "CKid", -1}, {"SXTH", "CKid", +1},
    {"SCRK", "CKid", +1}, {"LRCH", "CKid", -1}, {"LRTH", "CKid", +1}, {"JHCH", "CKid", -1},
    {"JHRK", "CKid", +1}, {"JCRK", "CKid", +1}, {"JRHC", "CKid", -1}, {"SPRK", "CKid", +1},
    {"SPCK", "CKid", -1}, {"KCPD", "CKid", +1}, {"CKDB", "InCK", +1}, {"CKDB", "OutCK", -1},
};

// The bill types whose lines carry prices and whose headers carry the total.
const char *const PricedTables[] = {"CKJH", "CKTH", "SXCH", "SXTH", "SCRK", "LRCH",
                                    "LRTH", "JHCH", "JHRK", "JCRK", "JRHC"};

using TKey = std::pair<int, QString>; // warehouse, goods code

// Labels a warehouse and goods key for failure messages.
QString KeyText(const TKey &k) {
    return QStringLiteral("仓库 %1 商品 %2").arg(k.first).arg(k.second);
}

// One bill line's effect on one warehouse.
struct TMove {
    QString Table;
    QString BillCode;
    // Parsed from dDate; may be invalid, which NegativeStockProblems reports.
    QDateTime When;
    bool Audited = false;
    // Goods code is trimmed so that padded codes match the trimmed codes ReadStock keys by.
    TKey Key;
    TDecimal Qty;   // signed
    TDecimal Money; // SpMoney of a purchase receipt (+) or return (-); zero otherwise
};

// Runs one query per Effects entry and returns every line of every bill, drafts included, with
// quantity and purchase money already signed; a transfer line appears twice.
QList<TMove> ReadMoves(Tdm &dm) {
    QList<TMove> moves;
    for (const TEffect &e : Effects) {
        const QString table = QString::fromLatin1(e.Table);
        // Only purchase receipts and returns select SpMoney, appended through %3; for other tables
        // %3 is replaced by an empty string.
        const bool purchase = table == QLatin1String("CKJH") || table == QLatin1String("CKTH");
        TQuery q(dm.ADOCon(),
                 QStringLiteral("SELECT h.BillCode, h.dDate, h.IsSH, h.%2 AS Wh, d.SpCode, d.SpQty%3 "
                                "FROM %1 h JOIN %1_2 d ON d.BillCode = h.BillCode")
                     .arg(table, QString::fromLatin1(e.WarehouseColumn),
                          purchase ? QStringLiteral(", d.SpMoney") : QString()));
        q.Exec();
        // The sign is made a decimal so the signed quantity is an exact product.
        const TDecimal sign = TDecimal::FromInt(e.Sign);
        while (q.Next()) {
            TMove m;
            m.Table = table;
            m.BillCode = q.Text("BillCode");
            m.When = TDialect::ToDateTime(q.Value("dDate"));
            m.Audited = q.Value("IsSH").toBool();
            m.Key = {q.Value("Wh").toInt(), q.Text("SpCode").trimmed()};
            m.Qty = q.Dec("SpQty") * sign;
            // Money stays at its default for all non-purchase tables.
            if (purchase)
                m.Money = q.Dec("SpMoney") * sign;
            moves << m;
        }
    }
    return moves;
}

// Count, Money and CosQty hold StockInfo's SpCount, SpMoney and SpCosQty.
struct TStockRow {
    TDecimal Count, Money, CosQty;
};

// Keys each StockInfo row by warehouse id and trimmed goods code; if two rows share a key, the
// later one read replaces the earlier.
std::map<TKey, TStockRow> ReadStock(Tdm &dm) {
    std::map<TKey, TStockRow> rows;
    TQuery q(dm.ADOCon(),
             QStringLiteral("SELECT StockID, SpCode, SpCount, SpMoney, SpCosQty FROM StockInfo"));
    q.Exec();
    while (q.Next())
        rows[{q.Value("StockID").toInt(), q.Text("SpCode").trimmed()}] = {q.Dec("SpCount"), q.Dec("SpMoney"),
                                                                          q.Dec("SpCosQty")};
    return rows;
}

// The quantity on hand that the audited bills add up to, per warehouse and goods.
std::map<TKey, TDecimal> AuditedSums(const QList<TMove> &moves) {
    // Drafts are skipped; for a transfer the out warehouse's sum falls and the in warehouse's
    // rises by the same quantity.
    std::map<TKey, TDecimal> sums;
    for (const TMove &m : moves)
        if (m.Audited)
            sums[m.Key] += m.Qty;
    return sums;
}

// Every difference between StockInfo and the audited bills.
QStringList StockProblems(Tdm &dm) {
    QStringList problems;
    const std::map<TKey, TDecimal> expected = AuditedSums(ReadMoves(dm));
    const std::map<TKey, TStockRow> stock = ReadStock(dm);
    // An empty bill set is itself a problem, so a database with no bills cannot pass.
    if (expected.empty())
        problems << QStringLiteral("没有已审核的单据");
    // A key whose audited lines net to zero, such as a receipt of 5 and a sale of 5, still needs a
    // stock row.
    for (const auto &[key, qty] : expected) {
        const auto it = stock.find(key);
        const TDecimal have = it == stock.end() ? TDecimal() : it->second.Count;
        if (it == stock.end())
            problems << KeyText(key) + QStringLiteral("：没有库存行");
        else if (have != qty)
            problems << KeyText(key) +
                            QStringLiteral("：库存 %1，单据合计 %2").arg(have.ToSqlText(), qty.ToSqlText());
    }
    // Stock rows with no bills behind them are tolerated only while their count is zero.
    for (const auto &[key, row] : stock)
        if (!expected.count(key) && !row.Count.IsZero())
            problems << KeyText(key) + QStringLiteral("：库存 %1，没有单据").arg(row.Count.ToSqlText());
    return problems;
}

// Replays the audited lines in date order (same moment: inbound first) and reports every
// moment a warehouse would have had to give out goods it did not hold.
QStringList NegativeStockProblems(Tdm &dm) {
    // Works on the audited moves alone and reports every step at which a warehouse's quantity of
    // one goods item falls below zero.
    QList<TMove> moves = ReadMoves(dm);
    moves.erase(std::remove_if(moves.begin(), moves.end(), [](const TMove &m) { return !m.Audited; }),
                moves.end());
    // Sorts by time; at the same moment the larger quantity comes first, so a receipt of +5 and a
    // sale of -5 stamped alike go 0, 5, 0 instead of 0, -5, 0. Stable sorting keeps read order
    // among full ties.
    std::stable_sort(moves.begin(), moves.end(), [](const TMove &a, const TMove &b) {
        if (a.When != b.When)
            return a.When < b.When;
        return a.Qty > b.Qty;
    });
    QStringList problems;
    std::map<TKey, TDecimal> onHand;
    for (const TMove &m : moves) {
        // A move with an invalid date is reported but still applied.
        if (!m.When.isValid())
            problems << m.BillCode + QStringLiteral("：业务日期无效");
        // The reference creates the key's running total on first use.
        TDecimal &q = onHand[m.Key];
        q += m.Qty;
        // Every negative step is reported, not just the first one per key.
        if (q.IsNegative())
            problems << QStringLiteral("%1 %2：%3 变为 %4")
                            .arg(m.Table, m.BillCode, KeyText(m.Key), q.ToSqlText());
    }
    return problems;
}

// Reads the first column of the first row; returns -1 when there is no row, which fails both the
// "== 0" and the "> 0" checks below.
int Count(Tdm &dm, const QString &sql) {
    TQuery q(dm.ADOCon(), sql);
    q.Exec();
    return q.Next() ? q.Value(0).toInt() : -1;
}

} // namespace

class TestDemoData : public QObject {
    Q_OBJECT

private:
    // One demo account set per engine, shared by the read-only checks.
    TTestAccount &Account() {
        // The engine comes from the global data rows added in initTestCase_data.
        QFETCH_GLOBAL(QString, engine);
        // Accounts are made lazily, one per engine, and reused by the read-only tests; tests that
        // write build their own TTestAccount.
        auto &acc = FAccounts[engine];
        if (!acc)
            acc = std::make_unique<TTestAccount>(engine, /*demo=*/true);
        return *acc;
    }
    std::map<QString, std::unique_ptr<TTestAccount>> FAccounts;

private slots:
    // Each test runs once per engine row added here.
    void initTestCase_data() { TTestEngines::AddRows(); }
    // Releases the shared accounts once every test has run.
    void cleanupTestCase() { FAccounts.clear(); }

    void fillSucceeds();
    void stockAgreesWithAuditedBills();
    void purchaseCostIsReceiptsLessReturns();
    void everyDetailRowHasItsHeader();
    void billTotals_data();
    void billTotals();
    void draftsLeaveStockAlone();
    void stockNeverGoesNegative();
    void referencesResolve_data();
    void referencesResolve();
    void lowStockWarningHasRows();
    void fillAtAnyDate_data();
    void fillAtAnyDate();
    void failedFillLeavesNothing();
};

void TestDemoData::fillSucceeds() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    Tdm &dm = acc.Dm();
    // Exactly one company row with a non-blank name.
    QCOMPARE(Count(dm, QStringLiteral("SELECT COUNT(*) FROM ZlCompany")), 1);
    QVERIFY(!acc.Scalar(QStringLiteral("SELECT CompanyName FROM ZlCompany")).toString().trimmed().isEmpty());
    // The kinds of bills a new user looks at first, audited, and some drafts still open.
    for (const char *table : {"CKJH", "CKTH", "SXCH", "SXTH", "CKDB", "SPRK"}) {
        // Dialect().Bool renders the boolean literal each engine expects.
        const QString sql = QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsSH = %2")
                                .arg(QString::fromLatin1(table), dm.Dialect().Bool(true));
        QVERIFY2(Count(dm, sql) > 0, table);
    }
    // Drafts are counted over every bill type; only their total must be positive.
    int drafts = 0;
    for (const TBillTypeInfo &t : BillTypes())
        drafts += Count(
            dm,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsSH = %2").arg(t.Table, dm.Dialect().Bool(false)));
    QVERIFY(drafts > 0);
    // Audited sales keep the cost of their audit, as the gross profit reads it; drafts none.
    for (const char *table : {"SXCH", "SXTH"}) {
        // %3 is left open here: arg fills the lowest placeholders first, so each later lines.arg
        // call completes the cost condition.
        const QString lines = QStringLiteral("SELECT COUNT(*) FROM %1 a JOIN %1_2 b ON a.BillCode=b.BillCode "
                                             "WHERE a.IsSH = %2 AND b.CosPrice %3")
                                  .arg(QString::fromLatin1(table), dm.Dialect().Bool(true));
        // No audited sales line may lack a cost, and at least one must carry a positive cost.
        QVERIFY2(Count(dm, lines.arg(QStringLiteral("IS NULL"))) == 0, table);
        QVERIFY2(Count(dm, lines.arg(QStringLiteral("> 0"))) > 0, table);
    }
    // One goods item stopped, so the pickers' filter has something to hide.
    TQuery stopped(dm.ADOCon(), QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo WHERE SpState = :s"));
    // The goods state is bound as a parameter, not spliced into the SQL.
    stopped.Bind("s", QStringLiteral("停用")).Exec();
    QVERIFY(stopped.Next() && stopped.Value(0).toInt() > 0);
}

void TestDemoData::stockAgreesWithAuditedBills() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    // All mismatches are reported together in one failure message.
    const QStringList problems = StockProblems(acc.Dm());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// Each stock row's SpMoney and SpCosQty must equal its audited purchase receipts less returns:
// receiving 10 units for 50.0000 and returning 2 for 10.0000 leaves 40.0000 and 8.0000.
void TestDemoData::purchaseCostIsReceiptsLessReturns() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    std::map<TKey, TStockRow> expected;
    bool anyReturn = false;
    for (const TMove &m : ReadMoves(acc.Dm())) {
        // Drafts and all non-purchase bills leave cost untouched.
        if (!m.Audited || (m.Table != QLatin1String("CKJH") && m.Table != QLatin1String("CKTH")))
            continue;
        expected[m.Key].Money += m.Money;
        expected[m.Key].CosQty += m.Qty;
        anyReturn = anyReturn || m.Table == QLatin1String("CKTH");
    }
    QVERIFY(!expected.empty());
    // At least one return must exist so the subtraction is exercised.
    QVERIFY(anyReturn);
    const std::map<TKey, TStockRow> stock = ReadStock(acc.Dm());
    QStringList problems;
    // A stock row never purchased is compared with a default TStockRow.
    for (const auto &[key, row] : stock) {
        const auto it = expected.find(key);
        const TStockRow want = it == expected.end() ? TStockRow() : it->second;
        if (row.Money != want.Money || row.CosQty != want.CosQty)
            problems << KeyText(key) + QStringLiteral("：SpMoney %1 / SpCosQty %2，应为 %3 / %4")
                                           .arg(row.Money.ToSqlText(), row.CosQty.ToSqlText(),
                                                want.Money.ToSqlText(), want.CosQty.ToSqlText());
    }
    // Purchased keys with no stock row are problems as well.
    for (const auto &[key, row] : expected)
        if (!stock.count(key))
            problems << KeyText(key) + QStringLiteral("：采购过但没有库存行");
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// For every bill type: no line without a header, no header without lines, and lines numbered
// without gaps or repeats.
void TestDemoData::everyDetailRowHasItsHeader() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    Tdm &dm = acc.Dm();
    for (const TBillTypeInfo &t : BillTypes()) {
        // A left join with a NULL header key finds lines whose bill is gone.
        const QString orphans =
            QStringLiteral("SELECT COUNT(*) FROM %1 d LEFT JOIN %2 h ON h.BillCode = d.BillCode "
                           "WHERE h.BillCode IS NULL")
                .arg(t.DetailTable(), t.Table);
        QVERIFY2(Count(dm, orphans) == 0, qPrintable(t.DetailTable()));
        const QString empty = QStringLiteral("SELECT COUNT(*) FROM %1 h WHERE NOT EXISTS "
                                             "(SELECT 1 FROM %2 d WHERE d.BillCode = h.BillCode)")
                                  .arg(t.Table, t.DetailTable());
        QVERIFY2(Count(dm, empty) == 0, qPrintable(t.Table + QStringLiteral(": bill without lines")));
        // Lines are numbered 1..n in every bill: the grid shows SH as its first column.
        TQuery q(dm.ADOCon(),
                 QStringLiteral("SELECT BillCode, SH FROM %1 ORDER BY BillCode, SH").arg(t.DetailTable()));
        q.Exec();
        // Starts empty so the first row read starts a new bill.
        QString bill;
        int expectedSh = 0;
        while (q.Next()) {
            // Rows are ordered by bill and SH, so within a bill SH must read 1, 2, 3; numbering 1,
            // 3 fails at 3 where 2 is expected.
            if (q.Text("BillCode") != bill) {
                bill = q.Text("BillCode");
                expectedSh = 0;
            }
            ++expectedSh;
            QVERIFY2(q.Value("SH").toInt() == expectedSh, qPrintable(bill));
        }
    }
}

void TestDemoData::billTotals_data() {
    QTest::addColumn<QString>("table");
    // One data row per priced bill type.
    for (const char *t : PricedTables)
        QTest::newRow(t) << QString::fromLatin1(t);
}

void TestDemoData::billTotals() {
    QFETCH(QString, table);
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    Tdm &dm = acc.Dm();
    // A null result means the table is not a known bill type.
    const TBillTypeInfo *type = FindBillType(table);
    QVERIFY(type);
    // Trade headers also carry NotGetMoney, IsOver and IsFp, checked below.
    const bool trade = type->Header == THeaderLayout::Trade;

    std::map<QString, TDecimal> lineSums;
    TQuery lines(
        dm.ADOCon(),
        QStringLiteral("SELECT BillCode, SH, SpQty, SpPrice, SpMoney FROM %1").arg(type->DetailTable()));
    lines.Exec();
    while (lines.Next()) {
        const TDecimal money = lines.Dec("SpMoney");
        // Each line's money must equal quantity times price rounded to four places, e.g. 0.5 ×
        // 0.0003 gives 0.0002.
        QVERIFY2(money == (lines.Dec("SpQty") * lines.Dec("SpPrice")).Round(4),
                 qPrintable(lines.Text("BillCode") + QLatin1Char('/') + lines.Text("SH")));
        // Sums every line of every bill, drafts included.
        lineSums[lines.Text("BillCode")] += money;
    }
    TQuery heads(dm.ADOCon(), QStringLiteral("SELECT * FROM %1").arg(table));
    heads.Exec();
    while (heads.Next()) {
        const QString code = heads.Text("BillCode");
        const TDecimal billMoney = heads.Dec("BillMoney");
        // A header with no lines meets a default sum inserted by operator[].
        QVERIFY2(
            billMoney == lineSums[code],
            qPrintable(
                QStringLiteral("%1: %2 != %3").arg(code, billMoney.ToSqlText(), lineSums[code].ToSqlText())));
        // Nothing has been received on any demo bill yet.
        QVERIFY2(heads.Dec("GetedMoney").IsZero(), qPrintable(code));
        if (trade) {
            // For trade bills the outstanding amount is the whole total, and the bill is neither
            // closed nor invoiced.
            QVERIFY2(heads.Dec("NotGetMoney") == billMoney, qPrintable(code));
            for (const char *flag : {"IsOver", "IsFp"})
                QVERIFY2(!heads.Value(QString::fromLatin1(flag)).toBool(),
                         qPrintable(code + QLatin1Char(' ') + flag));
        }
    }
}

// Each draft, had it been audited, would have moved some stock row; none did.
void TestDemoData::draftsLeaveStockAlone() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    const QList<TMove> moves = ReadMoves(acc.Dm());
    const std::map<TKey, TDecimal> audited = AuditedSums(moves);
    const std::map<TKey, TStockRow> stock = ReadStock(acc.Dm());
    // Keyed by table and bill code; a transfer draft's entry holds two keys, one per warehouse.
    std::map<QString, std::map<TKey, TDecimal>> draftEffect; // per bill
    for (const TMove &m : moves)
        if (!m.Audited)
            draftEffect[m.Table + QLatin1Char(' ') + m.BillCode][m.Key] += m.Qty;
    QVERIFY(!draftEffect.empty());
    for (const auto &[bill, effect] : draftEffect) {
        bool nonZero = false;
        for (const auto &[key, qty] : effect) {
            const auto it = stock.find(key);
            const TDecimal have = it == stock.end() ? TDecimal() : it->second.Count;
            const auto a = audited.find(key);
            const TDecimal auditedQty = a == audited.end() ? TDecimal() : a->second;
            // Each stock row a draft touches must hold exactly its audited sum, so the draft's
            // quantity is absent from it.
            QVERIFY2(have == auditedQty, qPrintable(bill + QStringLiteral("：") + KeyText(key)));
            nonZero = nonZero || !qty.IsZero();
        }
        // A draft that would move nothing could not show that it was left out, so each must move
        // something.
        QVERIFY2(nonZero, qPrintable(bill + QStringLiteral("：草稿单据没有数量")));
    }
    // Drafts carry no auditor.
    Tdm &dm = acc.Dm();
    // Draft headers carry no auditor: SHMan is NULL or empty.
    for (const TBillTypeInfo &t : BillTypes()) {
        const QString sql =
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE IsSH = %2 AND SHMan IS NOT NULL AND SHMan <> ''")
                .arg(t.Table, dm.Dialect().Bool(false));
        QVERIFY2(Count(dm, sql) == 0, qPrintable(t.Table));
    }
}

void TestDemoData::stockNeverGoesNegative() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    const QStringList problems = NegativeStockProblems(acc.Dm());
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    // Besides the replay, no stock row may be negative now.
    QCOMPARE(Count(acc.Dm(), QStringLiteral("SELECT COUNT(*) FROM StockInfo WHERE SpCount < 0")), 0);
}

// Each row: a query that lists the rows referring to something that is not there.
void TestDemoData::referencesResolve_data() {
    // Each row's SQL lists the first column of offending rows; an empty result passes.
    QTest::addColumn<QString>("sql");
    auto add = [](const QString &name, const QString &sql) { QTest::newRow(qPrintable(name)) << sql; };

    // ParentID 0 marks a root; any other parent must be an existing MainID of the same class
    // table.
    for (const char *t : {"ZlSpClass", "ZlCustomClass", "ZlEmployeeClass"})
        add(QStringLiteral("%1 parent").arg(QLatin1String(t)),
            QStringLiteral(
                "SELECT ClassName FROM %1 WHERE ParentID <> 0 AND ParentID NOT IN (SELECT MainID FROM %1)")
                .arg(QLatin1String(t)));
    add("goods class", "SELECT SpCode FROM ZlSpInfo WHERE ClassID NOT IN (SELECT MainID FROM ZlSpClass)");
    add("partner class",
        "SELECT CusCode FROM ZlCustom WHERE ClassID NOT IN (SELECT MainID FROM ZlCustomClass)");
    add("employee department",
        "SELECT EmpCode FROM ZlEmployee WHERE ClassID NOT IN (SELECT MainID FROM ZlEmployeeClass)");
    add("warehouse keeper",
        "SELECT CKName FROM ZlCKInfo WHERE CKMan NOT IN (SELECT EmpName FROM ZlEmployee)");
    add("stock warehouse", "SELECT SpCode FROM StockInfo WHERE StockID NOT IN (SELECT ID FROM ZlCKInfo)");
    add("stock goods", "SELECT SpCode FROM StockInfo WHERE SpCode NOT IN (SELECT SpCode FROM ZlSpInfo)");

    // Only bill types whose lines are goods get these checks.
    for (const TBillTypeInfo &t : BillTypes()) {
        const bool goodsLines = t.Detail == TDetailLayout::GoodsWithPrice ||
                                t.Detail == TDetailLayout::GoodsWithoutPrice ||
                                t.Detail == TDetailLayout::StockTaking;
        if (!goodsLines)
            continue;
        // Transfers name their handler in DBMan, other types in their HandlerColumn; either must
        // be an employee's EmpName.
        add(t.Table + QStringLiteral(" handler"),
            QStringLiteral("SELECT BillCode FROM %1 WHERE %2 NOT IN (SELECT EmpName FROM ZlEmployee)")
                .arg(t.Table,
                     t.Header == THeaderLayout::Transfer ? QStringLiteral("DBMan") : t.HandlerColumn));
        // Lines copy the goods' name and unit, which must still match the goods master.
        add(t.Table + QStringLiteral(" goods"),
            QStringLiteral("SELECT d.BillCode FROM %1 d LEFT JOIN ZlSpInfo g ON g.SpCode = d.SpCode "
                           "WHERE g.SpCode IS NULL OR g.SpName <> d.SpName OR g.SpDw <> d.SpDw")
                .arg(t.DetailTable()));
        // Both sides of a transfer must name an existing warehouse with its current name, and the
        // two sides must differ.
        if (t.Header == THeaderLayout::Transfer) {
            for (const char *side : {"Out", "In"})
                add(t.Table + QLatin1Char(' ') + QLatin1String(side),
                    QStringLiteral("SELECT h.BillCode FROM %1 h LEFT JOIN ZlCKInfo w ON w.ID = h.%2CK "
                                   "WHERE w.ID IS NULL OR w.CKName <> h.%2CKName OR h.OutCK = h.InCK")
                        .arg(t.Table, QLatin1String(side)));
        } else {
            add(t.Table + QStringLiteral(" warehouse"),
                QStringLiteral("SELECT BillCode FROM %1 WHERE CKid NOT IN (SELECT ID FROM ZlCKInfo)")
                    .arg(t.Table));
        }
        // Trade headers copy the partner's name, address, phone and contact, which must match the
        // partner record.
        if (t.Header == THeaderLayout::Trade)
            add(t.Table + QStringLiteral(" partner"),
                QStringLiteral("SELECT h.BillCode FROM %1 h LEFT JOIN ZlCustom c ON c.CusCode = h.UnitCode "
                               "WHERE c.CusCode IS NULL OR c.CusName <> h.TheUnit OR c.CusAddr <> h.UnitAddr "
                               "OR c.CusPhone <> h.UnitPhone OR c.CusMan <> h.UnitMan")
                    .arg(t.Table));
    }
}

void TestDemoData::referencesResolve() {
    QFETCH(QString, sql);
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    TQuery q(acc.Dm().ADOCon(), sql);
    q.Exec();
    QStringList offenders;
    // Collects the first column of every offending row for the message.
    while (q.Next())
        offenders << q.Value(0).toString();
    QVERIFY2(offenders.isEmpty(), qPrintable(offenders.join(QStringLiteral(", "))));
}

// The start-up stock warning compares each stock row with its goods' limits (0 = no limit).
void TestDemoData::lowStockWarningHasRows() {
    TTestAccount &acc = Account();
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    // At least one stock row must lie below its goods' lower limit, so the start-up warning has
    // rows to show.
    const int low =
        Count(acc.Dm(), QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo a JOIN StockInfo b ON a.SpCode = "
                                       "b.SpCode WHERE b.SpCount < a.SpLow AND a.SpLow <> 0"));
    QVERIFY(low > 0);
}

// The bills are dated in this month and the one before whatever day the set is made, and are
// numbered on the day of making.
void TestDemoData::fillAtAnyDate_data() {
    QTest::addColumn<QDateTime>("now");
    // Boundary days: on the first of January the previous month lies in the prior year, March's
    // previous month is the short February, and the second day leaves only one full day of the
    // current month.
    QTest::newRow("new year's morning") << QDateTime(QDate(2025, 1, 1), QTime(0, 5));
    QTest::newRow("leap day") << QDateTime(QDate(2024, 2, 29), QTime(15, 0));
    QTest::newRow("month end, late") << QDateTime(QDate(2024, 3, 31), QTime(23, 59, 59));
    QTest::newRow("second day") << QDateTime(QDate(2024, 7, 2), QTime(9, 0));
}

void TestDemoData::fillAtAnyDate() {
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QDateTime, now);
    // A fresh account, not the shared demo one, since the fill writes to it.
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    Tdm &dm = acc.Dm();
    // From here the clock returns the row's fixed moment.
    TClock::Set([now] { return now; });
    try {
        // A database error fails the test with its text instead of escaping.
        TDemoData::Fill(dm);
    } catch (const TDbError &e) {
        QFAIL(qPrintable(e.Text()));
    }

    const QDate today = now.date();
    // Midnight on the first of the previous month; for a day in January this falls in the previous
    // December.
    const QDateTime first(QDate(today.year(), today.month(), 1).addMonths(-1), QTime(0, 0));
    // Exclusive upper bound: midnight after today, so a bill stamped at 23:59:59 today is still
    // inside.
    const QDateTime endOfToday(today.addDays(1), QTime(0, 0));
    const QString day = today.toString(QStringLiteral("yyyyMMdd"));
    bool inPreviousMonth = false;
    for (const TBillTypeInfo &t : BillTypes()) {
        TQuery q(dm.ADOCon(),
                 QStringLiteral("SELECT BillCode, dDate FROM %1 ORDER BY BillCode").arg(t.Table));
        q.Exec();
        int n = 0;
        while (q.Next()) {
            const QString code = q.Text("BillCode");
            // Codes are the type's prefix, the day of making, a dash and a five-digit number
            // counting from 1 in code order, so the third bill ends in "-00003".
            QCOMPARE(code, t.Prefix + day + QLatin1Char('-') +
                               QString::number(++n).rightJustified(5, QLatin1Char('0')));
            const QDateTime when = TDialect::ToDateTime(q.Value("dDate"));
            QVERIFY2(when >= first && when < endOfToday,
                     qPrintable(code + QLatin1Char(' ') + when.toString()));
            // At least one bill must fall outside today's month.
            inPreviousMonth = inPreviousMonth || when.date().month() != today.month();
        }
    }
    QVERIFY(inPreviousMonth);
    // The stock built at this date must also agree with the bills and never go negative.
    QStringList problems = StockProblems(dm) + NegativeStockProblems(dm);
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// The fill is one unit: a second fill collides with the first and must leave no trace.
void TestDemoData::failedFillLeavesNothing() {
    QFETCH_GLOBAL(QString, engine);
    // A demo account is already filled, so a second fill must collide with it.
    TTestAccount acc(engine, /*demo=*/true);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    Tdm &dm = acc.Dm();
    const QStringList probes = {
        QStringLiteral("SELECT COUNT(*) FROM ZlSpClass"),
        QStringLiteral("SELECT COUNT(*) FROM ZlCustomClass"),
        QStringLiteral("SELECT COUNT(*) FROM ZlSpPinPai"),
        QStringLiteral("SELECT COUNT(*) FROM ZlSpInfo"),
        QStringLiteral("SELECT COUNT(*) FROM CKJH"),
        QStringLiteral("SELECT COUNT(*) FROM StockInfo"),
    };
    QList<int> before;
    for (const QString &p : probes)
        before << Count(dm, p);
    // Total stock is compared as text, which also covers a NULL sum.
    const QString stockBefore = acc.Scalar(QStringLiteral("SELECT SUM(SpCount) FROM StockInfo")).toString();

    bool threw = false;
    try {
        TDemoData::Fill(dm);
    } catch (const TDbError &) {
        threw = true;
    }
    // The fill must throw, and no transaction may be left open.
    QVERIFY(threw);
    QVERIFY(!dm.InTransaction());
    // Each probed table must hold as many rows as before the failed fill.
    for (int i = 0; i < probes.size(); ++i)
        QVERIFY2(Count(dm, probes[i]) == before[i], qPrintable(probes[i]));
    QCOMPARE(acc.Scalar(QStringLiteral("SELECT SUM(SpCount) FROM StockInfo")).toString(), stockBefore);
}

QTEST_GUILESS_MAIN(TestDemoData)
#include "tst_DemoData.moc"
