/*
 * Builds the SQL and the page definitions of the receivable and payable aging reports and
 * statements of account. AddPages feeds two TSidePages through AddSide, which makes three pages
 * per side via Page: an aging summary, its bill list and a statement. Each page's SelectFor points
 * at a function that turns a dialect into SQL. OpenBillsSql unions one arm per bill kind that the
 * side's money bill settles, each joined to SettledSql's per-bill sums; ByAge sums those rows into
 * the age bands. StatementSql unions the bills as debits and the money bills as credits into
 * opening, moving and closing balances. All queries use the named parameters :wms_to and, for
 * statements, :wms_from.
 */
#include "TAgingReports.h"

#include "../money/TMoneyBills.h"

namespace TAgingReports {

namespace {

using K = TGridColKind;

// The money bill that settles a side's bills: its table and what one is called in a statement.
struct TSideInfo {
    // The money bill's header table; SettledSql reads its lines from the same name with "_2"
    // appended.
    const char *Money;
    // The BillKind text the statement shows on the rows of these money bills.
    const char *MoneyName;
};

// Any side other than Receivable is read as payable.
TSideInfo Info(TSide side) {
    return side == TSide::Receivable ? TSideInfo{"SXSK", "收款单"} : TSideInfo{"JHFK", "付款单"};
}

// Find must know both tables; its result is dereferenced unchecked.
const TMoneyBills::TMoneyType &MoneyType(TSide side) {
    return *TMoneyBills::Find(QString::fromLatin1(Info(side).Money));
}

// Days from the bill's day to the as-of day (the day before :wms_to), whatever the time of day.
QString DaysOpen(const TDialect &d) {
    // :wms_to is the day after the as-of day, so the trailing "- 1" counts from the as-of day. A
    // bill dated on the as-of day gives 1 - 1 = 0 days, and one dated 31 days earlier gives 31. In
    // the file form, julianday of :wms_to less the bill's midnight is truncated by CAST AS
    // INTEGER, so a time of day on :wms_to adds nothing.
    return d.IsServer() ? QStringLiteral("(CAST(:wms_to AS date) - CAST(a.dDate AS date) - 1)")
                        : QStringLiteral("(CAST(julianday(:wms_to) - julianday(date(a.dDate)) AS INTEGER) - 1)");
}

QString AgeBand(const QString &days) {
    // Worked through: 30 days gives '0-30天', 31 gives '31-60天', 91 gives '90天以上'. These borders
    // are written out here apart from BandBorders, which ByAge uses, so the two must be changed
    // together.
    return QStringLiteral("CASE WHEN %1<=30 THEN '0-30天' WHEN %1<=60 THEN '31-60天' WHEN %1<=90 THEN '61-90天' "
                          "ELSE '90天以上' END")
        .arg(days);
}

// What the audited receipts (payments) dated up to the as-of day settled of each bill, signed as
// the lines hold it (a return's settlement is negative).
QString SettledSql(const TDialect &d, TSide side) {
    const QString money = QString::fromLatin1(Info(side).Money);
    // Grouped by BusBillCode, each settled bill gives one row. The LEFT JOIN in OpenBillsSql
    // therefore adds at most one match per bill and never doubles a bill's amount.
    return QStringLiteral("SELECT l.BusBillCode AS BusCode, SUM(l.ThisGet) AS Got FROM %1_2 l JOIN %1 h ON "
                          "h.BillCode=l.BillCode WHERE h.IsSH=%2 AND h.dDate<:wms_to GROUP BY l.BusBillCode")
        .arg(money, d.Bool(true));
}

} // namespace

QString OpenBillsSql(const TDialect &d, TSide side) {
    const QString days = DaysOpen(d);
    QStringList arms;
    // One arm per kind the money type settles. A kind with a negative Sign gets the "0-" prefix,
    // so its amount reads "0-COALESCE(a.BillMoney, 0)".
    for (const TMoneyBills::TSettledKind &k : MoneyType(side).Kinds) {
        const QString sign = k.Sign < 0 ? QStringLiteral("0-") : QString();
        const QString amount = QStringLiteral("%1COALESCE(a.BillMoney, 0)").arg(sign);
        // A bill drops out when its signed amount equals what was settled. A bill of 100 with 40
        // settled shows OpenMoney 60, while a return of 100 with -100 settled is left out.
        arms << QStringLiteral("SELECT a.UnitCode, COALESCE(c.CusName, a.TheUnit) AS TheUnit, a.BillCode, '%1' AS "
                               "BillKind, a.dDate, %2 AS Amount, COALESCE(g.Got, 0) AS Settled, %2-COALESCE(g.Got, 0) "
                               "AS OpenMoney, %3 AS Days, %4 AS AgeBand FROM %5 a LEFT JOIN ZlCustom c ON "
                               "c.CusCode=a.UnitCode LEFT JOIN (%6) g ON g.BusCode=a.BillCode WHERE a.IsSH=%7 AND "
                               "a.dDate<:wms_to AND %2<>COALESCE(g.Got, 0)")
                    .arg(k.Name, amount, days, AgeBand(days), k.Table, SettledSql(d, side), d.Bool(true));
    }
    // Wrapped as s so that ByAge and the page's partner filter on s.UnitCode can read the union's
    // columns.
    return QStringLiteral("SELECT * FROM (") + arms.join(QStringLiteral(" UNION ALL ")) + QStringLiteral(") s");
}

QString StatementSql(const TDialect &d, TSide side) {
    QStringList moves;
    // The bills are the debits. A UNION ALL takes its column names from the first arm, which is
    // why the money-bill arm below carries no aliases.
    for (const TMoneyBills::TSettledKind &k : MoneyType(side).Kinds)
        moves << QStringLiteral("SELECT a.UnitCode, a.dDate, a.BillCode, '%1' AS BillKind, %2COALESCE(a.BillMoney, 0) AS "
                                "Debit, 0 AS Credit FROM %3 a WHERE a.IsSH=%4 AND a.dDate<:wms_to")
                     .arg(k.Name, k.Sign < 0 ? QStringLiteral("0-") : QString(), k.Table, d.Bool(true));
    const TSideInfo info = Info(side);
    // The receipts (payments) are the credits, taken as their headers' GetedMoney.
    moves << QStringLiteral("SELECT a.UnitCode, a.dDate, a.BillCode, '%1', 0, COALESCE(a.GetedMoney, 0) FROM %2 a WHERE "
                            "a.IsSH=%3 AND a.dDate<:wms_to")
                 .arg(QString::fromUtf8(info.MoneyName), QString::fromLatin1(info.Money), d.Bool(true));
    // A partner is listed with an opening balance or a move in the period; its rows read in the
    // order the running balance adds them up.
    return QStringLiteral(
               "WITH moves AS (%1), totals AS (SELECT UnitCode, SUM(CASE WHEN dDate<:wms_from THEN Debit-Credit ELSE 0 "
               "END) AS Opening, SUM(CASE WHEN dDate>=:wms_from THEN Debit-Credit ELSE 0 END) AS Net, SUM(CASE WHEN "
               "dDate>=:wms_from THEN 1 ELSE 0 END) AS Moves FROM moves GROUP BY UnitCode), shown AS (SELECT * FROM "
               "totals WHERE Opening<>0 OR Moves>0) "
               "SELECT * FROM ("
               "SELECT h.UnitCode, c.CusName AS TheUnit, 0 AS RowKind, NULL AS dDate, NULL AS BillCode, '期初余额' AS "
               "BillKind, NULL AS Debit, NULL AS Credit, h.Opening AS Balance FROM shown h LEFT JOIN ZlCustom c ON "
               "c.CusCode=h.UnitCode "
               "UNION ALL SELECT m.UnitCode, c.CusName, 1, m.dDate, m.BillCode, m.BillKind, m.Debit, m.Credit, "
               "h.Opening+SUM(m.Debit-m.Credit) OVER (PARTITION BY m.UnitCode ORDER BY m.dDate, m.BillCode ROWS "
               "BETWEEN UNBOUNDED PRECEDING AND CURRENT ROW) FROM moves m JOIN shown h ON h.UnitCode=m.UnitCode LEFT "
               "JOIN ZlCustom c ON c.CusCode=m.UnitCode WHERE m.dDate>=:wms_from "
               "UNION ALL SELECT h.UnitCode, c.CusName, 2, NULL, NULL, '期末余额', NULL, NULL, h.Opening+h.Net FROM "
               "shown h LEFT JOIN ZlCustom c ON c.CusCode=h.UnitCode) s")
        .arg(moves.join(QStringLiteral(" UNION ALL ")));
}

namespace {

// Adapters to the plain function-pointer signature that TSidePages holds.
QString OpenBillsYS(const TDialect &d) { return OpenBillsSql(d, TSide::Receivable); }
QString OpenBillsYF(const TDialect &d) { return OpenBillsSql(d, TSide::Payable); }

// Each open bill adds its OpenMoney to exactly one band: 45 days is over 30 and at most 60, so it
// goes to Age2. The text holds no grouping; the page's Shape.GroupBy below names s.UnitCode,
// s.TheUnit. The chained .arg(int) calls fill %2, %3 and %4 with 30, 60 and 90 in turn.
QString ByAge(const TDialect &d, TSide side) {
    return QStringLiteral("SELECT s.UnitCode, s.TheUnit, COUNT(*) AS Bills, SUM(s.Amount) AS Amount, SUM(s.Settled) AS "
                          "Settled, SUM(s.OpenMoney) AS OpenMoney, SUM(CASE WHEN s.Days<=%2 THEN s.OpenMoney ELSE 0 "
                          "END) AS Age1, SUM(CASE WHEN s.Days>%2 AND s.Days<=%3 THEN s.OpenMoney ELSE 0 END) AS Age2, "
                          "SUM(CASE WHEN s.Days>%3 AND s.Days<=%4 THEN s.OpenMoney ELSE 0 END) AS Age3, SUM(CASE WHEN "
                          "s.Days>%4 THEN s.OpenMoney ELSE 0 END) AS Age4 FROM (%1) s")
        .arg(OpenBillsSql(d, side))
        .arg(BandBorders[0])
        .arg(BandBorders[1])
        .arg(BandBorders[2]);
}
QString ByAgeYS(const TDialect &d) { return ByAge(d, TSide::Receivable); }
QString ByAgeYF(const TDialect &d) { return ByAge(d, TSide::Payable); }
QString StatementYS(const TDialect &d) { return StatementSql(d, TSide::Receivable); }
QString StatementYF(const TDialect &d) { return StatementSql(d, TSide::Payable); }

// A side's captions and the three SQL builders that AddSide copies into its pages' SelectFor.
struct TSidePages {
    TSide Side;
    const char *Partner; // 客户 / 供应商
    const char *Short;   // YS / YF
    const char *Owed;    // 应收 / 应付
    const char *Settle;  // 收款 / 付款
    QString (*ByAge)(const TDialect &);
    QString (*Bills)(const TDialect &);
    QString (*Statement)(const TDialect &);
};

// form and print are patterns filled with Short: "TfrmAge%1" becomes "TfrmAgeYS", whose menu entry
// is "mm" + "AgeYS". THelpTopics files "mmageys" under the aging section.
TReportMember Page(const TSidePages &s, const char *form, const QString &caption, const char *print) {
    const QString shortName = QString::fromLatin1(s.Short);
    TReportMember m;
    m.FormName = QString::fromLatin1(form).arg(shortName);
    m.Caption = caption;
    m.MenuEntries = {QStringLiteral("mm") + m.FormName.mid(4)};
    m.Shape.StateColumn.clear(); // audited bills only, inside the statement
    m.Shape.PeriodInside = true;
    // The partner filter names the alias s that every one of this file's queries is wrapped in.
    m.Shape.PartnerColumn = QStringLiteral("s.UnitCode");
    m.PartnerCaption = QString::fromUtf8(s.Partner);
    m.PartnerTyping = false;
    m.EndsToday = true;
    m.PrintKind = QString::fromLatin1(print).arg(shortName);
    return m;
}

void AddSide(QList<TReportMember> &out, const TSidePages &s) {
    const QString partner = QString::fromUtf8(s.Partner), owed = QString::fromUtf8(s.Owed),
                  settle = QString::fromUtf8(s.Settle);
    const QList<TReportColumn> who = {{partner + QStringLiteral("编码"), QStringLiteral("UnitCode")},
                                      {partner + QStringLiteral("名称"), QStringLiteral("TheUnit")}};
    // The same text that Page builds as the bills page's menu entry ("TfrmAgeYSBill" gives
    // "mmAgeYSBill"), so the summary's view opens that page.
    const QString billsEntry = QStringLiteral("mmAge%1Bill").arg(QString::fromLatin1(s.Short));

    TReportMember age = Page(s, "TfrmAge%1", owed + QStringLiteral("账龄分析"), "btAge%1");
    age.SelectFor = s.ByAge;
    age.Shape.GroupBy = QStringLiteral(" GROUP BY s.UnitCode, s.TheUnit");
    age.Columns = who;
    age.Columns << TReportColumn{QStringLiteral("单据数"), QStringLiteral("Bills"), K::Integer}
                << TReportColumn{QStringLiteral("单据金额"), QStringLiteral("Amount"), K::Money}
                << TReportColumn{QStringLiteral("已结金额"), QStringLiteral("Settled"), K::Money}
                << TReportColumn{QStringLiteral("未结金额"), QStringLiteral("OpenMoney"), K::Money}
                << TReportColumn{QStringLiteral("0-30天"), QStringLiteral("Age1"), K::Money}
                << TReportColumn{QStringLiteral("31-60天"), QStringLiteral("Age2"), K::Money}
                << TReportColumn{QStringLiteral("61-90天"), QStringLiteral("Age3"), K::Money}
                << TReportColumn{QStringLiteral("90天以上"), QStringLiteral("Age4"), K::Money};
    // Captions of the columns to total. The bill count is not among them.
    age.FooterSums = QStringLiteral("单据金额,已结金额,未结金额,0-30天,31-60天,61-90天,90天以上");
    age.OrderColumn = QStringLiteral("UnitCode");
    age.ErrorText = QStringLiteral("生成账龄分析表出错：");
    age.View = TReportView::PartnerRows;
    age.ViewEntry = billsEntry;
    age.NoViewText = QStringLiteral("当前没有未结清的单据。");
    out << age;

    // Shares the summary's print kind "btAge%1".
    TReportMember bills = Page(s, "TfrmAge%1Bill", owed + QStringLiteral("账龄明细"), "btAge%1");
    bills.SelectFor = s.Bills;
    bills.Columns = who;
    bills.Columns << TReportColumn{QStringLiteral("单据编号"), QStringLiteral("BillCode")}
                  << TReportColumn{QStringLiteral("单据类型"), QStringLiteral("BillKind")}
                  << TReportColumn{QStringLiteral("业务日期"), QStringLiteral("dDate"), K::Date}
                  << TReportColumn{QStringLiteral("单据金额"), QStringLiteral("Amount"), K::Money}
                  << TReportColumn{QStringLiteral("已结金额"), QStringLiteral("Settled"), K::Money}
                  << TReportColumn{QStringLiteral("未结金额"), QStringLiteral("OpenMoney"), K::Money}
                  << TReportColumn{QStringLiteral("账龄天数"), QStringLiteral("Days"), K::Integer}
                  << TReportColumn{QStringLiteral("账龄"), QStringLiteral("AgeBand")};
    bills.FooterSums = QStringLiteral("单据金额,已结金额,未结金额");
    bills.ErrorText = age.ErrorText;
    out << bills;

    TReportMember statement = Page(s, "TfrmDZ%1", owed + QStringLiteral("对账单"), "btDZ%1");
    statement.SelectFor = s.Statement;
    statement.EndsToday = false; // a statement is of a period: the month
    statement.Columns = who;
    statement.Columns << TReportColumn{QStringLiteral("日期"), QStringLiteral("dDate"), K::Date}
                      << TReportColumn{QStringLiteral("单据编号"), QStringLiteral("BillCode")}
                      << TReportColumn{QStringLiteral("摘要"), QStringLiteral("BillKind")}
                      << TReportColumn{owed + QStringLiteral("增加"), QStringLiteral("Debit"), K::Money}
                      << TReportColumn{settle + QStringLiteral("金额"), QStringLiteral("Credit"), K::Money}
                      << TReportColumn{QStringLiteral("余额"), QStringLiteral("Balance"), K::Money};
    // For receivables this gives "应收增加,收款金额", the Debit and Credit captions; Balance is not
    // totalled.
    statement.FooterSums = owed + QStringLiteral("增加,") + settle + QStringLiteral("金额");
    statement.ErrorText = QStringLiteral("生成对账单出错：");
    out << statement;
}

} // namespace

// Appends six pages: the receivable side's three, then the payable side's.
void AddPages(QList<TReportMember> &out) {
    AddSide(out, {TSide::Receivable, "客户", "YS", "应收", "收款", ByAgeYS, OpenBillsYS, StatementYS});
    AddSide(out, {TSide::Payable, "供应商", "YF", "应付", "付款", ByAgeYF, OpenBillsYF, StatementYF});
}

} // namespace TAgingReports
