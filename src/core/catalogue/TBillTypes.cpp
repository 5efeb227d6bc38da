/*
 * Builds, on first use, the one list of every bill type. Each Row call sets the fields all types
 * share: table, code prefix, names, layouts, handler, note, remark and settle columns, code width,
 * stock effect and cost sign. It then runs the type's setup, which adds the grid, the Enter order,
 * checks, register columns, search fields and message texts. Setups layer: PricedGoods lies under
 * Trade, which lies under the four trade bills, and under Movement for the movement table's rows.
 * QuantityBill lies under the warehouse bills, and the money bills use no shared setup. BillTypes
 * hands out the built list and FindBillType searches it by table.
 */
#include "TBillTypes.h"

#include <QHash>

// The leading :: calls the free StockSign on this type's stock effect, not this member of the same
// name.
int TBillTypeInfo::StockSign() const {
    return ::StockSign(Stock);
}

// Matches case-insensitively and skips columns with no field, such as the first column of every
// grid, which has only a title and width. So an empty name finds nothing. In PricedGrid, "spprice"
// gives 6; an absent field gives -1.
int TBillTypeInfo::GridIndexOf(const QString &field) const {
    for (int i = 0; i < GridColumns.size(); ++i)
        if (!GridColumns[i].Field.isEmpty() && GridColumns[i].Field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The first label for the box, or an empty string when the type lacks that box, as the warehouse
// bills lack a partner label. Captions keep any trailing space as written.
QString TBillTypeInfo::HeaderLabel(THeaderBox box) const {
    for (const THeaderLabel &l : HeaderLabels)
        if (l.Box == box)
            return l.Caption;
    return {};
}

namespace {

using H = THeaderLayout;
using D = TDetailLayout;
using S = TStockEffect;
using B = THeaderBox;
using C = TCheckStep;
using L = TLineField;

// Value-initialising t leaves every field that neither this function nor setup sets at its
// default. MovementLabel starts as the bill's name, and BuildCatalogue replaces it for some tables
// afterwards.
TBillTypeInfo Row(const char *table, const char *prefix, const char *name, const char *newTitle, H header,
                  D detail, const char *handler, const char *note, const char *remark, const char *settle,
                  int codeWidth, S stock, int costSign, void (*setup)(TBillTypeInfo &)) {
    TBillTypeInfo t{};
    t.Table = QString::fromUtf8(table);
    t.Prefix = QString::fromUtf8(prefix);
    t.Name = QString::fromUtf8(name);
    t.MovementLabel = t.Name;
    t.NewTitle = QString::fromUtf8(newTitle);
    t.Header = header;
    t.Detail = detail;
    t.HandlerColumn = QString::fromUtf8(handler);
    t.NoteColumn = QString::fromUtf8(note);
    t.RemarkColumn = QString::fromUtf8(remark);
    t.SettleMoneyColumn = QString::fromUtf8(settle);
    t.BillCodeWidth = codeWidth;
    t.Stock = stock;
    t.CostSign = costSign;
    // Setup runs last because setups read what is set above. Movement reads Header and Table, and
    // Settlement and IncomeExpense read HandlerColumn, NoteColumn, RemarkColumn and
    // SettleMoneyColumn for their register and search lists. Calling it earlier would leave those
    // blank there.
    setup(t);
    return t;
}

// List widths the registers open with until the user's own layout is saved.
int DefaultWidth(const QString &field) {
    // Keys are lower-case and the lookup lower-cases the field, so "BillCode" gets 150 and an
    // unlisted field such as "UnitAddr" gets 110.
    static const QHash<QString, int> widths = {
        {"billcode", 150}, {"ddate", 90},      {"inputdate", 140},  {"lastdate", 140}, {"issh", 64},
        {"billmoney", 96}, {"getedmoney", 96}, {"notgetmoney", 96}, {"shman", 80},     {"operman", 80},
        {"theunit", 200},  {"cusname", 200},   {"bankname", 160},   {"bankcode", 160}, {"ckid", 70},
    };
    return widths.value(field.toLower(), 110);
}

// Shown and Hidden differ only in the third member, which is true for a column the register holds
// but hides.
TRegisterColumn Shown(const QString &field, const QString &title) {
    return {field, title, false, DefaultWidth(field)};
}
// A hidden column may go without a title.
TRegisterColumn Hidden(const QString &field, const QString &title = QString()) {
    return {field, title, true, DefaultWidth(field)};
}

// Ten columns at fixed positions: 0 the row number, 1 code, 2 name, 3 model, 4 unit, 5 quantity, 6
// price, 7 amount, 8 note, 9 entry unit. The Enter, required, key and total settings in the setups
// name columns by these positions, so inserting or moving a column here shifts what they point at.
// Only the price title differs between types.
QList<TGridColumn> PricedGrid(const QString &priceTitle) {
    return {{"序号", 40},
            {"商品编码", 74, "SpCode", TCellKind::Text, false, TKeyFilter::Any, L::Code},
            {"商品名称", 133, "SpName", TCellKind::Text, false, TKeyFilter::Any, L::Name},
            {"规格型号", 118, "SpKg", TCellKind::Text, false, TKeyFilter::Any, L::Model},
            {"单位", 60, "SpDw", TCellKind::Text, false, TKeyFilter::Any, L::Unit},
            {"数量", 64, "SpQty", TCellKind::Count, true, TKeyFilter::Unsigned, L::Qty},
            {priceTitle, 76, "SpPrice", TCellKind::Price, true, TKeyFilter::Unsigned, L::Price},
            {"金额", 86, "SpMoney", TCellKind::Money, false, TKeyFilter::Any, L::Amount},
            {"备注", 159, "SpNote", TCellKind::Text, true, TKeyFilter::Any, L::Note},
            // The unit the line is entered in, shown beside 单位 (the grid moves it there).
            {"开单单位", 64, "SpUnit", TCellKind::Text, true, TKeyFilter::Any, L::PackUnit}};
}

// The priced grid without its price and amount. Positions 0 to 4 are as in PricedGrid, then 5
// quantity, 6 a wider note and 7 entry unit.
QList<TGridColumn> QuantityGrid() {
    return {{"序号", 40},
            {"商品编码", 74, "SpCode", TCellKind::Text, false, TKeyFilter::Any, L::Code},
            {"商品名称", 133, "SpName", TCellKind::Text, false, TKeyFilter::Any, L::Name},
            {"规格型号", 118, "SpKg", TCellKind::Text, false, TKeyFilter::Any, L::Model},
            {"单位", 60, "SpDw", TCellKind::Text, false, TKeyFilter::Any, L::Unit},
            {"数量", 76, "SpQty", TCellKind::Count, true, TKeyFilter::Unsigned, L::Qty},
            {"备注", 245, "SpNote", TCellKind::Text, true, TKeyFilter::Any, L::Note},
            // The unit the line is entered in, shown beside 单位 (the grid moves it there).
            {"开单单位", 64, "SpUnit", TCellKind::Text, true, TKeyFilter::Any, L::PackUnit}};
}

// ---- purchase and sales ----

// What every bill of priced goods lines into one warehouse shares: the Enter sequence, the
// checks, the amount column as the line's key and the total, the partner box first.
void PricedGoods(TBillTypeInfo &t) {
    // Goods picked, their unit (passed over for goods of one unit), quantity, price, note.
    t.GridEnterColumns = {1, 9, 5, 6, 8};
    t.CheckSteps = {C::Code, C::Handler, C::Partner, C::Warehouse, C::Lines};
    // PricedGrid positions: 7 is the amount, and the total needs code, quantity, price and amount
    // (1, 5, 6, 7).
    t.LineKeyColumn = 7;
    t.TotalGridColumn = 7;
    t.TotalRequires = {1, 5, 6, 7};
    t.FirstFocus = B::Partner;
    // Every bill set up here keeps its warehouse in CKid and its total and amount in BillMoney.
    // The money bills name their own total and amount columns.
    t.WarehouseColumn = "CKid";
    t.TotalColumn = "BillMoney";
    t.AmountColumn = "BillMoney";
    t.AmountCaption = "单据金额";
    t.Msg.SavePrefix = "提示：";
}

// The four trade bills store the partner as UnitCode and TheUnit and the source bill number in
// DBillCode. The movement bills use CusCode or DeptID and OldBillCode instead.
void Trade(TBillTypeInfo &t) {
    PricedGoods(t);
    t.PartnerKeyColumn = "UnitCode";
    t.PartnerNameColumn = "TheUnit";
    t.SourceCodeColumn = "DBillCode";
}

// Twenty-two columns shared by the trade registers. The parameters carry what differs per type:
// the partner code, settled, open and note titles, and the type's handler and note fields. Hidden
// columns here have no title.
QList<TRegisterColumn> TradeRegister(const QString &unitCodeTitle, const QString &getedTitle,
                                     const QString &notGetTitle, const QString &noteTitle,
                                     const QString &handler, const QString &note) {
    return {Shown("BillCode", "单据编号"),
            Shown("dDate", "业务日期"),
            Shown(handler, "经手人"),
            Shown("UnitCode", unitCodeTitle),
            Shown("TheUnit", "往来单位名称"),
            Hidden("UnitAddr"),
            Hidden("UnitPhone"),
            Hidden("UnitMan"),
            Shown("DBillCode", "原始单号"),
            Shown("BillMoney", "单据金额"),
            Shown("GetedMoney", getedTitle),
            Shown("NotGetMoney", notGetTitle),
            Shown(note, noteTitle),
            Shown("IsSH", "审核状态"),
            Hidden("IsOver"),
            Hidden("IsPrint"),
            Shown("OperMan", "操作员"),
            Shown("InputDate", "录入时间"),
            Shown("LastDate", "最后修改时间"),
            Hidden("IsFp", "开票状态"),
            Hidden("FpCode", "发票号码"),
            Shown("SHMan", "审核人")};
}

void Purchase(TBillTypeInfo &t) {
    Trade(t);
    t.EditTitle = "编辑采购入库单";
    t.ViewTitle = "查看采购入库单";
    t.ModuleName = "mmCKJH";
    t.ReportKind = "btCKJH";
    t.GoodsKind = "JH";
    // Only the purchase receipt sets this.
    t.ColourOnUnAudit = true;
    t.HeaderLabels = {{B::Code, "单据编号"},    {B::Date, "业务日期 "},    {B::Handler, "经手人"},
                      {B::Warehouse, "收货仓"}, {B::Partner, "供 应  商"}, {B::SourceCode, "原始单号"},
                      {B::Note, "采购备注"},    {B::Total, "合计金额"}};
    t.GridColumns = PricedGrid("单价");
    // Here the price cell (6) is not required, while the purchase return and both sales bills
    // require it.
    t.RequiredCells = {2, 5, 7};
    t.RegisterCaption = "采购收货单管理";
    t.RegisterColumns = TradeRegister("往来单位编码", "已付金额", "未付金额", "采购说明", "JhMan", "JhNote");
    t.SearchFields = {{"BillCode", "单据编号"},
                      {"JhMan", "经手人"},
                      {"UnitCode", "往来单位简码"},
                      {"TheUnit", "往来单位名称"},
                      {"DBillCode", "原始单号"}};
    // Purchase and purchase return both name JHFK_2 as the table whose lines settle them; the
    // sales pair names SXSK_2.
    t.SettledByTable = "JHFK_2";
    TBillMessages &m = t.Msg;
    m.NoPartner = "请选择供应商。";
    m.NoWarehouse = "请选择进货仓。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。如，数量，单价等";
    m.NotSaved = "单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "错误：";
    m.EntryAuditKind = TMsgKind::Error;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = "当前没有采购入库单记录。";
    m.EditAudited = "已审核单据不能修改，请去审后再修改。";
    m.BlankCodeEdit = TBillTexts::BlankCode;
    m.DeleteAudited = "已审核的单据不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的采购入库单？";
    m.DeleteFailPrefix = "删除失败。错误信息：";
    m.EmptyAudit = "当前没有采购入库单据。";
    m.AlreadyAudited = "单据已经处于审核状态，不需再执行此操作。";
    m.EmptyUnAudit = "没有采购入库单据。";
    m.AlreadyDraft = "单据已经处于未审核状态，不需再执行此操作。";
    m.Settled = "单据去审失败，已发生付款记录，此单据不能去审。";
}

void PurchaseReturn(TBillTypeInfo &t) {
    Trade(t);
    t.EditTitle = "编辑采购退货单";
    t.ViewTitle = "浏览采购退货单";
    t.ModuleName = "mmCKTH";
    t.ReportKind = "btCKTH";
    t.GoodsKind = "TH";
    t.HeaderLabels = {{B::Code, "单据编号"},       {B::Date, "业务日期 "},    {B::Handler, "经手人"},
                      {B::Warehouse, "退货仓库 "}, {B::Partner, "供 应  商"}, {B::SourceCode, "原始单号"},
                      {B::Note, "退货备注"},       {B::Total, "合计金额"}};
    t.GridColumns = PricedGrid("退价");
    t.RequiredCells = {2, 5, 6, 7};
    t.RegisterCaption = "采购退货单管理";
    t.RegisterColumns = TradeRegister("往来单位简码", "已收账款", "未收账款", "退货说明", "ThMan", "ThNote");
    t.SearchFields = {{"BillCode", "单据编号"},
                      {"ThMan", "经手人"},
                      {"TheUnit", "往来单位名称"},
                      {"UnitCode", "往来单位简码"},
                      {"DBillCode", "原始单号"}};
    t.SettledByTable = "JHFK_2";
    TBillMessages &m = t.Msg;
    m.NoPartner = "请选择待退货的供应商名称。";
    m.NoWarehouse = "请选择退货仓库。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。";
    m.NotSaved = "单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "错误：";
    m.EntryAuditKind = TMsgKind::Error;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = "当前没有采购退货单记录。";
    m.EditAudited = "已审核的单据不能修改，请去审后再修改。";
    // Unlike the receipt, the return also sets the blank-code text for viewing.
    m.BlankCodeEdit = m.BlankCodeView = TBillTexts::BlankCode;
    m.DeleteAudited = "已审核的单据不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的采购退货单？";
    m.DeleteFailPrefix = "删除失败。错误信息：";
    m.EmptyAudit = m.EmptyUnAudit = "当前没有采购退货单据。";
    m.AlreadyAudited = "单据已经处于审核状态，不能执行此操作。";
    m.AlreadyDraft = "单据已经处于未审核状态。不需执行此操作。";
    m.Settled = "单据去审失败，已有付款记录，不能去审。";
}

QList<TFieldObj> SalesSearch() {
    return {{"BillCode", "单据编号"},
            {"SxMan", "经手人"},
            {"TheUnit", "往来单位名称"},
            {"UnitCode", "往来单位简码"},
            {"DBillCode", "原始单号"}};
}

void Sales(TBillTypeInfo &t) {
    Trade(t);
    t.EditTitle = "编辑销售出库单";
    t.ViewTitle = "浏览销售出货单";
    t.ModuleName = "mmSXCH";
    t.ReportKind = "btSXCH";
    // The goods kind passed on to goods picking. The movement rows reuse SX for their outgoing
    // bills and JH for their incoming ones.
    t.GoodsKind = "SX";
    t.HeaderLabels = {{B::Code, "单据编号"},    {B::Date, "业务日期 "},   {B::Handler, "经手人"},
                      {B::Warehouse, "出货仓"}, {B::Partner, "销售客户"}, {B::SourceCode, "原始单号"},
                      {B::Note, "销售备注"},    {B::Total, "合计金额"}};
    t.GridColumns = PricedGrid("售价");
    t.RequiredCells = {2, 5, 6, 7};
    t.RegisterCaption = "销售出库单管理";
    t.RegisterColumns = TradeRegister("往来单位简码", "已收金额", "未收金额", "销售说明", "SXMan", "SxNote");
    t.SearchFields = SalesSearch();
    t.SettledByTable = "SXSK_2";
    TBillMessages &m = t.Msg;
    m.NoPartner = "请选择销售出库客户。";
    m.NoWarehouse = "请选择出库仓库。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。如数量，单价等";
    m.NotSaved = "单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "提示：";
    // Both sales bills report audit problems from the entry window as warnings, where the purchase
    // pair uses errors.
    m.EntryAuditKind = TMsgKind::Warning;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = "当前没有销售出货单记录。";
    m.EditAudited = "已审核的单据不能修改，请去审后再修改。";
    m.BlankCodeEdit = m.BlankCodeView = TBillTexts::BlankCode;
    m.DeleteAudited = "单据已审核不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的销售出货单？";
    m.DeleteFailPrefix = "单据删除失败。错误信息：";
    m.EmptyAudit = m.EmptyUnAudit = "当前没有销售出货单据。";
    m.AlreadyAudited = "单据已经处于审核状态，不需执行此操作。";
    m.AlreadyDraft = "单据已经处于未审核状态，不需执行此操作。";
    m.Settled = "单据去审失败，已有收款记录，不能去审。";
}

void SalesReturn(TBillTypeInfo &t) {
    Trade(t);
    t.EditTitle = "编辑销售退货单";
    t.ViewTitle = "浏览销售退货单";
    t.ModuleName = "mmSXTH";
    t.ReportKind = "btSXTH";
    t.GoodsKind = "ST";
    t.HeaderLabels = {{B::Code, "单据编号"},       {B::Date, "业务日期 "},   {B::Handler, "经手人"},
                      {B::Warehouse, "退货仓库 "}, {B::Partner, "销售客户"}, {B::SourceCode, "原始单号"},
                      {B::Note, "销退备注"},       {B::Total, "合计金额"}};
    // Only the sales return gives its partner box a button caption.
    t.PartnerButton = "...";
    t.GridColumns = PricedGrid("退价");
    t.RequiredCells = {2, 5, 6, 7};
    t.RegisterCaption = "销售退货单管理";
    t.RegisterColumns = TradeRegister("往来单位简码", "已付金额", "未付金额", "销退说明", "SXMan", "SxNote");
    t.SearchFields = SalesSearch();
    t.SettledByTable = "SXSK_2";
    TBillMessages &m = t.Msg;
    m.NoPartner = "请选择销退的客户名称。";
    m.NoWarehouse = "请选择退货仓库。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。";
    m.NotSaved = "本单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "提示：";
    m.EntryAuditKind = TMsgKind::Warning;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = "当前没有销售退货单记录。";
    m.EditAudited = "已审核单据不能修改，请去审后再修改。。。";
    m.DeleteAudited = "已审核的单据不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的销售退货单？";
    m.DeleteFailPrefix = "单据删除失败。错误信息：";
    m.EmptyAudit = m.EmptyUnAudit = "当前没有销售退货单据。";
    m.AlreadyAudited = "单据已经处于审核状态。不需要执行此操作";
    m.AlreadyDraft = "单据已经处于未审核状态。不需要执行此操作";
    m.Settled = "单据去审失败，已有收款记录，不能去审。";
}

// ---- internal movements: requisitions, production, lending ----

struct TMovement {
    // One row per requisition, production or lending bill, filled positionally in Movements, so
    // the member order here and the value order there must match. Patterns becomes
    // LoadWithPatterns. PartyCodeTitle is read only for partner-headed bills, so the department
    // rows leave it null.
    const char *Table;
    const char *EditTitle, *ViewTitle;
    const char *WarehouseLabel, *NoWarehouse;
    const char *PartyLabel, *NoParty;
    const char *GoodsKind;
    const char *ReportKind, *ModuleName;
    bool Patterns;
    const char *RegisterCaption, *WarehouseTitle, *PartyCodeTitle, *PartyNameTitle;
    const char *EmptyEdit, *EmptyDelete, *EmptyView, *DeleteAsk, *EmptyAudit, *EmptyUnAudit;
};

// Seven rows, one for each table that BuildCatalogue sets up with MovementRow.
const TMovement Movements[] = {
    {"LRCH",
     "编辑领用品出库单",
     "查看领用品出库单",
     "领料仓",
     "请选择领料仓。",
     "领用部门",
     "请选择领用部门。",
     "SX",
     "btLRCH",
     "mmLRCH",
     false,
     "领用出库单据管理",
     "仓库编号",
     nullptr,
     "领用部门",
     "当前没有领用品出库单记录。",
     "当前没有领用品出库单记录。",
     "当前没有领用品出库记录。",
     "是否真的要删除当前选中的领用品出库单？",
     "当前没有领用品出库单据。",
     "没有领用品出库单据。"},
    {"LRTH",
     "编辑领用品退回入库单",
     "查看领用品退回入库单",
     "退入仓库",
     "请选择退入的仓库。",
     "领用部门",
     "请选择领用部门。",
     "JH",
     "btLRTH",
     "mmLRRK",
     true,
     "领用品退回入库管理",
     "仓库编码",
     nullptr,
     "领用部门",
     "当前没有领用品退回入库单记录。",
     "当前没有领用品退回入库单记录。",
     "当前没有领用品退回入库记录。",
     "是否真的要删除当前选中的领用品退回入库单？",
     "当前没有领用品退回入库单据。",
     "没有领用品退回入库单据。"},
    {"SCRK",
     "编辑生产入库单",
     "查看生产入库单",
     "入库仓库",
     "请选择入库的仓库。",
     "生产部门",
     "请选择生产部门。",
     "JH",
     "btSCRK",
     "mmSCRK",
     false,
     "生产入库单据管理",
     "仓库编号",
     nullptr,
     "生产部门",
     "当前没有生产产品入库单记录。",
     "当前没有生产产品入库记录。",
     "当前没有生产产品入库记录。",
     "是否真的要删除当前选中的生产产品入库单？",
     "当前没有生产产品入库单据。",
     "没有生产产品入库单据。"},
    {"JHCH",
     "编辑借货出库单",
     "查看借货出库单",
     "借出仓",
     "请选择借出仓。",
     "对方单位",
     "请选择对方单位。",
     "SX",
     "btJHCK",
     "mmJHCK",
     false,
     "货品借出单据管理",
     "仓库编号",
     "对方单位编号",
     "对方单位名称",
     "当前没有借货出库单记录。",
     "当前没有借货出库记录。",
     "当前没有借货出库记录。",
     "是否真的要删除当前选中的借货出库单？",
     "当前没有借货出库单据。",
     "没有借货出库单据。"},
    {"JHRK",
     "编辑借货入库单",
     "查看借货入库单",
     "借入仓",
     "请选择借入仓。",
     "对方单位",
     "请选择对方单位。",
     "JH",
     "btJHRK",
     "mmJHRK",
     true,
     "借货入库单据管理",
     "仓库编号",
     "往来单位编码",
     "往来单位名称",
     "当前没有借货入库单记录。",
     "当前没有借货入库记录。",
     "当前没有借货入库记录。",
     "是否真的要删除当前选中的借货入库单？",
     "当前没有借货入库单据。",
     "没有借货入库单据。"},
    {"JRHC",
     "编辑借入还出单",
     "查看借入还出单",
     "还出仓",
     "请选择还出仓。",
     "对方单位",
     "请选择对方单位。",
     "SX",
     "btJRHC",
     "mmJRHC",
     false,
     "借入还出单据管理",
     "仓库编号",
     "对方单位编号",
     "对方单位名称",
     "当前没有借入还出单记录。",
     "当前没有借入还出记录。",
     "当前没有借入还出单记录。",
     "是否真的要删除当前选中的借入还出单？",
     "当前没有借入还出单据。",
     "没有借入还出单据。"},
    {"JCRK",
     "编辑借出还入单",
     "查看借出还入单",
     "还入仓",
     "请选择还入仓。",
     "对方单位",
     "请选择对方单位。",
     "JH",
     "btJCHR",
     "mmJCRK",
     true,
     "借出还入单据管理",
     "仓库编号",
     "对方单位编号",
     "对方单位名称",
     "当前没有借出还入单记录。",
     "当前没有借出还入记录。",
     "当前没有借出还入记录。",
     "是否真的要删除当前选中的借出还入单？",
     "当前没有借出还入单据。",
     "没有借出还入单据。"},
};

void Movement(TBillTypeInfo &t, const TMovement &v) {
    // Row set Header before setup runs. SCRK, LRCH and LRTH are department bills, and the lending
    // bills have a partner box instead.
    const bool department = t.Header == H::Department;
    PricedGoods(t);
    t.EditTitle = QString::fromUtf8(v.EditTitle);
    t.ViewTitle = QString::fromUtf8(v.ViewTitle);
    t.ModuleName = QString::fromUtf8(v.ModuleName);
    t.ReportKind = QString::fromUtf8(v.ReportKind);
    t.GoodsKind = QString::fromUtf8(v.GoodsKind);
    t.HeaderLabels = {{B::Code, "单据编号"},
                      {B::Date, "业务日期"},
                      {B::Handler, "经手人"},
                      {B::Warehouse, QString::fromUtf8(v.WarehouseLabel)},
                      {department ? B::Department : B::Partner, QString::fromUtf8(v.PartyLabel)},
                      {B::SourceCode, "原始单号"},
                      {B::Note, "摘要说明"},
                      {B::Total, "合计金额"}};
    t.GridColumns = PricedGrid("单价");
    t.RequiredCells = {2, 5, 7};
    t.LoadWithPatterns = v.Patterns;
    // Only LRCH takes a department typed by its name.
    t.DepartmentTyping = t.Table == QLatin1String("LRCH");
    // Department bills store the party as DeptID and DeptName, and lending bills as CusCode and
    // CusName.
    t.PartnerKeyColumn = department ? "DeptID" : "CusCode";
    t.PartnerNameColumn = department ? "DeptName" : "CusName";
    t.SourceCodeColumn = "OldBillCode";
    t.RegisterCaption = QString::fromUtf8(v.RegisterCaption);
    t.RegisterColumns = {Shown("BillCode", "单据编号"),
                         Shown("dDate", "业务日期"),
                         Shown("JhMan", "经手人"),
                         Shown("OldBillCode", "原始单号"),
                         Shown("BillMoney", "单据金额"),
                         Hidden("GetedMoney"),
                         Shown("CKid", QString::fromUtf8(v.WarehouseTitle)),
                         Shown("JhNote", "备注"),
                         Shown("IsSH", "审核状态"),
                         Shown("OperMan", "操作员"),
                         Shown("InputDate", "录入时间"),
                         Shown("LastDate", "最后修改时间"),
                         Shown("SHMan", "审核人")};
    // Department registers hide the id and show the name. Lending registers show code and name,
    // and this is where PartyCodeTitle is read.
    if (department)
        t.RegisterColumns << Hidden("DeptID") << Shown("DeptName", QString::fromUtf8(v.PartyNameTitle));
    else
        t.RegisterColumns << Shown("CusCode", QString::fromUtf8(v.PartyCodeTitle))
                          << Shown("CusName", QString::fromUtf8(v.PartyNameTitle));
    t.SearchFields = {{"BillCode", "单据编号"}, {"JhMan", "经手人"}, {"OldBillCode", "原始单号"}};
    TBillMessages &m = t.Msg;
    m.NoPartner = QString::fromUtf8(v.NoParty);
    m.NoWarehouse = QString::fromUtf8(v.NoWarehouse);
    m.LinesIncomplete = "表格中的商品资料填写不完整。如，数量，单价等";
    m.NotSaved = "单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "错误：";
    m.EntryAuditKind = TMsgKind::Error;
    m.EmptyEdit = QString::fromUtf8(v.EmptyEdit);
    m.EmptyDelete = QString::fromUtf8(v.EmptyDelete);
    m.EmptyView = QString::fromUtf8(v.EmptyView);
    m.EmptyAudit = QString::fromUtf8(v.EmptyAudit);
    m.EmptyUnAudit = QString::fromUtf8(v.EmptyUnAudit);
    m.EditAudited = "已审核单据不能修改，请去审后再修改。";
    m.BlankCodeEdit = TBillTexts::BlankCode;
    m.DeleteAudited = "已审核的单据不能删除，请去审后再删除。";
    m.DeleteAsk = QString::fromUtf8(v.DeleteAsk);
    m.DeleteFailPrefix = "删除失败。错误信息：";
    m.AlreadyAudited = "单据已经处于审核状态，不需再执行此操作。";
    m.AlreadyDraft = "单据已经处于未审核状态，不需再执行此操作。";
}

// ---- quantity-only bills: other in and out, transfer, stock-taking ----

void QuantityBill(TBillTypeInfo &t) {
    // QuantityGrid positions: Enter goes code, entry unit, quantity, note, and the quantity (5) is
    // the line's key. StockTaking replaces these after calling this.
    t.GridEnterColumns = {1, 7, 5, 6};
    t.RequiredCells = {2, 5};
    t.LineKeyColumn = 5;
    t.GridColumns = QuantityGrid();
    // A transfer's main warehouse box is the receiving one, stored in InCK. The sending one goes
    // to OutCK, set in Transfer.
    t.WarehouseColumn = t.Header == H::Transfer ? "InCK" : "CKid";
    t.Msg.DeleteFailPrefix = "单据删除失败。错误信息：";
}

QList<TRegisterColumn> WarehouseRegister(const QString &handler, const QString &note,
                                         const QString &noteTitle, const QString &remark) {
    return {Shown("BillCode", "单据编号"),
            Shown("dDate", "业务日期"),
            Shown(handler, "经手人"),
            Shown(note, noteTitle),
            Shown(remark, "备注"),
            Shown("IsSH", "审核状态"),
            Hidden("IsPrint"),
            Shown("OperMan", "操作员"),
            Shown("InputDate", "录入时间"),
            Shown("LastDate", "最后修改时间"),
            Shown("SHMan", "审核人")};
}

void OtherIn(TBillTypeInfo &t) {
    QuantityBill(t);
    t.EditTitle = "编辑其它入库单";
    t.ViewTitle = "浏览商品入库单";
    t.ModuleName = "mmRKDJ";
    t.ReportKind = "btSPRK";
    t.GoodsKind = "RK";
    t.HeaderLabels = {{B::Code, "单据编号"},      {B::Date, "业务日期"}, {B::Handler, "经手人"},
                      {B::Warehouse, "入库仓库"}, {B::Note, "入库说明"}, {B::Remark, "备注信息"}};
    // No partner step, since these bills have no partner box.
    t.CheckSteps = {C::Code, C::Handler, C::Warehouse, C::Lines};
    t.RegisterCaption = "其它入库单管理";
    t.RegisterColumns = WarehouseRegister("RKMan", "RKNote", "入库说明", "RKRemark");
    t.SearchFields = {{"BillCode", "单据编号"}, {"RKMan", "经手人"}};
    TBillMessages &m = t.Msg;
    m.NoWarehouse = "请选择入库仓库。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。";
    m.NotSaved = "单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "提示：";
    m.EntryAuditKind = TMsgKind::Warning;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = "当前没有商品入库单记录。";
    m.EditAudited = "已审核的单据不能修改，请去审后再修改。";
    m.DeleteAudited = "单据已审核不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的商品入库单？";
    m.EmptyAudit = "没有商品入库单据。";
    m.EmptyUnAudit = "当前没有商品入库单据。";
    m.AlreadyAudited = "单据已经处于审核状态，不需执行此操作。";
    m.AlreadyDraft = "单据已经处于未审核状态，不需执行此操作。";
}

void OtherOut(TBillTypeInfo &t) {
    QuantityBill(t);
    t.EditTitle = "编辑商品出库单";
    t.ViewTitle = "浏览商品出库单";
    t.ModuleName = "mmCKDJ";
    t.ReportKind = "btSPCK";
    t.GoodsKind = "CK";
    t.HeaderLabels = {{B::Code, "单据编号"},      {B::Date, "业务日期"}, {B::Handler, "经手人"},
                      {B::Warehouse, "出库仓库"}, {B::Note, "出库说明"}, {B::Remark, "备注信息"}};
    t.CheckSteps = {C::Code, C::Handler, C::Warehouse, C::Lines};
    t.RegisterCaption = "其它出库单管理";
    t.RegisterColumns = WarehouseRegister("CKMan", "CKNote", "出库说明", "CKRemark");
    t.SearchFields = {{"BillCode", "单据编号"}, {"CKMan", "经手人"}};
    TBillMessages &m = t.Msg;
    m.NoWarehouse = "请选择出库的仓库。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。";
    m.NotSaved = "本单据尚未保存，不能执行审核操作。";
    // The other-out bill reports audit problems from the entry window as errors, while the
    // other-in bill uses warnings.
    m.EntryAuditPrefix = "审核失败。";
    m.EntryAuditKind = TMsgKind::Error;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = "当前没有商品出库单记录。";
    m.EditAudited = "已审核的单据不能修改，请去审后再修改。";
    m.BlankCodeEdit = TBillTexts::BlankCode;
    m.DeleteAudited = "单据已审核不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的商品出库？";
    m.EmptyAudit = m.EmptyUnAudit = "当前没有商品出库单据。";
    m.AlreadyAudited = "单据已经处于审核状态。。。不需要执行此操作。";
    m.AlreadyDraft = "单据已经处于未审核状态。不需执行此操作。。。";
}

void Transfer(TBillTypeInfo &t) {
    QuantityBill(t);
    t.EditTitle = "编辑仓库调拨单";
    t.ViewTitle = "查看仓库调拨单";
    t.ModuleName = "mmCKDB";
    t.ReportKind = "btCKDB"; // the transfer prints itself
    t.GoodsKind = "DB";
    t.HeaderLabels = {{B::Code, "单据编号"},         {B::Date, "业务日期"},      {B::Handler, "经手人"},
                      {B::OutWarehouse, "调出仓库"}, {B::Warehouse, "调入仓库"}, {B::Note, "摘要说明"}};
    // Both warehouses are checked before the step that compares them. The Warehouse box is the
    // receiving one and OutWarehouse the sending one.
    t.CheckSteps = {C::Code,          C::Handler, C::Warehouse, C::OutWarehouse,
                    C::SameWarehouse,  C::Lines};
    // Each warehouse's name is stored beside its id, InCKName with InCK and OutCKName with OutCK.
    t.WarehouseNameColumn = "InCKName";
    t.OutWarehouseColumn = "OutCK";
    t.OutWarehouseNameColumn = "OutCKName";
    t.RegisterCaption = "仓库调拨单据管理";
    t.RegisterColumns = {Shown("BillCode", "单据编号"),
                         Shown("dDate", "业务日期"),
                         Shown("DBMan", "经手人"),
                         Shown("DBNote", "调拨说明"),
                         Shown("IsSH", "审核状态"),
                         Hidden("IsPrint"),
                         Shown("OperMan", "操作员"),
                         Shown("InputDate", "录入时间"),
                         Shown("LastDate", "最后修改时间"),
                         Hidden("OutCK"),
                         Hidden("InCK"),
                         Shown("SHMan", "审核人"),
                         Shown("InCKName", "调入仓库"),
                         Shown("OutCKName", "调出仓库")};
    t.SearchFields = {{"BillCode", "单据编号"}, {"DBMan", "经手人"}};
    TBillMessages &m = t.Msg;
    m.NoWarehouse = "请选择调入的仓库。";
    m.NoOutWarehouse = "请选择调出的仓库。";
    m.SameWarehouse = "调出与调入仓库相同，不能执行操作，请重新选择。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。如数量";
    m.NotSaved = "单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "提示：";
    m.EntryAuditKind = TMsgKind::Warning;
    m.EmptyEdit = m.EmptyView = "当前没有仓库调拨单记录。";
    m.EmptyDelete = "当前没有仓库调拨记录。";
    m.EmptyAudit = m.EmptyUnAudit = "当前没有仓库调拨单据。";
    m.EditAudited = "已审核单据不能修改，请去审后再修改。";
    m.BlankCodeEdit = TBillTexts::BlankCode;
    m.DeleteAudited = "已审核的单据不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的仓库调拨？";
    m.DeleteFailPrefix = "删除失败。错误信息：";
    m.AlreadyAudited = "单据已经处于审核状态，不需再执行此操作。";
    m.AlreadyDraft = "单据已经处于去核状态，不需再执行此操作。";
    m.UnAuditOk = "单据去核成功。";
    m.UnAuditFailPrefix = "单据去核失败。";
}

void StockTaking(TBillTypeInfo &t) {
    QuantityBill(t);
    t.EditTitle = "编辑商品盘点单";
    t.ViewTitle = "浏览商品盘点单";
    t.ModuleName = "mmKCPD";
    t.ReportKind = "btKCPD";
    t.GoodsKind = "PD";
    t.HeaderLabels = {{B::Code, "单据编号"},      {B::Date, "业务日期"}, {B::Handler, "经手人"},
                      {B::Warehouse, "盘点仓库"}, {B::Note, "盘点说明"}, {B::Remark, "盘点备注"}};
    // Replaces QuantityGrid. Position 5 is the counted stock, which accepts signed entry; 6 is the
    // system stock; 7 is the difference, held in SpQty. Note and entry unit move to 8 and 9.
    t.GridColumns = {{"序号", 40},
                     {"商品编码", 74, "SpCode", TCellKind::Text, false, TKeyFilter::Any, L::Code},
                     {"商品名称", 133, "SpName", TCellKind::Text, false, TKeyFilter::Any, L::Name},
                     {"规格型号", 118, "SpKg", TCellKind::Text, false, TKeyFilter::Any, L::Model},
                     {"单位", 60, "SpDw", TCellKind::Text, false, TKeyFilter::Any, L::Unit},
                     {"实际库存", 70, "SpPDQty", TCellKind::Count, true, TKeyFilter::Signed, L::Counted},
                     {"系统库存", 70, "SpSysQty", TCellKind::Count, false, TKeyFilter::Any, L::System},
                     {"损溢数量", 70, "SpQty", TCellKind::Count, false, TKeyFilter::Any, L::Qty},
                     {"备注", 159, "SpNote", TCellKind::Text, true, TKeyFilter::Any, L::Note},
                     {"开单单位", 64, "SpUnit", TCellKind::Text, true, TKeyFilter::Any, L::PackUnit}};
    // Goods picked, their unit (passed over for goods of one unit), then the count.
    t.GridEnterColumns = {1, 9, 5, 8};
    // These overwrite QuantityBill's settings, which pointed at QuantityGrid positions, and the
    // difference (7) becomes the line's key.
    t.CheckSteps = {C::Code, C::Handler, C::Warehouse, C::Lines};
    t.RequiredCells = {2, 5, 6, 7};
    t.LineKeyColumn = 7;
    t.RegisterCaption = "商品库存盘点单管理";
    t.RegisterColumns = WarehouseRegister("PDMan", "PDNote", "盘点说明", "PDRemark");
    t.SearchFields = {{"BillCode", "单据编号"}, {"PDMan", "经手人"}};
    TBillMessages &m = t.Msg;
    m.NoWarehouse = "请选择盘点的仓库。";
    m.LinesIncomplete = "表格中的商品资料填写不完整。";
    m.NotSaved = "本单据尚未保存，不能执行审核操作。";
    m.EntryAuditPrefix = "错误：";
    m.EntryAuditKind = TMsgKind::Error;
    m.EmptyEdit = "当前没有库存盘点单记录。";
    m.EmptyDelete = m.EmptyView = "当前没有商品库存盘点单记录。";
    m.EmptyAudit = m.EmptyUnAudit = "当前没有商品库存盘点单据。";
    m.EditAudited = "已审核的单据不能修改，请去审后再修改。";
    m.DeleteAudited = "已审核的单据不能删除，请去审后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的商品库存盘点单？";
    m.AlreadyAudited = "单据已经处于审核状态，不需再执行此操作。";
    m.AlreadyDraft = "单据已经处于未审核状态，不需执行此操作。";
}

// ---- money bills ----

void Settlement(TBillTypeInfo &t, bool payment) {
    // One character that builds the payment or receipt titles below; receipts and payments share
    // everything else with this function.
    const QString verb = payment ? "付" : "收";
    t.EditTitle = payment ? "编辑付款单" : "编辑收款单";
    t.ViewTitle = payment ? "浏览付款单" : "浏览收款单";
    t.ModuleName = payment ? "mmCKFK" : "mmSXSK";
    t.ReportKind = payment ? "btCKFK" : "btSXSK";
    t.HeaderLabels = {{B::Code, "单据编号"},
                      {B::Date, "业务日期 "},
                      {B::Handler, "经手人"},
                      {B::Account, payment ? "付款帐户 " : "收入帐户 "},
                      {B::Partner, payment ? "供 应  商" : "销售客户"},
                      {B::Note, payment ? "付款备注" : "收款备注"},
                      {B::Total, payment ? "付款金额" : "本次收款"}};
    // Positions: 1 the business bill code, 2 its type, 3 to 5 the settled bill's amount, settled
    // and open sums, 6 this bill's amount (signed), 7 note. Column 6 is both the line's key and
    // the grid's total column, and the header total goes to GetedMoney.
    t.GridColumns = {
        {"序号", 40},
        {"业务单号", 126, "BusBillCode", TCellKind::Text, false, TKeyFilter::Any, L::Code},
        {"单据类型", 102, "BillType", TCellKind::Text, false, TKeyFilter::Any, L::Name},
        // The settled bill's amounts as the window showed them when saving: the
        // printed bill reads them; a loaded bill shows the current ones.
        {"应" + verb + "金额", 95, "BillMoney", TCellKind::Money, false, TKeyFilter::Any, L::BillAmount},
        {"已" + verb + "金额", 87, "GetedMoney", TCellKind::Money, false, TKeyFilter::Any, L::BillSettled},
        {"未" + verb + "金额", 93, "NotGetMoney", TCellKind::Money, false, TKeyFilter::Any, L::BillOpen},
        {verb + "款金额", 84, "ThisGet", TCellKind::Money, true, TKeyFilter::Signed, L::Amount},
        {"备注", 177, "GetNote", TCellKind::Text, true, TKeyFilter::Any, L::Note}};
    // Enter goes bill code, amount, note; the other cells are not entered by Enter.
    t.GridEnterColumns = {1, 6, 7};
    t.CheckSteps = {C::Code, C::Handler, C::Account, C::Partner, C::Lines};
    t.RequiredCells = {2, 3, 4, 5, 6};
    t.LineKeyColumn = 6;
    t.TotalGridColumn = 6;
    t.TotalRequires = {1, 2, 5, 6};
    t.LoadWithPatterns = false;
    t.PartnerKeyColumn = "UnitCode";
    t.PartnerNameColumn = "TheUnit";
    t.TotalColumn = "GetedMoney";
    t.RegisterCaption = payment ? "采购付款单据管理" : "收款单据管理";
    // Uses HandlerColumn, NoteColumn and SettleMoneyColumn, which Row set before this setup:
    // SKMan, SKNote and SKMoney for receipts, and FKMan, FKNote and FKMoney for payments.
    t.RegisterColumns = {Shown("BillCode", "单据编号"),
                         Shown("dDate", "业务日期"),
                         Shown(t.HandlerColumn, "经手人"),
                         Shown("UnitCode", "往来单位简码"),
                         Shown("TheUnit", "往来单位名称"),
                         Shown(t.NoteColumn, verb + "款说明"),
                         Shown("GetedMoney", verb + "款金额"),
                         Hidden(t.SettleMoneyColumn),
                         Shown("OperMan", "操作员"),
                         Shown("IsSH", "审核状态"),
                         Shown("InputDate", "录入时间"),
                         Shown("LastDate", "最后修改时间"),
                         Hidden("BankID"),
                         Shown("BankCode", "卡号"),
                         Shown("BankName", "银行名称"),
                         Shown("SHMan", "审核人")};
    t.SearchFields = {{"BillCode", "单据编号"},
                      {t.HandlerColumn, "经手人"},
                      {"TheUnit", "往来单位名称"},
                      {"UnitCode", "往来单位简码"}};
    t.AmountColumn = "GetedMoney";
    t.AmountCaption = verb + "款金额";
    TBillMessages &m = t.Msg;
    m.NoAccount = payment ? "请选择付款帐户。" : "请选择收入帐户。";
    m.NoPartner = payment ? "请选择待付款的供应商名称。" : "请选择待收款的客户名称。";
    m.LinesIncomplete = "表格中的业务单据信息填写不完整。";
    m.SavePrefix = "提示：";
    m.NotSaved = "本单据尚未保存，不能执行审核操作。";
    // Receipts report audit problems with no prefix as errors; payments report them with a prefix
    // as warnings.
    m.EntryAuditPrefix = payment ? "提示：" : "";
    m.EntryAuditKind = payment ? TMsgKind::Warning : TMsgKind::Error;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = payment ? "当前没有付款单记录。" : "当前没有收款单记录。";
    m.EmptyAudit = m.EmptyUnAudit = payment ? "当前没有付款单据。" : "当前没有收款单据。";
    m.EmptyAuditKind = TMsgKind::Warning;
    m.EditAudited = "已审核的单据不能修改，请去审后再修改。";
    m.DeleteAudited = "已审核的单据不能删除，请作去审处理后再删除。";
    m.DeleteAsk = payment ? "是否真的要删除当前选中的付款单？" : "是否真的要删除当前选中的收款单？";
    m.DeleteFailPrefix = payment ? "单据删除失败。错误信息：" : "删除失败。错误信息：";
    m.AlreadyAudited = "单据已经处于审核状态，不需执行此操作。";
    m.AlreadyDraft =
        payment ? "单据已经处于去审状态，不需执行此操作。" : "单据已经处于未审核状态，不需执行此操作。";
    m.AuditOk = "单据审核已成功。";
    m.UnAuditOk = "单据去审已成功。";
}

void IncomeExpense(TBillTypeInfo &t, bool income) {
    const QString kind = income ? "收入" : "支出";
    t.EditTitle = "编辑" + kind + "单据";
    t.ViewTitle = "浏览" + kind + "单";
    t.ModuleName = income ? "mmSRDJ" : "mmZCDJ";
    t.ReportKind = income ? "btSRDJ" : "btZCDJ";
    t.HeaderLabels = {{B::Code, "单据编号"},    {B::Date, "业务日期 "},
                      {B::Handler, "经手人"},   {B::Account, kind + "帐户 "},
                      {B::Note, kind + "说明"}, {B::Remark, income ? "摘要说明" : "备注信息"},
                      {B::Total, "单据金额"}};
    // Positions: 1 the fee item, 2 the amount (signed), 3 note. Widths differ between income and
    // expense.
    t.GridColumns = {
        {"序号", 40},
        {"费用项目(名称)", income ? 437 : 406, "FeeName", TCellKind::Text, false, TKeyFilter::Any, L::Code},
        {kind + "金额", income ? 104 : 111, "FeeMoney", TCellKind::Money, true, TKeyFilter::Signed,
         L::Amount},
        {"备注", income ? 285 : 292, "FeeNote", TCellKind::Text, true, TKeyFilter::Any, L::Note}};
    t.GridEnterColumns = {1, 2, 3};
    // Only these two bills hold a PositiveTotal step, and only they set the ZeroTotal text below.
    t.CheckSteps = {C::Code, C::Handler, C::Account, C::PositiveTotal, C::Lines};
    t.RequiredCells = {2};
    t.LineKeyColumn = 2;
    t.TotalGridColumn = 2;
    t.TotalRequires = {1, 2};
    t.LoadWithPatterns = false;
    t.TotalColumn = "BillMoney";
    t.RegisterCaption = income ? "日常收入管理" : "日常支出管理";
    t.RegisterColumns = {Shown("BillCode", "单据编号"),
                         Shown("dDate", "业务日期"),
                         Shown(t.HandlerColumn, "经手人"),
                         Shown("BillMoney", "单据金额"),
                         Shown(t.NoteColumn, kind + "说明"),
                         Shown(t.RemarkColumn, "备注"),
                         Shown("IsSH", "审核状态"),
                         Hidden("IsPrint"),
                         Shown("OperMan", "操作员"),
                         Shown("InputDate", income ? "入录时间" : "录入时间"),
                         Shown("LastDate", "最后修改时间"),
                         Hidden("BankID"),
                         Shown("BankCode", "卡号"),
                         Shown("BankName", "银行名称"),
                         Shown("SHMan", "审核人")};
    t.SearchFields = {{"BillCode", "单据编号"}, {t.HandlerColumn, "经手人"}};
    t.AmountColumn = "BillMoney";
    t.AmountCaption = "单据金额";
    TBillMessages &m = t.Msg;
    m.NoAccount = "请选择" + kind + "帐户。";
    m.ZeroTotal = "本次发生的单据金额为0,请您认真填写好商品的单价或数量。";
    m.LinesIncomplete = "表格中的费用项目资料填写不完整。";
    m.SavePrefix = "提示：";
    m.NotSaved = "本单据尚未保存，不能执行审核操作。";
    // Only these two bills set busy texts for the entry and register windows.
    m.EntryBusy = m.RegisterBusy = "系统正在忙。。。请稍后。";
    m.RegisterBusyKind = TMsgKind::Warning;
    m.EntryAuditPrefix = income ? "审核失败。" : "单据审核失败。";
    m.EntryAuditKind = TMsgKind::Error;
    m.EmptyEdit = m.EmptyView = m.EmptyDelete = m.EmptyUnAudit = "当前没有" + kind + "单据记录。";
    m.EmptyAudit = "没有" + kind + "单据记录。";
    m.EditAudited = income ? "已审核的单据不能修改，请作去审处理后再修改。"
                           : "本单据已审核，修改失败，请作去审处理后再修改。";
    m.DeleteAudited = income ? "单据已审核不能删除，请作去审处理后再删除。"
                             : "本单据已审核不能删除，请作去审处理后再删除。";
    m.DeleteAsk = "是否真的要删除当前选中的" + kind + "单据？";
    m.DeleteFailPrefix = "单据删除失败。错误信息：";
    m.AlreadyAudited = "此单据已经处于审核状态，不需执行此操作。";
    m.AlreadyDraft = "此单据已经处于未审核状态，不需执行此操作。";
}

// The requisition, production and lending bills: their row of the movement table.
void MovementRow(TBillTypeInfo &t) {
    // Each table appears once in Movements, so Movement runs at most once. A table with no row
    // keeps only what Row set.
    for (const TMovement &v : Movements)
        if (t.Table == QLatin1String(v.Table))
            Movement(t, v);
}

// Row's arguments in order are: table, code prefix, name, new-bill title, header and detail
// layouts, then the handler, note, remark and settle-money columns, code width, stock effect, cost
// sign and setup. Code width is 20 for the purchase receipt and the movement bills and 255 for the
// rest. The cost sign is 1 for the purchase receipt, -1 for its return and 0 elsewhere. The money
// bills' lambdas capture nothing, so they convert to Row's function pointer.
QList<TBillTypeInfo> BuildCatalogue() {
    // clang-format off
    QList<TBillTypeInfo> types = {
        Row("CKJH", "JH.", "采购入库单", "新建采购入库单", H::Trade, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, 1, Purchase),
        Row("CKTH", "TH.", "采购退货单", "新建采购退货单", H::Trade, D::GoodsWithPrice, "ThMan", "ThNote", "", "", 255, S::Out, -1, PurchaseReturn),
        Row("SXCH", "SX.", "销售出货单", "新建销售出货单", H::Trade, D::GoodsWithPrice, "SXMan", "SxNote", "", "", 255, S::Out, 0, Sales),
        Row("SXTH", "ST.", "销售退货单", "新建销售退货单", H::Trade, D::GoodsWithPrice, "SXMan", "SxNote", "", "", 255, S::In, 0, SalesReturn),
        Row("SCRK", "SC.", "生产入库单", "新建生产入库单", H::Department, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, 0, MovementRow),
        Row("LRCH", "LC.", "领用品出库单", "新建领用品出库单", H::Department, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::Out, 0, MovementRow),
        Row("LRTH", "LT.", "领用品退回入库单", "新建领用品退回入库单", H::Department, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, 0, MovementRow),
        Row("JHCH", "JC.", "借货出库单", "新建借货出库单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::Out, 0, MovementRow),
        Row("JHRK", "JR.", "借货入库单", "新建借货入库单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, 0, MovementRow),
        Row("JCRK", "JC.", "借出还入单", "新建借出还入单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::In, 0, MovementRow),
        Row("JRHC", "HC.", "借入还出单", "新建借入还出单", H::Lending, D::GoodsWithPrice, "JhMan", "JhNote", "", "", 20, S::Out, 0, MovementRow),
        Row("SPRK", "RK.", "商品入库单", "新建商品入库单", H::Warehouse, D::GoodsWithoutPrice, "RKMan", "RKNote", "RKRemark", "", 255, S::In, 0, OtherIn),
        Row("SPCK", "CK.", "商品出库单", "新建商品出库单", H::Warehouse, D::GoodsWithoutPrice, "CKMan", "CKNote", "CKRemark", "", 255, S::Out, 0, OtherOut),
        Row("KCPD", "PD.", "商品盘点单", "新建商品盘点单", H::Warehouse, D::StockTaking, "PDMan", "PDNote", "PDRemark", "", 255, S::Count, 0, StockTaking),
        Row("CKDB", "DB.", "仓库调拨单", "新建仓库调拨单", H::Transfer, D::GoodsWithoutPrice, "DBMan", "DBNote", "", "", 255, S::Transfer, 0, Transfer),
        Row("SXSK", "SK.", "收款单", "新建收款单", H::Settlement, D::SettlementRows, "SKMan", "SKNote", "", "SKMoney", 255, S::None, 0, [](TBillTypeInfo &t) { Settlement(t, false); }),
        Row("JHFK", "FK.", "付款单", "新建付款单", H::Settlement, D::SettlementRows, "FKMan", "FKNote", "", "FKMoney", 255, S::None, 0, [](TBillTypeInfo &t) { Settlement(t, true); }),
        Row("SRDJ", "SR.", "收入单据", "新建收入单据", H::IncomeExpense, D::FeeRows, "SRMan", "SRNote", "SRRemark", "", 255, S::None, 0, [](TBillTypeInfo &t) { IncomeExpense(t, true); }),
        Row("ZCDJ", "ZC.", "支出单据", "新建支出单据", H::IncomeExpense, D::FeeRows, "ZCMan", "ZCNote", "ZCRemark", "", 255, S::None, 0, [](TBillTypeInfo &t) { IncomeExpense(t, false); }),
    };
    // clang-format on
    // The movement report's names where they differ from the bills' own.
    const QPair<const char *, const char *> labels[] = {
        {"LRCH", "领用出库单"}, {"LRTH", "领用退回单"}, {"SPRK", "其它入库单"}, {"SPCK", "其它出库单"}, {"KCPD", "库存盘点单"}};
    // Five tables get a report label of their own; the others keep the bill name Row gave them.
    for (TBillTypeInfo &t : types)
        for (const auto &[table, label] : labels)
            if (t.Table == QLatin1String(table))
                t.MovementLabel = QString::fromUtf8(label);
    return types;
}

} // namespace

const QList<TBillTypeInfo> &BillTypes() {
    // A function-local static, built once on first call and kept to program exit. References to it
    // and pointers from FindBillType therefore stay valid.
    static const QList<TBillTypeInfo> types = BuildCatalogue();
    return types;
}

// Trims the argument and ignores case, so " ckjh" finds CKJH. A table not in the catalogue gives
// nullptr.
const TBillTypeInfo *FindBillType(const QString &table) {
    for (const TBillTypeInfo &t : BillTypes())
        if (t.Table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}
