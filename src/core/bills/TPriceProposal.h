#pragma once

#include "../datastore/TDecimal.h"

#include <QString>
#include <optional>

class Tdm;

// The price a bill line proposes when goods are picked. For a sales delivery, the price this
// customer paid for the goods on its last audited sales delivery; for a purchase receipt, the
// price paid to this supplier on its last audited purchase receipt; when there is none, when no
// partner is chosen, for other bill kinds, or with the setting off (TSession::iLastPrice), the
// goods' own price of the bill's kind (goodsPrice). Throws TDbError.
namespace TPriceProposal {
// goodsKind as the goods pick names it: "SX" sales, "JH" purchases, ...
TDecimal Proposed(Tdm &dm, const QString &goodsKind, const QString &partnerCode, const QString &spCode,
                  const TDecimal &goodsPrice);
// The last audited price, or nothing: the table is "SXCH" or "CKJH".
std::optional<TDecimal> LastPrice(Tdm &dm, const QString &table, const QString &partnerCode, const QString &spCode);
} // namespace TPriceProposal
