/*
 * Holds the catalogue of the nineteen bill types and the lookups over it. BillTypes builds the
 * list once and hands out a reference to it, FindBillType scans that list for a header table, and
 * StockSign reduces a type's stock effect to a single direction. References and pointers returned
 * here point into the one static list, so they stay valid for the rest of the program.
 */
#include "TBillTypes.h"

// In and Count both give +1 because a stock-taking line carries its own signed difference.
// Transfer moves stock both ways and None moves none, so both fall to 0.
int TBillTypeInfo::StockSign() const {
    switch (Stock) {
    case TStockEffect::In:
    case TStockEffect::Count:
        return 1;
    case TStockEffect::Out:
        return -1;
    default:
        return 0;
    }
}

const QList<TBillTypeInfo> &BillTypes() {
    using H = THeaderLayout;
    using D = TDetailLayout;
    using S = TStockEffect;
    // Built on the first call and never changed afterwards; each row follows the field order of
    // TBillTypeInfo. Only CKJH and CKTH move purchase cost, with CostSign +1 and -1, and the four
    // money types (SXSK, JHFK, SRDJ, ZCDJ) have no stock effect.
    static const QList<TBillTypeInfo> types = {
        {"CKJH", "JH.", "采购入库单", "新建采购入库单", H::Trade, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, true, 1},
        {"CKTH", "TH.", "采购退货单", "新建采购退货单", H::Trade, D::GoodsWithPrice, "ThMan", "ThNote", "", "", 255, S::Out, true, -1},
        {"SXCH", "SX.", "销售出货单", "新建销售出货单", H::Trade, D::GoodsWithPrice, "SXMan", "SxNote", "", "", 255, S::Out, false, 0},
        {"SXTH", "ST.", "销售退货单", "新建销售退货单", H::Trade, D::GoodsWithPrice, "SXMan", "SxNote", "", "", 255, S::In, false, 0},
        {"SCRK", "SC.", "生产入库单", "新建生产入库单", H::Department, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, false, 0},
        {"LRCH", "LC.", "领用品出库单", "新建领用品出库单", H::Department, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::Out, false, 0},
        {"LRTH", "LT.", "领用品退回入库单", "新建领用品退回入库单", H::Department, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, false, 0},
        {"JHCH", "JC.", "借货出库单", "新建借货出库单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::Out, false, 0},
        {"JHRK", "JR.", "借货入库单", "新建借货入库单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, false, 0},
        {"JCRK", "JC.", "借出还入单", "新建借出还入单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, false, 0},
        {"JRHC", "HC.", "借入还出单", "新建借入还出单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::Out, false, 0},
        {"SPRK", "RK.", "商品入库单", "新建商品入库单", H::Warehouse, D::GoodsWithoutPrice, "RKMan", "RKNote", "RKRemark", "", 255, S::In, false, 0},
        {"SPCK", "CK.", "商品出库单", "新建商品出库单", H::Warehouse, D::GoodsWithoutPrice, "CKMan", "CKNote", "CKRemark", "", 255, S::Out, false, 0},
        {"KCPD", "PD.", "商品盘点单", "新建商品盘点单", H::Warehouse, D::StockTaking, "PDMan", "PDNote", "PDRemark", "", 255, S::Count, false, 0},
        {"CKDB", "DB.", "仓库调拨单", "新建仓库调拨单", H::Transfer, D::GoodsWithoutPrice, "DBMan", "DBNote", "", "", 255, S::Transfer, false, 0},
        {"SXSK", "SK.", "收款单", "新建收款单", H::Settlement, D::SettlementRows, "SKMan", "SKNote", "", "SKMoney", 255, S::None, false, 0},
        {"JHFK", "FK.", "付款单", "新建付款单", H::Settlement, D::SettlementRows, "FKMan", "FKNote", "", "FKMoney", 255, S::None, false, 0},
        {"SRDJ", "SR.", "收入单据", "新建收入单据", H::IncomeExpense, D::FeeRows, "SRMan", "SRNote", "SRRemark", "", 255, S::None, false, 0},
        {"ZCDJ", "ZC.", "支出单据", "新建支出单据", H::IncomeExpense, D::FeeRows, "ZCMan", "ZCNote", "ZCRemark", "", 255, S::None, false, 0},
    };
    return types;
}

// The argument is trimmed but the catalogue's codes are compared as stored, so " ckjh " finds
// CKJH; the scan returns the first match.
const TBillTypeInfo *FindBillType(const QString &table) {
    for (const TBillTypeInfo &t : BillTypes())
        if (t.Table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}
