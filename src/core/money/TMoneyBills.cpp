/*
 * Implements the money bills' extra behaviour on top of the generic bill store. A static table of
 * four money types maps each money bill table to the business bills it settles, their signs, the
 * partner balance column and the bank sign. NewStore attaches Post as the audit effect of every
 * money type, and attaches CompleteLines and CheckLines only to the two types that settle bills.
 * The selector and grid helpers read one partner's open business bills and fill draft lines from
 * them. Post then reads the stored lines back, rewrites the header total, and moves the settled
 * amounts, the partner balance and the bank balance, in that order.
 */
#include "TMoneyBills.h"

#include "../datastore/Common.h"
#include "../datastore/TQuery.h"
#include "../listing/TGridSource.h"
#include "../shell/Tdm.h"

#include <QSet>
#include <algorithm>
#include <map>
#include <tuple>

namespace TMoneyBills {

namespace {

// The prefix is the first two letters of the catalogue type's prefix, upper-cased, which is the
// same cut KindOfCode makes of a bill code. The result of FindBillType is dereferenced, so the
// table named must be one the catalogue knows.
TSettledKind KindOf(const char *table, int sign) {
    const TBillTypeInfo *t = FindBillType(QString::fromLatin1(table));
    return {t->Prefix.left(2).toUpper(), t->Table, t->Name, sign};
}

// Built once, as a function-local static, so the pointers that Find and KindOfCode return stay
// valid for the program's life. Payments settle CKJH (+1) and its returns CKTH (-1), lower YfMoney
// and take money out of the account (BankSign -1). Receipts do the mirror with SXCH/SXTH, YsMoney
// and +1. Income and expense list no kinds, so Settles() is false for them.
const QList<TMoneyType> &Types() {
    static const QList<TMoneyType> types = {
        {"JHFK", "IN", {KindOf("CKJH", 1), KindOf("CKTH", -1)}, "YfMoney", -1},
        {"SXSK", "OUT", {KindOf("SXCH", 1), KindOf("SXTH", -1)}, "YsMoney", 1},
        {"SRDJ", {}, {}, {}, 1},
        {"ZCDJ", {}, {}, {}, -1},
    };
    return types;
}

// Two-decimal text of an amount, used only inside refusal messages.
QString Amount(const TDecimal &d) {
    return FormatMoneyText(d, QStringLiteral("0.00"));
}

// The columns of a business bill: its own amount and what has been settled of it.
struct TBusBill {
    TDecimal Amount;
    TDecimal Settled;
    // UnitCode, trimmed so it can be compared with the trimmed partner codes the callers pass.
    QString Partner;
    // IsSH; only an audited bill may be settled.
    bool Audited = false;
};
// The table name is pasted in from the kind, while the code is bound. Returns nullopt when no row
// carries that code.
std::optional<TBusBill> ReadBusBill(Tdm &dm, const TSettledKind &kind, const QString &code) {
    TQuery q(dm.ADOCon(), dm.Dialect().FirstRow(
                              QStringLiteral("SELECT BillMoney, GetedMoney, UnitCode, IsSH FROM %1 WHERE BillCode=:c")
                                  .arg(kind.Table)));
    q.Bind(QStringLiteral("c"), code).Exec();
    if (!q.Next())
        return std::nullopt;
    return TBusBill{TDecimal::FromVariant(q.Value(0)), TDecimal::FromVariant(q.Value(1)),
                    q.Value(2).toString().trimmed(), q.Value(3).toBool()};
}

// Why a line's bill cannot be settled for the partner; empty when it can.
QString BusBillProblem(Tdm &dm, const TMoneyType &type, const QString &code, const QString &partner) {
    // The checks run in this order and only the first failure is reported: a code whose first two
    // letters match none of the type's kinds, a bill that is gone, another partner's bill, and a
    // bill not yet audited.
    const TSettledKind *kind = KindOfCode(type, code);
    if (!kind)
        return QStringLiteral("业务单据【%1】不是本单据能结算的单据。").arg(code);
    const std::optional<TBusBill> bill = ReadBusBill(dm, *kind, code);
    if (!bill)
        return QStringLiteral("业务单据【%1】已不存在。").arg(code);
    if (bill->Partner != partner)
        return QStringLiteral("业务单据【%1】不属于往来单位【%2】。").arg(code, partner);
    if (!bill->Audited)
        return QStringLiteral("业务单据【%1】尚未审核。").arg(code);
    return {};
}

// One change of a settled amount the audit makes.
struct TSettle {
    // Points into the static Types table, so it stays valid as long as the program runs.
    const TSettledKind *Kind;
    QString Code;
    TDecimal Delta; // onto GetedMoney of the bill in its own table
};

} // namespace

// Matching is case-insensitive and trims the argument. Returns nullptr for any table outside the
// four money types, which is how the goods bills are told apart.
const TMoneyType *Find(const QString &table) {
    for (const TMoneyType &t : Types())
        if (t.Table.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

// Only the first two letters count, upper-cased, so "jh0001" and "JH0001" both match the kind with
// prefix "JH".
const TSettledKind *KindOfCode(const TMoneyType &type, const QString &code) {
    const QString prefix = code.trimmed().left(2).toUpper();
    for (const TSettledKind &k : type.Kinds)
        if (k.Prefix == prefix)
            return &k;
    return nullptr;
}

// Every money type gets Post as its extra audit effect. The lambdas capture the address of type,
// so that TBillTypeInfo must outlive the store.
std::unique_ptr<TBillStore> NewStore(Tdm &dm, const TBillTypeInfo &type) {
    auto store = std::make_unique<TBillStore>(dm, type);
    const TMoneyType *money = Find(type.Table);
    if (!money)
        return store;
    const TBillTypeInfo *t = &type;
    store->ExtraEffect = [t](Tdm &d, const QString &code, TStockDirection direction) {
        return Post(d, *t, code, direction);
    };
    if (money->Settles()) {
        store->CompleteLines = [t](Tdm &d, TBillDraft &bill) { CompleteLines(d, *t, bill); };
        store->CheckLines = [t](Tdm &d, const TBillDraft &bill) { return CheckLines(d, *t, bill); };
    }
    return store;
}

// Shared by FillBill and CheckLines, so the grid and the save name a repeated bill in the same
// words.
QString DuplicateBill(const QString &code) {
    return QStringLiteral("本单据【单据编号：") + code + QStringLiteral("】已经存在于列表中，请重新选择。");
}

// ---- the selector ----

TSqlText SelectorSql(const TDialect &dialect, const TMoneyType &type, const QString &partnerCode) {
    // Each settled kind adds one UNION ALL arm over its own table. Returns are negated by the "0-"
    // prefix, so a return of 100 shows as -100. The union is wrapped as the derived table
    // SelectBill so callers can append ORDER BY or WHERE against the aliased columns.
    TSqlText sql(QStringLiteral("SELECT * FROM ("));
    // The partner code is registered once, and the placeholder this returns is repeated in every
    // arm.
    const QString partner = sql.Param(partnerCode.trimmed());
    QStringList arms;
    for (const TSettledKind &k : type.Kinds) {
        const TBillTypeInfo *t = FindBillType(k.Table);
        const QString sign = k.Sign < 0 ? QStringLiteral("0-") : QString();
        // The partner goes into each arm, so that each reads its table along the partner's index.
        arms << QStringLiteral("SELECT a.BillCode AS 单据编号, a.dDate AS 业务日期, a.UnitCode AS 往来单位简码, "
                               "a.TheUnit AS 往来单位, a.%1 AS 经手人, a.DBillCode AS 订单号, %2a.BillMoney AS 单据金额, "
                               "%2COALESCE(a.GetedMoney, 0) AS 已结金额, %2(a.BillMoney-COALESCE(a.GetedMoney, 0)) AS "
                               "未结金额, a.%3 AS 备注 FROM %4 a WHERE a.UnitCode=%5 AND a.IsSH=%6 AND "
                               "a.BillMoney<>COALESCE(a.GetedMoney, 0)")
                    .arg(t->HandlerColumn, sign, t->NoteColumn, t->Table, partner, dialect.Bool(true));
    }
    // Only bills with an unsettled remainder (BillMoney differs from GetedMoney) reach the union.
    sql += arms.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") SelectBill");
    return sql;
}

std::shared_ptr<TGridSource> SelectorSource(Tdm &dm, const TMoneyType &type, const QString &partnerCode) {
    const TSqlText sql = SelectorSql(dm.Dialect(), type, partnerCode);
    auto source = std::make_shared<TGridSource>(dm.ADOCon(), TRowQuery{sql.Sql(), {SelectorKey}});
    // The grid source gets the SQL text alone, so the bound partner value is handed over through
    // an empty-text condition that carries only the values.
    source->SetWhere(TSqlText(QString(), sql.Values()));
    source->SetReadWhole(true);
    return source;
}

QList<TOpenBill> OpenBills(Tdm &dm, const TMoneyType &type, const QString &partnerCode) {
    // ORDER BY 1 sorts on 单据编号. Columns 6, 7 and 8 are the amount, settled and open columns,
    // already signed by the SQL.
    TQuery q(dm.ADOCon(), SelectorSql(dm.Dialect(), type, partnerCode) + QStringLiteral(" ORDER BY 1"));
    q.Exec();
    QList<TOpenBill> out;
    while (q.Next()) {
        const QString code = q.Value(0).toString().trimmed();
        const TSettledKind *kind = KindOfCode(type, code);
        out.append({code, kind ? kind->Name : QString(), TDecimal::FromVariant(q.Value(6)),
                    TDecimal::FromVariant(q.Value(7)), TDecimal::FromVariant(q.Value(8))});
    }
    return out;
}

// ---- the grid ----

TResult FillBill(Tdm &dm, const TBillTypeInfo &type, TBillDraft &bill, int row, const QString &code,
                 const QString &partnerCode, bool *filled) {
    // The duplicate check runs before any other test, so a repeated code is refused even when it
    // is not a settleable bill.
    if (filled)
        *filled = false;
    const QString c = code.trimmed();
    for (const TBillLine &l : bill.Lines)
        if (!c.isEmpty() && l.Item.Code.trimmed().compare(c, Qt::CaseInsensitive) == 0)
            return TResult::Warn(DuplicateBill(c));
    const TMoneyType *money = Find(type.Table);
    const TSettledKind *kind = money ? KindOfCode(*money, c) : nullptr;
    // An empty code, a prefix the type does not settle, or a row outside the lines returns Success
    // with nothing changed; callers learn whether the line changed only through *filled.
    if (c.isEmpty() || !kind || row < 0 || row >= bill.Lines.size())
        return TResult::Success();
    const std::optional<TBusBill> b = ReadBusBill(dm, *kind, c);
    if (!b || b->Partner != partnerCode.trimmed() || !b->Audited)
        return TResult::Success();
    TBillLine &line = bill.Lines[row];
    const TDecimal sign = TDecimal::FromInt(kind->Sign);
    // For a CKTH return with BillMoney 500 and GetedMoney 200, the sign is -1, so the line shows
    // amount -500, settled -200 and open -300, and it proposes -300.
    const TDecimal open = (b->Amount - b->Settled) * sign;
    line.Item.Code = c;
    line.Item.Name = kind->Name;
    line.BillAmount = TLineNumber::Plain(b->Amount * sign);
    line.BillSettled = TLineNumber::Plain(b->Settled * sign);
    line.BillOpen = TLineNumber::Plain(open);
    line.Amount = TLineNumber::Plain(open); // the whole open amount is proposed
    if (filled)
        *filled = true;
    return TResult::Success();
}

TResult FillFee(Tdm &dm, const TBillTypeInfo &type, TBillDraft &bill, int row, const QString &name,
                bool *filled) {
    // The fee item is looked up by name in ZlFeeClass alone; the bill type plays no part.
    Q_UNUSED(type);
    if (filled)
        *filled = false;
    const QString n = name.trimmed();
    if (n.isEmpty() || row < 0 || row >= bill.Lines.size())
        return TResult::Success();
    // This comparison is exact and case-sensitive, unlike the case-insensitive one FillBill uses
    // for bill codes.
    for (const TBillLine &l : bill.Lines)
        if (l.Item.Code.trimmed() == n)
            return TResult::Warn(TBillTexts::DuplicateLine);
    TQuery q(dm.ADOCon(), dm.Dialect().FirstRow(QStringLiteral("SELECT FeeName FROM ZlFeeClass WHERE FeeName=:n")));
    q.Bind(QStringLiteral("n"), n).Exec();
    if (!q.Next())
        return TResult::Success();
    // The line takes the name as the database stores it, trimmed, not the typed text.
    bill.Lines[row].Item.Code = q.Value(0).toString().trimmed();
    if (filled)
        *filled = true;
    return TResult::Success();
}

// Counts only lines that HasGoods reports as filled; empty grid rows do not count.
bool HasLines(const TBillDraft &bill) {
    return std::any_of(bill.Lines.cbegin(), bill.Lines.cend(),
                       [](const TBillLine &l) { return l.HasGoods(); });
}

// ---- what the store calls ----

void CompleteLines(Tdm &dm, const TBillTypeInfo &type, TBillDraft &bill) {
    // Refreshes each filled line from its bill's current row, so the amounts shown reflect
    // settlements other bills made after this one was saved.
    const TMoneyType *money = Find(type.Table);
    if (!money || !money->Settles())
        return;
    for (TBillLine &line : bill.Lines) {
        if (!line.HasGoods())
            continue;
        const QString code = line.Item.Code.trimmed();
        const TSettledKind *kind = KindOfCode(*money, code);
        const std::optional<TBusBill> b = kind ? ReadBusBill(dm, *kind, code) : std::nullopt;
        if (!b) {
            // Kept and flagged: the operator sees the line and removes it before saving.
            if (!line.Item.Name.endsWith(VanishedMark))
                line.Item.Name = line.Item.Name.trimmed() + VanishedMark;
            line.BillAmount = line.BillSettled = line.BillOpen = {};
            continue;
        }
        const TDecimal sign = TDecimal::FromInt(kind->Sign);
        line.BillAmount = TLineNumber::Plain(b->Amount * sign);
        line.BillSettled = TLineNumber::Plain(b->Settled * sign);
        line.BillOpen = TLineNumber::Plain((b->Amount - b->Settled) * sign);
    }
}

TResult CheckLines(Tdm &dm, const TBillTypeInfo &type, const TBillDraft &bill) {
    const TMoneyType *money = Find(type.Table);
    if (!money || !money->Settles())
        return TResult::Success();
    const QString partner = bill.Partner.Key.trimmed();
    // Codes are stored upper-cased, so "jh1" and "JH1" on two lines count as the same bill.
    QSet<QString> seen;
    for (const TBillLine &line : bill.Lines) {
        if (!line.HasGoods())
            continue;
        const QString code = line.Item.Code.trimmed();
        if (seen.contains(code.toUpper()))
            return TResult::Warn(DuplicateBill(code));
        seen.insert(code.toUpper());
        const QString problem = BusBillProblem(dm, *money, code, partner);
        if (!problem.isEmpty())
            return TResult::Warn(QStringLiteral("表格第%1行：").arg(line.SH) + problem +
                                 QStringLiteral("请删除该行后再保存。"));
    }
    return TResult::Success();
}

TResult Post(Tdm &dm, const TBillTypeInfo &type, const QString &code, TStockDirection direction) {
    const TMoneyType *money = Find(type.Table);
    if (!money)
        return TResult::Success();
    // way is +1 on audit and -1 on un-audit. It multiplies every increment below, so a reversal
    // books exactly the opposite of the audit.
    const bool apply = direction == TStockDirection::Apply;
    const TDecimal way = TDecimal::FromInt(apply ? 1 : -1);
    const QString refused = apply ? QStringLiteral("本单据不能审核。") : QStringLiteral("本单据不能去审。");

    TQuery h(dm.ADOCon(), QStringLiteral("SELECT * FROM %1 WHERE BillCode=:c").arg(type.Table));
    h.Bind(QStringLiteral("c"), code).Exec();
    if (!h.Next())
        return TResult::Warn(TBillTexts::NotFound);
    // Income and expense bills have no partner; they only move the bank account.
    const QString partner = money->Settles() ? h.Text(QStringLiteral("UnitCode")).trimmed() : QString();
    const QVariant bankId = h.Value(QStringLiteral("BankID"));
    // Builds the same "iID)bank name)card number" text the account lists show, for use in the
    // refusal message.
    const QString account = QStringLiteral("%1)%2)%3")
                                .arg(bankId.toString(), h.Text(QStringLiteral("BankName")).trimmed(),
                                     h.Text(QStringLiteral("BankCode")).trimmed());

    // The stored lines and the total they make: what the audit books whatever the header says.
    TDecimal total;
    QList<TSettle> settles;
    {
        // Settling bills store the business bill code and this bill's amount; income and expense
        // store the fee item and its money.
        const QString columns = money->Settles() ? QStringLiteral("BusBillCode, ThisGet") : QStringLiteral("FeeName, FeeMoney");
        TQuery l(dm.ADOCon(),
                 QStringLiteral("SELECT %1 FROM %2 WHERE BillCode=:c ORDER BY SH").arg(columns, type.DetailTable()));
        l.Bind(QStringLiteral("c"), code).Exec();
        while (l.Next()) {
            const QString key = l.Value(0).toString().trimmed();
            // A line with an empty key or a NULL amount is neither counted in the total nor
            // settled.
            if (key.isEmpty() || l.Value(1).isNull())
                continue;
            const TDecimal amount = TDecimal::FromVariant(l.Value(1));
            total += amount;
            if (!money->Settles())
                continue;
            const TSettledKind *kind = KindOfCode(*money, key);
            if (!kind)
                return TResult::Warn(QStringLiteral("业务单据【%1】不是本单据能结算的单据。").arg(key) + refused);
            // The line amount is signed as the grid showed it, and the kind's sign turns it back
            // onto the bill's own GetedMoney. Example: a return line of -300 under an audit gives
            // -300 × -1 × 1 = +300.
            settles.append({kind, key, amount * TDecimal::FromInt(kind->Sign) * way});
        }
    }
    // Only income and expense refuse a total of zero or less, and only on audit.
    if (apply && !money->Settles() && total <= TDecimal())
        return TResult::Warn(type.Msg.ZeroTotal);
    if (apply) {
        // The header total is rewritten from the lines on audit only; an un-audit leaves it
        // unchanged.
        TQuery t(dm.ADOCon(), QStringLiteral("UPDATE %1 SET %2=:t WHERE BillCode=:c").arg(type.Table, type.TotalColumn));
        t.Bind(QStringLiteral("t"), total).Bind(QStringLiteral("c"), code).Exec();
    }

    // The settled bills in one fixed order, then the partner, then the account.
    std::sort(settles.begin(), settles.end(), [](const TSettle &a, const TSettle &b) {
        // Sorts by table, then code, so every audit locks the settled bills in the same order.
        return std::tie(a.Kind->Table, a.Code) < std::tie(b.Kind->Table, b.Code);
    });
    // One prepared statement per table; the change returns what the bill holds afterwards.
    std::map<QString, std::unique_ptr<TQuery>> updates;
    for (const TSettle &s : settles) {
        // One prepared statement is kept per table and reused for each bill of that table.
        std::unique_ptr<TQuery> &u = updates[s.Kind->Table];
        // On audit the update also requires the header partner and IsSH, so it touches only that
        // partner's audited bill. On un-audit it matches by code alone.
        if (!u)
            u = std::make_unique<TQuery>(
                dm.ADOCon(),
                QStringLiteral("UPDATE %1 SET GetedMoney=ROUND(COALESCE(GetedMoney, 0) + :d, 4) WHERE BillCode=:c%2 "
                               "RETURNING BillMoney, GetedMoney")
                    .arg(s.Kind->Table, apply ? QStringLiteral(" AND UnitCode=:u AND IsSH=%1").arg(dm.Dialect().Bool(true))
                                              : QString()));
        u->Bind(QStringLiteral("d"), s.Delta).Bind(QStringLiteral("c"), s.Code);
        if (apply)
            u->Bind(QStringLiteral("u"), partner);
        u->Exec();
        // No row was returned. BusBillProblem explains why, and when it finds nothing wrong the
        // bill is reported as no longer existing.
        if (!u->Next()) {
            const QString problem = BusBillProblem(dm, *money, s.Code, partner);
            return TResult::Warn((problem.isEmpty() ? QStringLiteral("业务单据【%1】已不存在。").arg(s.Code) : problem) +
                                 refused);
        }
        const TDecimal amount = TDecimal::FromVariant(u->Value(0));
        const TDecimal settled = TDecimal::FromVariant(u->Value(1));
        // Releases the returned row so the same prepared statement can run again for the next bill
        // of its table.
        u->Raw().finish();
        if (!apply)
            continue;
        // The row is this transaction's now: what it holds is what other audits will see.
        if (settled < qMin(TDecimal(), amount) || settled > qMax(TDecimal(), amount)) {
            const TDecimal sign = TDecimal::FromInt(s.Kind->Sign);
            return TResult::Warn(QStringLiteral("业务单据【%1】的单据金额为 %2，已结 %3，本次再结 %4 将超出单据金额。请重新选择该单据。")
                                     .arg(s.Code, Amount(amount * sign), Amount((settled - s.Delta) * sign),
                                          Amount(s.Delta * sign)));
        }
    }
    if (money->Settles()) {
        // The partner's balance is lowered by the total on audit and raised back by it on
        // un-audit. Anything other than exactly one affected row refuses.
        TQuery p(dm.ADOCon(), QStringLiteral("UPDATE ZlCustom SET %1=ROUND(COALESCE(%1, 0) - :t, 4) WHERE CusCode=:c")
                                  .arg(money->PartnerBalance));
        p.Bind(QStringLiteral("t"), total * way).Bind(QStringLiteral("c"), partner).Exec();
        if (p.NumRowsAffected() != 1)
            return TResult::Warn(QStringLiteral("往来单位【%1】已不存在。").arg(partner) + refused);
    }
    bool numbered = false;
    const int id = bankId.toInt(&numbered);
    TQuery b(dm.ADOCon(), QStringLiteral("UPDATE ZlBank SET BankMoney=ROUND(COALESCE(BankMoney, 0) + :t, 4) WHERE iID=:i"));
    // A BankID that is not a number binds -1 instead, and any count other than one affected row
    // refuses, naming the account text.
    b.Bind(QStringLiteral("t"), total * TDecimal::FromInt(money->BankSign) * way).Bind(QStringLiteral("i"), numbered ? id : -1).Exec();
    if (b.NumRowsAffected() != 1)
        return TResult::Warn(QStringLiteral("银行帐户【%1】已不存在。").arg(account) + refused);
    return TResult::Success();
}

} // namespace TMoneyBills
