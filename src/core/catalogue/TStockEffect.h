#pragma once

// What an audit does to the stock rows.
enum class TStockEffect {
    None,     // money bills
    In,       // + quantity in CKid
    Out,      // - quantity in CKid
    Transfer, // - quantity in OutCK, + quantity in InCK
    Count     // + the signed difference of a stock-taking line in CKid
};

enum class TStockDirection { Apply = 1, Reverse = -1 };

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
