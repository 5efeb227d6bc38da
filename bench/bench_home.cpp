// The home page's figures: every figure of the panel among a million audited and draft bill
// lines (purchases, sales and their returns over the last twelve months) with the stock the
// ledger keeps for them, each under 200 ms (the median of five runs); and on the demo company
// the panel read and drawn as the home page shows it.
//
//   bench_home [lines] [goods]     (defaults 1000000 and 100000)
//
// The server column runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "admin/TRights.h"
#include "reports/THomeFigures.h"
#include "shell/THomePanel.h"
#include "stock/TStockLedger.h"
#include "tools/TDemoData.h"

#include <QApplication>
#include <QPixmap>
#include <cstdio>
#include "datastore/TClock.h"

int main(int argc, char **argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int goods = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 100000;
    using namespace THomeFigures;
    TBenchTable table;
    TBenchGoals goals;

    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QDate today = TClock::Now().date();
        TDemoData::Fill(dm);
        goals.Within(
            engine, QStringLiteral("demo company: every figure"), [&] { Load(dm, TMenuRights(), today); },
            200);
        THomePanel panel({});
        panel.resize(460, 900);
        goals.Within(
            engine, QStringLiteral("demo company: the panel read and drawn"),
            [&] {
                panel.Refresh();
                panel.grab();
            },
            200);
    });

    // Four in five lines on the selling and buying bills, a fifth on their returns.
    const QList<QPair<const char *, int>> mix = {{"CKJH", 4}, {"CKTH", 1}, {"SXCH", 4}, {"SXTH", 1}};
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QDate today = TClock::Now().date();
        const QDate first = QDate(today.year(), today.month(), 1).addMonths(-11);
        table.Add(engine, QStringLiteral("fill %1 goods, %2 bill lines").arg(goods).arg(lines), TimeMs([&] {
                      TBenchData::Fill(dm, goods);
                      for (const auto &[t, share] : mix)
                          TBenchData::FillBills(dm, QString::fromLatin1(t), lines / 10 * share, 10, first,
                                                12);
                      TStockLedger::Recount(dm);
                  }));
        const QList<QPair<QString, std::function<void()>>> figures = {
            {QStringLiteral("sales by month"), [&] { Sales(dm, today); }},
            {QStringLiteral("purchases by month"), [&] { Purchases(dm, today); }},
            {QStringLiteral("best sellers this month"), [&] { BestSellers(dm, today); }},
            {QStringLiteral("stock value by class"), [&] { StockValue(dm); }},
            {QStringLiteral("stock warnings"), [&] { StockWarnings(dm); }},
            {QStringLiteral("receivables and payables"), [&] { PartnerMoney(dm); }},
        };
        for (const auto &[name, work] : figures)
            goals.Below(engine, QStringLiteral("%1 among %2 bill lines").arg(name).arg(lines), work, 200);
        goals.Within(
            engine, QStringLiteral("every figure among %1 bill lines").arg(lines),
            [&] { Load(dm, TMenuRights(), today); }, 1000);
    });
    table.Print(QStringLiteral("home page data"));
    goals.Print(QStringLiteral("home page figures"));
    return 0;
}
