#pragma once

#include "../datastore/TResult.h"
#include "TStockEffect.h"

#include <QList>
#include <QString>

// What the header of a bill type carries besides the common columns.
enum class THeaderLayout { Trade, Department, Lending, Warehouse, Transfer, Settlement, IncomeExpense };
// What its lines carry.
enum class TDetailLayout { GoodsWithPrice, GoodsWithoutPrice, StockTaking, SettlementRows, FeeRows };

// How a grid cell is shown: texts as they are, numbers with the patterns of the settings.
enum class TCellKind { Text, Count, Price, Money };
// What can be typed into an editable cell.
enum class TKeyFilter {
    Any,
    Unsigned, // digits, ".", Backspace, Tab, Enter
    Signed    // the same and "-"
};

// What a grid column shows of a bill line (the fields of TBillLine). A goods line's item is its
// goods; a settlement line's item is the settled bill (code, type text), an income or expense
// line's the fee item (its name as the code).
enum class TLineField {
    LineNo,
    Code,
    Name,
    Model,
    Unit,
    Qty, // also the difference of a stock-taking line
    Price,
    Amount,  // also what a money line pays, receives or books
    Counted, // stock-taking
    System,
    BillAmount, // settlement: the settled bill's amount, settled and open amounts as shown
    BillSettled,
    BillOpen,
    Note,
    PackUnit // the unit a goods line is entered in (its quantity and price are per that unit)
};

// One column of the entry window's line grid. Column 0 is always the line number.
struct TGridColumn {
    QString Title;
    int Width = 0;
    QString Field = {}; // the detail column it is saved to; empty for a column that is only shown
    TCellKind Kind = TCellKind::Text;
    bool Editable = false;
    TKeyFilter Keys = TKeyFilter::Any;
    TLineField Line = TLineField::LineNo; // every column after the line number names its field
};

// One column of a register's list grid.
struct TRegisterColumn {
    QString Field;
    QString Title;
    bool Hidden = false;
    int Width = 0;
};

// An item of a register's field list: the column and the caption shown.
struct TFieldObj {
    QString FEnName;
    QString FChName;
};

// The boxes of an entry window's header, by what they hold.
enum class THeaderBox {
    Code,
    Date,
    Handler,
    Warehouse,
    OutWarehouse,
    Partner,
    SourceCode,
    Note,
    Remark,
    Account,
    Department, // a drop-down of the departments, stored where the partner of other types is
    Total,
    Grid
};

struct THeaderLabel {
    THeaderBox Box;
    QString Caption;
};

// The checks before a save, in the order a bill type runs them.
enum class TCheckStep {
    Code,
    Handler,
    Partner,
    Warehouse,
    OutWarehouse,
    SameWarehouse,
    Account,
    PositiveTotal,
    Lines
};

// The texts one bill type shows. They differ in small words from type to type, so every type
// carries its own. An empty text where a refusal is expected means "stop without a message".
struct TBillMessages {
    // checks of the entry window
    QString NoPartner;
    QString NoWarehouse; // for a transfer: the destination
    QString NoOutWarehouse;
    QString SameWarehouse;
    QString NoAccount;
    QString ZeroTotal;
    QString LinesIncomplete;
    // save and audit of the entry window
    QString SavePrefix; // before the error text of a failed save; empty: the save has no message of its own
    TMsgKind SaveKind = TMsgKind::Warning;
    QString NotSaved;
    QString EntryBusy = QStringLiteral("系统正忙...请稍后再试。");
    TMsgKind EntryBusyKind = TMsgKind::Warning;
    QString EntryAuditPrefix; // before the error text of a failed audit
    TMsgKind EntryAuditKind = TMsgKind::Error;
    // register (the texts most types share are the defaults)
    QString EmptyEdit;
    QString EmptyView;
    QString EmptyDelete;
    QString EmptyAudit;
    QString EmptyUnAudit;
    TMsgKind EmptyAuditKind = TMsgKind::Info;
    QString EditAudited;
    QString DeleteAudited;
    QString BlankCodeEdit;
    QString BlankCodeView;
    QString DeleteAsk;
    QString DeleteFailPrefix;
    QString AlreadyAudited;
    QString AlreadyDraft;
    QString Settled; // un-audit refused: a payment or receipt refers to the bill
    QString RegisterBusy = QStringLiteral("系统正在忙...请稍后再试。");
    TMsgKind RegisterBusyKind = TMsgKind::Info;
    QString AuditOk = QStringLiteral("单据审核成功。");
    QString AuditFailPrefix = QStringLiteral("单据审核失败。");
    QString UnAuditOk = QStringLiteral("单据去审成功。");
    QString UnAuditFailPrefix = QStringLiteral("单据去审失败。");
};

// Texts that are the same for every bill type.
namespace TBillTexts {
inline const QString BlankCode = QStringLiteral("单据编号不能为空。");
inline const QString NoHandler = QStringLiteral("请选择经手人。");
inline const QString Deleted = QStringLiteral("已成功删除本张单据信息。");
inline const QString NoPrintData = QStringLiteral("没有数据可打印。");
inline const QString OpenFailed = QStringLiteral("打开窗体失败。");
inline const QString DeleteLineAsk = QStringLiteral("是否真的要删除选中的信息行？删除后不能恢复。");
inline const QString ClearGridAsk = QStringLiteral("确定要清除表格中的数据吗？");
inline const QString DuplicateLine = QStringLiteral("表格中已存在相同的行信息，请重新选择。");
inline const QString SaveFailed = QStringLiteral("保存失改。");
inline const QString AuditOffer = QStringLiteral("本单据尚未（审核）将保存为草稿，是否现在（审核）该单据？");
inline const QString SavedAsDraft = QStringLiteral("单据已成功保存为草稿。");
inline const QString EntryAuditOk = QStringLiteral("单据（审核）成功！");
inline const QString EntryAuditFailed = QStringLiteral("单据（审核）失败！");
inline const QString NoSearchField = QStringLiteral("请选择查询字段。");
inline const QString PrintNotSaved =
    QStringLiteral("不能执行打印，系统找不到该单据，请保存本单据再执行打印。");
inline const QString PrintReadFailed = QStringLiteral("打印出错,读取系统表失败，错误信息：");
inline const QString Reading = QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ ");
// Refusals that only arise with several workstations or a changed window.
inline const QString NotFound = QStringLiteral("系统找不到该单据，可能已被其他用户删除，请刷新后再试。");
inline const QString UnsavedChanges = QStringLiteral("单据内容已修改但尚未保存，请先保存后再审核。");
inline const QString ChangedElsewhere =
    QStringLiteral("本单据已被其他用户修改，不能保存您的修改。请重新打开本单据后再修改。");
inline const QString NoStockRow = QStringLiteral("该仓库下没有此商品存在。");
inline const QString CountedElsewhere =
    QStringLiteral("表格中的商品是按原盘点仓库读取的系统库存，不能更换盘点仓库。请先清除表格数据再更换仓库。");
inline const QString LastLine = QStringLiteral(
    "这是本单据保存的最后一行信息，不能删除；如不需要这张单据，请在单据管理中删除整张单据。");
inline const QString UnknownDepartment = QStringLiteral("没有名为“%1”的部门，请从列表中选择部门。");
inline const QString LeaveUnsavedAsk = QStringLiteral("单据内容已修改但尚未保存，是否不保存就关闭窗口？");
inline const QString ReloadAsk = QStringLiteral("是否现在重新读取该单据（您未保存的修改将丢失）？");
inline const QString StockBusy =
    QStringLiteral("其他用户正在同时修改相同商品的库存，本次操作已撤销，请稍后再试。");
inline const QString CodesTaken =
    QStringLiteral("单据编号已被其他用户占用，重新编号多次仍未成功，请稍后再保存。");
} // namespace TBillTexts

// One bill type: everything the entry window, the register, the ledger and the schema need to
// know about it. The nineteen types are rows of one catalogue.
struct TBillTypeInfo {
    QString Table;    // header table, also the type code: "CKJH"
    QString Prefix;   // code prefix: "JH."
    QString Name;     // "采购入库单"
    QString MovementLabel; // the type as the goods movement report names it: "其它入库单"
    QString NewTitle; // caption of the entry window for a new bill
    THeaderLayout Header;
    TDetailLayout Detail;
    QString HandlerColumn; // 经手人
    QString NoteColumn;
    QString RemarkColumn;      // second remark of the warehouse and income/expense layouts
    QString SettleMoneyColumn; // SKMoney / FKMoney of the settlement layout
    int BillCodeWidth;
    TStockEffect Stock;
    int CostSign; // the audit also moves SpMoney and SpCosQty: +1 purchase receipt, -1 return, 0 no

    // Entry window
    QString EditTitle;
    QString ViewTitle;
    QString ModuleName; // rights of the menu entry and the controls: "mmCKJH"
    QString ReportKind; // print layout of one bill: "btCKJH"; empty when there is none
    QString GoodsKind;  // what the goods pick fills in: "JH", "TH", "SX", "ST", "RK", "CK", "DB"
    bool ColourOnUnAudit = false; // the un-audit writes each line's colour into the stock row
    QList<THeaderLabel> HeaderLabels;             // in reading order, which is also the tab order
    QString PartnerButton = QStringLiteral(">>"); // caption of the partner box's picker button
    THeaderBox FirstFocus = THeaderBox::Handler;
    bool DepartmentTyping = false; // the department box also takes a typed name
    QList<TGridColumn> GridColumns; // column 0 first
    QList<int> GridEnterColumns;    // where Enter goes in a row, from column 1 to the last
    QList<TCheckStep> CheckSteps;
    QList<int> RequiredCells;     // cells a line with a code must have
    int LineKeyColumn = -1;       // a line is saved when column 1 and this cell are not blank
    int TotalGridColumn = -1;     // the cell summed into the total; -1 without a total
    QList<int> TotalRequires;     // cells a line needs to count in the total
    bool LoadWithPatterns = true; // loaded numbers with the settings' patterns, else plain

    // Where the header boxes are stored (empty: the type has no such box)
    QString PartnerKeyColumn;
    QString PartnerNameColumn;
    QString WarehouseColumn; // CKid; the destination InCK of a transfer
    QString WarehouseNameColumn;
    QString OutWarehouseColumn;
    QString OutWarehouseNameColumn;
    QString SourceCodeColumn;
    QString TotalColumn;

    // Register
    QString RegisterCaption;
    QList<TRegisterColumn> RegisterColumns;
    QList<TFieldObj> SearchFields;
    QString AmountColumn; // summed in the footer; empty for no footer sum
    QString AmountCaption;
    QString SettledByTable; // payment or receipt lines whose BusBillCode keeps the bill audited

    TBillMessages Msg;

    QString DetailTable() const { return Table + QStringLiteral("_2"); }
    // +1 for inbound, -1 for outbound, 0 for no single direction.
    int StockSign() const;
    bool HasStockEffect() const { return Stock != TStockEffect::None; }
    int GridIndexOf(const QString &field) const; // -1 when no grid column is saved to the field
    QString HeaderLabel(THeaderBox box) const;
};

// Grid rows of every entry window, the title row included.
inline constexpr int BillGridRows = 50;

const QList<TBillTypeInfo> &BillTypes();
// The type of a header table, compared without regard to case; nullptr when unknown.
const TBillTypeInfo *FindBillType(const QString &table);
