// The stock pages among a million audited bill lines over 100,000 goods: the stock view's first
// screen (row count, the first rows, the footer sum) for every row, a goods class and a
// warehouse; the recount against one hand-written GROUP BY pass over the same lines; the goods
// movement report's month against its raw statement; and on a company of 10,000 goods the whole
// stock view read at once (export, printing). Resident memory is printed after each step: it
// must not grow with the data.
//
//   bench_stock [lines] [goods]     (defaults 1000000 and 100000)
//
// The server column runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "basedata/TClassTree.h"
#include "catalogue/TBillTypes.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "reports/TQueryReport.h"
#include "reports/TReportMembers.h"
#include "stock/TStockLedger.h"
#include "stock/TStockView.h"

#include <QCoreApplication>
#include <QSqlError>
#include <QSqlQuery>
#include <cstdio>

namespace {

constexpr int Screen = 40; // rows a page shows at once

// The page's first screen: count, the first rows, the footer.
int FirstScreen(TGridSource &src, const QString &sumField) {
    src.SetSumFields({sumField}); // as the grid tells it for its footer
    src.Open();
    src.Rows(0, Screen);
    src.Sums({sumField});
    return src.RowCount();
}

// A statement alone, every row read.
int ReadAll(const QSqlDatabase &db, const QString &sql, const QList<QPair<QString, QVariant>> &binds = {}) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TDbError(q.lastError().text());
    for (const auto &[name, value] : binds)
        q.bindValue(name, value);
    if (!q.exec())
        throw TDbError(q.lastError().text());
    int n = 0;
    while (q.next()) {
        q.value(0);
        ++n;
    }
    return n;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int goods = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    // Receipts bring the goods in, the other types move them about.
    const QList<QPair<const char *, int>> mix = {{"CKJH", 4}, {"SXCH", 3}, {"LRCH", 1}, {"SCRK", 1}, {"SXTH", 1}};
    const QDate first(2025, 1, 1);
    TBenchTable table;
    TBenchTable memory;
    TBenchGoals goals;
    // Goods and bills of the mix, every bill audited: the ledger holds what they moved.
    const auto fillAudited = [&](Tdm &dm, int goodsCount, int lineCount) {
        TBenchData::Fill(dm, goodsCount);
        for (const auto &[t, share] : mix)
            TBenchData::FillBills(dm, QString::fromLatin1(t), lineCount / 10 * share, 10, first, 12);
        for (const TBillTypeInfo &t : BillTypes())
            if (t.HasStockEffect())
                TQuery::ExecText(dm.ADOCon(), QStringLiteral("UPDATE %1 SET IsSH=TRUE").arg(t.Table));
        // A tenth of the goods sold by the carton of 24 as well, which the stock view shows.
        TQuery::ExecText(dm.ADOCon(), QStringLiteral("INSERT INTO ZlSpUnit (SpCode, UnitName, UnitRate) SELECT SpCode, "
                                                     "'箱', 24 FROM ZlSpInfo WHERE SpCode LIKE '%3'"));
    };
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QSqlDatabase db = dm.ADOCon();
        table.Add(engine, QStringLiteral("fill %1 goods, %2 bill lines").arg(goods).arg(lines),
                  TimeMs([&] { fillAudited(dm, goods, lines); }));
        const long base = ResidentKb();
        TStockLedger::Recount(dm); // the rows made
        int groups = 0;
        const QString groupBy = QStringLiteral("SELECT wh, code, SUM(qty) FROM (") + TStockLedger::MovementsSql(dm.Dialect()) +
                                QStringLiteral(") m GROUP BY wh, code");
        // A sound ledger but for a tenth of its rows gone astray, before each recount.
        const QString astray = QStringLiteral("UPDATE StockInfo SET SpCount=SpCount+1 WHERE SpCode LIKE '%7'");
        goals.Ratio(engine, QStringLiteral("recount against one GROUP BY pass"),
                    [&] {
                        TQuery::ExecText(db, astray);
                        TStockLedger::Recount(dm);
                    },
                    [&] {
                        TQuery::ExecText(db, astray);
                        groups = ReadAll(db, groupBy);
                    },
                    1.5);
        TStockLedger::Recount(dm);
        // The timings above rewrote a tenth of the stock rows a dozen times over; the server's
        // autovacuum clears such a churn of dead rows within a minute, as it is done here at once.
        if (dm.Dialect().IsServer())
            TQuery::ExecText(db, QStringLiteral("VACUUM ANALYZE StockInfo"));
        memory.Add(engine, QStringLiteral("after the recount"), double(ResidentKb() - base));

        // The stock view: every row, a class with the classes below it, a warehouse.
        const QList<TClassTree::TClassRow> classes = TClassTree::Load(dm, QStringLiteral("ZlSpClass"));
        const QString someClass = TClassTree::DescendantIds(classes, classes.value(0).MainID);
        TGridSource view(db, TStockView::Rows(dm.Dialect()));
        view.SetRowFiller(TStockView::UnitCounts()); // as the window shows the count in units
        const QList<QPair<QString, TSqlText>> listings = {
            {QStringLiteral("stock view: every row"), TStockView::AllRows()},
            {QStringLiteral("stock view: a class and those below (%1 ids)").arg(someClass.count(',') + 1),
             TStockView::ClassRows(someClass)},
            {QStringLiteral("stock view: a warehouse"), TStockView::WarehouseRows(QStringLiteral("1)w"))},
        };
        for (const auto &[step, where] : listings) {
            view.SetWhere(where);
            int rows = 0;
            goals.Within(engine, step + QStringLiteral(", first screen"),
                         [&] { rows = FirstScreen(view, QStringLiteral("SpCount")); }, 50);
            table.Add(engine, step + QStringLiteral(", last screen (%1 rows)").arg(rows),
                      TimeMs([&] { view.Rows(qMax(0, rows - Screen), Screen); }));
            // Every row in one pass, as export and printing read them.
            table.Add(engine, step + QStringLiteral(", every row read (export)"), TimeMs([&] {
                          const auto next = view.ReadAll();
                          QVariantList row;
                          while (next(row)) {
                          }
                      }));
        }
        memory.Add(engine, QStringLiteral("after the stock view"), double(ResidentKb() - base));

        // The goods movement report: a month.
        const TReportMember &m = *TReportMembers::Find(QStringLiteral("TfrmInOutDetail"));
        TGridSource movements(db, m.BaseSql(dm.Dialect()));
        TReportConditions c;
        c.First = QDate(2025, 6, 1);
        c.Last = QDate(2025, 6, 30);
        const TSqlCondition cond = TQueryReport::Condition(dm.Dialect(), m.Shape, c);
        movements.SetWhere(cond.Text, cond.Binds);
        movements.SetOrder(m.OrderColumn, false); // as the page lists them
        int rows = 0;
        goals.Within(engine, QStringLiteral("movement report: a month, first screen"),
                     [&] { rows = FirstScreen(movements, QStringLiteral("库存变动")); }, 100);
        table.Add(engine, QStringLiteral("movement report: a month, every row read raw (%1 rows)").arg(rows),
                  TimeMs([&] { ReadAll(db, movements.StatementWithout() + cond.Text, cond.Binds); }));
        memory.Add(engine, QStringLiteral("after the movement report"), double(ResidentKb() - base));
        std::printf("%s: %d stock rows recounted\n", qPrintable(engine), groups);

        // A company of 10,000 goods: its whole stock view read at once, as export and printing do.
        TBenchAccount small(engine);
        if (!small.Ok())
            throw TDbError(small.Error());
        fillAudited(small.Dm(), 10000, 100000);
        TStockLedger::Recount(small.Dm());
        TGridSource whole(small.Dm().ADOCon(), TStockView::Rows(small.Dm().Dialect()));
        whole.SetRowFiller(TStockView::UnitCounts());
        whole.SetWhere(TStockView::AllRows());
        whole.Open();
        int read = 0;
        goals.Within(engine, QStringLiteral("stock view of 10,000 goods: every row read (%1 rows)").arg(whole.RowCount()), [&] {
            const auto next = whole.ReadAll();
            QVariantList row;
            for (read = 0; next(row);)
                ++read;
        }, 50);
    });
    table.Print(QStringLiteral("stock pages, other figures"));
    memory.Print(QStringLiteral("resident memory growth after filling"), QStringLiteral("KB"));
    goals.Print(QStringLiteral("stock pages"));
    return 0;
}
