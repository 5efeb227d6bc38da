// Goods in several units: what bills in any unit store and post, the units a stored line holds,
// the partner prices, and the upgrade of an account set made before units were kept.
#include "TTestAccount.h"
#include "basedata/TGoodsUnits.h"
#include "basedata/TPartnerPrices.h"
#include "bills/TBillEntry.h"
#include "bills/TBillStore.h"
#include "bills/TPriceProposal.h"
#include "catalogue/TSchema.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "stock/TStockLedger.h"
#include "stock/TStockView.h"

#include <QTest>
#include <functional>

namespace {

// Parses a decimal literal and dereferences the result without a check, so it must only be given
// well-formed numbers, such as the fixture's texts and the test data below.
TDecimal D(const QString &s) { return *TDecimal::Parse(s); }

// The factors as the fixture gives them, kept apart from the program's tables: what every stock
// row is computed from.
const QHash<QString, QHash<QString, QString>> Factors = {
    {"G01", {{"个", "1"}, {"盒", "6"}, {"箱", "24"}}},
    {"G02", {{"千克", "1"}, {"斤", "0.5"}}},
};

// Two warehouses, two goods: G01 by the piece (盒 of 6, 箱 of 24 with its own bar code), G02 by
// the kilogram (斤 = 0.5); a customer K1 and a supplier S1.
QString Setup(Tdm &dm) {
    // Rows go straight into the tables through SQL with every stock count at 0, so each later
    // count comes from the posted bills alone.
    for (const char *sql :
         {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')", "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')",
          "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpPrice, SpOutPrice, SpCount) VALUES ('G01', '矿泉水', "
          "'550ml', '个', 2, 3, 0)",
          "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpPrice, SpOutPrice, SpCount) VALUES ('G02', '大米', '', "
          "'千克', 4, 6, 0)",
          "INSERT INTO ZlCustom (CusCode, CusName, CusType) VALUES ('K1', '老客户', '客户')",
          "INSERT INTO ZlCustom (CusCode, CusName, CusType) VALUES ('S1', '供货商', '供应商')"})
        TQuery::ExecText(dm.ADOCon(), QString::fromUtf8(sql));
    TGoodsUnit box{"盒", D("6"), "", std::nullopt, std::nullopt};
    TGoodsUnit carton{"箱", D("24"), "CTN-G01", std::nullopt, std::nullopt};
    TGoodsUnit jin{"斤", D("0.5"), "", std::nullopt, std::nullopt};
    // The braced list runs both saves before any result is looked at; the first failing message is
    // returned, and an empty string means the fixture is complete.
    for (const TResult &r : {TGoodsUnits::Save(dm, "G01", "个", {box, carton}), TGoodsUnits::Save(dm, "G02", "千克", {jin})})
        if (!r.Ok)
            return r.Message;
    return {};
}

// Searches the grid columns from index 1, so column 0 is never matched; -1 means the bill type has
// no column for the field, and Post passes that -1 on to SetCell unchanged.
int Column(const TBillTypeInfo &t, TLineField field) {
    for (int i = 1; i < t.GridColumns.size(); ++i)
        if (t.GridColumns[i].Line == field)
            return i;
    return -1;
}

// A bill as text: "CKJH 1: G01 箱 3 120, G02 斤 5 3" (type, warehouse, lines of code, unit,
// quantity and price); a transfer "CKDB 1>2: …"; a stock-taking line gives the counted quantity;
// "@CODE n" scans CODE n times. Saved and audited; "!" at the end un-audits it again.
QString Post(Tdm &dm, const QString &text) {
    // The head is the text before the first colon, e.g. "CKDB 1>2"; its first word must name a
    // known bill type, since FindBillType's result is dereferenced without a check.
    const QString head = text.section(':', 0, 0).trimmed();
    const TBillTypeInfo &t = *FindBillType(head.section(' ', 0, 0));
    const QString whs = head.section(' ', 1, 1);
    TBillDraft b;
    b.Date = QDate(2026, 3, 4);
    b.Handler = {QString(), "李四"};
    // Goods kinds SX and ST take the customer K1, and every other kind takes the supplier S1,
    // matching the CusType each was inserted with.
    b.Partner = t.GoodsKind == "SX" || t.GoodsKind == "ST" ? TRef{"K1", "老客户"} : TRef{"S1", "供货商"};
    // For "1>2" the goods go into warehouse 2 and out of warehouse 1; for a plain "1" both
    // sections give "1".
    b.Warehouse = {whs.section('>', -1), "仓库"};
    b.OutWarehouse = {whs.section('>', 0, 0), "仓库"};
    b.Patterns = dm.Session().Patterns();
    // Three cleared rows give room for the typed lines; the texts in this file type at most two.
    b.Lines = TBillLines::Cleared(3);
    QString body = text.section(':', 1).trimmed();
    // Only a trailing "!" asks for the un-audit, but every "!" is stripped so none reaches a
    // field.
    const bool undo = body.endsWith('!');
    body.remove('!');
    int row = 0;
    for (const QString &part : body.split(',', Qt::SkipEmptyParts)) {
        const QStringList w = part.simplified().split(' ');
        if (w[0].startsWith('@')) {
            // "@CTN-G01 2" makes one ScanGoods call per scan, two in all; a scan takes no unit,
            // quantity or price words.
            for (int i = 0; i < w[1].toInt(); ++i)
                if (const TBillEntry::TScanResult s = TBillEntry::ScanGoods(dm, t, b.Warehouse, b, w[0].mid(1)); !s.Result.Ok)
                    return s.Result.Message;
            continue;
        }
        bool filled = false;
        // Stock-taking fills the goods against the warehouse for counting, and other layouts fill
        // by goods kind; a fill that leaves no row filled fails even when its result is Ok.
        const TResult r = t.Detail == TDetailLayout::StockTaking
                              ? TBillEntry::FillCountedGoods(dm, t, b.Warehouse, b, row, w[0], &filled)
                              : TBillEntry::FillGoods(dm, t, t.GoodsKind, b, row, w[0], &filled);
        if (!r.Ok || !filled)
            return "fill " + w[0] + ": " + r.Message;
        // The unit is set after the goods and before the quantity, so the quantity is entered in
        // that unit: "G01 箱 3" stores 3 cartons.
        TBillLine &l = b.Lines[row++];
        if (!TBillLines::SetCell(t, l, Column(t, TLineField::PackUnit), w[1]))
            return "no unit " + w[1];
        // A stock-taking line takes the counted quantity, e.g. "KCPD 1: G01 箱 2" counts two
        // cartons; every other layout takes the ordinary quantity.
        const TLineField qty = t.Detail == TDetailLayout::StockTaking ? TLineField::Counted : TLineField::Qty;
        if (!TBillLines::SetCell(t, l, Column(t, qty), w[2]))
            return "bad quantity";
        // The price word is optional, and the transfer and stock-taking texts carry none.
        if (w.size() > 3 && !TBillLines::SetCell(t, l, Column(t, TLineField::Price), w[3]))
            return "bad price";
    }
    // Totals are recalculated from the typed lines before the save, so the stored money follows
    // them.
    b.Recalc(t);
    TBillStore store(dm, t);
    const TSaveResult saved = store.SaveNew(b);
    if (!saved)
        return head + ": " + saved.Result.Message;
    // Audit posts the saved bill into stock; with undo, UnAudit then takes that posting back and
    // leaves the bill stored with its lines.
    if (const TResult a = store.Audit(saved.Code, TAuditSource::Register); !a.Ok)
        return head + ": " + a.Message;
    if (undo)
        if (const TResult u = store.UnAudit(saved.Code); !u.Ok)
            return head + ": " + u.Message;
    return {};
}

// What the bills leave in stock, from their own text and the fixture's factors: "1/G01" -> count.
QMap<QString, TDecimal> Expected(const QStringList &bills) {
    QMap<QString, TDecimal> stock;
    for (const QString &text : bills) {
        // Un-audited bills leave nothing in stock, so they are skipped entirely.
        if (text.endsWith('!'))
            continue;
        const QString head = text.section(':', 0, 0).trimmed();
        const QString type = head.section(' ', 0, 0);
        const QString whs = head.section(' ', 1, 1);
        for (const QString &part : text.section(':', 1).split(',', Qt::SkipEmptyParts)) {
            const QStringList w = part.simplified().split(' ');
            // Any scan is taken as G01's carton code, the only bar code Setup gives; "@CTN-G01 2"
            // counts 2 × 24 = 48.
            const bool scan = w[0].startsWith('@');
            const QString code = scan ? "G01" : w[0];
            // Converts to the base unit: "G02 斤 5" is 5 × 0.5 = 2.5 kilograms, and "G01 盒 2" is 2
            // × 6 = 12 pieces.
            const TDecimal base = D(w[scan ? 1 : 2]) * D(Factors[code][scan ? "箱" : w[1]]);
            const QString in = whs.section('>', -1) + "/" + code;
            const QString out = whs.section('>', 0, 0) + "/" + code;
            // A stock-taking line replaces the count (50 pieces counted as 2 cartons become 48); a
            // transfer moves the amount from the first warehouse to the second; SXCH and CKTH
            // remove it; any other type adds it.
            if (type == "KCPD")
                stock[in] = base;
            else if (type == "CKDB") {
                stock[out] -= base;
                stock[in] += base;
            } else if (type == "SXCH" || type == "CKTH")
                stock[in] -= base;
            else
                stock[in] += base;
        }
    }
    return stock;
}

// Reads the real counts under the same "1/G01" keys as Expected; codes are trimmed before keying,
// and zero counts are skipped.
QMap<QString, TDecimal> Stock(Tdm &dm) {
    QMap<QString, TDecimal> stock;
    TQuery q(dm.ADOCon(), "SELECT StockID, SpCode, SpCount FROM StockInfo");
    q.Exec();
    while (q.Next())
        if (const TDecimal c = q.Dec("SpCount"); c != TDecimal())
            stock[q.Text("StockID") + "/" + q.Text("SpCode").trimmed()] = c;
    return stock;
}

// Runs a test's body; a database error or any other exception fails the test with its text.
void Checked(const std::function<void()> &body) {
    // Catching here stops an error from escaping into QTest's runner; TDbError is caught before
    // std::exception so that its own text is reported.
    try {
        body();
    } catch (const TDbError &e) {
        QFAIL(qPrintable(e.Text()));
    } catch (const std::exception &e) {
        QFAIL(e.what());
    }
}

} // namespace

// Each slot opens a fresh test account for the engine row it runs under, so no test sees another's
// data.
class TestGoodsUnits : public QObject {
    Q_OBJECT
private slots:
    // Adds the global engine rows; every test then runs once per engine and reads that engine with
    // QFETCH_GLOBAL.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // Bills in any unit: every stock row is the lines' quantities × their factors.
    void stockInUnits_data() {
        QTest::addColumn<QStringList>("bills");
        QTest::addColumn<bool>("recount"); // the stock table damaged, then counted again from the bills
        QTest::newRow("base unit") << QStringList{"CKJH 1: G01 个 5 2"} << false;
        QTest::newRow("a carton") << QStringList{"CKJH 1: G01 箱 3 120"} << false;
        QTest::newRow("fractional factor") << QStringList{"CKJH 1: G02 斤 3 10, G01 盒 1 12"} << false;
        QTest::newRow("scanned carton code") << QStringList{"CKJH 1: @CTN-G01 2"} << false;
        QTest::newRow("un-audit") << QStringList{"CKJH 1: G01 个 7 2", "CKJH 1: G01 箱 2 100 !"} << false;
        // Warehouse 1 ends with 24 − 12 = 12 pieces of G01 and 2.5 − 0.25 = 2.25 kilograms of G02.
        QTest::newRow("recount after damage")
            << QStringList{"CKJH 1: G01 箱 1 120, G02 斤 5 3", "SXCH 1: G01 盒 2 40, G02 千克 0.25 8"} << true;
        // The count of 2 cartons, 48 pieces, replaces the 50 pieces bought.
        QTest::newRow("stock-taking in cartons") << QStringList{"CKJH 1: G01 个 50 2", "KCPD 1: G01 箱 2"} << false;
        // Warehouse 1 keeps 24 − 12 = 12 pieces, and warehouse 2 gets 12.
        QTest::newRow("transfer in boxes") << QStringList{"CKJH 1: G01 箱 1 120", "CKDB 1>2: G01 盒 2"} << false;
        // 48 pieces in, 24 sold, and 5 returned leave 29 pieces.
        QTest::newRow("return in another unit")
            << QStringList{"CKJH 1: G01 箱 2 100", "SXCH 1: G01 箱 1 150", "SXTH 1: G01 个 5 6"} << false;
    }
    void stockInUnits() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QStringList, bills);
        QFETCH(bool, recount);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        const QString setup = Setup(dm);
        QVERIFY2(setup.isEmpty(), qPrintable(setup));
        for (const QString &b : bills) {
            const QString error = Post(dm, b);
            QVERIFY2(error.isEmpty(), qPrintable(b + " → " + error));
        }
        if (recount) {
            // Every count is overwritten with a wrong value, so the comparison passes only if
            // Recount rebuilds each row from the audited bills.
            TQuery::ExecText(dm.ADOCon(), "UPDATE StockInfo SET SpCount=999");
            TStockLedger::Recount(dm);
        }
        QCOMPARE(Stock(dm), Expected(bills));
        // Every stored goods line: the count in the base unit beside the one in its unit.
        for (const TBillTypeInfo &t : BillTypes()) {
            // Only the two goods layouts are read; the detail tables of every other layout are
            // skipped.
            if (t.Detail != TDetailLayout::GoodsWithPrice && t.Detail != TDetailLayout::GoodsWithoutPrice)
                continue;
            TQuery q(dm.ADOCon(), QString("SELECT SpCode, SpUnit, SpRate, SpUnitQty, SpQty FROM %1").arg(t.DetailTable()));
            q.Exec();
            while (q.Next()) {
                const QString factor = Factors[q.Text("SpCode").trimmed()][q.Text("SpUnit").trimmed()];
                QVERIFY2(!factor.isEmpty(), qPrintable(q.Text("SpUnit")));
                // E.g. a line of 3 cartons holds SpRate 24, SpUnitQty 3 and SpQty 72.
                QCOMPARE(q.Dec("SpRate"), D(factor));
                QCOMPARE(q.Dec("SpQty"), q.Dec("SpUnitQty") * D(factor));
            }
        }
    }

    // The stock view shows a count in the goods' whole units beside the base count, on its pages
    // and in what is exported or printed; goods without a whole unit above the base show none.
    void stockViewInUnits() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        QVERIFY(Setup(dm).isEmpty());
        for (const char *bill : {"CKJH 1: G01 个 77 2, G02 斤 7 3", "CKJH 2: G01 箱 2 100", "CKJH 2: G01 盒 1 10"})
            QVERIFY(Post(dm, bill).isEmpty());
        Checked([&] {
            // The unit-count filler supplies the UnitCount column; the same rows are then read
            // twice, by page and through ReadAll, and both reads must agree.
            TGridSource view(dm.ADOCon(), TStockView::Rows(dm.Dialect()));
            view.SetRowFiller(TStockView::UnitCounts());
            view.SetWhere(TStockView::AllRows());
            view.Open();
            const int id = view.FieldIndex("StockID"), code = view.FieldIndex("SpCode"), shown = view.FieldIndex("UnitCount");
            QVERIFY(id >= 0 && code >= 0 && shown >= 0);
            auto key = [&](const QVariantList &row) -> QString { return row[id].toString() + "/" + row[code].toString(); };
            // Warehouse 1 holds 77 = 3 × 24 + 5 pieces, and warehouse 2 holds 2 × 24 + 6 = 54
            // pieces; G02's only unit, 斤, is smaller than its base, so G02 shows nothing.
            const QMap<QString, QString> expected = {{"1/G01", "3箱5个"}, {"1/G02", ""}, {"2/G01", "2箱1盒"}};
            QMap<QString, QString> paged, exported;
            for (const QVariantList &row : view.Rows(0, view.RowCount()))
                paged[key(row)] = row[shown].toString();
            // ReadAll returns a reader that fills row on each call and returns false once no row
            // is left.
            auto next = view.ReadAll();
            QVariantList row;
            while (next(row))
                exported[key(row)] = row[shown].toString();
            QCOMPARE(paged, expected);
            QCOMPARE(exported, expected);
        });
    }

    // 3 cartons of 24 at 120.00 a carton: 72 pieces worth 360.00, the line read back in cartons;
    // the un-audit takes exactly that back.
    void cartonPostsPiecesAndMoney() { Checked([this] { cartonPosts(); }); }

private:
    // The first bill, 10 pieces at 2, sets a 10/20 baseline that the un-audit must return to.
    void cartonPosts() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        QVERIFY(Setup(dm).isEmpty());
        QVERIFY(Post(dm, "CKJH 1: G01 个 10 2").isEmpty());
        QVERIFY(Post(dm, "CKJH 1: G01 箱 3 120").isEmpty());
        const QString code = acc.Scalar("SELECT MAX(BillCode) FROM CKJH").toString();
        auto row = [&]() -> QString {
            TQuery q(dm.ADOCon(), "SELECT SpCount, SpMoney FROM StockInfo WHERE StockID=1 AND SpCode='G01'");
            q.Exec();
            q.Next();
            return q.Dec("SpCount").ToPlainText() + "/" + q.Dec("SpMoney").ToPlainText();
        };
        // 10 + 72 = 82 pieces, and 20 + 360 = 380 in money.
        QCOMPARE(row(), QString("82/380"));
        QCOMPARE(acc.Scalar("SELECT BillMoney FROM CKJH WHERE BillCode='" + code + "'").toString().toDouble(), 360.0);
        TQuery l(dm.ADOCon(), "SELECT SpQty, SpPrice, SpMoney, SpUnit, SpUnitQty, SpUnitPrice FROM CKJH_2 WHERE BillCode=:c");
        l.Bind("c", code).Exec();
        QVERIFY(l.Next());
        // The line holds both views: 72 pieces at 120 / 24 = 5 each, and 3 cartons at 120, both
        // worth 360.
        QCOMPARE(QStringList({l.Dec("SpQty").ToPlainText(), l.Dec("SpPrice").ToPlainText(), l.Dec("SpMoney").ToPlainText(),
                              l.Text("SpUnit"), l.Dec("SpUnitQty").ToPlainText(), l.Dec("SpUnitPrice").ToPlainText()}),
                 (QStringList{"72", "5", "360", "箱", "3", "120"}));
        const std::optional<TSavedBill> saved = TBillStore(dm, *FindBillType("CKJH")).Load(code);
        QVERIFY(saved);
        const TBillLine &line = saved->Input.Lines.first();
        QCOMPARE(line.PackUnit, QString("箱"));
        QCOMPARE(line.Rate, D("24"));
        QCOMPARE(*line.Qty.Value, D("3"));
        QCOMPARE(*line.Price.Value, D("120"));
        // Three units come back with the line: the base 个 plus 盒 and 箱.
        QCOMPARE(line.Units.size(), 3);
        // The loaded input must match the stored bill exactly, so nothing counts as changed.
        QVERIFY(TBillStore(dm, *FindBillType("CKJH")).SameAsSaved(saved->Input));
        QVERIFY(TBillStore(dm, *FindBillType("CKJH")).UnAudit(code).Ok);
        // The un-audit takes back exactly 72 pieces and 360, which leaves the first bill's 10/20.
        QCOMPARE(row(), QString("10/20"));
    }

private slots:
    // A unit a stored line uses keeps its name and factor; an unused one may go.
    void unitInUseKept() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        QVERIFY(Setup(dm).isEmpty());
        QVERIFY(Post(dm, "CKJH 1: G01 箱 1 120 !").isEmpty()); // a draft again, still a stored line
        const TGoodsUnit box{"盒", D("6"), "", std::nullopt, std::nullopt};
        const TGoodsUnit carton{"箱", D("24"), "CTN-G01", std::nullopt, std::nullopt};
        // Same name and bar code but a different factor: Save must refuse this change while a line
        // uses 箱.
        TGoodsUnit bigger = carton;
        bigger.Rate = D("12");
        const TResult deleted = TGoodsUnits::Save(dm, "G01", "个", {box});
        QCOMPARE(deleted.Message, TGoodsUnits::InUseDelete.arg("箱"));
        const TResult changed = TGoodsUnits::Save(dm, "G01", "个", {box, bigger});
        QCOMPARE(changed.Message, TGoodsUnits::InUseRate.arg("箱"));
        // The refused saves leave the stored units as they were.
        QCOMPARE(TGoodsUnits::Read(dm, "G01"), (QList<TGoodsUnit>{box, carton}));
        TGoodsUnit renamedBarCode = carton;
        renamedBarCode.BarCode = "CTN-NEW";
        QVERIFY(TGoodsUnits::Save(dm, "G01", "个", {carton}).Ok); // the unused box goes
        // Only the name and factor are guarded, so the bar code changes even while a line uses the
        // unit.
        QVERIFY(TGoodsUnits::Save(dm, "G01", "个", {renamedBarCode}).Ok);
        QCOMPARE(TGoodsUnits::Read(dm, "G01"), QList<TGoodsUnit>{renamedBarCode});
        // 77 pieces break down as 3 cartons (72) and 5 pieces; the 5 left are fewer than a box of
        // 6.
        QCOMPARE(TGoodsUnits::Breakdown(D("77"), "个", {box, carton}), QString("3箱5个"));
    }

    // Where a line's proposed price comes from, first that holds one: the partner's list, the
    // last price (with the setting on), the customer's ratio (sales only), the goods' price; each
    // in the unit asked for.
    void priceProposal_data() {
        // kind is the goods kind given to the entry and proposal code: SX selects the SXCH bill,
        // and anything else selects CKJH.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("ratio");   // the customer's CusPrice
        QTest::addColumn<bool>("lastSale");   // an audited sale to K1 at 2.5 a piece
        QTest::addColumn<int>("lastSetting"); // TSession::iLastPrice
        QTest::addColumn<QString>("list");    // K1's price list: "unit=price;…" for G01
        QTest::addColumn<QString>("unit");
        QTest::addColumn<QString>("price");
        // With no partner, the list, the ratio and the last sale do not apply, so the goods' sale
        // price of 3 stands.
        QTest::newRow("no partner: goods price") << "SX" << "" << "0.9" << true << 1 << "个=1" << "个" << "3";
        // 3 × 24 = 72.
        QTest::newRow("goods price × factor") << "SX" << "" << "1" << false << 1 << "" << "箱" << "72";
        // The box's own price of 15, saved with the unit, wins over 3 × 6.
        QTest::newRow("the unit's own price") << "SX" << "" << "1" << false << 1 << "" << "盒" << "15";
        QTest::newRow("ratio") << "SX" << "K1" << "0.9" << false << 1 << "" << "个" << "2.7";
        QTest::newRow("ratio in cartons") << "SX" << "K1" << "0.9" << false << 1 << "" << "箱" << "64.8";
        // 3 × 0.333 = 0.999, which the "0.00" pattern rounds to 1.
        QTest::newRow("ratio rounded to the price pattern") << "SX" << "K1" << "0.333" << false << 1 << "" << "个" << "1";
        QTest::newRow("ratio 1 changes nothing") << "SX" << "K1" << "1" << false << 1 << "" << "个" << "3";
        QTest::newRow("ratio unset") << "SX" << "K1" << "0" << false << 1 << "" << "个" << "3";
        // A purchase takes the goods' purchase price of 2 and ignores the ratio.
        QTest::newRow("ratio not for purchases") << "JH" << "K1" << "0.9" << false << 1 << "" << "个" << "2";
        QTest::newRow("last price before ratio") << "SX" << "K1" << "0.9" << true << 1 << "" << "个" << "2.5";
        // 2.5 × 24 = 60.
        QTest::newRow("last price × factor") << "SX" << "K1" << "0.9" << true << 1 << "" << "箱" << "60";
        QTest::newRow("last price setting off") << "SX" << "K1" << "0.9" << true << 0 << "" << "个" << "2.7";
        QTest::newRow("list before last price") << "SX" << "K1" << "0.9" << true << 1 << "个=2.2" << "个" << "2.2";
        // 2.2 × 24 = 52.8.
        QTest::newRow("list in the base unit × factor") << "SX" << "K1" << "0.9" << true << 1 << "个=2.2" << "箱" << "52.8";
        QTest::newRow("list in the unit") << "SX" << "K1" << "0.9" << true << 1 << "个=2.2;箱=50" << "箱" << "50";
        QTest::newRow("list for purchases too") << "JH" << "K1" << "0.9" << false << 1 << "箱=40" << "箱" << "40";
    }
    void priceProposal() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, kind);
        QFETCH(QString, partner);
        QFETCH(QString, ratio);
        QFETCH(bool, lastSale);
        QFETCH(int, lastSetting);
        QFETCH(QString, list);
        QFETCH(QString, unit);
        QFETCH(QString, price);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        QVERIFY(Setup(dm).isEmpty());
        // The units are saved again, now with 15 as the box's own price in the fifth field and
        // with no carton bar code.
        QVERIFY(TGoodsUnits::Save(dm, "G01", "个",
                                  {{"盒", D("6"), "", std::nullopt, D("15")}, {"箱", D("24"), "", std::nullopt, std::nullopt}})
                    .Ok);
        // K1's ratio is set in every row, including rows without a partner, where it must not
        // apply.
        TQuery(dm.ADOCon(), "UPDATE ZlCustom SET CusPrice=:r WHERE CusCode='K1'").Bind("r", D(ratio)).Exec();
        if (lastSale) {
            // The purchase comes first, then one audited sale to K1 at 2.5 a piece, which is the
            // last price the setting looks up.
            QVERIFY(Post(dm, "CKJH 1: G01 个 10 2").isEmpty());
            QVERIFY(Post(dm, "SXCH 1: G01 个 1 2.5").isEmpty());
        }
        QList<TPartnerPrice> prices;
        // Each "unit=price" entry becomes one partner price for G01, and an empty list saves none.
        for (const QString &entry : list.split(';', Qt::SkipEmptyParts))
            prices.append({"G01", entry.section('=', 0, 0), D(entry.section('=', 1))});
        QVERIFY(TPartnerPrices::Save(dm, "K1", prices).Ok);
        dm.Session().iLastPrice = lastSetting;
        // This two-decimal pattern is what rounds the ratio cases.
        dm.Session().sPriceFormat = "0.00";

        // As a pick proposes it: the line's unit chosen after the goods.
        const TBillTypeInfo &t = *FindBillType(kind == "SX" ? "SXCH" : "CKJH");
        TBillDraft b;
        b.Partner = {partner, QString()};
        b.Lines = TBillLines::Cleared(2);
        bool filled = false;
        // FillGoodsIn receives the unit already chosen, so the price is proposed in that unit.
        QVERIFY(TBillEntry::FillGoodsIn(dm, t, kind, b, 0, "G01", unit, &filled).Ok && filled);
        QCOMPARE(b.Lines[0].PackUnit, unit);
        QCOMPARE(*b.Lines[0].Price.Value, D(price));
        // Proposed gets the goods' price in the chosen unit, 3 for sales or 2 for purchases times
        // the factor; for a box it returns 3 × 6 = 18, not the box's own 15.
        QCOMPARE(TPriceProposal::Proposed(dm, kind, partner, "G01", D(kind == "SX" ? "3" : "2") * D(Factors["G01"][unit]),
                                          {unit, D(Factors["G01"][unit]), "个"}),
                 unit == "盒" ? D("18") : D(price)); // the unit's own price is the pick's to give
    }

    // An account set from before units were kept gets the tables and the line columns when it is
    // opened; its lines read as the base unit with the factor 1, and post as before.
    void olderAccountSetUpgraded() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        QVERIFY(Setup(dm).isEmpty());
        // One un-audited line of 5 pieces at 2 stays stored, so it can be read after the upgrade.
        QVERIFY(Post(dm, "CKJH 1: G01 个 5 2 !").isEmpty());
        const QSqlDatabase db = dm.ADOCon();
        // Dropping the unit and partner-price tables and the four unit columns returns the account
        // set to its shape before units were kept.
        for (const char *table : {"ZlSpUnit", "ZlCusPrice"})
            TQuery::ExecText(db, QString("DROP TABLE %1").arg(table));
        // Each column is dropped only if present; ExistingColumns reports names in lower case,
        // hence the toLower.
        for (const TBillTypeInfo &t : BillTypes())
            for (const char *c : {"SpUnit", "SpRate", "SpUnitQty", "SpUnitPrice"})
                if (TSchema::ExistingColumns(db, dm.Dialect(), t.DetailTable()).contains(QString(c).toLower()))
                    TQuery::ExecText(db, QString("ALTER TABLE %1 DROP COLUMN %2").arg(t.DetailTable(), c));
        // The dropped objects must not be reported as missing, because the upgrade adds them and
        // these checks leave them out.
        QVERIFY(TSchema::MissingAccountTables(db, dm.Dialect()).isEmpty());
        QVERIFY(TSchema::MissingAccountColumns(db, dm.Dialect()).isEmpty()); // what the upgrade adds does not count

        TSchema::UpgradeAccountSet(db, dm.Dialect());
        const QStringList tables = TSchema::ExistingTables(db, dm.Dialect());
        QVERIFY(tables.contains("zlspunit") && tables.contains("zlcusprice"));
        QVERIFY(TSchema::ExistingColumns(db, dm.Dialect(), "CKJH_2").contains("spunitprice"));
        // Old lines are filled as the base unit with factor 1, so SpUnitQty equals the quantity of
        // 5.
        QCOMPARE(acc.Scalar("SELECT SpRate FROM CKJH_2").toString().toDouble(), 1.0);
        QCOMPARE(acc.Scalar("SELECT SpUnit FROM CKJH_2").toString(), QString("个")); // the reports read it
        QCOMPARE(acc.Scalar("SELECT SpUnitQty FROM CKJH_2").toString().toDouble(), 5.0);

        const TBillTypeInfo &t = *FindBillType("CKJH");
        const QString code = acc.Scalar("SELECT BillCode FROM CKJH").toString();
        const std::optional<TSavedBill> saved = TBillStore(dm, t).Load(code);
        QVERIFY(saved);
        const TBillLine &line = saved->Input.Lines.first();
        QCOMPARE(line.PackUnit, QString("个"));
        QCOMPARE(line.Rate, D("1"));
        QCOMPARE(*line.Qty.Value, D("5"));
        QCOMPARE(*line.Price.Value, D("2"));
        QVERIFY(TBillStore(dm, t).SameAsSaved(saved->Input));
        // Auditing after the upgrade posts the 5 pieces as before.
        QVERIFY(TBillStore(dm, t).Audit(code, TAuditSource::Register).Ok);
        QCOMPARE(Stock(dm), (QMap<QString, TDecimal>{{"1/G01", D("5")}}));
        QVERIFY(TGoodsUnits::Save(dm, "G01", "个", {{"箱", D("24"), "", std::nullopt, std::nullopt}}).Ok);
        // A second run must keep the unit just saved, so G01 still reads one unit.
        TSchema::UpgradeAccountSet(db, dm.Dialect()); // again: nothing to do
        QCOMPARE(TGoodsUnits::Read(dm, "G01").size(), 1);
    }

    // The checks of the units by themselves.
    void unitChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("message");
        // The tested unit is second in the list, after 箱, and 2 is the place given to the
        // blank-name message.
        QTest::newRow("blank name") << "" << "2" << TGoodsUnits::BlankName.arg(2);
        QTest::newRow("the base unit") << "个" << "2" << TGoodsUnits::SameAsBase.arg("个");
        // 箱 is already the list's first unit.
        QTest::newRow("repeated") << "箱" << "12" << TGoodsUnits::Repeated.arg("箱");
        QTest::newRow("zero factor") << "包" << "0" << TGoodsUnits::BadRate.arg("包");
        QTest::newRow("negative factor") << "包" << "-1" << TGoodsUnits::BadRate.arg("包");
        // A factor below 1 is allowed, as 斤 = 0.5 shows; an empty message means the check passes.
        QTest::newRow("fine") << "包" << "0.5" << QString();
    }
    void unitChecks() {
        QFETCH(QString, name);
        QFETCH(QString, rate);
        QFETCH(QString, message);
        const QList<TGoodsUnit> units{{"箱", D("24"), "", std::nullopt, std::nullopt},
                                      {name, D(rate), "", std::nullopt, std::nullopt}};
        QCOMPARE(TGoodsUnits::Check("个", units).Message, message);
    }
};

// Builds main for a test that needs no GUI application; the moc include supplies the Q_OBJECT code
// for this class.
QTEST_GUILESS_MAIN(TestGoodsUnits)
#include "tst_GoodsUnits.moc"
