#include "TStockLedger.h"

#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

namespace TStockLedger {

void ChangeStock(Tdm &dm, int warehouseId, const TStockLine &goods, const TDecimal &dCount, const TDecimal &dMoney,
                 const TDecimal &dCosQty, bool writeColor) {
    // Names are snapshots of the goods; the stock row keeps at most 50 characters of each.
    static const QString sql = QStringLiteral(
        "INSERT INTO StockInfo (StockID, SpCode, SpName, SpKg, SpDW, SpColor, SpCount, SpMoney, SpCosQty) "
        "VALUES (:iID, :sCode, :sName, :sKg, :sDw, :sColor, :dCount, :dMoney, :dCosQty) "
        "ON CONFLICT (StockID, SpCode) DO UPDATE SET "
        "SpName = excluded.SpName, SpKg = excluded.SpKg, SpDW = excluded.SpDW, %1"
        "SpCount = ROUND(COALESCE(StockInfo.SpCount, 0) + excluded.SpCount, 4), "
        "SpMoney = ROUND(COALESCE(StockInfo.SpMoney, 0) + excluded.SpMoney, 4), "
        "SpCosQty = ROUND(COALESCE(StockInfo.SpCosQty, 0) + excluded.SpCosQty, 4)");
    TQuery q(dm.ADOCon(), sql.arg(writeColor ? QStringLiteral("SpColor = excluded.SpColor, ") : QString()));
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

QList<TStockChange> ApplyLine(Tdm &dm, const TBillTypeInfo &type, const TBillWarehouses &wh,
                              const TStockLine &line, TStockDirection direction) {
    const TDecimal qty = line.Qty.Round(4);
    const TDecimal amount = line.Amount.Round(4);
    const TDecimal dir = TDecimal::FromInt(int(direction));
    const TDecimal zero;
    switch (type.Stock) {
    case TStockEffect::None:
        return {};
    case TStockEffect::Transfer:
        ChangeStock(dm, wh.InCK, line, qty * dir, zero, zero, false);
        ChangeStock(dm, wh.OutCK, line, -(qty * dir), zero, zero, false);
        return {{wh.InCK, qty * dir, false}, {wh.OutCK, -(qty * dir), true}};
    case TStockEffect::In:
    case TStockEffect::Out:
    case TStockEffect::Count: {
        const TDecimal sign = TDecimal::FromInt(type.StockSign()) * dir;
        const TDecimal cost = TDecimal::FromInt(type.CostSign) * dir;
        const bool color = type.ColourOnUnAudit && direction == TStockDirection::Reverse;
        ChangeStock(dm, wh.CKid, line, qty * sign, amount * cost, qty * cost, color);
        return {{wh.CKid, qty * sign, type.Stock == TStockEffect::Out}};
    }
    }
    return {};
}

} // namespace TStockLedger
