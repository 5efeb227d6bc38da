#pragma once

#include "../bills/TBillTypes.h"
#include "../datastore/TDecimal.h"

#include <QList>
#include <QString>

class Tdm;

// One line of a bill as the stock ledger sees it.
struct TStockLine {
    QString SpCode;
    QString SpName;
    QString SpKg;
    QString SpDw;
    QString SpColor;
    TDecimal Qty;    // SpQty; for stock-taking the signed difference
    TDecimal Amount; // SpMoney of a purchase line
};

// The warehouses a bill names: CKid for most types, OutCK and InCK for a transfer.
struct TBillWarehouses {
    int CKid = 0;
    int OutCK = 0;
    int InCK = 0;
};

enum class TStockDirection { Apply = 1, Reverse = -1 };

// What one line did to the count of one warehouse, and whether that was goods going out.
struct TStockChange {
    int Warehouse = 0;
    TDecimal Delta;
    bool Outbound = false;
};

// The per-warehouse stock rows and what audits and un-audits do to them. Every change is one
// atomic statement (increment in place, or insert the row when it is missing), so two
// workstations auditing at once never lose each other's changes. Callers run these inside the
// audit's transaction. Throw TDbError.
namespace TStockLedger {

// Adds the given changes to the row of (warehouse, goods), creating it when missing. The names
// are written every time; the colour only when writeColor is set.
void ChangeStock(Tdm &dm, int warehouseId, const TStockLine &goods, const TDecimal &dCount, const TDecimal &dMoney,
                 const TDecimal &dCosQty, bool writeColor);

// The stock effect of one bill line for the bill type, applied or reversed; the counts changed.
QList<TStockChange> ApplyLine(Tdm &dm, const TBillTypeInfo &type, const TBillWarehouses &wh, const TStockLine &line,
               TStockDirection direction);

} // namespace TStockLedger
