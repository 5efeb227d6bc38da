/*
 * Read returns a partner's price entries ordered by goods code and unit, with codes and units
 * trimmed. Save checks every entry first and returns a warning naming the first bad row before
 * anything is written. Only when all entries pass does it delete the partner's stored rows and
 * insert the list again under one transaction guard.
 */
#include "TPartnerPrices.h"

#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../shell/Tdm.h"
#include "TGoodsUnits.h"

#include <QSet>

namespace TPartnerPrices {

QList<TPartnerPrice> Read(Tdm &dm, const QString &cusCode) {
    QList<TPartnerPrice> prices;
    TQuery q(dm.ADOCon(),
             QStringLiteral("SELECT SpCode, SpUnit, CusSpPrice FROM ZlCusPrice WHERE CusCode=:c ORDER BY SpCode, SpUnit"));
    q.Bind(QStringLiteral("c"), cusCode.trimmed()).Exec();
    while (q.Next())
        prices.append({q.Text(QStringLiteral("SpCode")).trimmed(), q.Text(QStringLiteral("SpUnit")).trimmed(),
                       q.Dec(QStringLiteral("CusSpPrice"))});
    return prices;
}

TResult Save(Tdm &dm, const QString &cusCode, QList<TPartnerPrice> prices) {
    QSet<QString> seen;
    // The loop edits the entries in place, so the rows written later carry the trimmed codes and
    // the filled-in unit names. Row numbers in messages are i + 1, counting from 1.
    for (int i = 0; i < prices.size(); ++i) {
        TPartnerPrice &p = prices[i];
        p.SpCode = p.SpCode.trimmed();
        p.Unit = p.Unit.trimmed();
        const QList<TGoodsUnit> units = TGoodsUnits::WithBase(dm, p.SpCode);
        // An empty unit list is taken to mean no goods has that code.
        if (units.isEmpty())
            return TResult::Warn(UnknownGoods.arg(i + 1).arg(p.SpCode));
        if (p.Unit.isEmpty())
            p.Unit = units.first().Name;
        bool known = false;
        for (const TGoodsUnit &u : units)
            known = known || u.Name == p.Unit;
        if (!known)
            return TResult::Warn(UnknownUnit.arg(i + 1).arg(p.SpCode, p.Unit));
        if (p.Price < TDecimal())
            return TResult::Warn(BadPrice.arg(i + 1));
        // The newline keeps pairs apart that plain concatenation would merge: "A1" with "B" and
        // "A" with "1B" would both give "A1B".
        const QString key = p.SpCode + QLatin1Char('\n') + p.Unit;
        if (seen.contains(key))
            return TResult::Warn(Repeated.arg(i + 1).arg(p.SpCode, p.Unit));
        seen.insert(key);
    }
    // The checks above run before the guard, so a refused list leaves the stored one untouched.
    TTransactionGuard guard(dm);
    TQuery(dm.ADOCon(), QStringLiteral("DELETE FROM ZlCusPrice WHERE CusCode=:c"))
        .Bind(QStringLiteral("c"), cusCode.trimmed())
        .Exec();
    TQuery insert(dm.ADOCon(),
                  QStringLiteral("INSERT INTO ZlCusPrice (CusCode, SpCode, SpUnit, CusSpPrice) VALUES (:c, :g, :u, :p)"));
    for (const TPartnerPrice &p : prices)
        insert.Bind(QStringLiteral("c"), cusCode.trimmed())
            .Bind(QStringLiteral("g"), p.SpCode)
            .Bind(QStringLiteral("u"), p.Unit)
            .Bind(QStringLiteral("p"), p.Price)
            .Exec();
    guard.Commit();
    return TResult::Success();
}

} // namespace TPartnerPrices
