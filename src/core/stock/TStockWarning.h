#pragma once

#include <QString>

class Tdm;

// The stock warning: every stock row (one warehouse) outside its goods' limits, below a lower
// limit or above an upper one; a limit of 0 is no limit and a count equal to a limit is inside.
namespace TStockWarning {

inline const QString Caption = QStringLiteral("库存警报");
inline const QString Note = QStringLiteral("提示：在【系统管理】-【系统参数设置】中可以取消该窗口的显示 ");
inline const QString Nothing = QStringLiteral("当前还没有货品库存上下限报警。");
inline const QString SheetName = QStringLiteral("StockWarning");

// The rows of the warning: StockID, SpCode, SpName, SpKg, SpDW, SpColor, SpPinPai, SpLow, SpHi,
// SpCount and CKName (the warehouse's name, shown beside its id; empty for a warehouse no longer
// there). A stock row without goods has no limits and is never listed.
QString Sql();
// Whether any row is listed. Throws TDbError.
bool Any(Tdm &dm);
// How many rows are listed. Throws TDbError.
int Count(Tdm &dm);

} // namespace TStockWarning
