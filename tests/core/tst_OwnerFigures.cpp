// The owner's figures against sums made by walking the stored bills of a small account set:
// gross profit with returns, a cost that changes between two audits, an un-audit and re-audit and
// a draft left out; and an older account set whose audited sales lines get an estimated cost.
#include "TOwnerFixture.h"
#include "bills/TBillEntry.h"
#include "bills/TPriceProposal.h"
#include "bills/TReorder.h"
#include "catalogue/TSalesCost.h"
#include "catalogue/TSchema.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "reports/TReportMembers.h"
#include "stock/TStockView.h"

#include <QSqlRecord>
#include <QTest>

namespace {

// One row of a report page run over the period, by the value of its first column.
QHash<QString, QVariantList> RunPage(TOwnerFixture &f, const QString &form, const QDate &first, const QDate &last) {
    QHash<QString, QVariantList> rows;
    for (const QVariantList &row : f.RunPage(form, first, last).Rows)
        rows.insert(row.value(0).toString(), row);
    return rows;
}

struct TWalk {
    TDecimal Amount, Cost;
};

// Amount and kept cost of every audited sales line of the goods, returns subtracted.
TWalk Walk(Tdm &dm, const QString &goods) {
    TWalk w;
    for (const auto &[table, sign] : {std::pair{"SXCH", 1}, std::pair{"SXTH", -1}}) {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT b.SpMoney, b.CosMoney FROM %1 a JOIN %1_2 b ON "
                                             "a.BillCode=b.BillCode WHERE a.IsSH=%2 AND b.SpCode=:g")
                                  .arg(QLatin1String(table), dm.Dialect().Bool(true)));
        q.Bind("g", goods).Exec();
        while (q.Next()) {
            w.Amount += TDecimal::FromVariant(q.Value(0)) * TDecimal::FromInt(sign);
            w.Cost += TDecimal::FromVariant(q.Value(1)) * TDecimal::FromInt(sign);
        }
    }
    return w;
}

TDecimal Dec(const QVariant &v) { return TDecimal::FromVariant(v); }
TDecimal D(const char *t) { return TOwnerFixture::D(QString::fromLatin1(t)); }

} // namespace

class TestOwnerFigures : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    void grossProfitKeepsTheCostOfEachAudit() {
        QFETCH_GLOBAL(QString, engine);
        TOwnerFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        auto line = [](const char *code, const char *qty, const char *price) {
            return QStringLiteral("[{\"SpCode\":\"%1\",\"SpQty\":\"%2\",\"SpPrice\":\"%3\"}]")
                .arg(QLatin1String(code), QLatin1String(qty), QLatin1String(price));
        };
        QVERIFY2(!f.Bill("CKJH", "2026-03-01", "S1", line("G1", "10", "5")).isEmpty(), qPrintable(f.Error()));
        const QString s1 = f.Bill("SXCH", "2026-03-02", "K1", line("G1", "4", "9"));
        QVERIFY2(!s1.isEmpty(), qPrintable(f.Error()));
        QCOMPARE(Dec(f.Acc().Scalar("SELECT CosMoney FROM SXCH_2")), D("20")); // 4 × 5
        // The cost moves to 6 with the second purchase: the first sale keeps 5 ...
        QVERIFY(!f.Bill("CKJH", "2026-03-03", "S1", line("G1", "10", "7")).isEmpty());
        QCOMPARE(Dec(f.Acc().Scalar("SELECT CosMoney FROM SXCH_2")), D("20"));
        // ... until it is un-audited and audited again.
        QVERIFY(f.UnAudit("SXCH", s1));
        QVERIFY(f.Acc().Scalar("SELECT CosMoney FROM SXCH_2").isNull());
        QVERIFY(f.Audit("SXCH", s1));
        QVERIFY(!f.Bill("SXCH", "2026-03-04", "K2", line("G1", "5", "10")).isEmpty());
        QVERIFY(!f.Bill("SXTH", "2026-03-05", "K1", line("G1", "1", "10")).isEmpty());
        QVERIFY(!f.Bill("SXCH", "2026-03-06", "K1", line("G1", "2", "9"), false).isEmpty()); // a draft
        QVERIFY(!f.Bill("SXCH", "2026-04-01", "K1", line("G1", "1", "9")).isEmpty());         // April

        const QDate first(2026, 3, 1), last(2026, 3, 31);
        const TWalk w = Walk(f.Dm(), "G1"); // includes April
        const auto goods = RunPage(f, "TfrmMLSp", first, last);
        QCOMPARE(goods.size(), 1);
        const QVariantList g = goods.value("G1");
        // 4×9 + 5×10 − 10 = 76; cost 4×6 + 5×6 − 6 = 48.
        QCOMPARE(Dec(g[5]), D("76"));
        QCOMPARE(Dec(g[6]), D("48"));
        QCOMPARE(Dec(g[7]), D("28"));
        QCOMPARE(Dec(g[8]), D("36.84"));
        QCOMPARE(Dec(g[4]), D("8"));
        QCOMPARE(Dec(g[5]) + D("9"), w.Amount); // the walk holds April's 9 as well
        QCOMPARE(Dec(g[6]) + D("6"), w.Cost);

        const auto customers = RunPage(f, "TfrmMLKh", first, last);
        QCOMPARE(Dec(customers.value("K1")[3]), D("26")); // 36 − 10
        QCOMPARE(Dec(customers.value("K1")[4]), D("18")); // 24 − 6
        QCOMPARE(Dec(customers.value("K2")[3]), D("50"));
        const auto handlers = RunPage(f, "TfrmMLMan", first, last);
        QCOMPARE(Dec(handlers.value("李娜")[3]), D("30"));
        const auto months = RunPage(f, "TfrmMLMonth", QDate(2026, 1, 1), QDate(2026, 12, 31));
        QCOMPARE(months.size(), 2);
        QCOMPARE(Dec(months.value("2026-03")[2]), D("76"));
        QCOMPARE(Dec(months.value("2026-04")[2]), D("9"));
        QCOMPARE(Dec(months.value("2026-04")[3]), D("6"));
        QCOMPARE(months.value("2026-03")[6].toInt(), 0); // no estimate among them
    }

    // An account set from before the lines kept their cost: the audited sales lines get the
    // average of the purchases up to their day, or of all purchases, or the goods' own price,
    // each marked as estimated; drafts stay without.
    void olderAccountSetGetsEstimatedCosts() {
        QFETCH_GLOBAL(QString, engine);
        TOwnerFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        auto line = [](const char *code, const char *qty, const char *price) {
            return QStringLiteral("[{\"SpCode\":\"%1\",\"SpQty\":\"%2\",\"SpPrice\":\"%3\"}]")
                .arg(QLatin1String(code), QLatin1String(qty), QLatin1String(price));
        };
        const QString early = f.Bill("SXCH", "2026-02-01", "K1", line("G1", "2", "9")); // before any purchase
        QVERIFY2(!early.isEmpty(), qPrintable(f.Error()));
        QVERIFY(!f.Bill("CKJH", "2026-02-10", "S1", line("G1", "10", "5")).isEmpty());
        QVERIFY(!f.Bill("CKJH", "2026-02-20", "S1", line("G1", "10", "8")).isEmpty());
        const QString mid = f.Bill("SXCH", "2026-02-15", "K1", line("G1", "3", "9"));
        const QString late = f.Bill("SXTH", "2026-02-25", "K1", line("G1", "1", "9"));
        const QString never = f.Bill("SXCH", "2026-02-25", "K1", line("G2", "1", "130"));
        const QString draft = f.Bill("SXCH", "2026-02-25", "K1", line("G1", "1", "9"), false);
        QVERIFY(!mid.isEmpty() && !late.isEmpty() && !never.isEmpty() && !draft.isEmpty());

        const QSqlDatabase db = f.Dm().ADOCon();
        for (const char *t : {"SXCH_2", "SXTH_2"})
            for (const char *c : {"CosPrice", "CosMoney", "CosGuess"})
                TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(QLatin1String(t), QLatin1String(c)));
        TSchema::UpgradeAccountSet(db, f.Dm().Dialect());
        QVERIFY(TSchema::MissingAccountColumns(db, f.Dm().Dialect()).isEmpty());

        auto cost = [&](const char *table, const QString &code) {
            TQuery q(db, QStringLiteral("SELECT CosPrice, CosMoney, CosGuess FROM %1_2 WHERE BillCode=:c").arg(QLatin1String(table)));
            q.Bind("c", code).Exec();
            q.Next();
            return QStringList{Dec(q.Value(0)).ToPlainText(), Dec(q.Value(1)).ToPlainText(),
                               q.Value(2).isNull() ? "null" : q.Value(2).toBool() ? "guess" : "kept"};
        };
        QCOMPARE(cost("SXCH", early), (QStringList{"6.5", "13", "guess"})); // all purchases: 130 / 20
        QCOMPARE(cost("SXCH", mid), (QStringList{"5", "15", "guess"}));     // up to its day: 50 / 10
        QCOMPARE(cost("SXTH", late), (QStringList{"6.5", "6.5", "guess"}));
        QCOMPARE(cost("SXCH", never), (QStringList{"95", "95", "guess"})); // the goods' cost price
        QCOMPARE(cost("SXCH", draft), (QStringList{"0", "0", "null"}));
        // Upgrading again changes nothing; an audit from now on keeps its own cost.
        TSchema::UpgradeAccountSet(db, f.Dm().Dialect());
        QVERIFY(f.Audit("SXCH", draft));
        QCOMPARE(cost("SXCH", draft), (QStringList{"6.5", "6.5", "kept"}));
    }

    // The stock value by warehouse and by goods class (a class with the classes below it) against
    // every stock row's count times its goods' cost, as Tdm::GetCosPrice gives it.
    void stockValueByWarehouseAndClass() {
        QFETCH_GLOBAL(QString, engine);
        TOwnerFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        auto line = [](const char *code, const char *qty, const char *price) {
            return QStringLiteral("[{\"SpCode\":\"%1\",\"SpQty\":\"%2\",\"SpPrice\":\"%3\"}]")
                .arg(QLatin1String(code), QLatin1String(qty), QLatin1String(price));
        };
        QVERIFY2(!f.Bill("CKJH", "2026-03-01", "S1", line("G1", "3", "5")).isEmpty(), qPrintable(f.Error()));
        QVERIFY(!f.Bill("CKJH", "2026-03-01", "S1", line("G1", "3", "6"), true, 2).isEmpty()); // cost 5.5
        QVERIFY(!f.Bill("CKJH", "2026-03-01", "S1", line("G2", "2", "100.01")).isEmpty());
        QVERIFY(!f.Bill("SXCH", "2026-03-02", "K1", line("G1", "1", "9")).isEmpty());
        QVERIFY(!f.Bill("CKJH", "2026-03-01", "S1", line("G3", "4", "2.5"), true, 2).isEmpty());

        QHash<int, TDecimal> byWarehouse;
        TDecimal total;
        QList<QVariantList> rows;
        TQuery q(f.Dm().ADOCon(), "SELECT StockID, SpCode, SpCount FROM StockInfo");
        q.Exec();
        while (q.Next())
            rows.append({q.Value(0), q.Value(1), q.Value(2)});
        for (const QVariantList &r : rows) {
            const TDecimal v = (Dec(r[2]) * f.Dm().GetCosPrice(r[1].toString())).Round(4);
            byWarehouse[r[0].toInt()] += v;
            total += v;
        }
        const auto ck = RunPage(f, "TfrmStockMoneyCK", QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(ck.size(), 2);
        QCOMPARE(Dec(ck.value("1")[3]), byWarehouse[1]);
        QCOMPARE(Dec(ck.value("2")[3]), byWarehouse[2]);
        QCOMPARE(byWarehouse[1], D("211.02")); // 2 × 5.5 + 2 × 100.01
        QCOMPARE(byWarehouse[2], D("26.5"));   // 3 × 5.5 + 4 × 2.5

        const auto cls = RunPage(f, "TfrmStockMoneyClass", QDate(2026, 3, 1), QDate(2026, 3, 31));
        QCOMPARE(cls.size(), 3);
        QCOMPARE(Dec(cls.value("2")[5]), D("27.5"));  // 工具: G1
        QCOMPARE(Dec(cls.value("1")[5]), D("37.5"));  // 五金 with 工具: G3 and G1
        QCOMPARE(Dec(cls.value("1")[3]), D("10"));    // 五金's own: G3
        QCOMPARE(Dec(cls.value("3")[5]), D("200.02"));
        TDecimal own;
        for (const QVariantList &row : cls)
            own += Dec(row[3]);
        QCOMPARE(own, total);

        // The stock view: each row's unit cost and value, paged and read whole, and the sum.
        TGridSource view(f.Dm().ADOCon(), TStockView::Rows(f.Dm().Dialect()));
        view.SetWhere(TStockView::AllRows());
        view.Open();
        QCOMPARE(view.RowCount(), rows.size());
        QList<QVariantList> whole;
        const auto next = view.ReadAll();
        for (QVariantList row; next(row);)
            whole << row;
        QCOMPARE(whole.size(), rows.size());
        const int code = view.FieldIndex("SpCode"), cost = view.FieldIndex("UnitCost"), value = view.FieldIndex("StockMoney");
        for (int i = 0; i < view.RowCount(); ++i) {
            const QVariantList paged = view.Rows(i, 1).first();
            const QString goods = paged[code].toString();
            QCOMPARE(Dec(paged[cost]), f.Dm().GetCosPrice(goods));
            QCOMPARE(Dec(paged[value]), (Dec(paged[view.FieldIndex("SpCount")]) * f.Dm().GetCosPrice(goods)).Round(4));
            QCOMPARE(Dec(whole[i][cost]), Dec(paged[cost]));
            QCOMPARE(Dec(whole[i][value]), Dec(paged[value]));
        }
        QCOMPARE(view.Sums({"StockMoney"}).first(), total);

        // The footer under a condition, summed as the view opens or asked for later, agrees with
        // the rows the condition shows.
        TSqlText goods;
        QVERIFY(TStockView::SearchRows(QStringLiteral("商品编码"), QStringLiteral("G1"), true, QString(), goods).Ok);
        const TSqlText conditions[] = {TStockView::WarehouseRows(QStringLiteral("2)")), goods,
                                       TStockView::ClassRows(QStringLiteral("999"))};
        for (const TSqlText &where : conditions) {
            TGridSource part(f.Dm().ADOCon(), TStockView::Rows(f.Dm().Dialect()));
            part.SetWhere(where);
            part.SetSumFields({QStringLiteral("SpCount"), QStringLiteral("StockMoney")});
            part.Open();
            TDecimal count, money;
            for (const QVariantList &row : part.Rows(0, part.RowCount())) {
                count += Dec(row[part.FieldIndex("SpCount")]);
                money += Dec(row[part.FieldIndex("StockMoney")]);
            }
            QCOMPARE(part.Sums({"SpCount", "StockMoney"}), (QVector<TDecimal>{count, money}));
            TGridSource asked(f.Dm().ADOCon(), TStockView::Rows(f.Dm().Dialect())); // no footer named at opening
            asked.SetWhere(where);
            asked.Open();
            QCOMPARE(asked.Sums({"StockMoney"}).first(), money);
        }
    }

    // Picking goods in a bill proposes the partner's last audited price of the bill's kind,
    // else the goods' own price; with the setting off always the goods' price.
    void lastPriceProposal_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QString>("goods");
        QTest::addColumn<bool>("setting");
        QTest::addColumn<QString>("price");
        QTest::newRow("sale, last of the customer") << "SXCH" << "K1" << "G1" << true << "8.5";
        QTest::newRow("sale, another customer's") << "SXCH" << "K2" << "G1" << true << "9.9";
        QTest::newRow("sale, never sold to the customer") << "SXCH" << "K1" << "G2" << true << "130";
        QTest::newRow("sale, setting off") << "SXCH" << "K1" << "G1" << false << "9";
        QTest::newRow("sale, no customer chosen") << "SXCH" << "" << "G1" << true << "9";
        QTest::newRow("purchase, last of the supplier") << "CKJH" << "S1" << "G1" << true << "4.8";
        QTest::newRow("purchase, setting off") << "CKJH" << "S1" << "G1" << false << "5";
        QTest::newRow("sales return keeps the goods' price") << "SXTH" << "K1" << "G1" << true << "9";
    }
    void lastPriceProposal() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, table);
        QFETCH(QString, partner);
        QFETCH(QString, goods);
        QFETCH(bool, setting);
        QFETCH(QString, price);
        TOwnerFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        auto line = [](const char *qty, const char *price) {
            return QStringLiteral("[{\"SpCode\":\"G1\",\"SpQty\":\"%1\",\"SpPrice\":\"%2\"}]")
                .arg(QLatin1String(qty), QLatin1String(price));
        };
        // K1 paid 8 and later 8.5 (a later draft at 7 does not count); K2 paid 9.9.
        QVERIFY2(!f.Bill("SXCH", "2026-03-01", "K1", line("1", "8")).isEmpty(), qPrintable(f.Error()));
        QVERIFY(!f.Bill("SXCH", "2026-03-05", "K1", line("1", "8.5")).isEmpty());
        QVERIFY(!f.Bill("SXCH", "2026-03-09", "K1", line("1", "7"), false).isEmpty());
        QVERIFY(!f.Bill("SXCH", "2026-03-02", "K2", line("1", "9.9")).isEmpty());
        QVERIFY(!f.Bill("CKJH", "2026-03-01", "S1", line("5", "4.8")).isEmpty());
        f.Dm().Session().iLastPrice = setting ? 1 : 0;

        // As the entry window fills a picked line.
        const TBillTypeInfo &type = *FindBillType(table);
        TBillDraft bill;
        bill.Partner.Key = partner;
        bill.Lines = TBillLines::Cleared(2);
        bool filled = false;
        QVERIFY(TBillEntry::FillGoods(f.Dm(), type, type.GoodsKind, bill, 0, goods, &filled));
        QVERIFY(filled);
        QCOMPARE(bill.Lines[0].Price.Value.value_or(TDecimal::FromInt(-1)), f.D(price));
    }

    // 补货建议: the goods below their lower limit in the warehouse chosen (or over all), what
    // reaches the upper limit (the lower without one), the last supplier and price; the draft of
    // the ticked lines, stored nowhere.
    void reorderDraft_data() {
        QTest::addColumn<QString>("warehouse");
        QTest::addColumn<QStringList>("lines"); // code quantity supplier price
        QTest::addColumn<QStringList>("ticked");
        QTest::addColumn<QString>("partner");
        QTest::addColumn<QStringList>("draft"); // code quantity price amount
        QTest::newRow("every warehouse") << "全部仓库" << QStringList{"G2 1 S2)华东电料 100.01"} << QStringList{"G2"}
                                         << "S2)华东电料" << QStringList{"G2 1 100.01 100.01"};
        QTest::newRow("one warehouse, two suppliers")
            << "1)一号仓" << QStringList{"G1 17 S1)宏达工具厂 4.5", "G2 1 S2)华东电料 100.01"} << QStringList{"G2", "G1"}
            << "" << QStringList{"G1 17 4.5 76.5", "G2 1 100.01 100.01"};
        QTest::newRow("nothing in stock there") << "2)二号仓" << QStringList{"G1 16 S1)宏达工具厂 4.5", "G2 3 S2)华东电料 100.01"}
                                               << QStringList{"G1"} << "S1)宏达工具厂" << QStringList{"G1 16 4.5 72"};
    }
    void reorderDraft() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, warehouse);
        QFETCH(QStringList, lines);
        QFETCH(QStringList, ticked);
        QFETCH(QString, partner);
        QFETCH(QStringList, draft);
        TOwnerFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Error()));
        TQuery::ExecText(f.Dm().ADOCon(), QStringLiteral("INSERT INTO ZlCustom (CusCode, CusName, CusType, ClassID, YsMoney, "
                                                         "YfMoney) VALUES ('S2', '华东电料', '供应商', 0, 0, 0)"));
        auto line = [](const char *code, const char *qty, const char *price) {
            return QStringLiteral("[{\"SpCode\":\"%1\",\"SpQty\":\"%2\",\"SpPrice\":\"%3\"}]")
                .arg(QLatin1String(code), QLatin1String(qty), QLatin1String(price));
        };
        // G1: 5 to 20, 3 in the first warehouse and 4 in the second, bought last at 4.5; G2: 3 and
        // no upper limit, 2 in the first; G3 has no limit.
        QVERIFY2(!f.Bill("CKJH", "2026-03-01", "S1", line("G1", "3", "5")).isEmpty(), qPrintable(f.Error()));
        QVERIFY(!f.Bill("CKJH", "2026-03-02", "S1", line("G1", "4", "4.5"), true, 2).isEmpty());
        QVERIFY(!f.Bill("CKJH", "2026-03-01", "S2", line("G2", "2", "100.01")).isEmpty());
        QVERIFY(!f.Bill("CKJH", "2026-03-05", "S1", line("G2", "9", "1"), false).isEmpty()); // a draft
        const QVariant bills = f.Acc().Scalar("SELECT COUNT(*) FROM CKJH");

        QStringList shown;
        for (const TReorder::TLine &l : TReorder::Lines(f.Dm(), warehouse))
            shown << QStringList{l.SpCode, l.Quantity.ToPlainText(), l.Supplier,
                                 l.LastPrice ? l.LastPrice->ToPlainText() : QString("-")}
                         .join(' ');
        QCOMPARE(shown, lines);

        const TBillDraft bill = TReorder::Draft(f.Dm(), warehouse, ticked);
        QCOMPARE(bill.Partner.Text(), partner);
        QCOMPARE(bill.Warehouse.Text(), warehouse.startsWith("全部") ? QString() : warehouse);
        QStringList made;
        for (const TBillLine &l : bill.Lines)
            if (l.HasGoods())
                made << QStringList{l.Item.Code, l.Qty.Value->ToPlainText(), l.Price.Value->ToPlainText(),
                                    l.Amount.Value->ToPlainText()}
                            .join(' ');
        QCOMPARE(made, draft);
        QCOMPARE(bill.Lines.first().Item.Name.isEmpty(), false); // filled as picking fills it
        QCOMPARE(f.Acc().Scalar("SELECT COUNT(*) FROM CKJH"), bills);
    }
};

QTEST_GUILESS_MAIN(TestOwnerFigures)
#include "tst_OwnerFigures.moc"
