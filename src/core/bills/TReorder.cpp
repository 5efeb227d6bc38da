/*
 * Lists the goods below their lower stock limit and turns the ticked ones into a purchase receipt
 * draft. Statement builds the query and binds the warehouse key, and Lines runs it in code order
 * and reads each row into a line. Draft calls Lines afresh and keeps the ticked goods. It fills
 * each row as goods picking does, then applies the suggested quantity and the last price.
 */
#include "TReorder.h"

#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "TBillEntry.h"

namespace TReorder {

namespace {
// The key of a "id)name" text; nothing for a text without one.
std::optional<int> WarehouseKey(const QString &text) {
    // "12)Main" gives 12. A text without ")", or without a number before it (such as the
    // all-warehouses entry), gives nothing.
    const qsizetype at = text.indexOf(QLatin1Char(')'));
    bool ok = false;
    const int id = at < 0 ? 0 : text.left(at).trimmed().toInt(&ok);
    return ok ? std::optional<int>(id) : std::nullopt;
}
} // namespace

TSqlText Statement(const TDialect &d, const QString &warehouse) {
    // Stock is summed per goods over the chosen warehouses, and goods with no stock row count as 0
    // through the LEFT JOIN. Goods whose SpLow is 0 or less are never listed. Quantity tops up to
    // SpHi when it is set and above the stock, else to SpLow: SpLow 10, SpHi 50 and stock 4 give
    // 46, and with SpHi 0 they give 6.
    TSqlText sql(QStringLiteral("WITH stock AS (SELECT SpCode, SUM(SpCount) AS Cnt FROM StockInfo"));
    if (const std::optional<int> key = WarehouseKey(warehouse)) {
        sql += QStringLiteral(" WHERE StockID=");
        sql += sql.Param(*key);
    }
    // The last purchase of each goods listed: its latest audited purchase receipt's last line.
    sql += QStringLiteral(
               " GROUP BY SpCode), low AS (SELECT g.SpCode, g.SpName, g.SpKg, g.SpDw, g.SpLow, g.SpHi, COALESCE(s.Cnt, "
               "0) AS Cnt FROM ZlSpInfo g LEFT JOIN stock s ON s.SpCode=g.SpCode WHERE g.SpLow>0 AND COALESCE(s.Cnt, "
               "0)<g.SpLow), bought AS (SELECT b.SpCode, a.UnitCode, a.TheUnit, b.SpPrice, ROW_NUMBER() OVER "
               "(PARTITION BY b.SpCode ORDER BY a.dDate DESC, a.BillCode DESC, b.SH DESC) AS n FROM CKJH a JOIN "
               "CKJH_2 b ON b.BillCode=a.BillCode WHERE a.IsSH=%1 AND b.SpCode IN (SELECT SpCode FROM low)) "
               "SELECT * FROM (SELECT w.SpCode, w.SpName, w.SpKg, w.SpDw, w.Cnt AS SpCount, w.SpLow, w.SpHi, CASE "
               "WHEN w.SpHi>0 AND w.SpHi>w.Cnt THEN w.SpHi ELSE w.SpLow END - w.Cnt AS Quantity, l.UnitCode, "
               "l.TheUnit, l.SpPrice AS LastPrice FROM low w LEFT JOIN bought l ON l.SpCode=w.SpCode AND l.n=1) r")
               .arg(d.Bool(true));
    return sql;
}

const QList<TColumn> &Columns() {
    static const QList<TColumn> columns = {
        {QStringLiteral("商品编码"), QStringLiteral("SpCode")},   {QStringLiteral("商品名称"), QStringLiteral("SpName")},
        {QStringLiteral("规格型号"), QStringLiteral("SpKg")},     {QStringLiteral("单位"), QStringLiteral("SpDw")},
        {QStringLiteral("库存数量"), QStringLiteral("SpCount")},  {QStringLiteral("库存下限"), QStringLiteral("SpLow")},
        {QStringLiteral("库存上限"), QStringLiteral("SpHi")},     {QStringLiteral("建议采购数量"), QStringLiteral("Quantity")},
        {QStringLiteral("供应商编码"), QStringLiteral("UnitCode")}, {QStringLiteral("最后供应商"), QStringLiteral("TheUnit")},
        {QStringLiteral("最后进价"), QStringLiteral("LastPrice")},
    };
    return columns;
}

QList<TLine> Lines(Tdm &dm, const QString &warehouse) {
    const TSqlText sql = Statement(dm.Dialect(), warehouse);
    // The statement carries no order of its own, so the code order is appended here.
    TQuery q(dm.ADOCon(), sql.Sql() + QStringLiteral(" ORDER BY SpCode"));
    for (const auto &[name, value] : sql.Values())
        q.Bind(name.mid(1), value);
    q.Exec();
    QList<TLine> lines;
    while (q.Next()) {
        TLine l;
        l.SpCode = q.Text(QStringLiteral("SpCode")).trimmed();
        l.Quantity = q.Dec(QStringLiteral("Quantity"));
        const QString supplier = q.Text(QStringLiteral("UnitCode")).trimmed();
        // Written as "code)name" so that Draft can parse it with TRef::FromText.
        if (!supplier.isEmpty())
            l.Supplier = supplier + QLatin1Char(')') + q.Text(QStringLiteral("TheUnit")).trimmed();
        if (!q.Value(QStringLiteral("LastPrice")).isNull())
            l.LastPrice = q.Dec(QStringLiteral("LastPrice"));
        lines << l;
    }
    return lines;
}

TBillDraft Draft(Tdm &dm, const QString &warehouse, const QStringList &ticked) {
    const TBillTypeInfo &type = *FindBillType(QStringLiteral("CKJH"));
    QList<TLine> chosen;
    for (const TLine &l : Lines(dm, warehouse))
        if (ticked.contains(l.SpCode))
            chosen << l;
    TBillDraft bill;
    bill.Patterns = dm.Session().Patterns();
    if (WarehouseKey(warehouse))
        bill.Warehouse = TRef::FromText(warehouse);
    // Distinct suppliers, with the empty one counted too. Ticking goods last bought from one
    // supplier together with goods never bought gives two entries, so no partner is set.
    QStringList suppliers;
    for (const TLine &l : chosen)
        if (!suppliers.contains(l.Supplier))
            suppliers << l.Supplier;
    if (suppliers.size() == 1 && !suppliers.first().isEmpty())
        bill.Partner = TRef::FromText(suppliers.first());
    bill.Lines = TBillLines::Cleared(qMax(BillGridRows - 1, int(chosen.size())));
    for (int i = 0; i < chosen.size(); ++i) {
        bool filled = false;
        // When FillGoods does not fill row i, no quantity or price is written to it. Later goods
        // keep their own rows.
        TBillEntry::FillGoods(dm, type, type.GoodsKind, bill, i, chosen[i].SpCode, &filled);
        if (!filled)
            continue;
        // These replace what picking the goods put in; without a last price, the picked price
        // stays.
        bill.Lines[i].Qty = TLineNumber::Plain(chosen[i].Quantity);
        if (chosen[i].LastPrice)
            bill.Lines[i].Price = TLineNumber::Plain(*chosen[i].LastPrice);
    }
    bill.Recalc(type);
    return bill;
}

} // namespace TReorder
