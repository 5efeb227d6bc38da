#include "TSaleCostRecord.h"

#include "../catalogue/TSalesCost.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

#include <QHash>

namespace TSaleCostRecord {

void Record(Tdm &dm, const QString &billTable, const QString &code, TStockDirection direction) {
    if (!TSalesCost::Kept(billTable))
        return;
    const QString lines = billTable + QStringLiteral("_2");
    if (direction == TStockDirection::Reverse) {
        TQuery(dm.ADOCon(), QStringLiteral("UPDATE %1 SET %2=NULL, %3=NULL, %4=NULL WHERE BillCode=:c")
                                .arg(lines, TSalesCost::PriceColumn, TSalesCost::MoneyColumn, TSalesCost::GuessColumn))
            .Bind(QStringLiteral("c"), code)
            .Exec();
        return;
    }
    struct TLine {
        int Sh;
        QString SpCode;
        TDecimal Qty;
    };
    QList<TLine> read;
    {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT SH, SpCode, SpQty FROM %1 WHERE BillCode=:c").arg(lines));
        q.Bind(QStringLiteral("c"), code).Exec();
        while (q.Next())
            read.append({q.Value(0).toInt(), q.Value(1).toString().trimmed(), TDecimal::FromVariant(q.Value(2))});
    }
    QHash<QString, TDecimal> costs; // one look per goods item
    TQuery u(dm.ADOCon(), QStringLiteral("UPDATE %1 SET %2=:p, %3=:m, %4=%5 WHERE BillCode=:c AND SH=:sh")
                              .arg(lines, TSalesCost::PriceColumn, TSalesCost::MoneyColumn, TSalesCost::GuessColumn,
                                   dm.Dialect().Bool(false)));
    for (const TLine &l : read) {
        const QString key = l.SpCode.toLower();
        if (!costs.contains(key))
            costs.insert(key, dm.GetCosPrice(l.SpCode));
        const TDecimal price = costs.value(key);
        u.Bind(QStringLiteral("p"), price)
            .Bind(QStringLiteral("m"), (l.Qty * price).Round(4))
            .Bind(QStringLiteral("c"), code)
            .Bind(QStringLiteral("sh"), l.Sh)
            .Exec();
    }
}

} // namespace TSaleCostRecord
