#pragma once

#include "../bills/TRef.h"
#include "../datastore/TDecimal.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class Tdm;
class TDialect;

// The two read-only views of the bank accounts: the balance of each account and the statement
// of audited money bills over a period.
namespace TBankViews {

inline const QString BalanceCaption = QStringLiteral("银行帐户余额查询");
inline const QString DetailCaption = QStringLiteral("银行帐户收支明细");
inline const QString InitFailText = QStringLiteral("初始化失败。");
inline const QString MovementFailText = QStringLiteral("生成银行帐户收支明细时发生错误,请重试：");

// ---- Balances ----

// Every column of ZlBank (the movement before the opening balance, as the page shows them) and
// the balance BMoney = BankMoney + BankInitMoney; an account that has not moved yet (BankMoney
// empty) counts its movement as 0.
QString BalanceSql();

// ---- Account reference texts ----

// Every account (iID, bank name, card number) in the order the database returns them; the texts
// as a list shows them: "3)工商银行)1234". Throws TDbError.
QList<TAccountRef> Accounts(Tdm &dm);
QStringList AccountTexts(Tdm &dm);

// ---- Movements ----

// The period the page opens on: the first and the last day of today's month.
QDate PeriodFirst(const QDate &today);
QDate PeriodLast(const QDate &first);

// Audited income (SRDJ), expense (ZCDJ, negated), receipt (SXSK) and payment (JHFK, negated)
// bills dated on a day of the period, as one table BankTable with the columns 单据编号,
// 业务日期, 收支类型, 帐户编号, 银行名称, 卡号 and 收支金额.
QString MovementSql(const TDialect &dialect, const QDate &first, const QDate &last);
// " WHERE 帐户编号=3" for an account text; empty (every account) for a blank text.
QString AccountCondition(const QString &accountText);

struct TMovementRow {
    QString BillCode;
    QDateTime Date;
    QString Kind;
    int BankID = 0;
    QString BankName;
    QString BankCode;
    TDecimal Money;
};
// The rows of the period (and account, when the text names one) by date and bill code.
// Throws TDbError.
QList<TMovementRow> Movements(Tdm &dm, const QDate &first, const QDate &last, const QString &accountText);

} // namespace TBankViews
