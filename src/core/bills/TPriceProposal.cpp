/*
 * Proposes the price of a goods line for a partner, trying its sources in a fixed order. It tries
 * the partner's own price list first, then the last audited purchase or sale to that partner when
 * the session's iLastPrice is on, then, for sales, the customer's price ratio applied to the goods
 * price, and finally the goods price itself. Prices kept per base unit are scaled by the asked
 * unit's Rate.
 */
#include "TPriceProposal.h"

#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

namespace TPriceProposal {

namespace {
// An empty unit name, or one equal to the base unit's name, means the base unit is asked.
bool IsBase(const TUnitAsked &unit) {
    return unit.Name.trimmed().isEmpty() || unit.Name.trimmed() == unit.Base.trimmed();
}
} // namespace

// A row listed in the asked non-base unit wins at once. Rows in the base unit, or with no unit,
// are kept, the last one read taking precedence, and are scaled by Rate: a base price of 10 with
// Rate 12 proposes 120. With no usable row the caller falls back further.
std::optional<TDecimal> ListPrice(Tdm &dm, const QString &partnerCode, const QString &spCode, const TUnitAsked &unit) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpUnit, CusSpPrice FROM ZlCusPrice WHERE CusCode=:c AND SpCode=:g"));
    q.Bind(QStringLiteral("c"), partnerCode.trimmed()).Bind(QStringLiteral("g"), spCode.trimmed()).Exec();
    std::optional<TDecimal> base;
    while (q.Next()) {
        const QString listed = q.Text(QStringLiteral("SpUnit")).trimmed();
        const TDecimal price = q.Dec(QStringLiteral("CusSpPrice"));
        if (!IsBase(unit) && listed == unit.Name.trimmed())
            return price;
        if (listed.isEmpty() || listed == unit.Base.trimmed())
            base = price;
    }
    if (base)
        return *base * unit.Rate;
    return std::nullopt;
}

// Only audited bills of the given table are searched, and FirstRow keeps just the newest line by
// the order below.
std::optional<TDecimal> LastPrice(Tdm &dm, const QString &table, const QString &partnerCode, const QString &spCode,
                                  const TUnitAsked &unit) {
    // The latest bill day first; on one day the later code, then the later line.
    TQuery q(dm.ADOCon(),
             dm.Dialect().FirstRow(QStringLiteral("SELECT b.SpPrice, b.SpUnit, b.SpRate, b.SpUnitPrice FROM %1 a JOIN "
                                                  "%1_2 b ON a.BillCode=b.BillCode WHERE a.UnitCode=:u AND b.SpCode=:g "
                                                  "AND a.IsSH=%2 ORDER BY a.dDate DESC, a.BillCode DESC, b.SH DESC")
                                       .arg(table, dm.Dialect().Bool(true))));
    q.Bind(QStringLiteral("u"), partnerCode.trimmed()).Bind(QStringLiteral("g"), spCode.trimmed()).Exec();
    if (!q.Next())
        return std::nullopt;
    // A line in the same unit gives its own price; any other the price per base unit × the
    // factor (a line stored before units were kept is in the base unit).
    const QString lineUnit = q.Text(QStringLiteral("SpUnit")).trimmed();
    const bool sameUnit = IsBase(unit) ? lineUnit.isEmpty() || lineUnit == unit.Base.trimmed()
                                       : lineUnit == unit.Name.trimmed();
    // A null SpUnitPrice also falls back to SpPrice × Rate; SpPrice 2.5 in a unit of Rate 6 gives
    // 15.
    if (sameUnit && !q.Value(QStringLiteral("SpUnitPrice")).isNull())
        return q.Dec(QStringLiteral("SpUnitPrice"));
    return q.Dec(QStringLiteral("SpPrice")) * unit.Rate;
}

TDecimal Proposed(Tdm &dm, const QString &goodsKind, const QString &partnerCode, const QString &spCode,
                  const TDecimal &goodsPrice, const TUnitAsked &unit) {
    const QString kind = goodsKind.trimmed().toUpper();
    const bool sales = kind == QLatin1String("SX") || kind == QLatin1String("ST");
    const bool purchases = kind == QLatin1String("JH") || kind == QLatin1String("TH");
    if (partnerCode.trimmed().isEmpty() || (!sales && !purchases))
        return goodsPrice;
    if (const std::optional<TDecimal> listed = ListPrice(dm, partnerCode, spCode, unit))
        return *listed;
    // Only SX and JH have a table to search, so returns (ST, TH) skip the last-price step.
    const QString table = kind == QLatin1String("SX")   ? QStringLiteral("SXCH")
                          : kind == QLatin1String("JH") ? QStringLiteral("CKJH")
                                                        : QString();
    if (!table.isEmpty() && dm.Session().iLastPrice != 0)
        if (const std::optional<TDecimal> last = LastPrice(dm, table, partnerCode, spCode, unit))
            return *last;
    if (sales) {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT CusPrice FROM ZlCustom WHERE CusCode=:c"));
        q.Bind(QStringLiteral("c"), partnerCode.trimmed()).Exec();
        // No customer row leaves the variant null, which, like a ratio of 0 or 1, keeps the goods
        // price. For example, goods price 10 with ratio 0.9 and a two-decimal price pattern gives
        // 9.00; the decimals are clamped to 0–4.
        const QVariant ratio = q.Next() ? q.Value(0) : QVariant();
        const TDecimal r = TDecimal::FromVariant(ratio);
        if (!ratio.isNull() && r != TDecimal() && r != TDecimal::FromInt(1)) {
            const int decimals = qBound(0, TDecimal::DecimalsOfPattern(dm.Session().Patterns().Price), 4);
            return (goodsPrice * r).Round(decimals);
        }
    }
    return goodsPrice;
}

} // namespace TPriceProposal
