#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TResult.h"

#include <QList>
#include <QString>

class Tdm;

// One entry of a partner's own price list: the goods, the unit (blank: the base unit) and the
// price in that unit.
struct TPartnerPrice {
    QString SpCode;
    QString Unit;
    TDecimal Price;

    bool operator==(const TPartnerPrice &) const = default;
};

// A partner's price list (ZlCusPrice), kept in the partner's dialog. A bill's proposed price
// reads it first (TPriceProposal).
namespace TPartnerPrices {

inline const QString UnknownGoods = QStringLiteral("第 %1 行：没有编码为“%2”的商品。");
inline const QString UnknownUnit = QStringLiteral("第 %1 行：商品“%2”没有“%3”这个单位。");
inline const QString Repeated = QStringLiteral("第 %1 行：商品“%2”的“%3”价格重复。");
inline const QString BadPrice = QStringLiteral("第 %1 行的价格必须是不小于0的数字。");

// The partner's list, by goods code and unit. Throws TDbError.
QList<TPartnerPrice> Read(Tdm &dm, const QString &cusCode);
// Checks the list (goods known, the unit one of theirs, the base unit written by its name, no
// entry twice) and replaces the stored one; joins the caller's unit of work. Throws TDbError.
TResult Save(Tdm &dm, const QString &cusCode, QList<TPartnerPrice> prices);

} // namespace TPartnerPrices
