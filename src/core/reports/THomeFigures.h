#pragma once

#include "../datastore/TDecimal.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class Tdm;
class TMenuRights;

// The figures of the home page: how the business goes, read from audited bills and the stock
// and partner balances. Each figure is one statement; each belongs to the menu module whose
// right an operator needs to see it.
namespace THomeFigures {

enum class TFigure { Sales, Purchases, BestSellers, StockValue, StockWarning, Receivables, Payables };

// The menu entry whose right the figure needs: "mmSXCH", "mmCKJH", "mmViewStock", ...
QString ModuleOf(TFigure figure);
// Shown unless the operator's rights turn the module off (no row keeps it, as in the menu).
bool Visible(const TMenuRights &rights, TFigure figure);

struct TMonthAmount {
    QDate Month; // the first day of the month
    TDecimal Amount;
};
// The twelve months up to and including today's, oldest first: the audited outgoing bills'
// BillMoney less the audited returns' within each month.
QList<TMonthAmount> Sales(Tdm &dm, const QDate &today);     // 销售出货 less 销售退货
QList<TMonthAmount> Purchases(Tdm &dm, const QDate &today); // 采购入库 less 采购退货

struct TBestSeller {
    QString SpCode;
    QString SpName; // the goods' name now; empty for goods no longer on file
    TDecimal Qty;   // sold less returned this month
    TDecimal Money; // the same in money
};
// The ten goods sold most this month by quantity net of returns (only those with a net sale),
// ties by goods code.
QList<TBestSeller> BestSellers(Tdm &dm, const QDate &today);

struct TClassValue {
    int ClassID = 0; // a top-level goods class; 0 for goods outside every class
    QString ClassName;
    TDecimal Value;
};
// The stock's value per top-level goods class (each with the classes below it): every goods'
// stock count at its moving cost price (SpMoney / SpCosQty of its stock rows, the price sales
// are costed at), or at its purchase price SpPrice while it has no cost yet. Largest first.
inline const QString NoClassName = QStringLiteral("未分类");
QList<TClassValue> StockValue(Tdm &dm);

// The stock rows the stock warning lists (outside their goods' limits).
int StockWarnings(Tdm &dm);

// What customers owe and what is owed to suppliers: the open amounts (BillMoney - GetedMoney) of
// the audited sales and purchase bills, returns counted against them, as the receipts and
// payments settle them (the partners' balance columns move with receipts and payments only, so
// they do not say what is owed).
struct TPartnerMoney {
    TDecimal Receivable; // 应收
    TDecimal Payable;    // 应付
};
TPartnerMoney PartnerMoney(Tdm &dm);

// Every figure the rights allow; the others stay empty. Throws TDbError.
struct TFigures {
    std::optional<QList<TMonthAmount>> Sales;
    std::optional<QList<TMonthAmount>> Purchases;
    std::optional<QList<TBestSeller>> BestSellers;
    std::optional<QList<TClassValue>> StockValue;
    std::optional<int> StockWarnings;
    std::optional<TDecimal> Receivable;
    std::optional<TDecimal> Payable;
};
TFigures Load(Tdm &dm, const TMenuRights &rights, const QDate &today);

} // namespace THomeFigures
