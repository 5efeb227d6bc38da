// The list grid's row source on a large account set: opening a list (count and the first
// page), a search, sorting by a title click, scrolling to the end, the footer sums and a full
// pass for export. Usage: bench_grid [goods], default 100000; the server row runs when
// WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "datastore/TDialect.h"
#include "listing/TGridSource.h"
#include "listing/TGridExport.h"
#include "listing/TGridText.h"
#include "datastore/TQuery.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    TBenchTable table;
    TBenchGoals goals;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        table.Add(engine, QStringLiteral("fill %1 goods").arg(goods),
                  TimeMs([&] { TBenchData::Fill(acc.Dm(), goods); }));
        TGridSource src(acc.Dm().ADOCon(), TRowQuery{QStringLiteral("SELECT * FROM ZlSpInfo"), {QStringLiteral("SpCode")}});
        const int page = 40; // rows a list shows at once
        table.Add(engine, "open: count + first page", TimeMs([&] {
                      src.Open();
                      src.Rows(0, page);
                  }));
        table.Add(engine, "scroll to the last page",
                  TimeMs([&] { src.Rows(src.RowCount() - page, page); }));
        table.Add(engine, "footer: 3 sums", TimeMs([&] {
                      src.Sums({"SpPrice", "SpOutPrice", "SpCount"});
                  }));
        table.Add(engine, "sort click: SpName ascending", TimeMs([&] {
                      src.SetOrder("SpName", false);
                      src.Rows(0, page);
                  }));
        table.Add(engine, "sort click again: descending", TimeMs([&] {
                      src.SetOrder("SpName", true);
                      src.Rows(0, page);
                  }));
        table.Add(engine, "sorted, last page", TimeMs([&] { src.Rows(src.RowCount() - page, page); }));
        table.Add(engine, "sorted, the first page in the middle (numbers the order once)",
                  TimeMs([&] { src.Rows(src.RowCount() / 2, page); }));
        // Pages never read before, far apart (none in the source's page cache).
        int jump = 0;
        goals.Within(engine, QStringLiteral("goods sorted by name: any page in the middle"), [&] {
            jump += 7919;
            src.Rows(TGridSource::PageRows * 3 + (jump % (src.RowCount() - TGridSource::PageRows * 6)), page);
        }, 20);
        src.SetOrder(QString(), false);
        int found = 0;
        table.Add(engine, "search: LIKE + class, count + page", TimeMs([&] {
                      src.SetWhere(" WHERE " + TDialect::Contains("SpName", TBenchData::SearchWord()) +
                                   " AND ClassID > 0");
                      src.Open();
                      src.Rows(0, page);
                      found = src.RowCount();
                  }));
        table.Add(engine, "search: sums", TimeMs([&] {
                      src.Sums({"SpPrice", "SpOutPrice", "SpCount"});
                  }));
        src.SetWhere(QString());
        src.Open();
        int rows = 0;
        table.Add(engine, "one pass over every row (export)", TimeMs([&] {
                      auto next = src.ReadAll();
                      QVariantList row;
                      while (next(row))
                          ++rows;
                  }));
        // Export of every column as a list page does it: the rows as shown, through the writer.
        QTemporaryDir dir;
        QList<int> columns;
        QList<TGridColKind> kinds;
        QStringList titles;
        for (int i = 0; i < src.FieldNames().size(); ++i) {
            columns << i;
            kinds << (src.FieldNames()[i].startsWith("SpPrice") ? TGridColKind::Price
                                                                : TGridText::DefaultKind(src, i));
            titles << src.FieldNames()[i];
        }
        for (const char *ending : {"xls", "xlsx"})
            table.Add(engine, QStringLiteral("export every row to .%1").arg(QLatin1String(ending)),
                      TimeMs([&] {
                          const TResult r = TSheetWriter::Write(
                              dir.filePath(QStringLiteral("goods.") + QLatin1String(ending)),
                              TGridExport::Sheet(src, columns, kinds, titles, QStringLiteral("商品")));
                          if (!r.Ok)
                              std::fprintf(stderr, "%s\n", qPrintable(r.Message));
                      }));
        std::printf("%s: %d rows, search found %d, pass read %d\n", qPrintable(engine), src.RowCount(),
                    found, rows);
    });
    table.Print(QStringLiteral("TGridSource over SELECT * FROM ZlSpInfo"));
    goals.Print(QStringLiteral("list grid"));
    return 0;
}
