#include "TSaleCostRecord.h"

#include "../catalogue/TSalesCost.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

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
    // The lines with their goods' purchase totals over every warehouse, in one read; the costs
    // are computed exactly here (as the data module's cost price is), then written per chunk of
    // lines in one statement each, so that a long bill costs few round trips to a server.
    struct TLine {
        int Sh;
        TDecimal Qty;
        TDecimal Price;
    };
    QList<TLine> read;
    {
        // Per line through the goods' index, whatever the planner thinks of the stock table.
        TQuery q(dm.ADOCon(),
                 QStringLiteral("SELECT b.SH, b.SpQty, (SELECT SUM(s.SpCosQty) FROM StockInfo s WHERE s.SpCode=b.SpCode), "
                                "(SELECT SUM(s.SpMoney) FROM StockInfo s WHERE s.SpCode=b.SpCode) FROM %1 b "
                                "WHERE b.BillCode=:c")
                     .arg(lines));
        q.Bind(QStringLiteral("c"), code).Exec();
        while (q.Next()) {
            const TDecimal qty = TDecimal::FromVariant(q.Value(2));
            const TDecimal money = TDecimal::FromVariant(q.Value(3));
            read.append({q.Value(0).toInt(), TDecimal::FromVariant(q.Value(1)),
                         qty > TDecimal() ? money / qty : TDecimal()});
        }
    }
    constexpr int Chunk = 200;
    for (int from = 0; from < read.size(); from += Chunk) {
        const int to = qMin(int(read.size()), from + Chunk);
        QString price, amount;
        for (int i = from; i < to; ++i) {
            price += QStringLiteral(" WHEN :s%1 THEN CAST(:p%1 AS NUMERIC)").arg(i);
            amount += QStringLiteral(" WHEN :t%1 THEN CAST(:m%1 AS NUMERIC)").arg(i);
        }
        TQuery u(dm.ADOCon(), QStringLiteral("UPDATE %1 SET %2=CASE SH%5 END, %3=CASE SH%6 END, %4=%7 WHERE BillCode=:c")
                                  .arg(lines, TSalesCost::PriceColumn, TSalesCost::MoneyColumn, TSalesCost::GuessColumn,
                                       price, amount, dm.Dialect().Bool(false)));
        for (int i = from; i < to; ++i) {
            const TLine &l = read[i];
            u.Bind(QStringLiteral("s%1").arg(i), l.Sh)
                .Bind(QStringLiteral("p%1").arg(i), l.Price)
                .Bind(QStringLiteral("t%1").arg(i), l.Sh)
                .Bind(QStringLiteral("m%1").arg(i), (l.Qty * l.Price).Round(4));
        }
        u.Bind(QStringLiteral("c"), code).Exec();
    }
}

} // namespace TSaleCostRecord
