#pragma once

#include "../catalogue/TStockEffect.h"

#include <QString>

class Tdm;

// Writes the cost of a sales bill's lines at its audit (the goods' average purchase cost as it
// stands now, times the quantity) and clears it at the un-audit, so that a re-audit takes the
// cost of its own moment. Other bill types are left alone. Runs inside the audit's transaction;
// throws TDbError.
namespace TSaleCostRecord {
void Record(Tdm &dm, const QString &billTable, const QString &code, TStockDirection direction);
}
