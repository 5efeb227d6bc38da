// The owner's figures on a large account set: gross profit by goods for a month and a year among
// a million audited sales lines (each against the same figures by a hand-written statement, and
// against a time), payables by age over 10,000 open purchase bills, and the stock value of
// 100,000 stock rows (the stock view's footer and the two summaries).
//
//   bench_owner [sales lines] [goods]     (defaults 1000000 and 20000)
//
// The server column runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "reports/TQueryReport.h"
#include "reports/TReportMembers.h"
#include "stock/TStockView.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

constexpr int Screen = 40; // rows a page shows at once

// A report page's run as it opens: the rows, the first screen, the footer.
void PageOpen(Tdm &dm, const QString &form, const QDate &first, const QDate &last) {
    const TReportMember &m = *TReportMembers::Find(form);
    TReportConditions c;
    c.First = first;
    c.Last = last;
    const TSqlCondition cond = TQueryReport::Condition(dm.Dialect(), m.Shape, c);
    TGridSource src(dm.ADOCon(), m.BaseSql(dm.Dialect()));
    src.SetReadWhole(m.ReadWhole());
    src.SetOrder(m.OrderColumn, false);
    src.SetWhere(cond.Text, cond.Binds);
    src.SetSumFields(FooterFields(m));
    src.Open();
    src.Rows(0, Screen);
    src.Sums(FooterFields(m));
}

// A statement with the period bound as :f and :t, every value of every row read as a figure and
// the amounts added up, as any use of the figures must.
void RawRun(const QSqlDatabase &db, const QString &sql, const QDate &first, const QDate &last) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TDbError(q.lastError().text());
    q.bindValue(QStringLiteral(":f"), first.toString(QStringLiteral("yyyy-MM-dd")));
    q.bindValue(QStringLiteral(":t"), last.addDays(1).toString(QStringLiteral("yyyy-MM-dd")));
    if (!q.exec())
        throw TDbError(q.lastError().text());
    TDecimal total;
    while (q.next()) {
        for (int i = 4; i < q.record().count(); ++i)
            total += TDecimal::FromVariant(q.value(i));
        q.value(0);
    }
}

// Gross profit by goods written by hand: each table's audited lines of the period grouped, the
// returns subtracted.
QString HandGrossByGoods(const TDialect &d) {
    const QString arm = QStringLiteral("SELECT b.SpCode, b.SpName, b.SpKg, b.SpDw, %1b.SpQty AS Qty, %1b.SpMoney AS "
                                       "Amount, %1COALESCE(b.CosMoney, 0) AS Cost FROM %2 a JOIN %2_2 b ON "
                                       "%4=%5 WHERE a.IsSH=%3 AND a.dDate>=:f AND a.dDate<:t");
    // On the server the lines are found through their index of the code's key (citext compares
    // by lowering both sides at every comparison).
    const QString lineKey = d.CodeKey(QStringLiteral("b.BillCode")), headKey = d.CodeKey(QStringLiteral("a.BillCode"));
    return QStringLiteral("SELECT SpCode, SpName, SpKg, SpDw, SUM(Qty), SUM(Amount), SUM(Cost), SUM(Amount)-SUM(Cost) "
                          "FROM (%1 UNION ALL %2) g GROUP BY SpCode, SpName, SpKg, SpDw")
        .arg(arm.arg(QString(), QStringLiteral("SXCH"), d.Bool(true), lineKey, headKey),
             arm.arg(QStringLiteral("-"), QStringLiteral("SXTH"), d.Bool(true), lineKey, headKey));
}

// Stock rows for every goods in each warehouse, with a costed quantity and its money.
void FillStock(Tdm &dm, int warehouses) {
    const QSqlDatabase db = dm.ADOCon();
    for (int w = 3; w <= warehouses; ++w)
        TQuery(db, QStringLiteral("INSERT INTO ZlCKInfo (CKName) VALUES (:n)")).Bind("n", QStringLiteral("仓库%1").arg(w)).Exec();
    TQuery::ExecText(db, QStringLiteral("DELETE FROM StockInfo"));
    TQuery::ExecText(db, QStringLiteral("INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpCount, SpCosQty, "
                                        "SpMoney) SELECT c.ID, g.SpCode, g.SpName, g.SpKg, g.SpDw, 10 + c.ID, 12 + c.ID, "
                                        "(12 + c.ID) * g.SpPrice FROM ZlSpInfo g CROSS JOIN ZlCKInfo c"));
    if (dm.Dialect().IsServer())
        TQuery::ExecText(db, QStringLiteral("ANALYZE"));
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int goods = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000;
    const QDate first(2025, 1, 1);
    TBenchTable table;
    TBenchGoals goals;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QSqlDatabase db = dm.ADOCon();
        // Sales and a tenth as many returns, every one audited at a cost of four fifths of its
        // amount; 12,500 purchase bills of which 10,000 audited and none paid; five warehouses
        // holding every goods.
        table.Add(engine, QStringLiteral("fill %1 goods, %2 sales lines, 12,500 purchase bills").arg(goods).arg(lines),
                  TimeMs([&] {
                      TBenchData::Fill(dm, goods);
                      TBenchData::FillBills(dm, QStringLiteral("SXCH"), lines / 10 * 9, 10, first, 12);
                      TBenchData::FillBills(dm, QStringLiteral("SXTH"), lines / 10, 10, first, 12);
                      for (const char *t : {"SXCH", "SXTH"}) {
                          TQuery::ExecText(db, QStringLiteral("UPDATE %1 SET IsSH=TRUE").arg(QLatin1String(t)));
                          TQuery::ExecText(db, QStringLiteral("UPDATE %1_2 SET CosMoney=ROUND(SpMoney*0.8, 4), "
                                                              "CosPrice=ROUND(SpPrice*0.8, 4)")
                                                   .arg(QLatin1String(t)));
                      }
                      TBenchData::FillBills(dm, QStringLiteral("CKJH"), 125000, 10, first, 12);
                      FillStock(dm, 5);
                  }));
        const QString hand = HandGrossByGoods(dm.Dialect());
        for (const bool year : {false, true}) {
            const QDate from = year ? QDate(2025, 1, 1) : QDate(2025, 6, 1);
            const QDate to = year ? QDate(2025, 12, 31) : QDate(2025, 6, 30);
            const QString span = year ? QStringLiteral("a year") : QStringLiteral("a month");
            goals.Ratio(engine, QStringLiteral("gross profit by goods, %1, against by hand").arg(span),
                        [&] { PageOpen(dm, QStringLiteral("TfrmMLSp"), from, to); },
                        [&] { RawRun(db, hand, from, to); }, 1.5, 3);
            goals.Within(engine, QStringLiteral("gross profit by goods, %1").arg(span),
                         [&] { PageOpen(dm, QStringLiteral("TfrmMLSp"), from, to); }, year ? 2000 : 200, 3);
        }
        const QDate asOf(2025, 12, 31);
        goals.Within(engine, QStringLiteral("payables by age of 10,000 open bills"),
                     [&] { PageOpen(dm, QStringLiteral("TfrmAgeYF"), QDate(2025, 12, 1), asOf); }, 200);
        table.Add(engine, QStringLiteral("open bills of the payables, every one listed"),
                  TimeMs([&] { PageOpen(dm, QStringLiteral("TfrmAgeYFBill"), QDate(2025, 12, 1), asOf); }));
        goals.Within(engine, QStringLiteral("stock view of 100,000 stock rows: count, screen, value sum"),
                     [&] {
                         TGridSource src(db, TStockView::Rows(dm.Dialect()));
                         src.SetWhere(TStockView::AllRows());
                         src.SetSumFields({QStringLiteral("SpCount"), QStringLiteral("StockMoney")});
                         src.Open();
                         src.Rows(0, Screen);
                         src.Sums({QStringLiteral("StockMoney")});
                     },
                     300);
        goals.Within(engine, QStringLiteral("stock value by warehouse of 100,000 stock rows"),
                     [&] { PageOpen(dm, QStringLiteral("TfrmStockMoneyCK"), asOf, asOf); }, 300);
        goals.Within(engine, QStringLiteral("stock value by goods class of 100,000 stock rows"),
                     [&] { PageOpen(dm, QStringLiteral("TfrmStockMoneyClass"), asOf, asOf); }, 300);
    });
    table.Print(QStringLiteral("the owner's figures: filling and other steps"));
    goals.Print(QStringLiteral("the owner's figures"));
    return 0;
}
