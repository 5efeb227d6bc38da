#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Tdm;

// One unit a goods item is bought, sold or counted in: its name, how many base units (SpDw) it
// holds, its own bar code and prices (none: the goods' own price × the factor).
struct TGoodsUnit {
    QString Name;
    TDecimal Rate = TDecimal::FromInt(1);
    QString BarCode;
    std::optional<TDecimal> InPrice;
    std::optional<TDecimal> OutPrice;

    bool operator==(const TGoodsUnit &) const = default;
};

// The further units of the goods (ZlSpUnit) besides the base unit, which stays SpDw with the
// factor 1. A bill line keeps the unit's name and factor; a unit a stored line uses keeps both.
namespace TGoodsUnits {

inline const QString Table = QStringLiteral("ZlSpUnit");
inline const QString InUseDelete = QStringLiteral("单位“%1”已用在保存的单据中，不能删除。");
inline const QString InUseRate = QStringLiteral("单位“%1”已用在保存的单据中，不能修改它的换算数量。");
inline const QString BlankName = QStringLiteral("第 %1 行的单位名称不能为空。");
inline const QString SameAsBase = QStringLiteral("单位“%1”就是商品的基本单位，不需要另外设置。");
inline const QString Repeated = QStringLiteral("单位“%1”重复。");
inline const QString BadRate = QStringLiteral("单位“%1”的换算数量必须是大于0的数字。");
inline const QString BarCodeTaken = QStringLiteral("条形码“%1”已是其他商品或单位的条形码。");

// The further units of one goods item, by factor, then name. Throws TDbError.
QList<TGoodsUnit> Read(Tdm &dm, const QString &spCode);
// The base unit first (factor 1, the goods' prices), then the further units. Throws TDbError.
QList<TGoodsUnit> WithBase(Tdm &dm, const QString &spCode);
// The further units of several goods at once, by goods code. Throws TDbError.
QHash<QString, QList<TGoodsUnit>> ReadMany(Tdm &dm, const QStringList &spCodes);

// The units as the dialog holds them, checked by themselves: names given and not repeated, not
// the base unit, factors above zero.
TResult Check(const QString &baseUnit, const QList<TGoodsUnit> &units);
// Whether a stored bill line of the goods is in that unit. Throws TDbError.
bool InUse(Tdm &dm, const QString &spCode, const QString &unit);
// The units replace the goods' stored ones: refused (nothing written) when a unit a stored line
// uses would go or change its factor, or a bar code belongs to other goods. Joins the caller's
// unit of work. Throws TDbError.
TResult Save(Tdm &dm, const QString &spCode, const QString &baseUnit, const QList<TGoodsUnit> &units);

// A scanned code that is the bar code of a goods' unit.
struct TScanned {
    QString SpCode;
    TGoodsUnit Unit;
};
std::optional<TScanned> FindBarCode(Tdm &dm, const QString &code);

// How a base count reads in the goods' units, largest first: 77 pieces with 箱 = 24 and base
// 个 is "3箱5个". Only whole units of factors that are whole numbers above 1; empty when no
// such unit fits (the base count alone says it).
QString Breakdown(const TDecimal &baseCount, const QString &baseUnit, const QList<TGoodsUnit> &units);

} // namespace TGoodsUnits
