#include "TStockLedger.h"

#include "../catalogue/TBillTypes.h"
#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../shell/Tdm.h"

#include <functional>
#include <algorithm>
#include <map>
#include <utility>

namespace TStockLedger {

namespace {

// With returning, the statement hands back the row's count after the change.
QString UpsertSql(bool writeColor, bool returning = false) {
    // Names are snapshots of the goods; the stock row keeps at most 50 characters of each.
    static const QString sql = QStringLiteral(
        "INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpColor, SpCount, SpMoney, SpCosQty) "
        "VALUES (:iID, :sCode, :sName, :sKg, :sDw, :sColor, :dCount, :dMoney, :dCosQty) "
        "ON CONFLICT (StockID, SpCode) DO UPDATE SET "
        "SpName = excluded.SpName, SpKg = excluded.SpKg, SpDW = excluded.SpDW, %1"
        "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
        "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4), "
        "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4)");
    return sql.arg(writeColor ? QStringLiteral("SpColor = excluded.SpColor, ") : QString()) +
           (returning ? QStringLiteral(" RETURNING SpCount") : QString());
}

void BindChange(TQuery &q, int warehouseId, const TStockLine &goods, const TDecimal &dCount, const TDecimal &dMoney,
                const TDecimal &dCosQty, bool writeColor) {
    q.Bind("iID", warehouseId)
        .Bind("sCode", goods.SpCode.trimmed())
        .Bind("sName", goods.SpName.left(50))
        .Bind("sKg", goods.SpKg.left(50))
        .Bind("sDw", goods.SpDw.left(50));
    if (writeColor)
        q.Bind("sColor", goods.SpColor.left(50));
    else
        q.BindNull("sColor");
    q.Bind("dCount", dCount).Bind("dMoney", dMoney).Bind("dCosQty", dCosQty).Exec();
}

// What a posting does to one row, summed over its lines.
struct TRowChange {
    TStockLine Goods; // names of the first line
    TDecimal Count;
    TDecimal Money;
    TDecimal CosQty;
    bool Outbound = false;
};


} // namespace

void ChangeStock(Tdm &dm, int warehouseId, const TStockLine &goods, const TDecimal &dCount, const TDecimal &dMoney,
                 const TDecimal &dCosQty, bool writeColor) {
    TQuery q(dm.ADOCon(), UpsertSql(writeColor));
    BindChange(q, warehouseId, goods, dCount, dMoney, dCosQty, writeColor);
}

TPostOutcome Post(Tdm &dm, const TStockPosting &p) {
    TPostOutcome out;
    if (p.Effect == TStockEffect::None)
        return out;
    const TDecimal dir = TDecimal::FromInt(int(p.Direction));
    const TDecimal zero;
    // Ordered by (warehouse, goods code): every audit locks rows in the same order.
    std::map<std::pair<int, QString>, TRowChange> rows;
    auto add = [&rows](int wh, const TStockLine &l, const TDecimal &count, const TDecimal &money,
                       const TDecimal &cosQty, bool outbound) {
        const QString code = l.SpCode.trimmed();
        auto [it, fresh] = rows.try_emplace({wh, code});
        TRowChange &r = it->second;
        if (fresh)
            r.Goods = l;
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
    if (rows.empty())
        return out;

    const TStockRules &rules = p.Rules;
    const bool checked = rules.NoNegative || rules.NoOutWhenEmpty;
    // One prepared statement for the whole posting. Under the rules each change hands back its
    // row's count after it: the row stays locked by this transaction, so that count is what
    // another workstation's audit will find.
    TQuery upsert(dm.ADOCon(), UpsertSql(p.WriteColour, checked));
    QList<TDecimal> counts;
    for (const auto &[key, r] : rows) {
        BindChange(upsert, key.first, r.Goods, r.Count, r.Money, r.CosQty, p.WriteColour);
        out.Changes << TStockChange{key.first, key.second, r.Count, r.Outbound};
        if (checked)
            counts << (upsert.Next() ? TDecimal::FromVariant(upsert.Value(0)) : r.Count);
    }
    if (!checked)
        return out;

    const bool apply = p.Direction == TStockDirection::Apply;
    for (qsizetype i = 0; i < out.Changes.size(); ++i) {
        const TStockChange &c = out.Changes[i];
        if (!c.Delta.IsNegative())
            continue;
        const TDecimal &after = counts[i];
        const TDecimal before = after - c.Delta;
        const bool emptyOut = rules.NoOutWhenEmpty && apply && c.Outbound && before <= TDecimal();
        const bool negative = rules.NoNegative && after.IsNegative();
        if (!emptyOut && !negative)
            continue;
        // The first refusal ends the posting: the warehouse's name is looked up for it alone.
        const QString info = dm.GetCKInfo(c.Warehouse);
        const QString warehouse =
            info.isEmpty() ? QString::number(c.Warehouse) : info.mid(info.indexOf(QLatin1Char(')')) + 1);
        const TRowChange &r = rows.at({c.Warehouse, c.SpCode});
        const QString goods = QStringLiteral("货品[%1 %2]在仓库[%3]").arg(c.SpCode, r.Goods.SpName, warehouse);
        if (emptyOut) {
            out.Refusal = goods + QStringLiteral("的库存为 %1，库存小于等于零时不允许出库，审核失败。")
                                      .arg(before.ToPlainText());
        } else {
            const QString what = apply ? (c.Outbound ? QStringLiteral("出库") : QStringLiteral("减少"))
                                       : QStringLiteral("去审需减少");
            out.Refusal = goods + QStringLiteral("的库存不足（现有 %1，%2 %3），不允许负库存，%4失败。")
                                      .arg(before.ToPlainText(), what, c.Delta.Abs().ToPlainText(),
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
        return QStringLiteral("SELECT h.%1 AS wh, d.SpCode AS code, d.SpName AS name, d.SpKg AS kg, d.SpDw AS "
                              "dw, %2 AS qty, h.BillCode AS BillCode, '%3' AS tbl FROM %3 h JOIN %4 d ON "
                              "d.BillCode=h.BillCode WHERE h.IsSH=%5")
            .arg(wh, sign < 0 ? QStringLiteral("-d.SpQty") : QStringLiteral("d.SpQty"), t.Table, t.DetailTable(),
                 dialect.Bool(true));
    });
}

QString MovementLinesSql(const TDialect &dialect, bool withinPeriod) {
    const QString audited = dialect.Iif(QStringLiteral("h.IsSH=") + dialect.Bool(true), dialect.Text(QStringLiteral("已审核")),
                                        dialect.Text(QStringLiteral("未审核")));
    // Some line tables keep their quantities as floating point: on the server every arm gives the
    // change as one exact type, so that the arms are one union the planner reads as a whole.
    const auto change = [&](int sign) {
        const QString qty = sign < 0 ? QStringLiteral("0-d.SpQty") : QStringLiteral("d.SpQty");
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
