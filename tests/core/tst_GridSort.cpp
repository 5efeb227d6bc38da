// A title click on a long list against one plain ordered read: for every column the goods page
// shows, both directions, on both engines, the pages a user reaches (the first screen, the
// middle, pages after it, jumps back and forth, the end) hold the rows of ORDER BY that column
// (NULL first ascending, last descending) with ties by the code ascending, row for row. The goods
// carry ties, NULLs and texts that differ in case only, which both engines compare as equal.
#include "TTestAccount.h"
#include "basedata/TBaseInfo.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "shell/TTransactionGuard.h"
#include "shell/Tdm.h"

#include <QTest>
#include <memory>

namespace {

// Enough rows that a stretch of keys read for a middle page holds a few dozen pages but not the
// whole list.
constexpr int Goods = TGridSource::PageRows * 25 + 13;

void AddVariedGoods(TTestAccount &acc) {
    const Tdm &dm = acc.Dm();
    TTransactionGuard guard(acc.Dm());
    TQuery q(dm.ADOCon(),
             "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpPrice, SpOutPrice, SpNote, "
             "InputDate, LastModDate, OperMan, SpState, SpLow, SpHi, SpColor, SpPinPai, SpSN, ClassID) "
             "VALUES (:c, :n, :k, :d, :p, :o, :note, :i, :m, :op, :s, :lo, :hi, :col, :b, :sn, 1)");
    const QStringList cases = {"bolt", "Bolt", "BOLT", "nut"};
    const QDateTime base(QDate(2024, 3, 1), QTime(8, 0));
    // Codes in an order of their own, far from the order of any column.
    for (int i = 0; i < Goods; ++i) {
        const int r = (i * 7919) % Goods;
        auto textOrNull = [&](int every, const QString &text) {
            return r % every == 0 ? QVariant(QMetaType::fromType<QString>()) : QVariant(text);
        };
        q.Bind("c", QStringLiteral("G%1").arg(i, 6, 10, QLatin1Char('0')))
            .Bind("n", textOrNull(11, cases[r % 4] + QString::number(r % 50)))
            .Bind("k", textOrNull(5, QStringLiteral("M%1").arg(r % 7)))
            .Bind("d", QStringLiteral("个把台").mid(r % 3, 1))
            .Bind("o", TDecimal::FromRaw(int64_t(r % 300) * 125))
            .Bind("note", textOrNull(2, QStringLiteral("常用")))
            .Bind("i", dm.Dialect().DateTimeValue(base.addSecs(3600 * (r % 90))))
            .Bind("m", dm.Dialect().DateTimeValue(base.addDays(r % 400)))
            .Bind("op", QStringLiteral("超级管理员"))
            .Bind("s", r % 20 == 0 ? QStringLiteral("停用") : QStringLiteral("启用"))
            .Bind("lo", QVariant(double(r % 3)))
            .Bind("hi", QVariant(500.0))
            .Bind("col", textOrNull(3, cases[(r / 3) % 4]))
            .Bind("b", QStringLiteral("品牌%1").arg(r % 8))
            .Bind("sn", QStringLiteral("69%1").arg(r * 31 % 100000, 8, 10, QLatin1Char('0')));
        if (r % 13 == 0)
            q.BindNull("p");
        else
            q.Bind("p", TDecimal::FromInt(r % 40) + TDecimal::FromRaw(2500));
        q.Exec();
    }
    guard.Commit();
}

QStringList Codes(const QList<QVariantList> &rows) {
    QStringList out;
    for (const QVariantList &r : rows)
        out << r.value(0).toString();
    return out;
}

} // namespace

class TestGridSort : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestAccount> FAcc;
    QString FEngine;
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }
    void cleanupTestCase() { FAcc.reset(); }

    void pagesOfEveryColumn_data() {
        QTest::addColumn<QString>("column");
        for (const TBaseInfo::TListColumn &c : TBaseInfo::Member(QStringLiteral("Sp")).Columns)
            if (!c.Hidden)
                QTest::newRow(qPrintable(c.Field)) << c.Field;
    }
    void pagesOfEveryColumn() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, column);
        // One account set per engine for every column: the rows are only read.
        if (!FAcc || FEngine != engine) {
            FAcc.reset();
            FAcc = std::make_unique<TTestAccount>(engine);
            QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
            AddVariedGoods(*FAcc);
            FEngine = engine;
        }
        TTestAccount &acc = *FAcc;
        const TBaseInfo::TMember &m = TBaseInfo::Member(QStringLiteral("Sp"));
        TGridSource s(acc.Dm().ADOCon(), TRowQuery{TBaseInfo::BaseSql(m), {m.RowKey}});
        s.Open();
        QCOMPARE(s.RowCount(), Goods);
        const int n = Goods, page = TGridSource::PageRows;
        for (const bool desc : {false, true}) {
            QStringList expected;
            TQuery plain(acc.Dm().ADOCon(),
                         QStringLiteral("SELECT SpCode FROM ZlSpInfo ORDER BY %1 %2, SpCode")
                             .arg(column, desc ? QStringLiteral("DESC NULLS LAST")
                                               : QStringLiteral("ASC NULLS FIRST")));
            plain.Exec();
            while (plain.Next())
                expected << plain.Value(0).toString();
            s.SetOrder(column, desc);
            // As a user reaches them: the first screen, the middle, on from there, jumps far away
            // and back (a stretch of keys read anew), the end.
            const QList<int> visits = {0,          n / 2,     n / 2 + page, n / 2 + 3 * page, n / 4,
                                       n / 2 - 37, n * 3 / 4, page * 3,     n - page,         n / 2 + 1};
            for (const int first : visits) {
                const int count = qMin(page, n - first);
                QVERIFY2(
                    Codes(s.Rows(first, count)) == expected.mid(first, count),
                    qPrintable(
                        QStringLiteral("%1 %2 from row %3").arg(column, desc ? "desc" : "asc").arg(first)));
            }
        }
    }
};

QTEST_GUILESS_MAIN(TestGridSort)
#include "tst_GridSort.moc"
