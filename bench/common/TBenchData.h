#pragma once

#include "shell/Tdm.h"

#include <QElapsedTimer>
#include <functional>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// Large account sets for the benchmarks. An empty account set in a temporary program folder,
// as an SQLite file or as a PostgreSQL database (dropped again at the end), opened through the
// data module; the server comes from WMS_BENCH_PGHOST/PORT/USER/PASSWORD, or from the test
// suite's WMS_TEST_PG... values when those are set.
class TBenchAccount {
public:
    explicit TBenchAccount(const QString &engine);
    ~TBenchAccount();

    // "sqlite", and "pg" when a server is configured; WMS_BENCH_ENGINES (comma-separated) keeps
    // only those it names.
    static QStringList Engines();
    // Runs work on a fresh account set of every engine in turn. An account set that cannot be
    // made, or a database error out of work, is printed and leaves that engine out.
    static void ForEachEngine(const std::function<void(TBenchAccount &)> &work);

    bool Ok() const { return FOk; }
    const QString &Error() const { return FError; }
    const QString &Engine() const { return FEngine; }
    Tdm &Dm() { return *FDm; }
    const QString &DbName() const { return FDbName; }

private:
    QString FEngine;
    QTemporaryDir FDir;
    QString FDbName;
    std::unique_ptr<Tdm> FDm;
    bool FOk = false;
    QString FError;
};

// The server the benchmarks use (WMS_BENCH_PG..., else WMS_TEST_PG...).
namespace TBenchServer {
QString Host();
int Port();
QString User();
QString Password();
} // namespace TBenchServer

// Fills an empty account set: goods in a class tree of a few hundred classes (three levels),
// a tenth as many partners in their own classes, staff in departments, two warehouses. The
// same data on every run (a fixed pseudo-random sequence); one transaction, rows inserted in
// batches through prepared statements; on the server the tables are analysed afterwards, as its
// autovacuum soon would. Bills are for later benchmarks to add. Throws TDbError.
namespace TBenchData {
struct TCounts {
    int Goods = 0;
    int GoodsClasses = 0;
    int Partners = 0;
    int Employees = 0;
    int Warehouses = 0;
};
TCounts Fill(Tdm &dm, int goods);
// A word that occurs in about one goods name in fifty, for searches.
QString SearchWord();
// Purchase receipts (CKJH with their CKJH_2 lines) over the goods and suppliers of Fill: `lines`
// lines in bills of `perBill` lines, spread evenly over `months` months from `firstMonth`, four in
// five audited. Codes follow the program's numbering (JH.yyyyMMdd-00001). Returns the
// number of bills. Throws TDbError.
int FillReceipts(Tdm &dm, int lines, int perBill, const QDate &firstMonth, int months);
// The same for another bill type with priced goods lines (purchases, sales and their returns,
// requisitions, production): partners for the trade bills, one of eight departments for the
// others. Throws TDbError.
int FillBills(Tdm &dm, const QString &billTable, int lines, int perBill, const QDate &firstMonth, int months);
} // namespace TBenchData

// Milliseconds of named steps per engine, printed as a small table.
class TBenchTable {
public:
    void Add(const QString &engine, const QString &step, double ms);
    void Print(const QString &title, const QString &unit = QStringLiteral("milliseconds")) const;

private:
    QStringList FEngines;
    QStringList FSteps;
    QHash<QPair<QString, QString>, double> FMs;
};

// Work measured against a goal: either a ratio to the raw work it stands for (the same reads and
// writes by hand) or a time. Each side is timed several times, the two sides alternating which
// runs first, and the medians are compared. Print() shows one table (work, ours, raw, ratio,
// goal, met) and ends with "N met, M missed"; every row is also printed as a line starting with
// "RESULT" and tab-separated fields, for bench/run to gather.
class TBenchGoals {
public:
    void Ratio(const QString &engine, const QString &work, const std::function<void()> &ours,
               const std::function<void()> &raw, double maxRatio, int runs = 5);
    void Within(const QString &engine, const QString &work, const std::function<void()> &ours, double maxMs,
                int runs = 5);
    // A goal that says "under": the median must be strictly below maxMs.
    void Below(const QString &engine, const QString &work, const std::function<void()> &ours, double maxMs,
               int runs = 5);
    // Medians measured elsewhere (steps that cannot be repeated alone, or one engine against the
    // other): strictly below a time, or at most a ratio of a reference.
    void AddBelow(const QString &engine, const QString &work, double ours, double maxMs);
    void AddRatio(const QString &engine, const QString &work, double ours, double reference, double maxRatio);
    // A time the caller measured itself (work that needs untimed steps between its runs),
    // strictly below maxMs.
    void Measured(const QString &engine, const QString &work, double ms, double maxMs);
    void Print(const QString &title) const;
    int Missed() const;

private:
    struct TRow {
        QString Engine, Work;
        double Ours = 0, Raw = -1, Goal = 0;
        bool IsRatio = false;
        bool Strict = false;
        bool Met() const { return IsRatio ? Ours <= Goal * Raw : Strict ? Ours < Goal : Ours <= Goal; }
        QString GoalText() const;
    };
    QList<TRow> FRows;
};

struct TReportMember;
// The field names of a report page's footer columns.
QStringList FooterFields(const TReportMember &m);

// The process's resident memory in KB (0 when it cannot be read).
long ResidentKb();

// The median of runs timings of work, in milliseconds.
double MedianMs(int runs, const std::function<void()> &work);

// Runs work and returns its milliseconds.
template <typename F> double TimeMs(F work) {
    QElapsedTimer t;
    t.start();
    work();
    return double(t.nsecsElapsed()) / 1e6;
}
