#include "TPriceProposal.h"

#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

namespace TPriceProposal {

std::optional<TDecimal> LastPrice(Tdm &dm, const QString &table, const QString &partnerCode, const QString &spCode) {
    // The latest bill day first; on one day the later code, then the later line.
    TQuery q(dm.ADOCon(), dm.Dialect().FirstRow(QStringLiteral(
                              "SELECT b.SpPrice FROM %1 a JOIN %1_2 b ON a.BillCode=b.BillCode WHERE a.UnitCode=:u "
                              "AND b.SpCode=:g AND a.IsSH=%2 ORDER BY a.dDate DESC, a.BillCode DESC, b.SH DESC")
                                                     .arg(table, dm.Dialect().Bool(true))));
    q.Bind(QStringLiteral("u"), partnerCode.trimmed()).Bind(QStringLiteral("g"), spCode.trimmed()).Exec();
    if (!q.Next())
        return std::nullopt;
    return TDecimal::FromVariant(q.Value(0));
}

TDecimal Proposed(Tdm &dm, const QString &goodsKind, const QString &partnerCode, const QString &spCode,
                  const TDecimal &goodsPrice) {
    const QString kind = goodsKind.trimmed().toUpper();
    const QString table = kind == QLatin1String("SX")   ? QStringLiteral("SXCH")
                          : kind == QLatin1String("JH") ? QStringLiteral("CKJH")
                                                        : QString();
    if (table.isEmpty() || partnerCode.trimmed().isEmpty() || dm.Session().iLastPrice == 0)
        return goodsPrice;
    return LastPrice(dm, table, partnerCode, spCode).value_or(goodsPrice);
}

} // namespace TPriceProposal
