/*
 * Estimates the cost of audited sales and sales-return lines that have none yet. PurchaseHistory
 * turns audited purchases and purchase returns into running totals per goods code, ordered by
 * date. FillEstimates gives each uncosted line the running average on the last purchase day not
 * after its bill's date, else the latest average, else the goods' own price, and marks it as
 * guessed. UpgradeOlder adds the three columns to the given line tables and runs the fill, all in
 * one transaction that is rolled back on any exception.
 */
#include "TSalesCost.h"
#include "../datastore/TRoundTrips.h"

#include "../datastore/TDecimal.h"
#include "../datastore/TMessages.h"
#include "../datastore/TQuery.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <algorithm>

namespace TSalesCost {

const QStringList &Tables() {
    static const QStringList tables = {QStringLiteral("SXCH"), QStringLiteral("SXTH")};
    return tables;
}

// The name is trimmed and compared without case, so " sxch" counts as kept.
bool Kept(const QString &billTable) { return Tables().contains(billTable.trimmed(), Qt::CaseInsensitive); }

namespace {

// The running purchase totals of one goods item after each purchase day, oldest first.
struct TRunning {
    QDateTime Date;
    TDecimal Qty;
    TDecimal Money;
};

QHash<QString, QList<TRunning>> PurchaseHistory(const QSqlDatabase &db, const TDialect &d) {
    struct TEvent {
        QString Code;
        QDateTime Date;
        TDecimal Qty, Money;
    };
    QList<TEvent> events;
    // Purchase returns carry sign -1, so their quantity and money come off the running totals.
    for (const auto &[table, sign] : {std::pair{"CKJH", 1}, std::pair{"CKTH", -1}}) {
        TQuery q(db, QStringLiteral("SELECT b.SpCode, a.dDate, b.SpQty, b.SpMoney FROM %1 a JOIN %1_2 b ON "
                                    "a.BillCode=b.BillCode WHERE a.IsSH=%2")
                         .arg(QLatin1String(table), d.Bool(true)));
        q.Exec();
        const TDecimal s = TDecimal::FromInt(sign);
        while (q.Next())
            events.append({q.Value(0).toString().trimmed().toLower(), TDialect::ToDateTime(q.Value(1)),
                           TDecimal::FromVariant(q.Value(2)) * s, TDecimal::FromVariant(q.Value(3)) * s});
    }
    // Groups events by goods code, then by date. Events of the same code and date keep their read
    // order, so purchases stay ahead of returns.
    std::stable_sort(events.begin(), events.end(), [](const TEvent &a, const TEvent &b) {
        return a.Code != b.Code ? a.Code < b.Code : a.Date < b.Date;
    });
    QHash<QString, QList<TRunning>> out;
    for (const TEvent &e : events) {
        QList<TRunning> &runs = out[e.Code];
        // Each entry holds cumulative totals: buying 10 for 50 and later 10 for 70 gives (10, 50)
        // and (20, 120), averages 5 and 6.
        const TRunning last = runs.isEmpty() ? TRunning{} : runs.last();
        runs.append({e.Date, last.Qty + e.Qty, last.Money + e.Money});
    }
    return out;
}

// A total quantity of zero or below, as when returns outweigh purchases, gives zero, which the
// callers read as no average.
TDecimal Average(const TRunning &r) { return r.Qty > TDecimal() ? r.Money / r.Qty : TDecimal(); }

// The goods' own prices, for goods never bought: the cost price, else the purchase price.
QHash<QString, TDecimal> GoodsPrices(const QSqlDatabase &db) {
    QHash<QString, TDecimal> out;
    TQuery q(db, QStringLiteral("SELECT SpCode, SpCosPrice, SpPrice FROM ZlSpInfo"));
    q.Exec();
    while (q.Next()) {
        const TDecimal cost = TDecimal::FromVariant(q.Value(1));
        // The cost price is used only when it is positive; otherwise the purchase price is used,
        // even when it is zero.
        out.insert(q.Value(0).toString().trimmed().toLower(),
                   cost > TDecimal() ? cost : TDecimal::FromVariant(q.Value(2)));
    }
    return out;
}

} // namespace

void FillEstimates(const QSqlDatabase &db, const TDialect &d) {
    const QHash<QString, QList<TRunning>> history = PurchaseHistory(db, d);
    const QHash<QString, TDecimal> prices = GoodsPrices(db);
    for (const QString &table : Tables()) {
        struct TLine {
            QString Code;
            int Sh;
            TDecimal Price, Money;
        };
        QList<TLine> lines;
        {
            // Only lines whose cost is still NULL are read, so a second run leaves lines that
            // already have a cost as they are.
            TQuery q(db, QStringLiteral("SELECT b.BillCode, b.SH, b.SpCode, b.SpQty, a.dDate FROM %1 a JOIN %1_2 b ON "
                                        "a.BillCode=b.BillCode WHERE a.IsSH=%2 AND b.%3 IS NULL")
                             .arg(table, d.Bool(true), PriceColumn));
            q.Exec();
            while (q.Next()) {
                const QString code = q.Value(2).toString().trimmed().toLower();
                const QDateTime date = TDialect::ToDateTime(q.Value(4));
                TDecimal price;
                const auto runs = history.constFind(code);
                if (runs != history.constEnd() && !runs->isEmpty()) {
                    // The last purchase day not after the sale; none yet: every purchase.
                    const auto after = std::upper_bound(runs->cbegin(), runs->cend(), date,
                                                        [](const QDateTime &v, const TRunning &r) { return v < r.Date; });
                    price = after == runs->cbegin() ? TDecimal() : Average(*(after - 1));
                    // This covers a sale made before any purchase as well as a zero average on
                    // that day.
                    if (price.IsZero())
                        price = Average(runs->last());
                }
                // A code missing from the goods gives a default TDecimal, so its line gets a cost
                // of zero.
                if (price.IsZero())
                    price = prices.value(code);
                const TDecimal qty = TDecimal::FromVariant(q.Value(3));
                // Lines are collected first, and the reading query closes at the end of the block,
                // before any update runs.
                lines.append({q.Value(0).toString(), q.Value(1).toInt(), price, (qty * price).Round(4)});
            }
        }
        TQuery u(db, QStringLiteral("UPDATE %1_2 SET %2=:p, %3=:m, %4=%5 WHERE BillCode=:c AND SH=:sh")
                         .arg(table, PriceColumn, MoneyColumn, GuessColumn, d.Bool(true)));
        // One prepared statement is rebound for each line, and every line is marked as estimated.
        for (const TLine &l : lines)
            u.Bind(QStringLiteral("p"), l.Price).Bind(QStringLiteral("m"), l.Money).Bind(QStringLiteral("c"), l.Code)
                .Bind(QStringLiteral("sh"), l.Sh)
                .Exec();
    }
}

void UpgradeOlder(const QSqlDatabase &db, const TDialect &d, const QStringList &lineTables) {
    if (lineTables.isEmpty())
        return;
    TBusyScope busy(UpgradeBusyText);
    QSqlDatabase conn = db;
    if (!TRoundTrips::Begin(conn))
        throw TDbError(QStringLiteral("无法开始事务"));
    try {
        const auto add = [&](const QString &lines, const QString &column, TColType type) {
            // The column is added with width 0; its name replaces the dialect's %COL% placeholder.
            const QString ddl = d.ColumnType(type, 0).replace(QStringLiteral("%COL%"), column);
            TQuery::ExecText(db, QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3").arg(lines, column, ddl));
        };
        for (const QString &lines : lineTables) {
            add(lines, PriceColumn, TColType::Money);
            add(lines, MoneyColumn, TColType::Money);
            add(lines, GuessColumn, TColType::YesNo);
        }
        // Runs after the ALTERs, inside the same transaction, and covers every table in Tables().
        FillEstimates(db, d);
    } catch (...) {
        TRoundTrips::Rollback(conn);
        throw;
    }
    if (!TRoundTrips::Commit(conn))
        throw TDbError(QStringLiteral("无法提交事务"));
}

} // namespace TSalesCost
