#pragma once

#include "../bills/TBillStore.h"
#include "../catalogue/TBillTypes.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TResult.h"
#include "../datastore/TSqlText.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

class Tdm;
class TDialect;
class TGridSource;

// The money bills: payments (JHFK) and receipts (SXSK) that settle purchase and sales bills,
// income (SRDJ) and expense (ZCDJ) bills. What they do besides what every bill does: the bill
// selector, the settled bill and fee item a line takes, and the audit's effect on the settled
// amounts, the partner balances and the bank accounts. Every balance moves by an increment in
// the database that must touch exactly one row; rows are taken in one fixed order (settled
// bills by table and code, then the partner, then the account), so two audits never deadlock.
namespace TMoneyBills {

// A bill a settlement line may name: its code prefix (two letters, compared upper-cased), its
// table and type text, and the sign its amounts carry in the settlement (returns count negative).
struct TSettledKind {
    QString Prefix; // "JH"
    QString Table;  // "CKJH"
    QString Name;   // "采购入库单"
    int Sign = 1;
};

// What one money bill type books on audit.
struct TMoneyType {
    QString Table;
    QString SelectorType;        // "IN" purchase bills, "OUT" sales bills; empty for income and expense
    QList<TSettledKind> Kinds;   // the bills its lines settle
    QString PartnerBalance;      // YfMoney / YsMoney, lowered by the total on audit
    int BankSign = 1;            // the total moves the account by this sign on audit
    bool Settles() const { return !Kinds.isEmpty(); }
};

// The money type of a bill type; nullptr for the goods bills.
const TMoneyType *Find(const QString &table);
// The settled kind of a business bill code (by its first two letters); nullptr when none fits.
const TSettledKind *KindOfCode(const TMoneyType &type, const QString &code);

// A store for the bill type, with the money effects attached to the money types: every window,
// register and tool audits through it.
std::unique_ptr<TBillStore> NewStore(Tdm &dm, const TBillTypeInfo &type);

// ---- texts ----
inline const QString SelectorCaption = QStringLiteral("单据选择");
inline const QString SelectorHint = QStringLiteral("提示：双击表格可选入当前选中的单据");
inline const QString NoOpenBills = QStringLiteral("当前没有业务单据信息。");
inline const QString NoPartner = QStringLiteral("请选择往来单位。");
inline const QString ClearLinesAsk =
    QStringLiteral("更换往来单位将清除表格中已选入的业务单据（只能结算同一往来单位的单据），是否继续？");
inline const QString VanishedMark = QStringLiteral("（原单据已不存在）");
QString DuplicateBill(const QString &code);

// ---- the bill selector ----

// The open bills of one partner: audited bills of the type's kinds whose amount is not yet
// fully settled, returns negated, with the columns 单据编号, 业务日期, 往来单位简码, 往来单位,
// 经手人, 订单号, 单据金额, 已结金额, 未结金额 and 备注. The partner code is bound.
TSqlText SelectorSql(const TDialect &dialect, const TMoneyType &type, const QString &partnerCode);
inline const QString SelectorKey = QStringLiteral("单据编号");
// The selector's rows for its grid: few (a partner's open bills), so read whole in one pass.
std::shared_ptr<TGridSource> SelectorSource(Tdm &dm, const TMoneyType &type, const QString &partnerCode);

struct TOpenBill {
    QString Code;
    QString Kind;
    TDecimal Amount;
    TDecimal Settled;
    TDecimal Open;
};
// The selector's rows in code order. Throws TDbError.
QList<TOpenBill> OpenBills(Tdm &dm, const TMoneyType &type, const QString &partnerCode);

// ---- the grid ----

// Puts the chosen business bill into line row: code, type text, amount, settled and open
// amount (signed for returns, plain decimals), and proposes the whole open amount as this
// bill's amount. A code on another line already is refused naming it; a code that is not the
// partner's audited bill of a kind the type settles changes nothing.
TResult FillBill(Tdm &dm, const TBillTypeInfo &type, TBillDraft &bill, int row, const QString &code,
                 const QString &partnerCode, bool *filled = nullptr);
// Puts the fee item into line row; a fee item on another line is refused with
// TBillTexts::DuplicateLine; a name the fee items do not know changes nothing.
TResult FillFee(Tdm &dm, const TBillTypeInfo &type, TBillDraft &bill, int row, const QString &name,
                bool *filled = nullptr);
// Whether the bill holds settlement lines a change of partner would orphan.
bool HasLines(const TBillDraft &bill);

// ---- what the store calls ----

// A loaded payment's or receipt's lines show their bills' current amounts; a line whose bill no
// longer exists is flagged in its type cell and shows no amounts.
void CompleteLines(Tdm &dm, const TBillTypeInfo &type, TBillDraft &bill);
// Before a save: every line names the header partner's audited bill, each bill once.
TResult CheckLines(Tdm &dm, const TBillTypeInfo &type, const TBillDraft &bill);
// The audit's (Apply) or un-audit's (Reverse) money effect, inside its transaction: the stored
// lines' amounts onto the settled bills, their total (recomputed, and written to the header)
// onto the partner's balance and the account. A refusal names what is missing or wrong.
TResult Post(Tdm &dm, const TBillTypeInfo &type, const QString &code, TStockDirection direction);

} // namespace TMoneyBills
