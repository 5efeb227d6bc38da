#pragma once

#include <QList>

// What an audit does to the stock rows.
enum class TStockEffect {
    None,     // money bills
    In,       // + quantity in CKid
    Out,      // - quantity in CKid
    Transfer, // - quantity in OutCK, + quantity in InCK
    Count     // + the signed difference of a stock-taking line in CKid
};

enum class TStockDirection { Apply = 1, Reverse = -1 };

// One way an effect moves stock: into or out of which of the bill's warehouses (the main one:
// CKid, or the destination InCK of a transfer; or the source OutCK of a transfer), with the sign
// applied to the lines' SpQty when the bill is audited. The audit, the recount and the goods
// movement report all read the effects through these legs.
struct TStockLeg {
    bool SourceWarehouse = false;
    int Sign = 1;
};
inline QList<TStockLeg> StockLegs(TStockEffect e) {
    switch (e) {
    case TStockEffect::In:
    case TStockEffect::Count:
        return {{false, 1}};
    case TStockEffect::Out:
        return {{false, -1}};
    case TStockEffect::Transfer:
        return {{false, 1}, {true, -1}};
    case TStockEffect::None:
        break;
    }
    return {};
}

// The sign an effect gives the quantities of a bill's lines in its warehouse (0: no single one).
inline int StockSign(TStockEffect e) {
    switch (e) {
    case TStockEffect::In:
    case TStockEffect::Count:
        return 1;
    case TStockEffect::Out:
        return -1;
    default:
        return 0;
    }
}
