#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TResult.h"
#include "TBillStore.h"
#include "../catalogue/TBillTypes.h"

#include <QChar>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Tdm;

// What the entry window decides besides saving and auditing: the goods fill of a line, where
// Enter leads in the grid, the header's pick lists, the grid menu's texts, and which buttons and
// menu items are usable. The fills take and change the window's draft; a row is an index into
// its lines, which are the grid's rows.
namespace TBillEntry {

// What Enter in a grid column does.
struct TEnterStep {
    enum TAction {
        Nothing, // a column outside the type's sequence
        Pick,    // column 1: pick the row's goods, then go to Column
        MoveTo,  // go to Column of the same row
        NextRow  // the last column of the sequence: column 1 of the next row, or save on the last row
    };
    TAction Action = Nothing;
    int Column = -1;
};
TEnterStep EnterInColumn(const TBillTypeInfo &type, int column);

// KeyAccepted and Typable (what a cell takes while it is typed) are declared with the draft,
// which parses what a cell commits.

// FillSpToGrid: puts the goods item into line row: code, name, model (规格), unit, the quantity
// 1 and, for the priced kinds ("JH", "TH": purchase price; "SX", "ST": sale price), the price as
// a plain number; "RK", "CK" and "DB" fill no price. A code that is on any line already is
// refused with TBillTexts::DuplicateLine and nothing changes. A code the goods table does not
// know, and any other kind, change nothing either; filled tells whether the line was written.
// The amount is left to the recalculation.
// The line also gets the goods' units, each with the price it proposes, in the base unit.
TResult FillGoods(Tdm &dm, const TBillTypeInfo &type, const QString &kind, TBillDraft &bill, int row,
                  const QString &code, bool *filled = nullptr);
// The same in one of the goods' units (blank: the base unit), its proposed price with it.
TResult FillGoodsIn(Tdm &dm, const TBillTypeInfo &type, const QString &kind, TBillDraft &bill, int row,
                    const QString &code, const QString &unit, bool *filled = nullptr);

// The stock-taking fill: the goods must have a stock row in the counted warehouse; the goods
// and the system quantity come from it, the counted quantity stays. Refused with
// TBillTexts::DuplicateLine or TBillTexts::NoStockRow, nothing changed.
TResult FillCountedGoods(Tdm &dm, const TBillTypeInfo &type, const TRef &warehouse, TBillDraft &bill, int row,
                         const QString &code, bool *filled = nullptr);

// A scanned code: a barcode scanner types the code and Enter into the window's scan box.
inline const QString ScanUnknown = QStringLiteral("没有条形码或商品编码为“%1”的商品。");
inline const QString ScanAdded = QStringLiteral("已扫入 %1 %2，%3 %4");
inline const QString ScanOtherUnit =
    QStringLiteral("表格中的商品“%1”是按“%2”开单的，扫入的“%3”不能折算成整数量，请直接修改数量。");
struct TScanResult {
    TResult Result;    // a refusal or failure: the lines are unchanged
    int Row = -1;      // the line added or counted up
    QString Done;      // what the window shows after a scan that went in: the goods and their quantity
};
// ScanGoods: the goods whose bar code (SpSN) is the code, else the goods of the unit whose bar
// code it is (one of that unit: a new line is in that unit, a line of the goods in another unit
// gets the scanned unit's share of its unit, refused with ScanOtherUnit when that is no whole
// part of it), else those whose goods code it is. A
// line that holds the goods already gets 1 more in its quantity (the counted quantity of a
// stock-taking); otherwise the first empty line, or a line added at the end, is filled as the
// goods fill does (quantity 1 and the type's price; a stock-taking's system quantity from the
// warehouse, counted 1) with its refusals. The line's amount or difference is computed again.
// The money bills, whose lines are not goods, take no scans (nothing changes).
TScanResult ScanGoods(Tdm &dm, const TBillTypeInfo &type, const TRef &warehouse, TBillDraft &bill,
                      const QString &code);
// Whether the bill type's lines are goods, and so take scans.
bool TakesScans(const TBillTypeInfo &type);

// FillCKInfo: every warehouse (ID, CKName), in the order the database gives them. A failure
// leaves the list as far as it was read. The texts are the refs as a list shows them: "ID)CKName".
QList<TRef> Warehouses(Tdm &dm);
QStringList WarehouseItems(Tdm &dm);

// The department list: every department (a class of the employee tree: MainID, ClassName).
// A failure leaves the list as far as it was read.
QList<TRef> Departments(Tdm &dm);

// SaveCusInfo: what the bill keeps of the chosen partner; nothing when the code is unknown.
struct TPartnerInfo {
    QString Addr;
    QString Phone;
    QString Man;
    TDecimal PriceRatio; // CusPrice; the proposed sale prices apply it (TPriceProposal)
};
std::optional<TPartnerInfo> PartnerInfo(Tdm &dm, const QString &code);

// The total box and the amounts, with the money pattern of the settings.
QString MoneyText(const TDecimal &amount, const TNumberPatterns &patterns);

// "复制表格信息": the column titles, then one line per line with an item: the trimmed cells
// from column 1 on as the grid shows them, each followed by a tab.
QString CopyText(const TBillTypeInfo &type, const QList<TBillLine> &lines);

QString WindowTitle(const TBillTypeInfo &type, TOpType opt);

// The buttons 新增, 保存 and 审核 through a bill's life in the window (打印 is always usable).
struct TEntryButtons {
    bool Add = false;
    bool Save = true;
    bool Audit = false;
    bool Shown = true; // false: 新增, 保存 and 审核 are hidden (a bill opened for viewing)
};
TEntryButtons Created(TOpType opt);
TEntryButtons AfterNewBill(TEntryButtons b);
TEntryButtons AfterSave(TEntryButtons b);
// "No" to the offer to audit after a save.
TEntryButtons AfterDraft(TEntryButtons b, TOpType opt);
TEntryButtons AfterAudit(TEntryButtons b, TOpType opt);
// Whether the bill in the window is stored: one opened for editing or viewing, or one this window
// saved under the code now in its code box (savedCodes). A new bill's code may meanwhile belong
// to another workstation's bill, which the window must neither print nor take lines from.
bool IsStored(TOpType opt, const QStringList &savedCodes, const QString &code);
// The grid menu items (by object name) that are disabled. A stored bill loses lines only one at
// a time, each deleted at once, never by clearing the grid (its stored lines would stay).
QStringList DisabledMenuItems(TOpType opt, bool stored);

} // namespace TBillEntry
