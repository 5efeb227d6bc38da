#pragma once

#include "../datastore/TDecimal.h"

#include <QString>
#include <optional>

class Tdm;

// The price a bill line proposes when goods are picked or their unit chosen, in that unit, first
// that holds one:
// 1. the partner's own price list (ZlCusPrice) for the goods in that unit, or in the base unit
//    × the factor (purchases, sales and their returns);
// 2. with the setting on (TSession::iLastPrice), the price this customer paid on its last
//    audited sales delivery, or this supplier was paid on its last audited purchase receipt, in
//    that unit, else per base unit × the factor;
// 3. for sales and sales returns, the customer's price ratio (CusPrice, when set and not 1) ×
//    the goods' price, rounded to the price pattern's decimals;
// 4. the goods' own price of the bill's kind (goodsPrice, already in that unit).
// Without a partner, and for other bill kinds, the goods' price. Throws TDbError.
namespace TPriceProposal {

// The unit asked for: its name, its factor, and the goods' base unit (blank name: the base unit).
struct TUnitAsked {
    QString Name;
    TDecimal Rate = TDecimal::FromInt(1);
    QString Base;
};

// goodsKind as the goods pick names it: "SX" sales, "JH" purchases, ...
TDecimal Proposed(Tdm &dm, const QString &goodsKind, const QString &partnerCode, const QString &spCode,
                  const TDecimal &goodsPrice, const TUnitAsked &unit = {});
// The partner's listed price of the goods in the unit, or nothing.
std::optional<TDecimal> ListPrice(Tdm &dm, const QString &partnerCode, const QString &spCode, const TUnitAsked &unit);
// The last audited price in the unit, or nothing: the table is "SXCH" or "CKJH".
std::optional<TDecimal> LastPrice(Tdm &dm, const QString &table, const QString &partnerCode, const QString &spCode,
                                  const TUnitAsked &unit = {});
} // namespace TPriceProposal
