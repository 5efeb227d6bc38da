/*
 * Builds the SQL for bank account views and reads their rows: balances from ZlBank, and a period's
 * movements gathered from four bill tables into one union. MovementSql wraps one select per bill
 * table in "SELECT * FROM (… UNION ALL …) AS BankTable". Movements appends the condition from
 * AccountCondition and an order, runs the statement and turns each row into a TMovementRow.
 * Accounts reads the account list that AccountTexts turns into texts, and AccountCondition passes
 * the chosen text to GetPairID for the id.
 */
#include "TBankViews.h"

#include "../datastore/Common.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"
#include "../shell/Tdm.h"

#include <stdexcept>

namespace TBankViews {

namespace {

// One bill table feeding the movement union, with the kind label shown for its rows and the
// expression for the signed amount.
struct TMovementPart {
    const char *Table;
    const char *Kind;
    const char *Money; // the amount as it moves the account
};

// Income tables give the amount as it stands and expense tables negate it with (0-...), so a sum
// of 收支金额 is the net change; the labels are UTF-8 and read with fromUtf8.
const TMovementPart Parts[] = {
    {"SRDJ", "日常收入", "BillMoney"},
    {"ZCDJ", "日常支出", "(0-BillMoney)"},
    {"SXSK", "销售收入", "GetedMoney"},
    {"JHFK", "采购支出", "(0-GetedMoney)"},
};

} // namespace

// BMoney adds the two amounts, so a NULL BankMoney with BankInitMoney 500 gives 500.
QString BalanceSql() {
    // COALESCE: a new account's movement is empty until its first audited bill, and an empty
    // movement must not blank out the balance.
    return QStringLiteral(
        "SELECT iID, BankName, BankCode, BankAddr, BankMan, BankMoney, BankInitMoney, BankNote, "
        "OperMan, InputDate, LastDate, (COALESCE(BankMoney,0)+COALESCE(BankInitMoney,0)) AS BMoney "
        "FROM ZlBank");
}

// The columns are read by position in the select's order, and each text is trimmed.
QList<TAccountRef> Accounts(Tdm &dm) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT iID, BankName, BankCode FROM ZlBank"));
    q.Exec();
    QList<TAccountRef> accounts;
    while (q.Next()) {
        TAccountRef a;
        a.Key = q.Value(0).toString().trimmed();
        a.Name = q.Value(1).toString().trimmed();
        a.Card = q.Value(2).toString().trimmed();
        accounts << a;
    }
    return accounts;
}

QStringList AccountTexts(Tdm &dm) {
    QStringList texts;
    for (const TAccountRef &a : Accounts(dm))
        texts << a.Text();
    return texts;
}

// Any day of a month gives the 1st of that month; PeriodLast hands that day to MonthLastDay to
// close the period.
QDate PeriodFirst(const QDate &today) {
    return QDate(today.year(), today.month(), 1);
}

QDate PeriodLast(const QDate &first) {
    return MonthLastDay(first);
}

QString MovementSql(const TDialect &dialect, const QDate &first, const QDate &last) {
    // Whole days: a bill of the last day counts whatever its time of day.
    const QString period = dialect.DateRange(QStringLiteral("dDate"), first, last);
    QStringList selects;
    // Every part yields the same seven columns in the same order, so the arms line up in the
    // union; only audited bills (IsSH true in the dialect's form) within the period count.
    for (const TMovementPart &p : Parts)
        selects << QStringLiteral(
                       "SELECT BillCode AS 单据编号, dDate AS 业务日期, %1 AS 收支类型, BankID AS 帐户编号, "
                       "BankName AS 银行名称, BankCode AS 卡号, %2 AS 收支金额 FROM %3 "
                       "WHERE %4 AND IsSH=%5")
                       .arg(dialect.Text(QString::fromUtf8(p.Kind)), QString::fromLatin1(p.Money),
                            QString::fromLatin1(p.Table), period, dialect.Bool(true));
    // The aliased bracket is the shape that TStatementText::UnionArms can split back into arms.
    return QStringLiteral("SELECT * FROM (") + selects.join(QStringLiteral(" UNION ALL ")) +
           QStringLiteral(") AS BankTable");
}

// Blank text gives no condition, so every account is listed.
QString AccountCondition(const QString &accountText) {
    if (accountText.trimmed().isEmpty())
        return {};
    int id = -1;
    try {
        // When GetPairID throws invalid_argument, id stays -1 and the condition asks for 帐户编号=-1.
        id = GetPairID(accountText);
    } catch (const std::invalid_argument &) {
        // Only listed texts can be chosen; anything else names no account.
    }
    return QStringLiteral(" WHERE 帐户编号=") + QString::number(id);
}

QList<TMovementRow> Movements(Tdm &dm, const QDate &first, const QDate &last, const QString &accountText) {
    // The order comes after the condition, so it sorts the whole union by date, then bill code.
    TQuery q(dm.ADOCon(), MovementSql(dm.Dialect(), first, last) + AccountCondition(accountText) +
                              QStringLiteral(" ORDER BY 业务日期, 单据编号"));
    q.Exec();
    QList<TMovementRow> rows;
    while (q.Next()) {
        TMovementRow r;
        // Values are read by position, following the seven columns MovementSql selects.
        r.BillCode = q.Value(0).toString();
        r.Date = TDialect::ToDateTime(q.Value(1));
        r.Kind = q.Value(2).toString();
        r.BankID = q.Value(3).toInt();
        r.BankName = q.Value(4).toString();
        r.BankCode = q.Value(5).toString();
        r.Money = TDecimal::FromVariant(q.Value(6));
        rows << r;
    }
    return rows;
}

} // namespace TBankViews
