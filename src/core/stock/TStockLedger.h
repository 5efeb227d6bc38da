#pragma once

#include "../datastore/TDecimal.h"
#include "../catalogue/TStockEffect.h"

#include <QList>
#include <QString>

class TDialect;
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

// The stock settings an audit honours, handed in by the caller.
struct TStockRules {
    bool NoNegative = false;     // 不允许负库存: no row may end below zero
    bool NoOutWhenEmpty = false; // 库存为零不允许出库: nothing goes out of a row at or below zero
};

// What one bill hands the ledger: the kind of effect, the warehouses, the lines, which way and
// under which rules.
struct TStockPosting {
    TStockEffect Effect = TStockEffect::None;
    int CostSign = 0;          // the posting also moves SpMoney and SpCosQty: +1, -1 or 0
    bool WriteColour = false;  // the lines' colours are written into the rows
    TBillWarehouses Warehouses;
    QList<TStockLine> Lines;
    TStockDirection Direction = TStockDirection::Apply;
    TStockRules Rules;
};

// What one stock row's count did, and whether that was goods going out.
struct TStockChange {
    int Warehouse = 0;
    QString SpCode;
    TDecimal Delta;
    bool Outbound = false;
};

// The outcome of a posting: the changes made, or the rule that refused it (the caller rolls
// the transaction back; the text names goods, warehouse and counts).
struct TPostOutcome {
    QList<TStockChange> Changes;
    QString Refusal;
    bool Ok() const { return Refusal.isEmpty(); }
};

// The per-warehouse stock rows and what audits and un-audits do to them. Every change is an
// atomic increment in place, or an insert of the row when it is missing, so two workstations
// auditing at once never lose each other's changes; the rows of one posting are changed in one
// fixed order (warehouse, goods code), so two audits never wait on each other crosswise.
// Callers run these inside the audit's transaction. Throw TDbError.
namespace TStockLedger {

// Applies the posting: one change per (warehouse, goods) row, all rows in one statement (a few
// for a very long bill), then the rules.
TPostOutcome Post(Tdm &dm, const TStockPosting &posting);

// The stock quantity of a stored bill line (the line table under the given alias), as every
// reader of lines for the stock takes it: the count in the goods' base unit.
QString LineQty(const QString &line);

// Adds the given changes to the row of (warehouse, goods), creating it when missing. The names
// are written every time; the colour only when writeColor is set.
void ChangeStock(Tdm &dm, int warehouseId, const TStockLine &goods, const TDecimal &dCount, const TDecimal &dMoney,
                 const TDecimal &dCosQty, bool writeColor);

// The statement of every audited stock movement, one row per line and leg: the warehouse (wh),
// goods (code, name, kg, dw), the signed quantity (qty), the bill (BillCode, table), over the
// stock-moving types of the catalogue.
QString MovementsSql(const TDialect &dialect);
// Every line of every stock-moving bill, audited or not, with the columns of the goods movement
// report: 仓库ID, 单据编号, 业务日期, 单据类型, 审核状态, 库存变动 (signed as the audit moves it),
// 商品编码, 商品名称, 规格型号, 颜色, and IsSH for the state filter. A transfer line comes twice,
// once for each warehouse. Built from the same legs as the audit and the recount. With
// withinPeriod every member keeps only bills dated from :wms_from up to before :wms_to (bound by
// the caller), so that each reads its own bills along the date's index.
QString MovementLinesSql(const TDialect &dialect, bool withinPeriod = false);

// 核算库存: sets every stock row's count to the sum of the audited lines of every stock-moving
// bill type. Rows without audited lines become 0; pairs with audited lines but no row get one.
// Only counts are written, never the stock value. One transaction that keeps concurrent stock
// writes out until it ends; an error leaves every row as it was. Throws TDbError.
void Recount(Tdm &dm);
inline const QString RecountAsk = QStringLiteral(
    "由于用户修改或删除了部份的进销存业务单据后，造成的数据冗余\r\n或意外情况造成的进销存数据不准确等问题，因此须使用“核算库存”\r\n"
    "功能来重新核算和整理库存。是否继续？");
inline const QString RecountBusy = QStringLiteral("正在计算库存，请稍后...因计算机环境因素影响，需少许时间。");
inline const QString RecountDone = QStringLiteral("计算完成，请点击本窗口的刷新按钮查看最新库存状态。");
inline const QString RecountFailed = QStringLiteral("计算失败。");

} // namespace TStockLedger
