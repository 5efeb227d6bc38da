// The goods picker's rows on a large account set: opening the picker (the goods in use, the
// first screen of rows; the picker counts on demand), choosing a class of the tree, a keyword
// search, the first character typed into the key box, and the pick itself. Each step is the
// median of several runs. The first search of a key in a new picker has a goal (under 10 ms among
// 1,000,000 goods, the median of runs each with a key of the same kind never searched before):
// keys of three or more characters with letters, of Chinese characters, of two and of one
// character, and a common code prefix and a code fragment whose goods all lie far along the code
// order (the search starts where the goods holding the key's pieces begin), each with how
// many goods it finds and the plain LIKE over every row beside it (which must show the same
// first screen and count).
// Usage: bench_picker [goods] [runs], defaults 1000000 and 5; the server row runs when
// WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "basedata/TClassTree.h"
#include "basedata/TPickers.h"
#include "catalogue/TSchema.h"
#include "listing/TGridSource.h"
#include "search/TSearchIndex.h"
#include "datastore/TDialect.h"
#include "datastore/TQuery.h"

#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr int ScreenRows = 40; // rows a picker shows at once

double Median(int runs, const std::function<void()> &work) {
    std::vector<double> ms;
    for (int i = 0; i < runs; ++i)
        ms.push_back(TimeMs(work));
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

// A step of the picker: the condition is set and the rows of the first screen are read, as the
// grid does when it shows them. A refusal or error ends the benchmark.
void Step(TPicker &p, const std::function<TResult()> &change) {
    const TResult r = change();
    if (!r)
        throw TDbError(r.Message);
    p.Source()->Rows(0, ScreenRows);
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 1000000;
    const int runs = qMax(1, argc > 2 ? QString::fromLocal8Bit(argv[2]).toInt() : 5);
    TBenchTable table;
    TBenchGoals goals;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        table.Add(engine, QStringLiteral("fill %1 goods").arg(goods),
                  TimeMs([&] { TBenchData::Fill(acc.Dm(), goods); }));
        // The first open of an account set made before the search index: the index is made and
        // filled from the goods already there.
        TSearchIndex::Drop(acc.Dm().ADOCon(), acc.Dm().Dialect());
        table.Add(engine, "first open of an older account set: search index added", TimeMs([&] {
                      TSchema::UpgradeAccountSet(acc.Dm().ADOCon(), acc.Dm().Dialect());
                  }));
        {
            // What the index costs on disk, beside the goods table itself.
            TQuery q(acc.Dm().ADOCon(),
                     acc.Dm().Dialect().IsServer()
                         ? QStringLiteral("SELECT pg_table_size('zlspinfo'), (SELECT sum(pg_relation_size(indexrelid)) "
                                          "FROM pg_index JOIN pg_class c ON c.oid = indexrelid WHERE indrelid = "
                                          "'zlspinfo'::regclass AND (c.relname LIKE '%chars' OR c.relname LIKE '%trgm')) "
                                          "+ pg_total_relation_size('zlspsearchstart')")
                         : QStringLiteral("SELECT (SELECT sum(pgsize) FROM dbstat WHERE name = 'ZlSpInfo'), "
                                          "(SELECT sum(pgsize) FROM dbstat WHERE name LIKE 'ZlSpSearch%')"));
            q.Exec();
            if (q.Next())
                std::printf("%s: goods table %.0f MB, its search index %.0f MB\n", qPrintable(engine),
                            q.Value(0).toDouble() / 1e6, q.Value(1).toDouble() / 1e6);
        }
        const QList<TClassTree::TClassRow> classes =
            TClassTree::Load(acc.Dm(), QStringLiteral("ZlSpClass"));
        const int top = classes.first().MainID;
        const QString topIds = TClassTree::DescendantIds(classes, top);
        const QString leafIds = TClassTree::DescendantIds(classes, classes.last().MainID);

        TPicker p(acc.Dm(), TPickerKind::Goods);
        // The picker counts its rows on demand: each step reads the first screen; the counts
        // printed come after the timing.
        table.Add(engine, "open: goods in use, first screen",
                  Median(runs, [&] { Step(p, [&] { return p.Open(); }); }));
        p.Source()->CountAll();
        const int inUse = p.RowCount();
        table.Add(engine, "class: top class with its subclasses",
                  Median(runs, [&] { Step(p, [&] { return p.ShowClass(topIds); }); }));
        p.Source()->CountAll();
        const int inTop = p.RowCount();
        table.Add(engine, "class: one leaf class",
                  Median(runs, [&] { Step(p, [&] { return p.ShowClass(leafIds); }); }));
        table.Add(
            engine, "search: name contains a word", Median(runs, [&] {
                Step(p, [&] { return p.Search(QStringLiteral("商品名称"), TBenchData::SearchWord()); });
            }));
        p.Source()->CountAll();
        const int found = p.RowCount();
        table.Add(engine, "search: code contains digits", Median(runs, [&] {
                      Step(p, [&] { return p.Search(QStringLiteral("商品编码"), "0123"); });
                  }));
        table.Add(engine, "search: code contains letters and digits", Median(runs, [&] {
                      Step(p, [&] { return p.Search(QStringLiteral("商品编码"), "sp00123"); });
                  }));
        table.Add(engine, "typing: first character of a name", Median(runs, [&] {
                      Step(p, [&] {
                          return p.Filter(QStringLiteral("商品名称"), TBenchData::SearchWord().left(1));
                      });
                  }));
        QString picked;
        table.Add(engine, "pick: the current row's code", Median(runs, [&] { p.Choose(0, picked); }));

        // The containing searches against their goal, each the first search of its key: every run
        // opens a new picker and searches a key of the same kind that no picker searched before
        // (a run's key is its run's entry of the list; the keys above are not among them). The
        // same search with the index switched off (count and first screen, as a list that counts
        // at once) must show the same rows.
        struct TKey {
            const char *What;
            QString Field;
            QStringList Keys;
        };
        const QString code = QStringLiteral("商品编码"), name = QStringLiteral("商品名称");
        auto list = [](const char *keys) { return QString::fromUtf8(keys).split(QLatin1Char(' ')); };
        const QList<TKey> keys{
            {"code, 3+ with letters", code, list("sp00124 sp00235 sp00346 sp00457 sp00568 sp00679 sp00781")},
            {"name, 3+ Chinese, common", name, list("钢丝钳 螺丝刀 钢卷尺 羊角锤 水平仪 钢锯条 安全帽")},
            {"name, 3+ Chinese and digits", name, list("钢丝钳45 螺丝刀52 钢卷尺68 羊角锤71 水平仪84 钢锯条26 安全帽39")},
            // One goods in two hundred: where walking the code order and sorting the index's hits
            // cost about the same, and a sample of a hundred names often misses the key.
            {"name, 3+ Chinese and a digit", name, list("钢丝钳4 螺丝刀5 钢卷尺6 羊角锤7 水平仪8 钢锯条2 安全帽3")},
            {"name, 2 Chinese, common", name, list("扳手 卷尺 垫片 手套 口罩 锯条 扎带")},
            {"name, 2 Chinese, found nowhere", name, list("齿轮 链条 轴承 电缆 油漆 阀门 胶水")},
            {"name, 2 characters, rarer", name, list("刀5 尺6 锤7 仪8 帽4 片2 罩9")},
            {"name, 1 Chinese", name, list("锤 帽 仪 钉 纸 尺 罩")},
            {"model, 1 character", QStringLiteral("规格型号"), list("φ 寸 号 型 厚 g 标")},
            // A tenth of the goods, every one of them in the second half of the code order.
            {"code, a common prefix far along", code, list("SP09 SP08 SP07 SP06 SP05 SP09 SP08")},
            // A hundredth, near the end of the code order; its runs of three characters are found
            // much earlier.
            {"code, 4 characters far along", code, list("P099 P098 P097 P096 P095 P094 P093")},
        };
        const TDialect indexed = acc.Dm().Dialect();
        TDialect plain = indexed;
        plain.SetSearchIndex(false, false);
        for (const TKey &k : keys) {
            const QString work = QStringLiteral("picker's first search, %1: «%2»…").arg(QLatin1String(k.What), k.Keys.first());
            QList<double> ms;
            QString key;
            std::unique_ptr<TPicker> fresh;
            for (int run = 0; run < qMin(runs, int(k.Keys.size())); ++run) {
                key = k.Keys[run];
                fresh = std::make_unique<TPicker>(acc.Dm(), TPickerKind::Goods);
                Step(*fresh, [&] { return fresh->Open(); });
                ms << TimeMs([&] { Step(*fresh, [&] { return fresh->Search(k.Field, key); }); });
            }
            std::sort(ms.begin(), ms.end());
            goals.AddBelow(engine, work, ms[ms.size() / 2], 10);
            const QList<QVariantList> screen = fresh->Source()->Rows(0, ScreenRows);
            fresh->Source()->CountAll();
            const int hits = fresh->RowCount();
            TSqlText where;
            TPickers::SearchCondition(fresh->Def(), plain, k.Field, key, where);
            TGridSource like(acc.Dm().ADOCon(), TRowQuery{fresh->Def().BaseSql, fresh->Def().Key});
            like.SetWhere(where);
            const double likeMs = Median(qMin(runs, 3), [&] {
                like.Open();
                like.Rows(0, ScreenRows);
            });
            const bool same = like.Rows(0, ScreenRows) == screen && like.RowCount() == hits;
            std::printf("%s: %s (last key «%s») finds %d of %d goods in use (without the index: %d, %.1f ms; first "
                        "screen %s)\n",
                        qPrintable(engine), qPrintable(work), qPrintable(key), hits, inUse, like.RowCount(), likeMs,
                        same ? "the same" : "DIFFERENT");
        }
        std::printf("%s: %d goods in use, %d in the top class, search found %d, picked %s\n",
                    qPrintable(engine), inUse, inTop, found, qPrintable(picked));
    });
    table.Print(
        QStringLiteral("Goods picker (TPicker) over ZlSpInfo, milliseconds (median of %1 runs)").arg(runs));
    goals.Print(QStringLiteral("Goods picker: containing searches against their goal"));
    return 0;
}
