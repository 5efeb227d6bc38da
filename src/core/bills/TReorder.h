#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TSqlText.h"
#include "TBillDraft.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Tdm;
class TDialect;

// 补货建议: the goods below their lower stock limit, in one warehouse or over all of them, with
// what brings each to its upper limit (the lower one where it has none), its last supplier and
// the price of its last audited purchase; and the purchase receipt draft of the lines ticked.
namespace TReorder {

inline const QString Caption = QStringLiteral("补货建议");
inline const QString LayoutName = QStringLiteral("TfrmReorder");
inline const QString NothingTicked = QStringLiteral("请先勾选需要采购的货品。");
inline const QString AllWarehouses = QStringLiteral("全部仓库");

// The rows: SpCode, SpName, SpKg, SpDw, SpCount, SpLow, SpHi, Quantity, UnitCode (the last
// supplier), TheUnit, LastPrice; one per goods, in code order. warehouse: "id)name" of one
// warehouse, anything else every warehouse. The warehouse's key is bound.
TSqlText Statement(const TDialect &dialect, const QString &warehouse);

struct TColumn {
    QString Title;
    QString Field;
};
const QList<TColumn> &Columns();

struct TLine {
    QString SpCode;
    TDecimal Quantity;
    QString Supplier; // "code)name" of the last supplier; empty when never bought
    std::optional<TDecimal> LastPrice;
};
// The rows as lines. Throws TDbError.
QList<TLine> Lines(Tdm &dm, const QString &warehouse);

// The purchase receipt (采购入库) for the ticked goods, in the list's order: each line filled as
// picking the goods fills it, with the suggested quantity and the last purchase price where there
// is one; the warehouse chosen (none for every warehouse), the supplier when every ticked line
// has the same last one. Nothing is stored. Throws TDbError.
TBillDraft Draft(Tdm &dm, const QString &warehouse, const QStringList &ticked);

} // namespace TReorder
