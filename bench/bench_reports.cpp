// The report pages among a million bill lines per family (purchases, sales, requisitions,
// production): a month's and a year's summary and detail as the page opens them (row count,
// the first screen, the footer sums), each against the raw statement run alone with every row
// read (what loading the whole result costs), medians of five runs that alternate which runs
// first. Goals: a month's first screen under 100 ms and at most 1.5 times the raw statement, a
// year's under a second, the last screen of a year's detail under 100 ms. Resident memory is
// printed after each family.
//
//   bench_reports [lines per family] [goods]     (defaults 1000000 and 20000)
//
// The server column runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "listing/TGridSource.h"
#include "datastore/TQuery.h"
#include "reports/TQueryReport.h"
#include "reports/TReportMembers.h"
#include "datastore/TGlobals.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <cstdio>
#include <unistd.h>
#include <algorithm>

namespace {

constexpr int Screen = 40; // rows a report shows at once

// The page's run: count, the first screen, the footer.
int PageOpen(TGridSource &src, const TSqlCondition &cond, const QStringList &sums) {
    src.SetWhere(cond.Text, cond.Binds);
    src.SetSumFields(sums); // as the page's footer tells it
    src.Open();
    src.Rows(0, Screen);
    src.Sums(sums);
    return src.RowCount();
}

// The statement alone, every value of every row read, as the page has them.
void RawRun(const QSqlDatabase &db, const QString &sql, const TSqlCondition &cond) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        throw TDbError(q.lastError().text());
    for (const auto &[name, value] : cond.Binds)
        q.bindValue(name, value);
    if (!q.exec())
        throw TDbError(q.lastError().text());
    const int columns = q.record().count();
    while (q.next())
        for (int i = 0; i < columns; ++i)
            q.value(i);
}

struct TFamily {
    const char *Name;
    const char *Table;
    const char *Summary;
    const char *Detail;
};

double Median(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

constexpr int Runs = 5;

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int lines = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int goods = argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 20000;
    const TFamily families[] = {
        {"purchase", "CKJH", "TfrmGYGHSum", "TfrmGYGHDetail"},
        {"sales", "SXCH", "TfrmSPSXSum", "TfrmKHSXDetail"},
        {"requisition", "LRCH", "TfrmDeptLRCKSum", "TfrmDeptLRCKDetail"},
        {"production", "SCRK", "TfrmDeptSCSum", "TfrmDeptSCDetail"},
    };
    const QDate first(2025, 1, 1);
    TBenchTable table;
    TBenchGoals goals;
    TBenchTable memory;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        Tdm &dm = acc.Dm();
        const QSqlDatabase db = dm.ADOCon();
        table.Add(engine, QStringLiteral("fill %1 goods, 4 x %2 bill lines").arg(goods).arg(lines), TimeMs([&] {
                      TBenchData::Fill(dm, goods);
                      for (const TFamily &f : families)
                          TBenchData::FillBills(dm, QString::fromLatin1(f.Table), lines, 10, first, 12);
                  }));
        const long base = ResidentKb();
        for (const TFamily &f : families) {
            for (const char *form : {f.Summary, f.Detail}) {
                const TReportMember &m = *TReportMembers::Find(QString::fromLatin1(form));
                const QStringList sums = FooterFields(m);
                TGridSource src(db, m.BaseSql(dm.Dialect()));
                src.SetReadWhole(m.ReadWhole());
                const QString what = QStringLiteral("%1 %2").arg(QString::fromLatin1(f.Name), m.Caption);
                for (const bool year : {false, true}) {
                    TReportConditions c;
                    c.First = year ? QDate(2025, 1, 1) : QDate(2025, 6, 1);
                    c.Last = year ? QDate(2025, 12, 31) : QDate(2025, 6, 30);
                    const TSqlCondition cond = TQueryReport::Condition(dm.Dialect(), m.Shape, c);
                    const QString raw = src.StatementWithout() + cond.Text;
                    int rows = 0;
                    const QString step = what + (year ? QStringLiteral(": a year") : QStringLiteral(": a month"));
                    // The page and the raw statement alternate which runs first.
                    QList<double> ours, alone, last;
                    for (int run = 0; run < Runs; ++run) {
                        const auto page = [&] { ours << TimeMs([&] { rows = PageOpen(src, cond, sums); }); };
                        const auto statement = [&] { alone << TimeMs([&] { RawRun(db, raw, cond); }); };
                        if (run % 2 == 0) {
                            page();
                            statement();
                        } else {
                            statement();
                            page();
                        }
                        if (year && !m.ReadWhole()) {
                            PageOpen(src, cond, sums);
                            last << TimeMs([&] { src.Rows(qMax(0, rows - Screen), Screen); });
                        }
                    }
                    const double oursMs = Median(ours), rawMs = Median(alone);
                    table.Add(engine, step + QStringLiteral(" (%1 rows)").arg(rows), oursMs);
                    table.Add(engine, step + QStringLiteral(", raw"), rawMs);
                    goals.AddBelow(engine, step + QStringLiteral(", first screen"), oursMs, year ? 1000 : 100);
                    if (!year)
                        goals.AddRatio(engine, step + QStringLiteral(", against the raw statement"), oursMs, rawMs,
                                       1.5);
                    if (!last.isEmpty())
                        goals.AddBelow(engine, step + QStringLiteral(", last screen"), Median(last), 100);
                }
            }
            memory.Add(engine, QStringLiteral("after the %1 reports").arg(QString::fromLatin1(f.Name)),
                       double(ResidentKb() - base));
        }
    });
    table.Print(QStringLiteral("report pages"));
    memory.Print(QStringLiteral("resident memory growth after filling"), QStringLiteral("KB"));
    goals.Print(QStringLiteral("report pages against their goals"));
    return 0;
}
