#pragma once

#include "../catalogue/TStockEffect.h"
#include "../datastore/TDecimal.h"

#include <QList>
#include <QString>

class Tdm;

// Writes the cost of a sales bill's lines at its audit (the goods' average purchase cost as it
// stands now, times the quantity) and clears it at the un-audit, so that a re-audit takes the
// cost of its own moment. Other bill types are left alone. Runs inside the audit's transaction;
// throws TDbError.
namespace TSaleCostRecord {

// What the cost of one line needs: its number, quantity and its goods' purchase totals over
// every warehouse (a sale does not move them, so they are the same before and after its posting).
struct TLine {
    int Sh = 0;
    TDecimal Qty;
    TDecimal CosQty;
    TDecimal Money;
};

// The columns a read of the lines (the line table under the given alias) adds for their cost:
// the line number and the goods' two totals, in that order. The audit reads them with the lines
// it posts, so that the cost costs no read of its own.
QString ReadColumns(const QString &line);

// The audit: the costs of the lines as read; the un-audit: the costs cleared.
void Write(Tdm &dm, const QString &billTable, const QString &code, TStockDirection direction,
           const QList<TLine> &lines);

// The same, reading the lines itself.
void Record(Tdm &dm, const QString &billTable, const QString &code, TStockDirection direction);

} // namespace TSaleCostRecord
