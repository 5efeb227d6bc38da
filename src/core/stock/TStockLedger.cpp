#include "TStockLedger.h"

#include "../catalogue/TBillTypes.h"
#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../shell/Tdm.h"

#include <QHash>
#include <QSet>
#include <functional>
#include <map>
#include <optional>
#include <utility>

namespace TStockLedger {

namespace {

// The upsert of one or more rows whose VALUES lists are given. With returning, the statement
// hands back each row's key and count after the change.
QString UpsertSql(const QString &values, bool writeColor, bool returning = false) {
    // Names are snapshots of the goods; the stock row keeps at most 50 characters of each.
    static const QString sql = QStringLiteral(
        "INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpColor, SpCount, SpMoney, SpCosQty) "
        "VALUES %1 "
        "ON CONFLICT (StockID, SpCode) DO UPDATE SET "
        "SpName = excluded.SpName, SpKg = excluded.SpKg, SpDW = excluded.SpDW, %2"
        "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
        "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4), "
        "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4)");
    return sql.arg(values, writeColor ? QStringLiteral("SpColor = excluded.SpColor, ") : QString()) +
           (returning ? QStringLiteral(" RETURNING StockID, SpCode, SpCount") : QString());
}

// The placeholders of row i of a set statement.
const QStringList RowMarks = {QStringLiteral("w"), QStringLiteral("c"), QStringLiteral("n"),
                              QStringLiteral("k"), QStringLiteral("d"), QStringLiteral("o"),
                              QStringLiteral("q"), QStringLiteral("m"), QStringLiteral("p")};
QString RowValues(int i) {
    QStringList marks;
    for (const QString &m : RowMarks)
        marks << QStringLiteral(":%1%2").arg(m).arg(i);
    return QLatin1Char('(') + marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Rows per set statement: 9000 bound values, well within what either engine takes in one
// statement (the file's 32766, the server's 65535).
constexpr int RowsPerStatement = 1000;

void BindRow(TQuery &q, int i, int warehouseId, const TStockLine &goods, const TDecimal &dCount,
             const TDecimal &dMoney, const TDecimal &dCosQty, bool writeColor) {
    const QString n = QString::number(i);
    q.Bind(QLatin1Char('w') + n, warehouseId)
        .Bind(QLatin1Char('c') + n, goods.SpCode.trimmed())
        .Bind(QLatin1Char('n') + n, goods.SpName.left(50))
        .Bind(QLatin1Char('k') + n, goods.SpKg.left(50))
        .Bind(QLatin1Char('d') + n, goods.SpDw.left(50));
    if (writeColor)
        q.Bind(QLatin1Char('o') + n, goods.SpColor.left(50));
    else
        q.BindNull(QLatin1Char('o') + n);
    q.Bind(QLatin1Char('q') + n, dCount)
        .Bind(QLatin1Char('m') + n, dMoney)
        .Bind(QLatin1Char('p') + n, dCosQty);
}

// What a posting does to one row, summed over its lines.
struct TRowChange {
    int Warehouse = 0;
    TStockLine Goods; // names of the first line
    TDecimal Count;
    TDecimal Money;
    TDecimal CosQty;
    bool Outbound = false;
    TDecimal After; // the row's count after the posting, read back under the rules
};

// A goods code as both engines match it in the stock row's key, which ignores case.
QString KeyCode(const QString &code) {
    return code.trimmed().toCaseFolded();
}

// The rows of a posting grouped into set statements, each in (warehouse, goods code) order. Two
// codes that differ only in case may name one row, which one statement must not change twice:
// the second goes into a later statement, as it went in a later upsert when rows were written
// one by one.
QList<QList<TRowChange *>> Statements(QList<TRowChange> &rows) {
    QList<QList<TRowChange *>> rounds;
    QList<QSet<std::pair<int, QString>>> taken;
    for (TRowChange &r : rows) {
        const std::pair<int, QString> key{r.Warehouse, KeyCode(r.Goods.SpCode)};
        qsizetype round = 0;
        while (round < taken.size() && taken[round].contains(key))
            ++round;
        if (round == taken.size()) {
            taken.append(QSet<std::pair<int, QString>>());
            rounds.append(QList<TRowChange *>());
        }
        taken[round].insert(key);
        rounds[round].append(&r);
    }
    QList<QList<TRowChange *>> out;
    for (const QList<TRowChange *> &round : rounds)
        for (qsizetype from = 0; from < round.size(); from += RowsPerStatement)
            out.append(round.mid(from, RowsPerStatement));
    return out;
}

} // namespace

void ChangeStock(Tdm &dm, int warehouseId, const TStockLine &goods, const TDecimal &dCount, const TDecimal &dMoney,
                 const TDecimal &dCosQty, bool writeColor) {
    TQuery q(dm.ADOCon(), UpsertSql(RowValues(0), writeColor));
    BindRow(q, 0, warehouseId, goods, dCount, dMoney, dCosQty, writeColor);
    q.Exec();
}

QString LineQty(const QString &line) {
    return line + QStringLiteral(".SpQty");
}

TPostOutcome Post(Tdm &dm, const TStockPosting &p) {
    TPostOutcome out;
    if (p.Effect == TStockEffect::None)
        return out;
    const TDecimal dir = TDecimal::FromInt(int(p.Direction));
    const TDecimal zero;
    // Ordered by (warehouse, goods code): every audit locks rows in the same order.
    std::map<std::pair<int, QString>, TRowChange> byKey;
    auto add = [&byKey](int wh, const TStockLine &l, const TDecimal &count, const TDecimal &money,
                        const TDecimal &cosQty, bool outbound) {
        const QString code = l.SpCode.trimmed();
        auto [it, fresh] = byKey.try_emplace({wh, code});
        TRowChange &r = it->second;
        if (fresh) {
            r.Warehouse = wh;
            r.Goods = l;
        }
        r.Count += count;
        r.Money += money;
        r.CosQty += cosQty;
        r.Outbound = r.Outbound || outbound;
    };
    for (const TStockLine &l : p.Lines) {
        if (l.SpCode.trimmed().isEmpty())
            continue;
        const TDecimal qty = l.Qty.Round(4);
        const bool transfer = p.Effect == TStockEffect::Transfer;
        for (const TStockLeg &leg : StockLegs(p.Effect)) {
            const int wh = leg.SourceWarehouse ? p.Warehouses.OutCK : transfer ? p.Warehouses.InCK : p.Warehouses.CKid;
            const TDecimal sign = TDecimal::FromInt(leg.Sign) * dir;
            // Only purchases move the stock value, and never a transfer.
            const TDecimal cost = transfer ? zero : TDecimal::FromInt(p.CostSign) * dir;
            add(wh, l, qty * sign, l.Amount.Round(4) * cost, qty * cost, leg.Sign < 0 && p.Effect != TStockEffect::Count);
        }
    }
    if (byKey.empty())
        return out;
    QList<TRowChange> rows;
    for (auto &[key, r] : byKey)
        rows.append(std::move(r));

    const TStockRules &rules = p.Rules;
    const bool checked = rules.NoNegative || rules.NoOutWhenEmpty;
    // One statement for all rows (a very long bill: a few), its VALUES in (warehouse, goods code)
    // order: the server takes each row's lock as it reaches the row, so the locks come in that
    // order as they did row by row. Under the rules every row hands back its count after the
    // change: the row stays locked by this transaction, so that count is what another
    // workstation's audit will find.
    std::optional<TQuery> full; // prepared once for every statement of the full size
    for (const QList<TRowChange *> &batch : Statements(rows)) {
        QStringList values;
        for (int i = 0; i < batch.size(); ++i)
            values << RowValues(i);
        const bool whole = batch.size() == RowsPerStatement;
        std::optional<TQuery> part;
        std::optional<TQuery> &q = whole ? full : part;
        if (!q)
            q.emplace(dm.ADOCon(), UpsertSql(values.join(QStringLiteral(", ")), p.WriteColour, checked));
        QHash<std::pair<int, QString>, TRowChange *> byRow;
        for (int i = 0; i < batch.size(); ++i) {
            TRowChange &r = *batch[i];
            BindRow(*q, i, r.Warehouse, r.Goods, r.Count, r.Money, r.CosQty, p.WriteColour);
            r.After = r.Count;
            byRow.insert({r.Warehouse, KeyCode(r.Goods.SpCode)}, &r);
        }
        q->Exec();
        // The rows come back in no set order; one statement changes no row twice, so the key finds them.
        while (checked && q->Next())
            if (TRowChange *r = byRow.value({q->Value(0).toInt(), KeyCode(q->Value(1).toString())}))
                r->After = TDecimal::FromVariant(q->Value(2));
    }
    for (const TRowChange &r : rows)
        out.Changes << TStockChange{r.Warehouse, r.Goods.SpCode.trimmed(), r.Count, r.Outbound};
    if (!checked)
        return out;

    const bool apply = p.Direction == TStockDirection::Apply;
    for (const TRowChange &r : rows) {
        if (!r.Count.IsNegative())
            continue;
        const TDecimal &after = r.After;
        const TDecimal before = after - r.Count;
        const bool emptyOut = rules.NoOutWhenEmpty && apply && r.Outbound && before <= TDecimal();
        const bool negative = rules.NoNegative && after.IsNegative();
        if (!emptyOut && !negative)
            continue;
        // The first refusal ends the posting: the warehouse's name is looked up for it alone.
        const QString info = dm.GetCKInfo(r.Warehouse);
        const QString warehouse =
            info.isEmpty() ? QString::number(r.Warehouse) : info.mid(info.indexOf(QLatin1Char(')')) + 1);
        const QString goods =
            QStringLiteral("货品[%1 %2]在仓库[%3]").arg(r.Goods.SpCode.trimmed(), r.Goods.SpName, warehouse);
        if (emptyOut) {
            out.Refusal = goods + QStringLiteral("的库存为 %1，库存小于等于零时不允许出库，审核失败。")
                                      .arg(before.ToPlainText());
        } else {
            const QString what = apply ? (r.Outbound ? QStringLiteral("出库") : QStringLiteral("减少"))
                                       : QStringLiteral("去审需减少");
            out.Refusal = goods + QStringLiteral("的库存不足（现有 %1，%2 %3），不允许负库存，%4失败。")
                                      .arg(before.ToPlainText(), what, r.Count.Abs().ToPlainText(),
                                           apply ? QStringLiteral("审核") : QStringLiteral("去审"));
        }
        return out;
    }
    return out;
}

namespace {
// One member select per stock-moving type and leg (warehouse column, sign), joined by UNION ALL.
QString EachLeg(const std::function<QString(const TBillTypeInfo &, const QString &warehouse, int sign)> &member) {
    QStringList parts;
    for (const TBillTypeInfo &t : BillTypes())
        for (const TStockLeg &leg : StockLegs(t.Stock))
            parts << member(t, leg.SourceWarehouse ? t.OutWarehouseColumn : t.WarehouseColumn, leg.Sign);
    return parts.join(QStringLiteral(" UNION ALL "));
}
} // namespace

QString MovementsSql(const TDialect &dialect) {
    return EachLeg([&](const TBillTypeInfo &t, const QString &wh, int sign) {
        return QStringLiteral(
                   "SELECT h.%1 AS wh, d.SpCode AS code, d.SpName AS name, d.SpKg AS kg, d.SpDw AS "
                   "dw, %2 AS qty, h.BillCode AS BillCode, '%3' AS tbl FROM %3 h JOIN %4 d ON "
                   "d.BillCode=h.BillCode WHERE h.IsSH=%5")
            .arg(wh, (sign < 0 ? QStringLiteral("-") : QString()) + LineQty(QStringLiteral("d")), t.Table,
                 t.DetailTable(), dialect.Bool(true));
    });
}

QString MovementLinesSql(const TDialect &dialect, bool withinPeriod) {
    const QString audited = dialect.Iif(QStringLiteral("h.IsSH=") + dialect.Bool(true), dialect.Text(QStringLiteral("已审核")),
                                        dialect.Text(QStringLiteral("未审核")));
    // Some line tables keep their quantities as floating point: on the server every arm gives the
    // change as one exact type, so that the arms are one union the planner reads as a whole.
    const auto change = [&](int sign) {
        const QString qty = (sign < 0 ? QStringLiteral("0-") : QString()) + LineQty(QStringLiteral("d"));
        return dialect.IsServer() ? QStringLiteral("CAST(%1 AS NUMERIC(19,4))").arg(qty) : qty;
    };
    // A period's bills find their lines through the lines' index of the bill code's key.
    return EachLeg([&](const TBillTypeInfo &t, const QString &wh, int sign) {
        return QStringLiteral("SELECT h.%1 AS 仓库ID, h.BillCode AS 单据编号, h.dDate AS 业务日期, %2 AS 单据类型, "
                              "%3 AS 审核状态, %4 AS 库存变动, d.SpCode AS 商品编码, d.SpName AS 商品名称, "
                              "d.SpKg AS 规格型号, d.SpColor AS 颜色, h.IsSH AS IsSH FROM %5 h JOIN %6 d ON "
                              "%7=%8%9")
            .arg(wh, dialect.Text(t.MovementLabel), audited, change(sign), t.Table, t.DetailTable(),
                 dialect.CodeKey(QStringLiteral("d.BillCode")), dialect.CodeKey(QStringLiteral("h.BillCode")),
                 withinPeriod ? QStringLiteral(" WHERE h.dDate>=:wms_from AND h.dDate<:wms_to") : QString());
    });
}

void Recount(Tdm &dm) {
    TTransactionGuard guard(dm);
    const QSqlDatabase db = dm.ADOCon();
    const TDialect &d = dm.Dialect();
    // No audit may change a count between the sums and their writing: the stock rows are locked
    // first (on the file a write, even of no row, takes the database's write lock for the rest
    // of the transaction).
    if (d.IsServer())
        TQuery::ExecText(db, QStringLiteral("LOCK TABLE StockInfo IN SHARE ROW EXCLUSIVE MODE"));
    else
        TQuery::ExecText(db, QStringLiteral("UPDATE StockInfo SET SpCount=SpCount WHERE 1=0"));
    // One pass over the audited lines into a keyed table of this connection; then only the rows
    // whose count differs are written, so a recount of a sound ledger costs little more than the pass.
    TQuery::ExecText(db, QStringLiteral("DROP TABLE IF EXISTS wms_recount"));
    // The file looks each stock row's sum up along the key, which is its table's order; the
    // server joins by hashing, for which a key index would only cost its building.
    TQuery::ExecText(db, d.IsServer() ? QStringLiteral("CREATE TEMP TABLE wms_recount (StockID INTEGER NOT NULL, SpCode "
                                                       "VARCHAR(255) NOT NULL, SpCount NUMERIC(19,4))")
                                      : QStringLiteral("CREATE TEMP TABLE wms_recount (StockID INTEGER NOT NULL, SpCode "
                                                       "VARCHAR(255) NOT NULL, SpCount NUMERIC(19,4), PRIMARY KEY (StockID, "
                                                       "SpCode)) WITHOUT ROWID"));
    // LENGTH rather than a comparison with '': a case-blind code compares through its lower case.
    TQuery::ExecText(db, QStringLiteral("INSERT INTO wms_recount SELECT wh, code, "
                                        "COALESCE(ROUND(CAST(SUM(qty) AS NUMERIC), 4), 0) FROM (") +
                             MovementsSql(d) +
                             QStringLiteral(") m WHERE wh IS NOT NULL AND LENGTH(code)>0 GROUP BY wh, code"));
    if (d.IsServer())
        TQuery::ExecText(db, QStringLiteral("ANALYZE wms_recount"));
    TQuery::ExecText(db, QStringLiteral("UPDATE StockInfo SET SpCount=0 WHERE (SpCount IS NULL OR SpCount<>0) AND NOT EXISTS "
                                        "(SELECT 1 FROM wms_recount r WHERE r.StockID=StockInfo.StockID AND r.SpCode=StockInfo.SpCode)"));
    // The WHERE also lets the file database tell the upsert's ON from a join's.
    TQuery::ExecText(db, QStringLiteral("UPDATE StockInfo SET SpCount=r.SpCount FROM wms_recount r WHERE "
                                        "r.StockID=StockInfo.StockID AND r.SpCode=StockInfo.SpCode AND "
                                        "(StockInfo.SpCount IS NULL OR StockInfo.SpCount<>r.SpCount)"));
    // A pair that had no row gets one named as its goods are.
    TQuery::ExecText(db, QStringLiteral("INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpCount) SELECT r.StockID, "
                                        "r.SpCode, g.SpName, g.SpKg, g.SpDW, r.SpCount FROM wms_recount r LEFT JOIN ZlSpInfo g ON "
                                        "g.SpCode=r.SpCode WHERE NOT EXISTS (SELECT 1 FROM StockInfo s WHERE s.StockID=r.StockID "
                                        "AND s.SpCode=r.SpCode)"));
    TQuery::ExecText(db, QStringLiteral("DROP TABLE wms_recount"));
    dm.WriteLog(TOpLog::Recount, QStringLiteral("StockInfo"), QString(), QStringLiteral("按已审核单据核算库存数量"));
    guard.Commit();
}

} // namespace TStockLedger
