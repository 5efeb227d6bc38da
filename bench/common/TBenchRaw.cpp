/*
 * Saves and audits or unaudits bills with hand-written SQL on either engine, bypassing the
 * program's bill classes. Each public call runs in one transaction opened by Begin and closed by
 * Commit, or by Rollback when a check fails; database errors are thrown as TDbError. Audit flips
 * the header's audit flag, posts the summed line quantities into StockInfo in one upsert, fills or
 * clears line costs where sales cost is kept, and logs the operation. Save numbers the bill from
 * today's date, inserts header and lines, and logs it.
 */
#include "TBenchRaw.h"

#include "catalogue/TBillTypes.h"
#include "catalogue/TSalesCost.h"
#include "datastore/TClock.h"
#include "datastore/TDialect.h"
#include "datastore/TOpLog.h"
#include "datastore/TQuery.h"

#include <QHash>
#include <QSqlError>
#include <QStringList>
#include <algorithm>
#include <map>

namespace TBenchRaw {

namespace {

// A PostgreSQL connection; every other driver is treated as SQLite when choosing literals and
// timestamps.
bool Server(const QSqlDatabase &db) {
    return db.driverName() == QLatin1String("QPSQL");
}

// The copy refers to the same named connection; transaction() is not callable on the const
// reference.
void Begin(const QSqlDatabase &db) {
    QSqlDatabase conn(db);
    if (!conn.transaction())
        throw TDbError(conn.lastError().text());
}
void Commit(const QSqlDatabase &db) {
    QSqlDatabase conn(db);
    if (!conn.commit())
        throw TDbError(conn.lastError().text());
}
// Always returns false, so a refused audit can end with a single `return Rollback(db)`.
bool Rollback(const QSqlDatabase &db) {
    QSqlDatabase(db).rollback();
    return false;
}

// On the server the database stamps the time; on SQLite the clock's time is bound in the dialect's
// date-time form instead.
void Log(const QSqlDatabase &db, const QString &kind, const QString &table, const QString &code, const QString &text) {
    const bool server = Server(db);
    TQuery q(db, QStringLiteral("INSERT INTO ZlOpLog (LogTime, UserCode, HostName, LogKind, TableName, KeyCode, LogText) "
                                "VALUES (%1, :u, :h, :k, :t, :key, :text)")
                     .arg(server ? QStringLiteral("CURRENT_TIMESTAMP") : QStringLiteral(":time")));
    if (!server)
        q.Bind(QStringLiteral("time"), TDialect(TDBEngine::SQLite).DateTimeValue(TClock::Now()));
    q.Bind(QStringLiteral("u"), QStringLiteral("bench"))
        .Bind(QStringLiteral("h"), TOpLog::HostName())
        .Bind(QStringLiteral("k"), kind)
        .Bind(QStringLiteral("t"), table)
        .Bind(QStringLiteral("key"), code)
        .Bind(QStringLiteral("text"), text)
        .Exec();
}

} // namespace

// sign > 0 audits the bill and sign < 0 unaudits it; the result is false when the bill is refused
// and true once committed. rules turns on the stock checks after the upsert.
bool Audit(const QSqlDatabase &db, const TBillTypeInfo &type, const QString &code, int sign, bool rules) {
    const bool server = Server(db);
    const QString yes = server ? QStringLiteral("TRUE") : QStringLiteral("1");
    const QString no = server ? QStringLiteral("FALSE") : QStringLiteral("0");
    // Line costs are only read from stock when auditing; unauditing just clears them below.
    const bool costed = sign > 0 && TSalesCost::Kept(type.Table);
    Begin(db);
    {
        // The flag changes only from the opposite state, so a missing bill, or one already audited
        // (or unaudited), affects no row and is refused.
        TQuery flag(db, QStringLiteral("UPDATE %1 SET IsSH=%2, SHMan=:m WHERE BillCode=:c AND IsSH=%3")
                            .arg(type.Table, sign > 0 ? yes : no, sign > 0 ? no : yes));
        flag.Bind(QStringLiteral("m"), QStringLiteral("bench")).Bind(QStringLiteral("c"), code).Exec();
        if (flag.NumRowsAffected() != 1)
            return Rollback(db);
    }
    // The settlements are looked at only once the header row is held: a check folded into the
    // update would read them as they were when it began waiting for that row.
    if (sign < 0 && !type.SettledByTable.isEmpty()) {
        TQuery s(db, QStringLiteral("SELECT 1 FROM %1 WHERE BusBillCode=:c").arg(type.SettledByTable));
        s.Bind(QStringLiteral("c"), code).Exec();
        if (s.Next())
            return Rollback(db);
    }
    struct TRow {
        QString Name, Kg, Dw;
        TDecimal Count, Money, CosQty;
    };
    struct TCost {
        int Sh;
        TDecimal Qty, CosQty, Money;
    };
    int warehouse = 0;
    std::map<QString, TRow> rows; // in code order
    QList<TCost> costs;
    // move is zero for a bill type without stock legs, so its lines leave counts unchanged.
    // Example: a first leg of sign +1, unaudited (sign -1), takes each quantity back out.
    const QList<TStockLeg> legs = StockLegs(type.Stock);
    const TDecimal move = TDecimal::FromInt(sign * (legs.isEmpty() ? 0 : legs.first().Sign));
    const TDecimal cost = TDecimal::FromInt(sign * type.CostSign);
    {
        // Columns 0 to 5 are line fields and 6 is the header's warehouse; when costed, 7 is the
        // line number and 8 and 9 are that goods' cost quantity and money summed over every
        // warehouse, read before this bill's stock is posted.
        TQuery l(db, QStringLiteral("SELECT d.SpCode, d.SpName, d.SpKg, d.SpDw, d.SpQty, d.SpMoney, h.%1%2 FROM %3 d "
                                    "JOIN %4 h ON h.BillCode=d.BillCode WHERE d.BillCode=:c")
                         .arg(type.WarehouseColumn,
                              costed ? QStringLiteral(", d.SH, (SELECT SUM(s.SpCosQty) FROM StockInfo s WHERE "
                                                      "s.SpCode=d.SpCode), (SELECT SUM(s.SpMoney) FROM StockInfo s "
                                                      "WHERE s.SpCode=d.SpCode)")
                                     : QString(),
                              type.DetailTable(), type.Table));
        l.Bind(QStringLiteral("c"), code).Exec();
        while (l.Next()) {
            // Every line carries the same header, so the last one read gives the bill's warehouse.
            warehouse = l.Value(6).toInt();
            const TDecimal qty = TDecimal::FromVariant(l.Value(4));
            // Costs are kept per line, including lines with no goods code, which the stock posting
            // skips.
            if (costed)
                costs.append({l.Value(7).toInt(), qty, TDecimal::FromVariant(l.Value(8)),
                              TDecimal::FromVariant(l.Value(9))});
            const QString goods = l.Value(0).toString().trimmed();
            if (goods.isEmpty())
                continue;
            // Repeated goods codes are summed into one row, since a single upsert cannot update
            // the same row twice.
            auto [it, fresh] = rows.try_emplace(goods);
            if (fresh)
                it->second = {l.Value(1).toString().trimmed(), l.Value(2).toString().trimmed(),
                              l.Value(3).toString().trimmed(), {}, {}, {}};
            it->second.Count += qty * move;
            it->second.Money += TDecimal::FromVariant(l.Value(5)) * cost;
            it->second.CosQty += qty * cost;
        }
    }
    if (!rows.empty()) {
        QStringList values;
        for (int i = 0; i < int(rows.size()); ++i)
            values << QStringLiteral("(:w%1, :c%1, :n%1, :k%1, :d%1, NULL, :q%1, :m%1, :p%1)").arg(i);
        TQuery up(db, QStringLiteral("INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpColor, SpCount, "
                                     "SpMoney, SpCosQty) VALUES %1 ON CONFLICT (StockID, SpCode) DO UPDATE SET "
                                     "SpName = excluded.SpName, SpKg = excluded.SpKg, SpDW = excluded.SpDW, "
                                     "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
                                     "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4), "
                                     "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4)%2")
                          .arg(values.join(QStringLiteral(", ")),
                               rules ? QStringLiteral(" RETURNING SpCode, SpCount") : QString()));
        int i = 0;
        for (const auto &[goods, r] : rows) {
            const QString n = QString::number(i++);
            up.Bind(QLatin1Char('w') + n, warehouse)
                .Bind(QLatin1Char('c') + n, goods)
                .Bind(QLatin1Char('n') + n, r.Name.left(50))
                .Bind(QLatin1Char('k') + n, r.Kg.left(50))
                .Bind(QLatin1Char('d') + n, r.Dw.left(50))
                .Bind(QLatin1Char('q') + n, r.Count)
                .Bind(QLatin1Char('m') + n, r.Money)
                .Bind(QLatin1Char('p') + n, r.CosQty);
        }
        up.Exec();
        // No row may end below zero, nothing goes out of a row that had none.
        while (rules && up.Next()) {
            const TDecimal after = TDecimal::FromVariant(up.Value(1));
            const auto it = rows.find(up.Value(0).toString());
            const TDecimal delta = it == rows.end() ? TDecimal() : it->second.Count;
            // The amount before the bill is after minus delta. Example: 2 in stock, a line taking
            // 3 gives after -1 and the audit is refused; 5 in stock gives after 2, before 5, and
            // it passes.
            if (delta.IsNegative() && (after.IsNegative() || (sign > 0 && after - delta <= TDecimal())))
                return Rollback(db);
        }
    }
    if (TSalesCost::Kept(type.Table)) {
        const QString table = type.DetailTable();
        // Unauditing clears the cost of every line of the bill, whatever it held.
        if (sign < 0) {
            TQuery(db, QStringLiteral("UPDATE %1 SET CosPrice=NULL, CosMoney=NULL, CosGuess=NULL WHERE BillCode=:c").arg(table))
                .Bind(QStringLiteral("c"), code)
                .Exec();
        } else if (!costs.isEmpty()) {
            QStringList values;
            for (int i = 0; i < costs.size(); ++i)
                values << QStringLiteral("(CAST(:s%1 AS INTEGER), CAST(:p%1 AS NUMERIC), CAST(:m%1 AS NUMERIC))").arg(i);
            TQuery u(db, QStringLiteral("UPDATE %1 SET CosPrice=v.column2, CosMoney=v.column3, CosGuess=%2 FROM "
                                        "(VALUES %3) v WHERE %1.BillCode=:c AND %1.SH=v.column1")
                             .arg(table, no, values.join(QStringLiteral(", "))));
            for (int i = 0; i < costs.size(); ++i) {
                const TCost &c = costs[i];
                // The average cost is stock money over cost quantity, or zero when that quantity
                // is not positive. Example: 120 over 40 gives 3, and a line of 5 costs 15.
                const TDecimal price = c.CosQty > TDecimal() ? c.Money / c.CosQty : TDecimal();
                u.Bind(QStringLiteral("s%1").arg(i), c.Sh)
                    .Bind(QStringLiteral("p%1").arg(i), price)
                    .Bind(QStringLiteral("m%1").arg(i), (c.Qty * price).Round(4));
            }
            u.Bind(QStringLiteral("c"), code).Exec();
        }
    }
    Log(db, sign > 0 ? TOpLog::Audit : TOpLog::UnAudit, type.Table, code,
        type.Name + (sign > 0 ? QStringLiteral("：审核") : QStringLiteral("：反审核")));
    Commit(db);
    return true;
}

QString Save(const QSqlDatabase &db, const TBillTypeInfo &type, const QDate &date, const QString &partnerKey,
             const QString &partnerName, int warehouse, const QString &handler, const QList<TLine> &lines) {
    const bool server = Server(db);
    const TDialect dialect(server ? TDBEngine::PostgreSQL : TDBEngine::SQLite);
    Begin(db);
    // The code is numbered by today's date, not by the bill date passed in.
    const QString stem = type.Prefix + TClock::Today().toString(QStringLiteral("yyyyMMdd"));
    int next = 1;
    {
        TQuery q(db, QStringLiteral("SELECT MAX(BillCode) FROM ") + type.Table + QStringLiteral(" WHERE ") +
                         TDialect::StartsWith(QStringLiteral("BillCode"), stem));
        q.Exec();
        if (q.Next() && !q.Value(0).isNull())
            next = q.Value(0).toString().trimmed().mid(stem.size() + 1, 5).toInt() + 1;
    }
    const QString code = stem + QLatin1Char('-') + QString::number(next).rightJustified(5, QLatin1Char('0'));
    TDecimal total;
    for (const TLine &l : lines)
        total += l.Money;
    const QVariant now = dialect.DateTimeValue(TClock::Now());
    // A new bill starts unaudited and unpaid: BillMoney and NotGetMoney both hold the line total,
    // GetedMoney 0, version 1.
    TQuery h(db, QStringLiteral("INSERT INTO %1 (BillCode, dDate, IsSH, OperMan, InputDate, LastDate, %2, UnitCode, "
                                "TheUnit, CKid, BillMoney, GetedMoney, NotGetMoney, BillVersion) VALUES (:c, "
                                ":d, %3, :o, :i, :l, :h, :u, :un, :w, :t, 0, :t2, :v)")
                     .arg(type.Table, type.HandlerColumn, server ? QStringLiteral("FALSE") : QStringLiteral("0")));
    h.Bind(QStringLiteral("c"), code)
        .Bind(QStringLiteral("d"), dialect.DateTimeValue(QDateTime(date, QTime())))
        .Bind(QStringLiteral("o"), QStringLiteral("bench"))
        .Bind(QStringLiteral("i"), now)
        .Bind(QStringLiteral("l"), now)
        .Bind(QStringLiteral("h"), handler)
        .Bind(QStringLiteral("u"), partnerKey)
        .Bind(QStringLiteral("un"), partnerName)
        .Bind(QStringLiteral("w"), warehouse)
        .Bind(QStringLiteral("t"), total)
        .Bind(QStringLiteral("t2"), total)
        .Bind(QStringLiteral("v"), 1)
        .Exec();
    QStringList values;
    for (int i = 0; i < lines.size(); ++i)
        values << QStringLiteral("(:c, %1, :g%1, :n%1, :k%1, :d%1, :o%1, :q%1, :p%1, :m%1, :u%1, :r%1, :uq%1, :up%1)").arg(i);
    TQuery d(db, QStringLiteral("INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpColor, SpQty, SpPrice, "
                                "SpMoney, SpUnit, SpRate, SpUnitQty, SpUnitPrice) VALUES %2")
                     .arg(type.DetailTable(), values.join(QStringLiteral(", "))));
    d.Bind(QStringLiteral("c"), code);
    for (int i = 0; i < lines.size(); ++i) {
        const TLine &l = lines[i];
        const QString n = QString::number(i);
        d.Bind(QLatin1Char('g') + n, l.Code)
            .Bind(QLatin1Char('n') + n, l.Name)
            .Bind(QLatin1Char('k') + n, l.Kg)
            .Bind(QLatin1Char('d') + n, l.Dw)
            .Bind(QLatin1Char('o') + n, l.Colour)
            .Bind(QLatin1Char('q') + n, l.Qty)
            .Bind(QLatin1Char('p') + n, l.Price)
            .Bind(QLatin1Char('m') + n, l.Money)
            .Bind(QLatin1Char('u') + n, l.Unit)
            .Bind(QLatin1Char('r') + n, l.Rate)
            .Bind(QStringLiteral("uq") + n, l.UnitQty)
            .Bind(QStringLiteral("up") + n, l.UnitPrice);
    }
    d.Exec();
    Log(db, TOpLog::Add, type.Table, code, type.Name + QStringLiteral("：保存新单据"));
    Commit(db);
    return code;
}

} // namespace TBenchRaw
