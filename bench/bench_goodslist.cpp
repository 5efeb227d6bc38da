// The goods list page (商品资料管理) on a large account set: the page's own statement through the
// row source, as its grid reads it: opening (count and the first screen), a top class of the
// tree with its subclasses, contains searches on the name and the code, the first character of a
// name; then a title click on every column the page shows, with the middle of that order and the
// pages after it, against their goals (see TBenchSort). Each step is the median of several runs.
// Usage: bench_goodslist [goods] [runs], defaults 100000 and 5 (a million: the goals among
// 1,000,000 rows); the server row runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a
// PostgreSQL server.
#include "TBenchData.h"
#include "TBenchSort.h"
#include "basedata/TBaseInfo.h"
#include "basedata/TClassTree.h"
#include "listing/TGridSource.h"
#include "datastore/TQuery.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int ScreenRows = 40; // rows the page shows at once

double Median(int runs, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(TimeMs(work));
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A refresh of the page: the condition replaces the last one, the statement runs and the first
// screen is read.
void Refresh(TGridSource &src, const TSqlText &where) {
    src.SetWhere(where);
    src.Open();
    src.Rows(0, ScreenRows);
}

TSqlText Search(const TBaseInfo::TMember &m, const TDialect &dialect, const QString &field,
                const QString &key) {
    TSqlText where;
    const TResult r = TBaseInfo::SearchCondition(m, dialect, field, key, false, where);
    if (!r)
        throw TDbError(r.Message);
    return where;
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    const int runs = qMax(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);
    TBenchTable table;
    TBenchGoals goals;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        table.Add(engine, QStringLiteral("fill %1 goods").arg(goods),
                  TimeMs([&] { TBenchData::Fill(acc.Dm(), goods); }));
        const TDialect &dialect = acc.Dm().Dialect();
        const TBaseInfo::TMember &m = TBaseInfo::Member(QStringLiteral("Sp"));
        const QList<TClassTree::TClassRow> classes =
            TClassTree::Load(acc.Dm(), QStringLiteral("ZlSpClass"));
        const QString topClass = TBaseInfo::ClassCondition(classes, classes.first().MainID);

        TGridSource src(acc.Dm().ADOCon(), TRowQuery{TBaseInfo::BaseSql(m), {m.RowKey}});
        table.Add(engine, "open: count + first screen", Median(runs, [&] { Refresh(src, QString()); }));
        const int all = src.RowCount();
        table.Add(engine, "class: top class with its subclasses",
                  Median(runs, [&] { Refresh(src, topClass); }));
        const int inTop = src.RowCount();
        const TSqlText byName = Search(m, dialect, QStringLiteral("SpName"), TBenchData::SearchWord());
        table.Add(engine, "search: name contains a word", Median(runs, [&] { Refresh(src, byName); }));
        const int found = src.RowCount();
        const TSqlText byCode = Search(m, dialect, QStringLiteral("SpCode"), QStringLiteral("0123"));
        table.Add(engine, "search: code contains digits", Median(runs, [&] { Refresh(src, byCode); }));
        const TSqlText byLetters = Search(m, dialect, QStringLiteral("SpCode"), QStringLiteral("sp00123"));
        table.Add(engine, "search: code contains letters and digits",
                  Median(runs, [&] { Refresh(src, byLetters); }));
        const TSqlText firstChar =
            Search(m, dialect, QStringLiteral("SpName"), TBenchData::SearchWord().left(1));
        table.Add(engine, "search: first character of a name",
                  Median(runs, [&] { Refresh(src, firstChar); }));
        // Every column the page shows can be sorted by a title click.
        Refresh(src, QString());
        QStringList sortable;
        for (const TBaseInfo::TListColumn &c : m.Columns)
            if (!c.Hidden)
                sortable << c.Field;
        TBenchSort::Measure(goals, engine, QStringLiteral("goods page"), src, sortable, runs);
        std::printf("%s: %d goods, %d in the top class, name search found %d\n", qPrintable(engine), all,
                    inTop, found);
    });
    table.Print(
        QStringLiteral("Goods list page (TBaseInfo goods member through TGridSource), median of %1 runs")
            .arg(runs));
    goals.Print(QStringLiteral("Goods list page: title clicks against their goals"));
    return 0;
}
