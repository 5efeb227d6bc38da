// The purchase-receipt register among a million bill lines: opening a month (row count, the
// first page, the footer sum), scrolling to its end, opening a whole year, the year sorted by
// supplier with pages far from both ends, a title click on every column the register shows over
// every bill (see TBenchSort), one bill loaded for its entry window, and an audit + un-audit of a
// draft, each against the raw SQL of the same reads and writes. Resident memory is printed after
// each step: it must not grow with the data.
//
//   bench_register [lines] [goods] [lines per bill]     (defaults 1000000, 20000 and 10: 100,000
//   bills; a million bills of one line each for the goals among 1,000,000 rows)
//
// The server row runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "TBenchRaw.h"
#include "TBenchSort.h"
#include "bills/TBillSearch.h"
#include "bills/TBillStore.h"
#include "listing/TGridSource.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QCoreApplication>
#include <QFile>
#include <cstdio>
#include <unistd.h>
#include "shell/Tdm.h"

namespace {

constexpr int Page = 40; // rows a register shows at once

// What the register issues for a period, written by hand: count, first page by code, the sum.
void RawOpen(const QSqlDatabase &db, const QString &where) {
    {
        TQuery n(db, "SELECT COUNT(*) FROM CKJH" + where);
        n.Exec();
        n.Next();
    }
    {
        TQuery page(db, "SELECT * FROM CKJH" + where + " ORDER BY BillCode LIMIT " + QString::number(Page));
        page.Exec();
        while (page.Next())
            page.Value(0);
    }
    TQuery sum(db, "SELECT SUM(BillMoney) FROM CKJH" + where);
    sum.Exec();
    sum.Next();
}

QString FirstDraft(const QSqlDatabase &db, const QString &where) {
    TQuery q(db, "SELECT BillCode FROM CKJH" + where + " AND IsSH=:f ORDER BY BillCode LIMIT 1");
    q.Bind(QStringLiteral("f"), false).Exec();
    return q.Next() ? q.Text(QStringLiteral("BillCode")) : QString();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int goods = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000;
    const int perBill = qMax(1, argc > 3 ? QString::fromLocal8Bit(argv[3]).toInt() : 10);
    const TBillTypeInfo &type = *FindBillType(QStringLiteral("CKJH"));
    // Two years of bills that end with last month: today's numbering is the program's own.
    const QDate today = QDate::currentDate();
    const QDate first = QDate(today.year(), today.month(), 1).addMonths(-24);
    TBenchTable table;
    TBenchGoals goals;
    TBenchTable memory;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QSqlDatabase db = dm.ADOCon();
        ActiveSession().sUserName = QStringLiteral("bench");
        int bills = 0;
        table.Add(engine, QStringLiteral("fill %1 goods, %2 bill lines").arg(goods).arg(lines), TimeMs([&] {
                      TBenchData::Fill(dm, goods);
                      bills = TBenchData::FillReceipts(dm, lines, perBill, first, 24);
                  }));
        const long base = ResidentKb();
        memory.Add(engine, QStringLiteral("after filling"), 0);

        // A month in the middle of the data, as the register opens it.
        TSearchObj month;
        month.BeginDate = first.addMonths(14);
        month.EndDate = first.addMonths(15).addDays(-1);
        const QString monthWhere = TBillSearch::Condition(type, dm.Dialect(), month).Sql(); // no values
        // The register's own statement and key, as its window builds its list.
        TGridSource src(db, TRowQuery{TBillSearch::BaseStatement(type), {QStringLiteral("BillCode")}});
        src.SetSumFields({QStringLiteral("BillMoney")}); // as the register's footer tells it
        table.Add(engine, "register: open a month (count, first page, sum)", TimeMs([&] {
                      src.SetWhere(monthWhere);
                      src.Open();
                      src.Rows(0, Page);
                      src.Sums({QStringLiteral("BillMoney")});
                  }));
        table.Add(engine, "  raw SQL of the same reads", TimeMs([&] { RawOpen(db, monthWhere); }));
        const int monthRows = src.RowCount();
        table.Add(engine, "register: scroll to the month's end",
                  TimeMs([&] { src.Rows(src.RowCount() - Page, Page); }));
        memory.Add(engine, QStringLiteral("month open"), double(ResidentKb() - base));

        TSearchObj year;
        year.BeginDate = first.addMonths(12);
        year.EndDate = first.addMonths(24).addDays(-1);
        const QString yearWhere = TBillSearch::Condition(type, dm.Dialect(), year).Sql();
        table.Add(engine, "register: open a year", TimeMs([&] {
                      src.SetWhere(yearWhere);
                      src.Open();
                      src.Rows(0, Page);
                      src.Sums({QStringLiteral("BillMoney")});
                  }));
        table.Add(engine, "  raw SQL of the same reads", TimeMs([&] { RawOpen(db, yearWhere); }));
        table.Add(engine, "register: year, last page", TimeMs([&] { src.Rows(src.RowCount() - Page, Page); }));
        // Sorted by supplier (a title click): the first page, then pages far from both ends.
        table.Add(engine, "register: year sorted by supplier, first page", TimeMs([&] {
                      src.SetOrder(QStringLiteral("UnitCode"), false);
                      src.Rows(0, Page);
                  }));
        table.Add(engine, "register: year sorted by supplier, the first page in the middle",
                  TimeMs([&] { src.Rows(src.RowCount() / 2, Page); }));
        int jump = 0;
        goals.Within(engine, QStringLiteral("register: a year sorted by supplier, any page in the middle"), [&] {
            jump += 7919;
            src.Rows(TGridSource::PageRows * 3 + jump % (src.RowCount() - TGridSource::PageRows * 6), Page);
        }, 20);
        src.SetOrder(QString(), false);
        memory.Add(engine, QStringLiteral("year open, last page read"), double(ResidentKb() - base));

        // Every column the register shows sorted by a title click, over every bill.
        src.SetWhere(QString());
        src.Open();
        src.Rows(0, Page);
        QStringList sortable;
        for (const TRegisterColumn &c : type.RegisterColumns)
            if (!c.Hidden)
                sortable << c.Field;
        TBenchSort::Measure(goals, engine, QStringLiteral("register"), src, sortable, 5);
        memory.Add(engine, QStringLiteral("after the title clicks"), double(ResidentKb() - base));

        TBillStore store(dm, type);
        const QString draft = FirstDraft(db, monthWhere);
        table.Add(engine, "entry window: load one bill", TimeMs([&] { store.Load(draft); }));
        table.Add(engine, "audit + un-audit a 10-line draft", TimeMs([&] {
                      const TResult a = store.Audit(draft, TAuditSource::Register);
                      const TResult u = store.UnAudit(draft);
                      if (!a.Ok || !u.Ok)
                          std::fprintf(stderr, "audit: %s%s\n", qPrintable(a.Message), qPrintable(u.Message));
                  }));
        table.Add(engine, "  raw SQL of the same writes", TimeMs([&] {
                      TBenchRaw::Audit(db, type, draft, +1);
                      TBenchRaw::Audit(db, type, draft, -1);
                  }));
        memory.Add(engine, QStringLiteral("after the audits"), double(ResidentKb() - base));
        std::printf("%s: %d bills, %d lines; the month %s holds %d bills\n", qPrintable(engine), bills, lines,
                    qPrintable(month.BeginDate.toString(QStringLiteral("yyyy-MM"))), monthRows);
    });
    table.Print(QStringLiteral("purchase-receipt register"));
    memory.Print(QStringLiteral("resident memory growth after filling"), QStringLiteral("KB"));
    goals.Print(QStringLiteral("purchase-receipt register"));
    return 0;
}
