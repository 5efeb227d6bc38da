// The rows behind the list grids on both engines: the statement cut before its WHERE, paging
// and the pages in memory, counts, conditions, sorting with ties and NULLs, exact sums; and what
// the grid shows: cell texts by kind, fitted widths, footer sums, layout files, export rows.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "listing/TGridSource.h"
#include "listing/TGridExport.h"
#include "listing/TGridLayout.h"
#include "listing/TGridText.h"
#include "listing/TStatementText.h"
#include "datastore/TQuery.h"
#include "shell/TTransactionGuard.h"
#include "datastore/TGlobals.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

struct TGood {
    QString Code;
    QString Name;
    QString Price; // empty: NULL
    QString Count; // empty: NULL
    int ClassID = 0;
};

void AddGoods(TTestAccount &acc, const QList<TGood> &goods) {
    TTransactionGuard guard(acc.Dm());
    TQuery q(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName, SpPrice, SpCount, ClassID) "
                                "VALUES (:c, :n, :p, :q, :k)");
    for (const TGood &g : goods) {
        q.Bind("c", g.Code).Bind("n", g.Name).Bind("k", g.ClassID);
        if (g.Price.isEmpty())
            q.BindNull("p");
        else
            q.Bind("p", *TDecimal::Parse(g.Price));
        if (g.Count.isEmpty())
            q.BindNull("q");
        else
            q.Bind("q", QVariant(g.Count.toDouble()));
        q.Exec();
    }
    guard.Commit();
}

// Codes G00001, G00002, ... in classes 1, 2, 3 by turns.
void AddNumberedGoods(TTestAccount &acc, int n) {
    QList<TGood> goods;
    for (int i = 1; i <= n; ++i)
        goods.append({QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0')),
                      QStringLiteral("商品%1").arg(i),
                      {},
                      {},
                      i % 3 + 1});
    AddGoods(acc, goods);
}

QStringList Column(const QList<QVariantList> &rows, int column) {
    QStringList out;
    for (const QVariantList &r : rows)
        out << r.value(column).toString();
    return out;
}

// Six goods whose prices tie in pairs, one without a price.
const QList<TGood> Tied = {
    {"T01", "b", "5", "1", 1}, {"T02", "a", "3", "2", 1}, {"T03", "c", "5", "3", 2},
    {"T04", "e", "", "4", 2},  {"T05", "d", "3", "5", 3}, {"T06", "f", "9", "6", 3},
};

} // namespace

class TestGridSource : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }
    void cleanup() {
        ResetGlobals();
        ResetSession();
    }

    void statementCutBeforeWhere_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("cut");
        QTest::newRow("no where") << "SELECT * FROM ZlSpInfo"
                                  << "SELECT * FROM ZlSpInfo";
        QTest::newRow("any case") << "SELECT * FROM ZlSpInfo where ClassID=1"
                                  << "SELECT * FROM ZlSpInfo ";
        QTest::newRow("first of two") << "SELECT * FROM CKJH WHERE a=1 AND b IN (SELECT x FROM y WHERE z=2)"
                                      << "SELECT * FROM CKJH ";
        QTest::newRow("inside a sub-select") << "SELECT * FROM (SELECT * FROM t WHERE x=1) s WHERE y=2"
                                             << "SELECT * FROM (SELECT * FROM t WHERE x=1) s ";
        QTest::newRow("in a text") << "SELECT 'where' AS w FROM t WHERE 1=1"
                                   << "SELECT 'where' AS w FROM t ";
        QTest::newRow("part of a name") << "SELECT SomeWhere FROM t"
                                        << "SELECT SomeWhere FROM t";
        QTest::newRow("case kept") << "SELECT SpCode AS \"Code\" FROM ZlSpInfo Where 1=1"
                                   << "SELECT SpCode AS \"Code\" FROM ZlSpInfo ";
    }
    void statementCutBeforeWhere() {
        QFETCH(QString, base);
        QFETCH(QString, cut);
        TGridSource s(QSqlDatabase(), base);
        QCOMPARE(s.StatementWithout(), cut);
        QCOMPARE(s.Statement(), base); // until a condition is set, the statement runs as given
        s.SetWhere(" WHERE ClassID=3");
        QCOMPARE(s.Statement(), cut + " WHERE ClassID=3");
        s.SetWhere(QString());
        QCOMPARE(s.Statement(), cut.trimmed());
    }

    // A union read through one outer select becomes the union of its arms, each with the
    // condition; anything else that joins or orders the selects stays as it is.
    void unionOfArms_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QString>("where");
        QTest::addColumn<QString>("statement");
        const QString two = "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u) X";
        QTest::newRow("arms with the condition")
            << two << " WHERE a=:k" << "SELECT * FROM (SELECT a FROM t) X WHERE a=:k UNION ALL SELECT * FROM (SELECT a FROM u) X WHERE a=:k";
        QTest::newRow("no condition") << two << QString()
                                      << "SELECT * FROM (SELECT a FROM t) X UNION ALL SELECT * FROM (SELECT a FROM u) X";
        QTest::newRow("three arms, lower case, no alias, a union inside an arm")
            << "select * from (select a from t union all select a from (select b from v union select c from w) i union all select a from u)"
            << " WHERE 1=1"
            << "SELECT * FROM (select a from t) wms_arm WHERE 1=1 UNION ALL SELECT * FROM (select a from (select b from v union "
               "select c from w) i) wms_arm WHERE 1=1 UNION ALL SELECT * FROM (select a from u) wms_arm WHERE 1=1";
        QTest::newRow("words in texts and names") << "SELECT * FROM (SELECT 'x UNION y' AS \"union all\" FROM t UNION ALL SELECT b FROM u) AS X"
            << " WHERE 1=1" << "SELECT * FROM (SELECT 'x UNION y' AS \"union all\" FROM t) X WHERE 1=1 UNION ALL SELECT * FROM (SELECT b FROM u) X WHERE 1=1";
        // Kept as they are.
        QTest::newRow("union without ALL") << "SELECT * FROM (SELECT a FROM t UNION SELECT a FROM u) X" << " WHERE 1=1" << QString();
        QTest::newRow("ordered union") << "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u ORDER BY 1) X" << " WHERE 1=1" << QString();
        QTest::newRow("except") << "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u EXCEPT SELECT a FROM v) X" << " WHERE 1=1" << QString();
        QTest::newRow("grouped") << two << " WHERE 1=1 GROUP BY a" << QString();
        QTest::newRow("columns chosen") << "SELECT a FROM (SELECT a FROM t UNION ALL SELECT a FROM u) X" << " WHERE 1=1" << QString();
        QTest::newRow("joined") << "SELECT * FROM (SELECT a FROM t UNION ALL SELECT a FROM u) X JOIN v ON v.a=X.a" << " WHERE 1=1" << QString();
        QTest::newRow("one select") << "SELECT * FROM (SELECT a FROM t) X" << " WHERE 1=1" << QString();
    }
    void unionOfArms() {
        QFETCH(QString, base);
        QFETCH(QString, where);
        QFETCH(QString, statement);
        QCOMPARE(TStatementText::UnionArms(base, where.trimmed()).join(" UNION ALL "), statement);
    }

    // The union of arms lists what the outer select lists, in every order, paged from either
    // end, read whole, counted and summed.
    void unionListsTheSameRows() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int n = TGridSource::PageRows * 3 + 11;
        AddNumberedGoods(acc, n);
        TQuery::ExecText(acc.Dm().ADOCon(), "UPDATE ZlSpInfo SET SpPrice=ClassID*1.25 WHERE ClassID<3");
        // Classes 1 and 2 from one arm, class 3 from the other with its price negated.
        const QString arms = "SELECT * FROM (SELECT SpCode AS 编码, SpName AS 名称, SpPrice AS 价格, ClassID AS 类别 FROM "
                             "ZlSpInfo WHERE ClassID<3 UNION ALL SELECT SpCode AS 编码, SpName AS 名称, 0-SpPrice AS 价格, "
                             "ClassID AS 类别 FROM ZlSpInfo WHERE ClassID=3) M";
        // The second arm names its columns otherwise: the condition could not be given to it.
        const QString unnamed = QString(arms).replace("0-SpPrice AS 价格", "0-SpPrice");
        const QString plain = "SELECT * FROM (SELECT SpCode AS 编码, SpName AS 名称, CASE WHEN ClassID=3 THEN 0-SpPrice ELSE "
                              "SpPrice END AS 价格, ClassID AS 类别 FROM ZlSpInfo) M";
        TSqlText where(" WHERE 名称<>");
        where += where.Param(QStringLiteral("商品5"));
        TGridSource u(acc.Dm().ADOCon(), arms);
        TGridSource p(acc.Dm().ADOCon(), plain);
        TGridSource o(acc.Dm().ADOCon(), unnamed);
        u.SetWhere(where);
        p.SetWhere(where);
        o.SetWhere(where);
        const QList<QPair<QString, bool>> orders = {{"", false}, {"类别", false}, {"类别", true}, {"价格", true}, {"名称", false}};
        for (const auto &[column, desc] : orders) {
            for (TGridSource *s : {&u, &p, &o}) {
                s->SetOrder(column, desc);
                s->SetSumFields({"价格"});
                s->Open();
            }
            QVERIFY(u.Statement().contains(") M WHERE 名称<>")); // read as its arms
            QCOMPARE(u.RowCount(), n - 1);
            QCOMPARE(u.FieldNames(), p.FieldNames());
            QCOMPARE(u.Sums({"价格"}), p.Sums({"价格"}));
            QStringList whole;
            auto next = u.ReadAll();
            QVariantList row;
            while (next(row))
                whole << row[0].toString();
            const QStringList expected = Column(p.Rows(0, n), 0);
            QVERIFY2(whole == expected, qPrintable(column));
            QStringList paged;
            for (int first = 0; first < n; first += 150) // across page ends, the second half from the end
                paged << Column(u.Rows(first, 150), 0);
            QVERIFY2(paged == expected, qPrintable(column));
            QVERIFY(o.Statement().startsWith(unnamed));
            QVERIFY2(Column(o.Rows(0, n), 0) == expected, qPrintable(column));
        }
    }

    void pagingAndCount() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int n = TGridSource::PageRows * 2 + 50;
        AddNumberedGoods(acc, n);
        TGridSource s(acc.Dm().ADOCon(), "SELECT * FROM ZlSpInfo");
        QVERIFY(!s.IsOpen());
        QVERIFY(s.Rows(0, 5).isEmpty());
        s.Open();
        QVERIFY(s.IsOpen());
        QCOMPARE(s.RowCount(), n);
        // The schema's spelling on both engines (the server folds names to lower case).
        QCOMPARE(s.FieldNames().first(), QStringLiteral("SpCode"));
        QCOMPARE(s.FieldIndex("spname"), 1);
        QCOMPARE(s.FieldIndex("NoSuch"), -1);
        // Rows read from the end first, then across a page boundary, then past the end.
        QCOMPARE(s.Value(n - 1, "SpCode").toString(), QStringLiteral("G00450"));
        QCOMPARE(Column(s.Rows(TGridSource::PageRows - 2, 4), 0),
                 QStringList({"G00199", "G00200", "G00201", "G00202"}));
        QCOMPARE(s.Value(TGridSource::PageRows, 0).toString(), QStringLiteral("G00201"));
        QCOMPARE(s.Rows(n - 3, 10).size(), 3);
        QVERIFY(!s.Value(n, 0).isValid());
        QVERIFY(!s.Value(-1, 0).isValid());
        QCOMPARE(s.Value(0, "SpName").toString(), QStringLiteral("商品1"));
        // A long range in one statement agrees with the pages.
        const QList<QVariantList> all = s.Rows(0, n);
        QCOMPARE(all.size(), n);
        QCOMPARE(all[TGridSource::PageRows][0].toString(), QStringLiteral("G00201"));
    }

    // The first page is read as far as a screen goes, and whole once a row beyond it is asked
    // for: every way into it gives the rows of one read of the whole list, a union's arms too.
    void firstPageReadAsFarAsAScreen() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int n = TGridSource::PageRows + 30;
        const int screen = TGridSource::ScreenRows;
        AddNumberedGoods(acc, n);
        for (const QString sql : {QStringLiteral("SELECT SpCode, ClassID FROM ZlSpInfo"),
                                  // (the per-cent sign and digit in an arm's own text stay as they are)
                                  QStringLiteral("SELECT * FROM (SELECT SpCode, ClassID FROM ZlSpInfo WHERE ClassID<3 AND "
                                                 "SpName NOT LIKE '%1%7' UNION ALL SELECT SpCode, ClassID FROM ZlSpInfo "
                                                 "WHERE ClassID>=3) M")}) {
            TGridSource whole(acc.Dm().ADOCon(), sql);
            whole.SetOrder("ClassID", true);
            whole.Open();
            QList<QVariantList> expected; // in one statement, past the pages
            auto next = whole.ReadAll();
            for (QVariantList row; next(row);)
                expected << row;
            QVERIFY(expected.size() > TGridSource::PageRows);
            // Into the first screen, then past it by a value, a range across, and the end.
            const QList<QPair<int, int>> ways[] = {{{0, 10}, {screen + 5, 1}, {0, n}},
                                                  {{screen - 2, 4}, {0, n}},
                                                  {{0, screen}, {TGridSource::PageRows - 1, 2}, {0, n}}};
            for (const auto &way : ways) {
                TGridSource s(acc.Dm().ADOCon(), sql);
                s.SetOrder("ClassID", true);
                s.Open();
                for (const auto &[first, count] : way) {
                    QCOMPARE(s.Rows(first, count), expected.mid(first, count));
                    QCOMPARE(s.Value(first, 0), expected[first][0]);
                }
            }
        }
    }

    // A source that counts on demand opens with its first page alone and reads on as asked,
    // then counts the rest at once: for every size around the page ends the rows known are the
    // rows of a source that counts at once, the count ends exact, and a source with footer sums
    // counts at once anyway.
    void countOnDemand() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int page = TGridSource::ScreenRows;
        const int pages = TGridSource::OnDemandPages;
        AddNumberedGoods(acc, page * pages + 60);
        const QString sql = "SELECT SpCode, ClassID FROM ZlSpInfo WHERE ClassID>0";
        for (const int n : {0, 1, page - 1, page, page + 1, page * pages, page * pages + 1, page * pages + 60}) {
            const QString where = QStringLiteral(" WHERE SpCode<='G%1'").arg(n, 5, 10, QLatin1Char('0'));
            TGridSource exact(acc.Dm().ADOCon(), TRowQuery{sql, {"SpCode"}});
            exact.SetWhere(where);
            exact.SetOrder("ClassID", true);
            exact.Open();
            QCOMPARE(exact.RowCount(), n);
            TGridSource s(acc.Dm().ADOCon(), TRowQuery{sql, {"SpCode"}});
            s.SetCountOnDemand(true);
            s.SetWhere(where);
            s.SetOrder("ClassID", true);
            s.Open();
            QCOMPARE(s.RowCount(), qMin(n, page));
            QCOMPARE(s.CountKnown(), n < page);
            int steps = 0;
            while (!s.CountKnown()) {
                const int before = s.RowCount();
                QCOMPARE(s.Rows(0, before), exact.Rows(0, before));
                s.FetchMore();
                QVERIFY(s.RowCount() >= before);
                QVERIFY(++steps <= pages);
            }
            QCOMPARE(s.RowCount(), n);
            QCOMPARE(s.Rows(0, n), exact.Rows(0, n));
            QCOMPARE(s.Value(n - 1, 0), exact.Value(n - 1, 0)); // the last row, read from the end

            // Straight to the end, as Ctrl+End does.
            s.Open();
            s.CountAll();
            QVERIFY(s.CountKnown());
            QCOMPARE(s.RowCount(), n);
        }
        TGridSource summed(acc.Dm().ADOCon(), TRowQuery{sql, {"SpCode"}});
        summed.SetCountOnDemand(true);
        summed.SetSumFields({"ClassID"});
        summed.Open();
        QVERIFY(summed.CountKnown());
        QCOMPARE(summed.RowCount(), page * pages + 60);
    }

    // A condition in two forms: the along form is kept when it fills the first page within the
    // bound, else the indexed form is used; either way the rows and the count are the same. A
    // source that counts at once reads with the indexed form.
    void conditionEitherWay() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddNumberedGoods(acc, 250); // class 1: every third code from G00002
        const QString sql = "SELECT SpCode, SpName, ClassID FROM ZlSpInfo";
        TGridSource exact(acc.Dm().ADOCon(), TRowQuery{sql, {"SpCode"}});
        exact.SetWhere(" WHERE ClassID=1");
        exact.Open();
        for (const auto &[last, along] : {std::pair{"G00120", false}, std::pair{"G00200", true}}) {
            TGridSource s(acc.Dm().ADOCon(), TRowQuery{sql, {"SpCode"}});
            s.SetCountOnDemand(true);
            TSqlText bound("SpCode <= ");
            bound += bound.Param(QString::fromLatin1(last));
            s.SetWhereEitherWay(TSqlText(" WHERE ClassID=1"), TSqlText(" WHERE ClassID+0=1"), bound);
            s.Open();
            QCOMPARE(s.ReadsAlong(), along);
            QCOMPARE(s.Where(), along ? QStringLiteral(" WHERE ClassID+0=1") : QStringLiteral(" WHERE ClassID=1"));
            QCOMPARE(s.RowCount(), TGridSource::ScreenRows);
            while (!s.CountKnown())
                s.FetchMore();
            QCOMPARE(s.RowCount(), exact.RowCount());
            QCOMPARE(s.Rows(0, s.RowCount()), exact.Rows(0, exact.RowCount()));
            // A title click: the bound says nothing of another order.
            s.SetOrder("SpName", true);
            s.Open();
            QVERIFY(!s.ReadsAlong());
            exact.SetOrder("SpName", true);
            exact.Open();
            QCOMPARE(s.Rows(0, 50), exact.Rows(0, 50));
            exact.SetOrder(QString(), false);
            exact.Open();
        }
        TGridSource once(acc.Dm().ADOCon(), TRowQuery{sql, {"SpCode"}});
        once.SetWhereEitherWay(TSqlText(" WHERE ClassID=1"), TSqlText(" WHERE ClassID+0=1"), TSqlText("1=1"));
        once.Open();
        QVERIFY(!once.ReadsAlong());
        QCOMPARE(once.RowCount(), exact.RowCount());
    }

    // More pages than are kept in memory, with a sort full of ties: every row exactly once, in
    // order, whichever way the pages are visited, also after pages were dropped.
    void pagesAgreeBeyondTheCache() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int n = TGridSource::PageRows * (TGridSource::CachePages + 2) + 7;
        AddNumberedGoods(acc, n);
        TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, ClassID FROM ZlSpInfo");
        s.SetOrder("ClassID", true);
        s.Open();
        QStringList expected;
        for (int cls = 3; cls >= 1; --cls)
            for (int i = 1; i <= n; ++i)
                if (i % 3 + 1 == cls)
                    expected << QStringLiteral("G%1").arg(i, 5, 10, QLatin1Char('0'));
        QStringList backwards;
        for (int r = n - 1; r >= 0; --r)
            backwards.prepend(s.Value(r, 0).toString());
        QCOMPARE(backwards, expected);
        QStringList forwards;
        for (int r = 0; r < n; ++r)
            forwards << s.Value(r, 0).toString();
        QCOMPARE(forwards, expected);
        auto next = s.ReadAll();
        QStringList once;
        QVariantList row;
        while (next(row))
            once << row[0].toString();
        QCOMPARE(once, expected);
    }

    // A long keyed list reads pages far from its ends by key, from a stretch of the order's keys
    // read alone (a key of one column), or by row number from a snapshot of the order's keys (a
    // key of several columns): every order, with a bound condition, shows what one ordered read
    // shows, and a new order or condition replaces the snapshot.
    void middlePagesOfAKeyedList_data() {
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<int>("snapshots");
        QTest::newRow("by key") << QStringList{"SpCode"} << 0;
        QTest::newRow("by row number") << QStringList{"SpCode", "SpName"} << 1;
    }
    void middlePagesOfAKeyedList() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QStringList, key);
        QFETCH(int, snapshots);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int n = TGridSource::PageRows * 12 + 7;
        AddNumberedGoods(acc, n);
        TQuery::ExecText(acc.Dm().ADOCon(), "UPDATE ZlSpInfo SET SpPrice=ClassID*1.5 WHERE ClassID<3");
        const QString temps = engine == "pg" ? "SELECT COUNT(*) FROM pg_tables WHERE tablename LIKE 'wms_order%'"
                                             : "SELECT COUNT(*) FROM sqlite_temp_master WHERE name LIKE 'wms_order%'";
        TGridSource s(acc.Dm().ADOCon(), TRowQuery{"SELECT SpCode, SpName, SpPrice, ClassID FROM ZlSpInfo", key});
        TSqlText where(" WHERE SpName<>");
        where += where.Param(QStringLiteral("商品7"));
        s.SetWhere(where);
        const QList<QPair<QString, bool>> orders = {{"", false}, {"ClassID", true}, {"SpName", false}, {"SpPrice", false},
                                                     {"SpPrice", true}};
        for (const auto &[column, desc] : orders) {
            s.SetOrder(column, desc);
            s.Open();
            QCOMPARE(s.RowCount(), n - 1);
            QStringList expected;
            auto next = s.ReadAll();
            QVariantList row;
            while (next(row))
                expected << row[0].toString();
            QStringList paged;
            for (int first = 0; first < n; first += 150) // across page ends
                paged << Column(s.Rows(first, 150), 0);
            QVERIFY2(paged == expected, qPrintable(column));
            QCOMPARE(acc.Scalar(temps).toInt(), snapshots);
        }
    }

    void conditionReplacesTheStatementsOwn() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, Tied);
        TGridSource s(acc.Dm().ADOCon(), "SELECT * FROM ZlSpInfo WHERE ClassID=3");
        s.Open();
        QCOMPARE(s.RowCount(), 2);
        s.SetWhere(" WHERE ClassID=1 OR " + TDialect::Contains("SpName", "C"));
        s.Open();
        QCOMPARE(Column(s.Rows(0, 10), 0), QStringList({"T01", "T02", "T03"}));
        s.SetWhere(" WHERE 1=0");
        s.Open();
        QCOMPARE(s.RowCount(), 0);
        QCOMPARE(s.FieldNames().size(), 19); // an empty list still has its columns
        QVERIFY(s.Rows(0, 10).isEmpty());
        s.SetWhere(QString());
        s.Open();
        QCOMPARE(s.RowCount(), 6);
        s.SetWhere(" WHERE NoSuchColumn=1");
        QVERIFY_THROWS_EXCEPTION(TDbError, s.Open());
        QVERIFY(!s.IsOpen());
    }

    void order_data() {
        QTest::addColumn<QStringList>("sorts"); // column:a|d in turn; the last one counts
        QTest::addColumn<QStringList>("codes");
        const QStringList byCode{"T01", "T02", "T03", "T04", "T05", "T06"};
        QTest::newRow("statement order: first column") << QStringList() << byCode;
        QTest::newRow("ascending, NULL first, ties in list order")
            << QStringList{"SpPrice:a"} << QStringList{"T04", "T02", "T05", "T01", "T03", "T06"};
        QTest::newRow("descending, NULL last, ties still in list order")
            << QStringList{"SpPrice:d"} << QStringList{"T06", "T01", "T03", "T02", "T05", "T04"};
        QTest::newRow("name in any case")
            << QStringList{"spname:a"} << QStringList{"T02", "T01", "T03", "T05", "T04", "T06"};
        QTest::newRow("unknown column is ignored")
            << QStringList{"SpPrice:d", "NoSuch:a"} << QStringList{"T06", "T01", "T03", "T02", "T05", "T04"};
        QTest::newRow("empty column: back to the statement's order")
            << QStringList{"SpPrice:d", ":a"} << byCode;
    }
    void order() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QStringList, sorts);
        QFETCH(QStringList, codes);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, Tied);
        // Paged, and read whole as report summaries are: the same order.
        for (const bool whole : {false, true}) {
            TGridSource s(acc.Dm().ADOCon(), "SELECT * FROM ZlSpInfo");
            s.SetReadWhole(whole);
            s.Open();
            QCOMPARE(Column(s.Rows(0, 10), 0), QStringList({"T01", "T02", "T03", "T04", "T05", "T06"}));
            for (const QString &sort : sorts)
                s.SetOrder(sort.section(':', 0, 0), sort.section(':', 1) == "d");
            QCOMPARE(Column(s.Rows(0, 10), 0), codes);
            QVERIFY(s.CurrentSql().contains("ORDER BY"));
            // The order stays when the statement runs again.
            s.Open();
            QCOMPARE(Column(s.Rows(0, 10), 0), codes);
        }
    }

    // A text's order ignores case, read whole or paged alike, and ties fall back to the columns
    // from the first on: an empty text first going up, last going down.
    void textOrderIgnoresCase_data() {
        QTest::addColumn<bool>("desc");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("up") << false << QStringList{"C06", "C02", "C04", "C01", "C05", "C03"};
        QTest::newRow("down") << true << QStringList{"C03", "C01", "C05", "C02", "C04", "C06"};
    }
    void textOrderIgnoresCase() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(bool, desc);
        QFETCH(QStringList, codes);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, {{"C01", "b", "1", {}, 1}, {"C02", "A", "1", {}, 1}, {"C03", "c", "1", {}, 1},
                       {"C04", "a", "1", {}, 1}, {"C05", "B", "1", {}, 1}, {"C06", "", "1", {}, 1}});
        for (const bool whole : {false, true}) {
            TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, SpName, SpPrice FROM ZlSpInfo");
            s.SetReadWhole(whole);
            s.SetOrder("SpName", desc);
            s.Open();
            QCOMPARE(Column(s.Rows(0, 10), 0), codes);
        }
    }

    void orderChosenBeforeOpenIsChecked() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, Tied);
        TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, SpName FROM ZlSpInfo");
        s.SetOrder("SpPrice", true); // not a column of this statement
        s.Open();
        QCOMPARE(s.OrderColumn(), QString());
        s.SetOrder("SPNAME", true);
        QCOMPARE(s.OrderColumn(), QStringLiteral("SpName"));
        QCOMPARE(s.Value(0, 0).toString(), QStringLiteral("T06"));
    }

    void statementsOwnOrderIsKept() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, Tied);
        TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, SpName AS 名称 FROM ZlSpInfo ORDER BY SpName DESC");
        s.Open();
        QCOMPARE(s.FieldNames(), QStringList({"SpCode", "名称"}));
        QCOMPARE(Column(s.Rows(0, 10), 0), QStringList({"T06", "T04", "T05", "T03", "T01", "T02"}));
        s.SetOrder("SpCode", true);
        QCOMPARE(Column(s.Rows(0, 10), 0), QStringList({"T06", "T05", "T04", "T03", "T02", "T01"}));
    }

    // Ties are broken by the columns from the first on only as far as the key the list's
    // description names; without one (or with a key column the result lacks), by all of them.
    void orderEndsAtTheKey_data() {
        QTest::addColumn<QString>("base");
        QTest::addColumn<QStringList>("key");
        QTest::addColumn<QString>("sort"); // column:a|d, or empty
        QTest::addColumn<QString>("order");
        QTest::newRow("key first") << "SELECT * FROM ZlSpInfo" << QStringList{"SpCode"} << ""
                                   << " ORDER BY 1";
        QTest::newRow("key third") << "SELECT SpName, SpKg, SpCode, SpDw FROM ZlSpInfo" << QStringList{"spcode"}
                                   << ""
                                   << " ORDER BY 1, 2, 3";
        QTest::newRow("key of two columns") << "SELECT MainKey, UpKey, UserCode, CanPop FROM ZlUserModule"
                                            << QStringList{"UserCode", "MainKey"} << ""
                                            << " ORDER BY 1, 2, 3";
        QTest::newRow("no key") << "SELECT StockID, SpCode, SpCount FROM StockInfo" << QStringList{} << ""
                                << " ORDER BY 1, 2, 3";
        QTest::newRow("key not in the result") << "SELECT SpName, SpKg FROM ZlSpInfo" << QStringList{"SpCode"}
                                               << ""
                                               << " ORDER BY 1, 2";
        QTest::newRow("sorted, ties by the key") << "SELECT * FROM ZlSpInfo" << QStringList{"SpCode"} << "SpName:d"
                                                 << " ORDER BY 2 DESC NULLS LAST, 1";
        QTest::newRow("sorted by the key itself") << "SELECT * FROM ZlSpInfo" << QStringList{"SpCode"} << "SpCode:d"
                                                  << " ORDER BY 1 DESC";
        QTest::newRow("sorted by part of a two-column key")
            << "SELECT MainKey, UpKey, UserCode FROM ZlUserModule" << QStringList{"MainKey", "UserCode"}
            << "UserCode:a"
            << " ORDER BY 3 ASC NULLS FIRST, 1, 2";
    }
    void orderEndsAtTheKey() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, base);
        QFETCH(QStringList, key);
        QFETCH(QString, sort);
        QFETCH(QString, order);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TGridSource s(acc.Dm().ADOCon(), TRowQuery{base, key});
        if (!sort.isEmpty())
            s.SetOrder(sort.section(':', 0, 0), sort.section(':', 1) == "d");
        s.Open();
        QCOMPARE(s.CurrentSql(), "SELECT * FROM (" + base + ") AS wms_t" + order);
    }

    void sumsAreExact_data() {
        QTest::addColumn<QStringList>("prices");
        QTest::addColumn<QString>("sum");
        QTest::newRow("0.1 three times") << QStringList{"0.1", "0.1", "0.1"} << "0.3000";
        QTest::newRow("NULL left out") << QStringList{"2.5", "", "-1.25"} << "1.2500";
        // Added as binary fractions these come to ...790.1931.
        QTest::newRow("large amounts")
            << QStringList{"60642222247.0869", "88498878257.8128", "98753643007.5160", "59815811329.7550",
                           "31141759033.3582", "37661142415.9664", "32889653498.6977"}
            << "409403109790.1930";
        QTest::newRow("no rows") << QStringList() << "0.0000";
    }
    void sumsAreExact() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QStringList, prices);
        QFETCH(QString, sum);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QList<TGood> goods;
        for (int i = 0; i < prices.size(); ++i)
            goods.append({QStringLiteral("S%1").arg(i), "x", prices[i], prices[i].isEmpty() ? "" : "0.1", 1});
        AddGoods(acc, goods);
        goods.clear();
        goods.append({"OTHER", "y", "1000", "1000", 2}); // outside the condition
        AddGoods(acc, goods);
        // Summed apart, from the rows read whole, with the count at open, and with the count at
        // open asked for a text column too (which the server cannot sum: it counts alone then).
        const QList<QStringList> atOpen = {{}, {}, {"spprice", "SpCount", "NoSuch"}, {"SpName", "SpPrice", "SpCount"}};
        for (int mode = 0; mode < atOpen.size(); ++mode) {
            TGridSource s(acc.Dm().ADOCon(), "SELECT * FROM ZlSpInfo");
            s.SetReadWhole(mode == 1);
            s.SetSumFields(atOpen[mode]);
            s.SetWhere(" WHERE ClassID=1");
            s.Open();
            QCOMPARE(s.RowCount(), int(prices.size()));
            const QVector<TDecimal> sums = s.Sums({"SpPrice", "spcount", "NoSuch"});
            QCOMPARE(sums.size(), 3);
            QCOMPARE(sums[0].ToSqlText(), sum);
            const int counted = int(prices.size() - prices.count(QString()));
            QCOMPARE(sums[1], TDecimal::FromRaw(1000 * counted)); // a floating-point column, 0.1 each
            QCOMPARE(sums[2], TDecimal());
        }
    }

    // Rows carry a decimal column as a number, the nearest double, on both engines (the server
    // hands its decimals over as text), whatever the rows are read for: a page or every row at once.
    void rowsCarryNumbersAsNumbers() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QStringList prices = {"0.1", "-1234.5678", "60642222247.0869", "0", "-0.0001", "", "7"};
        QList<TGood> goods;
        for (int i = 0; i < prices.size(); ++i)
            goods.append({QStringLiteral("N%1").arg(i), "x", prices[i], {}, 1});
        AddGoods(acc, goods);
        TGridSource s(acc.Dm().ADOCon(), TRowQuery("SELECT SpCode, SpPrice FROM ZlSpInfo", {"SpCode"}));
        s.Open();
        QList<QVariantList> rows = s.Rows(0, 100);
        QList<QVariantList> whole;
        const auto next = s.ReadAll();
        for (QVariantList row; next(row);)
            whole << row;
        QCOMPARE(whole, rows);
        QCOMPARE(rows.size(), prices.size());
        for (int i = 0; i < prices.size(); ++i) {
            const QVariant v = rows[i].value(1);
            if (prices[i].isEmpty()) {
                QVERIFY(v.isNull());
                continue;
            }
            // The file keeps a whole number as an integer.
            QVERIFY2(v.typeId() == QMetaType::Double || v.typeId() == QMetaType::LongLong, v.typeName());
            QCOMPARE(v.toDouble(), prices[i].toDouble());
        }
    }

    void sumsOfColumnsWithTheSameName() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, Tied);
        TGridSource s(acc.Dm().ADOCon(), "SELECT a.SpPrice, b.SpCount AS SpPrice, a.SpCode FROM ZlSpInfo a, "
                                         "ZlSpInfo b WHERE a.SpCode=b.SpCode");
        s.Open();
        QCOMPARE(s.FieldNames(), QStringList({"SpPrice", "SpPrice", "SpCode"}));
        const QVector<TDecimal> sums = s.SumsAt({0, 1, 7});
        QCOMPARE(sums[0].ToSqlText(), QStringLiteral("25.0000"));
        QCOMPARE(sums[1].ToSqlText(), QStringLiteral("21.0000"));
        QCOMPARE(sums[2], TDecimal());
    }

    // ---- What the grid shows ----

    void cellText_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("text");
        const int money = int(TGridColKind::Money), price = int(TGridColKind::Price),
                  count = int(TGridColKind::Count), date = int(TGridColKind::Date),
                  dateTime = int(TGridColKind::DateTime), text = int(TGridColKind::Text),
                  integer = int(TGridColKind::Integer);
        QTest::newRow("money grouped") << QVariant(1234567.5) << money << "1,234,567.50";
        QTest::newRow("money from text") << QVariant("-0.125") << money << "-0.12";
        QTest::newRow("price three decimals") << QVariant("2.34567") << price << "2.346";
        QTest::newRow("count whole, half to even") << QVariant(2.5) << count << "2";
        QTest::newRow("integer") << QVariant(qlonglong(42)) << integer << "42";
        QTest::newRow("not a number stays") << QVariant("abc") << money << "abc";
        QTest::newRow("NULL is empty") << QVariant(QMetaType::fromType<double>()) << money << "";
        QTest::newRow("date from text") << QVariant("2024-03-05 10:11:12") << date << "2024-03-05";
        QTest::newRow("date-time at midnight")
            << QVariant(QDateTime(QDate(2024, 3, 5), QTime(0, 0))) << dateTime << "2024-03-05";
        QTest::newRow("date-time with a time")
            << QVariant("2024-03-05T10:11:12") << dateTime << "2024-03-05 10:11:12";
        QTest::newRow("text") << QVariant(QStringLiteral("钢丝钳")) << text << "钢丝钳";
        const int yesNo = int(TGridColKind::YesNo);
        QTest::newRow("yes from the file") << QVariant(qlonglong(1)) << yesNo << "是";
        QTest::newRow("no from the file") << QVariant(qlonglong(0)) << yesNo << "否";
        QTest::newRow("yes from the server") << QVariant(true) << yesNo << "是";
        QTest::newRow("no from the server") << QVariant(false) << yesNo << "否";
        QTest::newRow("text kind shows a date-time value")
            << QVariant(QDateTime(QDate(2024, 1, 2), QTime(8, 0))) << text << "2024-01-02 08:00:00";
    }
    void cellText() {
        QFETCH(QVariant, value);
        QFETCH(int, kind);
        QFETCH(QString, text);
        ActiveSession().sMoneyFormat = "#,##0.00";
        ActiveSession().sPriceFormat = "0.000";
        ActiveSession().sCountFormat = "0.";
        QCOMPARE(TGridText::CellText(value, TGridColKind(kind), ActiveSession().Patterns()), text);
    }

    void byteLength_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("bytes");
        QTest::newRow("ascii") << "SD001" << 5;
        QTest::newRow("chinese") << QStringLiteral("钢丝钳") << 6;
        QTest::newRow("mixed") << QStringLiteral("8寸") << 3;
        QTest::newRow("full-width sign") << QStringLiteral("￥5") << 3;
        QTest::newRow("empty") << "" << 0;
    }
    void byteLength() {
        QFETCH(QString, text);
        QFETCH(int, bytes);
        QCOMPARE(TGridText::ByteLength(text), bytes);
    }

    void fitWidths() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        ActiveSession().sMoneyFormat = "0.00";
        AddGoods(acc,
                 {{"A1", QStringLiteral("活动扳手 "), "1234.5", "", 1}, {"LONGER-CODE", "b", "", "", 1}});
        TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, SpName, SpPrice, SpCount FROM ZlSpInfo");
        s.Open();
        const QList<int> cols{0, 1, 2, 3};
        const QList<TGridColKind> kinds{TGridColKind::Text, TGridColKind::Text, TGridColKind::Money,
                                        TGridColKind::Count};
        const QStringList titles{QStringLiteral("商品编号"), QStringLiteral("名称"), QStringLiteral("进价"),
                                 QStringLiteral("数量")};
        // Current row A1: SpCount is empty there, so its column starts at 10, not at its title.
        // Code: the longest code (11); name: the trimmed 活动扳手 (8) over the title (4);
        // price: "1234.50" (7) over the title (4); each plus 2.
        QCOMPARE(TGridText::FitWidths(s, cols, kinds, titles, 0), QList<int>({13, 10, 9, 12}));
        // Without a current row every field counts as empty: every column starts at 10.
        QCOMPARE(TGridText::FitWidths(s, cols, kinds, titles, -1), QList<int>({13, 12, 12, 12}));
        // A footer text wider than the column's texts widens it.
        QCOMPARE(TGridText::FitWidths(s, cols, kinds, titles, 0,
                                      {QStringLiteral("合计"), "", "1234567890.12", ""}),
                 QList<int>({13, 10, 15, 12}));
    }

    void footerSums() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, Tied);
        ActiveSession().sMoneyFormat = "0.000";
        TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, SpPrice, SpCount, SpName FROM ZlSpInfo");
        s.SetPatterns(ActiveSession().Patterns());
        s.Open();
        const QList<int> cols{0, 1, 2, 3};
        const QList<TGridColKind> kinds{TGridColKind::Text, TGridColKind::Money, TGridColKind::Text,
                                        TGridColKind::Text};
        const QStringList titles{"编号", "进价", "数量", "名称"};
        // By title or by field name, case ignored, blanks around the names ignored.
        QHash<int, QString> sums =
            TGridText::FooterSums(s, cols, kinds, titles, QStringLiteral(" 进价 ,SPCOUNT"));
        QCOMPARE(sums.size(), 2);
        QCOMPARE(sums.value(1), QStringLiteral("25.000"));
        QCOMPARE(sums.value(2), QStringLiteral("21.00"));
        QVERIFY(TGridText::FooterSums(s, cols, kinds, titles, "nothing,here").isEmpty());
        // A column that cannot be summed on the server gives no footer rather than an error.
        if (acc.IsServer())
            QVERIFY(TGridText::FooterSums(s, cols, kinds, titles, "名称").isEmpty());
    }

    void exportRowsAsShown() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, {{"A1", "x", "2.345", "3", 1}, {"A2", "y", "", "1.5", 1}});
        ActiveSession().sMoneyFormat = "0.00";
        TGridSource s(acc.Dm().ADOCon(), "SELECT SpCode, SpName, SpPrice, SpCount, InputDate FROM ZlSpInfo");
        s.SetOrder("SpCode", true);
        s.Open();
        const TSheet sheet = TGridExport::Sheet(s, {2, 0}, {TGridColKind::Money, TGridColKind::Text},
                                              {"进价", "编号"}, QStringLiteral("商品"));
        QCOMPARE(sheet.Name, QStringLiteral("商品"));
        QCOMPARE(sheet.Titles, QStringList({"进价", "编号"}));
        QCOMPARE(sheet.NumberDecimals, QList<int>({2, -1}));
        QVERIFY(sheet.MoreRows);
        QVariantList row;
        QVERIFY(sheet.MoreRows(row));
        QCOMPARE(row, QVariantList({QVariant(), QVariant("A2")}));
        QVERIFY(sheet.MoreRows(row));
        QCOMPARE(row, QVariantList({QVariant("2.3400"), QVariant("A1")})); // as shown: half to even
        QVERIFY(!sheet.MoreRows(row));
    }

    void layoutFile() {
        QTemporaryDir dir;
        const QString file = dir.filePath("ZlSp.db");
        const QList<TGridLayoutColumn> cols{
            {"SpName", 150, false}, {"SpCode", 80, true}, {"名称,别名", 0, false}};
        QVERIFY(TGridLayout::Write(file, cols));
        QList<TGridLayoutColumn> read;
        QVERIFY(TGridLayout::Read(file, read));
        QCOMPARE(read.size(), 3);
        for (int i = 0; i < 3; ++i) {
            QCOMPARE(read[i].Field, cols[i].Field);
            QCOMPARE(read[i].Width, cols[i].Width);
            QCOMPARE(read[i].Hidden, cols[i].Hidden);
        }
        QVERIFY(!TGridLayout::Read(dir.filePath("missing.db"), read));
        QVERIFY(read.isEmpty());
    }

    void brokenLayoutFile_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("other section") << QByteArray("[Other]\nCount=1\nCol1=100,0,SpCode\n");
        QTest::newRow("no count") << QByteArray("[DBGridParams]\nCol1=100,0,SpCode\n");
        QTest::newRow("count not a number") << QByteArray("[DBGridParams]\nCount=x\nCol1=100,0,SpCode\n");
        QTest::newRow("column missing") << QByteArray("[DBGridParams]\nCount=2\nCol1=100,0,SpCode\n");
        QTest::newRow("width not a number") << QByteArray("[DBGridParams]\nCount=1\nCol1=wide,0,SpCode\n");
        QTest::newRow("negative width") << QByteArray("[DBGridParams]\nCount=1\nCol1=-5,0,SpCode\n");
        QTest::newRow("hidden not 0 or 1") << QByteArray("[DBGridParams]\nCount=1\nCol1=100,yes,SpCode\n");
        QTest::newRow("no field") << QByteArray("[DBGridParams]\nCount=1\nCol1=100,0,\n");
        QTest::newRow("too few parts") << QByteArray("[DBGridParams]\nCount=1\nCol1=100\n");
    }
    void brokenLayoutFile() {
        QFETCH(QByteArray, content);
        QTemporaryDir dir;
        QFile f(dir.filePath("x.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        QList<TGridLayoutColumn> read{{"keep", 1, false}};
        QVERIFY(!TGridLayout::Read(f.fileName(), read));
        QVERIFY(read.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestGridSource)
#include "tst_GridSource.moc"
