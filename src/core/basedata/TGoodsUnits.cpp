/*
 * Reads, checks and saves a goods item's second units in ZlSpUnit, finds a unit by its bar code,
 * and writes a base quantity as a mix of whole units. Read and Save both go through ReadMany
 * (WithBase through Read), which groups rows under the caller's trimmed codes. Save runs Check
 * first, then refuses changes to units that goods bill lines still use, then replaces every stored
 * unit of the code inside one transaction. FromRow maps each row to a TGoodsUnit.
 */
#include "TGoodsUnits.h"

#include "../catalogue/TBillTypes.h"
#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../shell/Tdm.h"

#include <QSet>
#include <algorithm>

namespace TGoodsUnits {

namespace {

// A null column stays unset, so a missing unit price is kept apart from a price of 0.
std::optional<TDecimal> Price(const QVariant &v) {
    if (v.isNull())
        return std::nullopt;
    return TDecimal::FromVariant(v);
}

// The reverse of Price: an unset price is written as a null string QVariant.
QVariant PriceValue(const std::optional<TDecimal> &p) {
    return p ? QVariant(p->ToSqlText()) : QVariant(QMetaType::fromType<QString>());
}

TGoodsUnit FromRow(const TQuery &q) {
    return {q.Text(QStringLiteral("UnitName")).trimmed(), q.Dec(QStringLiteral("UnitRate")),
            q.Text(QStringLiteral("UnitSN")).trimmed(), Price(q.Value(QStringLiteral("UnitInPrice"))),
            Price(q.Value(QStringLiteral("UnitOutPrice")))};
}

// Serves as both the select list and the INSERT column list; the INSERT in Save binds its six
// values in this order.
const QString Columns = QStringLiteral("SpCode, UnitName, UnitRate, UnitSN, UnitInPrice, UnitOutPrice");

// The line tables of the bills whose lines are goods.
QStringList GoodsLineTables() {
    // Collects the detail tables of bills laid out as goods with or without price, or as stock
    // taking; InUse searches these tables by SpCode and SpUnit.
    QStringList tables;
    for (const TBillTypeInfo &b : BillTypes())
        if (b.Detail == TDetailLayout::GoodsWithPrice || b.Detail == TDetailLayout::GoodsWithoutPrice ||
            b.Detail == TDetailLayout::StockTaking)
            tables << b.DetailTable();
    return tables;
}

} // namespace

// Trims the code so the lookup hits the key ReadMany stored; an unknown code gives an empty list.
QList<TGoodsUnit> Read(Tdm &dm, const QString &spCode) {
    return ReadMany(dm, {spCode}).value(spCode.trimmed());
}

// The base unit comes first, with rate 1, no bar code and the goods item's own prices, followed by
// the stored units. A code not in ZlSpInfo gives an empty list even when units exist for it.
QList<TGoodsUnit> WithBase(Tdm &dm, const QString &spCode) {
    QList<TGoodsUnit> units;
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT SpDw, SpPrice, SpOutPrice FROM ZlSpInfo WHERE SpCode=:c"));
    q.Bind(QStringLiteral("c"), spCode.trimmed()).Exec();
    if (!q.Next())
        return units;
    units.append({q.Text(QStringLiteral("SpDw")).trimmed(), TDecimal::FromInt(1), QString(),
                  q.Dec(QStringLiteral("SpPrice")), q.Dec(QStringLiteral("SpOutPrice"))});
    return units + Read(dm, spCode);
}

QHash<QString, QList<TGoodsUnit>> ReadMany(Tdm &dm, const QStringList &spCodes) {
    QHash<QString, QList<TGoodsUnit>> out;
    QStringList codes;
    // Blank codes are dropped and duplicates kept once. Every remaining code gets an entry, so a
    // code without units still maps to an empty list.
    for (const QString &code : spCodes) {
        const QString c = code.trimmed();
        if (!c.isEmpty() && !out.contains(c)) {
            out.insert(c, {});
            codes << c;
        }
    }
    // A bill's goods in one statement (a few hundred codes to a statement): a line each would
    // cost a round trip each on the server.
    constexpr int PerStatement = 500;
    // Example: 1200 codes run as three statements binding 500, 500 and 200 marks.
    for (qsizetype from = 0; from < codes.size(); from += PerStatement) {
        const QStringList part = codes.mid(from, PerStatement);
        QStringList marks;
        for (int i = 0; i < part.size(); ++i)
            marks << QStringLiteral(":c%1").arg(i);
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT %1 FROM ZlSpUnit WHERE SpCode IN (%2) ORDER BY SpCode, UnitRate, UnitName")
                                  .arg(Columns, marks.join(QStringLiteral(", "))));
        for (int i = 0; i < part.size(); ++i)
            q.Bind(QStringLiteral("c%1").arg(i), part[i]);
        q.Exec();
        while (q.Next()) {
            const QString c = q.Text(QStringLiteral("SpCode")).trimmed();
            // The key ignores case on both engines: the code as the caller wrote it.
            auto it = out.find(c);
            // When the stored code differs from the caller's only in letter case, the linear scan
            // finds the caller's key; rows that match no key are dropped.
            if (it == out.end())
                for (auto i = out.begin(); i != out.end(); ++i)
                    if (i.key().compare(c, Qt::CaseInsensitive) == 0)
                        it = i;
            if (it != out.end())
                it.value() << FromRow(q);
        }
    }
    return out;
}

// Stops at the first problem in list order: a blank name (numbered from 1), a name equal to the
// base unit, a repeated name, then a rate of 0 or less. Names are compared trimmed and
// case-sensitive.
TResult Check(const QString &baseUnit, const QList<TGoodsUnit> &units) {
    QSet<QString> names;
    for (int i = 0; i < units.size(); ++i) {
        const TGoodsUnit &u = units[i];
        const QString name = u.Name.trimmed();
        if (name.isEmpty())
            return TResult::Warn(BlankName.arg(i + 1));
        if (name == baseUnit.trimmed())
            return TResult::Warn(SameAsBase.arg(name));
        if (names.contains(name))
            return TResult::Warn(Repeated.arg(name));
        names.insert(name);
        if (u.Rate <= TDecimal())
            return TResult::Warn(BadRate.arg(name));
    }
    return TResult::Success();
}

// Only whether a row comes back matters; the tables are tried in turn and the first hit ends the
// search.
bool InUse(Tdm &dm, const QString &spCode, const QString &unit) {
    for (const QString &table : GoodsLineTables()) {
        TQuery q(dm.ADOCon(),
                 dm.Dialect().FirstRow(
                     QStringLiteral("SELECT SH FROM %1 WHERE SpCode=:c AND SpUnit=:u").arg(table)));
        q.Bind(QStringLiteral("c"), spCode.trimmed()).Bind(QStringLiteral("u"), unit.trimmed()).Exec();
        if (q.Next())
            return true;
    }
    return false;
}

// Check runs before the transaction opens; later refusals return Warn before Commit.
TResult Save(Tdm &dm, const QString &spCode, const QString &baseUnit, const QList<TGoodsUnit> &units) {
    if (const TResult r = Check(baseUnit, units); !r.Ok)
        return r;
    const QString code = spCode.trimmed();
    TTransactionGuard guard(dm);
    const QList<TGoodsUnit> stored = Read(dm, code);
    // A stored unit that is dropped, or whose rate changes, is refused while bill lines use it:
    // InUseRate when it is kept with another rate, InUseDelete when it is removed. Units kept at
    // the same rate, and new units, are not looked up.
    for (const TGoodsUnit &s : stored) {
        const TGoodsUnit *kept = nullptr;
        for (const TGoodsUnit &u : units)
            if (u.Name.trimmed() == s.Name)
                kept = &u;
        if (kept && kept->Rate == s.Rate)
            continue;
        if (InUse(dm, code, s.Name))
            return TResult::Warn((kept ? InUseRate : InUseDelete).arg(s.Name));
    }
    // A non-empty bar code is refused when another goods item has it as SpSN, a unit of another
    // goods item has it, or it appears more than once in this list.
    for (const TGoodsUnit &u : units) {
        const QString sn = u.BarCode.trimmed();
        if (sn.isEmpty())
            continue;
        TQuery goods(dm.ADOCon(), dm.Dialect().FirstRow(QStringLiteral(
                                      "SELECT SpCode FROM ZlSpInfo WHERE SpSN=:s AND SpCode<>:c")));
        goods.Bind(QStringLiteral("s"), sn).Bind(QStringLiteral("c"), code).Exec();
        TQuery other(dm.ADOCon(), dm.Dialect().FirstRow(QStringLiteral(
                                      "SELECT SpCode FROM ZlSpUnit WHERE UnitSN=:s AND SpCode<>:c")));
        other.Bind(QStringLiteral("s"), sn).Bind(QStringLiteral("c"), code).Exec();
        int same = 0;
        for (const TGoodsUnit &v : units)
            same += v.BarCode.trimmed() == sn ? 1 : 0;
        if (goods.Next() || other.Next() || same > 1)
            return TResult::Warn(BarCodeTaken.arg(sn));
    }
    // All stored units of the code are deleted and the list is inserted again, so afterwards the
    // stored set is exactly units.
    TQuery(dm.ADOCon(), QStringLiteral("DELETE FROM ZlSpUnit WHERE SpCode=:c")).Bind(QStringLiteral("c"), code).Exec();
    TQuery insert(dm.ADOCon(), QStringLiteral("INSERT INTO ZlSpUnit (%1) VALUES (:c, :n, :r, :s, :i, :o)").arg(Columns));
    for (const TGoodsUnit &u : units)
        insert.Bind(QStringLiteral("c"), code)
            .Bind(QStringLiteral("n"), u.Name.trimmed())
            .Bind(QStringLiteral("r"), u.Rate)
            .Bind(QStringLiteral("s"), u.BarCode.trimmed())
            .Bind(QStringLiteral("i"), PriceValue(u.InPrice))
            .Bind(QStringLiteral("o"), PriceValue(u.OutPrice))
            .Exec();
    guard.Commit();
    return TResult::Success();
}

// When several units share a bar code, the first in SpCode and UnitName order is returned.
std::optional<TScanned> FindBarCode(Tdm &dm, const QString &code) {
    const QString c = code.trimmed();
    if (c.isEmpty())
        return std::nullopt;
    TQuery q(dm.ADOCon(), dm.Dialect().FirstRow(QStringLiteral("SELECT %1 FROM ZlSpUnit WHERE UnitSN=:s ORDER BY "
                                                                "SpCode, UnitName")
                                                    .arg(Columns)));
    q.Bind(QStringLiteral("s"), c).Exec();
    if (!q.Next())
        return std::nullopt;
    return TScanned{q.Text(QStringLiteral("SpCode")).trimmed(), FromRow(q)};
}

// Only units with a whole rate above 1 take part, largest rate first, and each takes as many as
// fit. Example: 250 with 箱 at 100, 盒 at 12 and base unit 只 gives 2箱 (rest 50), then 4盒 (rest 2),
// so "2箱4盒2只"; -250 gives "-2箱4盒2只" and 200 gives "2箱".
QString Breakdown(const TDecimal &baseCount, const QString &baseUnit, const QList<TGoodsUnit> &units) {
    QList<TGoodsUnit> whole;
    for (const TGoodsUnit &u : units)
        if (u.Rate > TDecimal::FromInt(1) && u.Rate.Round(0) == u.Rate)
            whole << u;
    std::sort(whole.begin(), whole.end(), [](const TGoodsUnit &a, const TGoodsUnit &b) { return a.Rate > b.Rate; });
    const bool negative = baseCount < TDecimal();
    TDecimal rest = negative ? -baseCount : baseCount;
    QString text;
    for (const TGoodsUnit &u : whole) {
        // Takes the quotient's integer part from its raw scaled value; the check below lowers it
        // by one when the division rounded up past the true count.
        qint64 n = (rest / u.Rate).Raw() / TDecimal::Scale;
        if (n > 0 && u.Rate * TDecimal::FromInt(n) > rest) // the quotient rounded up
            --n;
        if (n <= 0)
            continue;
        text += QString::number(n) + u.Name;
        rest -= u.Rate * TDecimal::FromInt(n);
    }
    // A count below every usable rate, such as 5 with only a rate of 12, gives no text at all
    // rather than the base count alone.
    if (text.isEmpty())
        return {};
    if (rest != TDecimal())
        text += rest.ToPlainText() + baseUnit.trimmed();
    return negative ? QStringLiteral("-") + text : text;
}

} // namespace TGoodsUnits
