#pragma once

#include <QList>
#include <QString>

// What the header of a bill type carries besides the common columns.
enum class THeaderLayout { Trade, Department, Lending, Warehouse, Transfer, Settlement, IncomeExpense };
// What its lines carry.
enum class TDetailLayout { GoodsWithPrice, GoodsWithoutPrice, StockTaking, SettlementRows, FeeRows };
// What an audit does to the stock rows.
enum class TStockEffect {
    None,     // money bills
    In,       // + quantity in CKid
    Out,      // - quantity in CKid
    Transfer, // - quantity in OutCK, + quantity in InCK
    Count     // + the signed difference of a stock-taking line in CKid
};

// One bill type: everything the entry window, the register, the ledger and the schema need to
// know about it. The nineteen types are rows of one catalogue.
struct TBillTypeInfo {
    QString Table;         // header table, also the type code: "CKJH"
    QString Prefix;        // code prefix: "JH."
    QString Name;          // "采购入库单"
    QString NewTitle;      // caption of the entry window for a new bill
    THeaderLayout Header;
    TDetailLayout Detail;
    QString HandlerColumn; // 经手人
    QString NoteColumn;
    QString RemarkColumn;      // second remark of the warehouse and income/expense layouts
    QString SettleMoneyColumn; // SKMoney / FKMoney of the settlement layout
    int BillCodeWidth;
    TStockEffect Stock;
    bool PurchaseCost; // the audit also moves SpMoney and SpCosQty
    int CostSign;      // +1 purchase receipt, -1 purchase return, 0 otherwise

    QString DetailTable() const { return Table + QStringLiteral("_2"); }
    // +1 for inbound, -1 for outbound, 0 for no single direction.
    int StockSign() const;
    bool HasStockEffect() const { return Stock != TStockEffect::None; }
};

const QList<TBillTypeInfo> &BillTypes();
// The type of a header table, compared without regard to case; nullptr when unknown.
const TBillTypeInfo *FindBillType(const QString &table);
