#include "TSaleCostRecord.h"

#include "../catalogue/TSalesCost.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"
#include "../stock/TStockLedger.h"

#include <QStringList>

namespace TSaleCostRecord {

namespace {
// Lines per statement: 9000 bound values, well within what either engine takes.
constexpr int LinesPerStatement = 3000;
} // namespace

QString ReadColumns(const QString &line) {
    // Per line through the goods' index, whatever the planner thinks of the stock table.
    return QStringLiteral("%1.SH, (SELECT SUM(s.SpCosQty) FROM StockInfo s WHERE s.SpCode=%1.SpCode), "
                          "(SELECT SUM(s.SpMoney) FROM StockInfo s WHERE s.SpCode=%1.SpCode)")
        .arg(line);
}

void Write(Tdm &dm, const QString &billTable, const QString &code, TStockDirection direction,
           const QList<TLine> &lines) {
    if (!TSalesCost::Kept(billTable))
        return;
    const QString table = billTable + QStringLiteral("_2");
    if (direction == TStockDirection::Reverse) {
        TQuery(dm.ADOCon(),
               QStringLiteral("UPDATE %1 SET %2=NULL, %3=NULL, %4=NULL WHERE BillCode=:c")
                   .arg(table, TSalesCost::PriceColumn, TSalesCost::MoneyColumn, TSalesCost::GuessColumn))
            .Bind(QStringLiteral("c"), code)
            .Exec();
        return;
    }
    // The costs are computed exactly here (as the data module's cost price is), then written in
    // one statement that joins each line to its figures, so that a long bill costs one round
    // trip to a server.
    for (qsizetype from = 0; from < lines.size(); from += LinesPerStatement) {
        const qsizetype to = qMin(lines.size(), from + LinesPerStatement);
        QStringList values;
        for (qsizetype i = from; i < to; ++i)
            values << QStringLiteral("(CAST(:s%1 AS INTEGER), CAST(:p%1 AS NUMERIC), CAST(:m%1 AS NUMERIC))")
                          .arg(i);
        TQuery u(dm.ADOCon(),
                 QStringLiteral("UPDATE %1 SET %2=v.column2, %3=v.column3, %4=%5 FROM (VALUES %6) v "
                                "WHERE %1.BillCode=:c AND %1.SH=v.column1")
                     .arg(table, TSalesCost::PriceColumn, TSalesCost::MoneyColumn, TSalesCost::GuessColumn,
                          dm.Dialect().Bool(false), values.join(QStringLiteral(", "))));
        for (qsizetype i = from; i < to; ++i) {
            const TLine &l = lines[i];
            const TDecimal price = l.CosQty > TDecimal() ? l.Money / l.CosQty : TDecimal();
            u.Bind(QStringLiteral("s%1").arg(i), l.Sh)
                .Bind(QStringLiteral("p%1").arg(i), price)
                .Bind(QStringLiteral("m%1").arg(i), (l.Qty * price).Round(4));
        }
        u.Bind(QStringLiteral("c"), code).Exec();
    }
}

void Record(Tdm &dm, const QString &billTable, const QString &code, TStockDirection direction) {
    if (!TSalesCost::Kept(billTable))
        return;
    QList<TLine> lines;
    if (direction == TStockDirection::Apply) {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT %1, %2 FROM %3_2 b WHERE b.BillCode=:c")
                                  .arg(TStockLedger::LineQty(QStringLiteral("b")),
                                       ReadColumns(QStringLiteral("b")), billTable));
        q.Bind(QStringLiteral("c"), code).Exec();
        while (q.Next())
            lines.append({q.Value(1).toInt(), TDecimal::FromVariant(q.Value(0)),
                          TDecimal::FromVariant(q.Value(2)), TDecimal::FromVariant(q.Value(3))});
    }
    Write(dm, billTable, code, direction, lines);
}

} // namespace TSaleCostRecord
