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
