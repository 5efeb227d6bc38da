// The goods import against the raw insert of the same rows: a workbook of generated goods is
// written once per format (.xlsx with 100,000 rows; .xls with 65,535, the most one legacy sheet
// holds), then read and imported into an empty goods table, and the same rows inserted by
// plain prepared statements in one transaction. Usage: bench_import [goods], default 100000;
// the server row runs when WMS_BENCH_PG... (or WMS_TEST_PG...) name a PostgreSQL server.
#include "TBenchData.h"
#include "basedata/TGoodsImport.h"
#include "basedata/TWorkbookFile.h"
#include "datastore/TQuery.h"
#include "listing/TSheetWriter.h"
#include "shell/TTransactionGuard.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>

namespace {

// Builds the workbook in memory with eight titled columns. Both prices are stored as text, so the
// import and the raw insert each parse them. Columns 5 and 6 get 2 decimals; the rest get -1.
TSheet GoodsSheet(int rows) {
    TSheet s;
    s.Name = QStringLiteral("商品资料");
    s.Titles = QStringList{"商品编码", "商品条码", "商品名称", "商品规格", "计量单位", "入库价", "出库价", "备注"};
    s.NumberDecimals = {-1, -1, -1, -1, -1, 2, 2, -1};
    for (int i = 0; i < rows; ++i)
        s.Rows << QVariantList{QStringLiteral("IM%1").arg(i, 6, 10, QLatin1Char('0')), QString::number(6901234500000LL + i),
                               QStringLiteral("导入商品%1号").arg(i), QStringLiteral("M%1").arg(i % 40),
                               QStringLiteral("个"), QString(QString::number(1 + i % 97) + QStringLiteral(".35")),
                               QString(QString::number(2 + i % 89) + QStringLiteral(".5")), QString()};
    return s;
}

void RawInsert(Tdm &dm, const TSheet &s) {
    // One prepared statement runs for every row in a single transaction. The fixed values are
    // bound once before the loop, and only the seven row values are rebound for each row.
    TTransactionGuard guard(dm);
    TQuery q(dm.ADOCon(), QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpSN, SpName, SpKg, SpDw, SpPrice, SpOutPrice, "
                                         "ClassID, SpState, SpPinPai, SpColor, SpHi, SpLow, SpCount, OperMan, InputDate, "
                                         "LastModDate) VALUES (:a, :b, :c, :d, :e, :f, :g, 1, :s, '', '', 0, 0, 0, :o, :t, :t)"));
    const QDateTime now = QDateTime::currentDateTime();
    q.Bind("s", QStringLiteral("启用")).Bind("o", QStringLiteral("admin")).Bind("t", now);
    for (const QVariantList &r : s.Rows) {
        q.Bind("a", r[0]).Bind("b", r[1]).Bind("c", r[2]).Bind("d", r[3]).Bind("e", r[4]);
        // The price text, such as "6.35", becomes a TDecimal before it is bound.
        q.Bind("f", *TDecimal::Parse(r[5].toString())).Bind("g", *TDecimal::Parse(r[6].toString()));
        q.Exec();
    }
    guard.Commit();
}

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    const int goods = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 100000;
    QTemporaryDir dir;
    struct TBook {
        QString Kind;
        int Rows;
        QString File;
    };
    // The .xls sheet is capped one row below XlsMaxRows, leaving one row of the sheet for the
    // title row.
    QList<TBook> books = {{"xlsx", goods, dir.filePath("goods.xlsx")},
                          {"xls", qMin(goods, TSheetWriter::XlsMaxRows - 1), dir.filePath("goods.xls")}};
    // Both workbooks are written once, before any engine runs, so writing them is never timed.
    for (const TBook &b : books)
        if (!TSheetWriter::Write(b.File, GoodsSheet(b.Rows))) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(b.File));
            return 1;
        }
    TBenchTable table;
    TBenchAccount::ForEachEngine([&](TBenchAccount &acc) {
        const QString &engine = acc.Engine();
        for (const TBook &b : books) {
            const QString tag = QStringLiteral("%1 (%2 rows)").arg(b.Kind).arg(b.Rows);
            // The goods table is emptied before the raw insert and again before the import, so
            // each path inserts the same rows into an empty table.
            TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("DELETE FROM ZlSpInfo"));
            // This time includes building the sheet in memory, because GoodsSheet runs inside the
            // timed call.
            const double raw = TimeMs([&] { RawInsert(acc.Dm(), GoodsSheet(b.Rows)); });
            TQuery::ExecText(acc.Dm().ADOCon(), QStringLiteral("DELETE FROM ZlSpInfo"));
            TSheetTable sheet;
            const double read = TimeMs([&] {
                QString error;
                auto book = TWorkbookFile::Open(b.File, &error);
                if (!book || !book->ReadSheet(book->SheetNames().value(0), sheet, &error))
                    throw TDbError(error);
            });
            // ClassID and SpState get fixed values. Then each import field whose label is a column
            // title in the sheet is mapped from its column to that label.
            TGoodsImport::TMapping m{{"ClassID", "1)"}, {"SpState", QStringLiteral("启用")}};
            for (const TGoodsImport::TField &f : TGoodsImport::Fields())
                if (sheet.Columns.contains(f.Label))
                    m.insert(f.Column, f.Label);
            const double import = TimeMs([&] {
                const TResult r = TGoodsImport::Import(acc.Dm(), sheet, m);
                if (!r)
                    throw TDbError(r.Message);
            });
            table.Add(engine, tag + QStringLiteral(": raw insert"), raw);
            table.Add(engine, tag + QStringLiteral(": read workbook"), read);
            table.Add(engine, tag + QStringLiteral(": import"), import);
            // Read plus import over raw, times 100. For example, 800 ms read plus 1200 ms import
            // against a 1000 ms raw insert gives 200.
            table.Add(engine, tag + QStringLiteral(": read+import / raw (x100)"), (read + import) / raw * 100);
        }
    });
    table.Print(QStringLiteral("Goods import against the raw insert"));
    return 0;
}
