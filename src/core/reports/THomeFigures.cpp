#include "THomeFigures.h"

#include "../admin/TRights.h"
#include "../catalogue/TBillTypes.h"
#include "../datastore/TQuery.h"
#include "../money/TMoneyBills.h"
#include "../shell/Tdm.h"
#include "../stock/TStockWarning.h"

#include <QHash>
#include <QMap>
#include <algorithm>

namespace THomeFigures {

namespace {

constexpr int Months = 12;
constexpr int BestCount = 10;

// A business flow: its bills and the bills that return them, as the receipts (SXSK) or the
// payments (JHFK) settle them: the kind counted positive and the one counted against it.
struct TFlow {
    const TBillTypeInfo &Out;
    const TBillTypeInfo &Return;
};
TFlow Flow(const char *settledBy) {
    const TMoneyBills::TMoneyType &money = *TMoneyBills::Find(QString::fromLatin1(settledBy));
    const TBillTypeInfo *out = nullptr;
    const TBillTypeInfo *ret = nullptr;
    for (const TMoneyBills::TSettledKind &k : money.Kinds)
        (k.Sign > 0 ? out : ret) = FindBillType(k.Table);
    return {*out, *ret};
}

// A day's start as the date alone: on the file's text dates it sorts before every time of that
// day, stored with or without one; the server reads it as midnight.
QVariant Moment(const QDate &day) {
    return day.toString(QStringLiteral("yyyy-MM-dd"));
}

QDate MonthOf(const QDate &day) {
    return QDate(day.year(), day.month(), 1);
}

// The audited bills of both sides within [:<p>from, :<p>to), the returns negated. select names the
// columns of one side, written for the header a and (when joined) the lines b.
QString BothSides(const Tdm &dm, const TFlow &flow, const QString &select, const QString &negated,
                  bool lines) {
    const QString audited = QStringLiteral("a.IsSH=") + dm.Dialect().Bool(true);
    auto side = [&](const TBillTypeInfo &t, const QString &columns, const QString &p) {
        QString from = t.Table + QStringLiteral(" a");
        if (lines) // the lines found through their index of the bill code's key
            from += QStringLiteral(" INNER JOIN ") + t.DetailTable() + QStringLiteral(" b ON ") +
                    dm.Dialect().CodeKey(QStringLiteral("b.BillCode")) + QLatin1Char('=') +
                    dm.Dialect().CodeKey(QStringLiteral("a.BillCode"));
        return QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND a.dDate>=:%4from AND a.dDate<:%4to")
            .arg(columns, from, audited, p);
    };
    return side(flow.Out, select, QStringLiteral("o")) + QStringLiteral(" UNION ALL ") +
           side(flow.Return, negated, QStringLiteral("r"));
}

void BindPeriod(TQuery &q, const QDate &from, const QDate &to) {
    for (const char *p : {"o", "r"})
        q.Bind(QString::fromLatin1(p) + QStringLiteral("from"), Moment(from))
            .Bind(QString::fromLatin1(p) + QStringLiteral("to"), Moment(to));
}

QList<TMonthAmount> Monthly(Tdm &dm, const TFlow &flow, const QDate &today) {
    const QDate first = MonthOf(today).addMonths(1 - Months);
    // One sum per calendar month, grouped by the month's text: one pass over the period's bills
    // rather than a test of every bill against every month.
    const QString amount = QStringLiteral("a.") + flow.Out.AmountColumn;
    const QString month = dm.Dialect().MonthText(QStringLiteral("a.dDate"));
    const QString sql = QStringLiteral("SELECT m, SUM(v) AS v FROM (") +
                        BothSides(dm, flow, QStringLiteral("%1 AS m, %2 AS v").arg(month, amount),
                                  QStringLiteral("%1, -a.%2").arg(month, flow.Return.AmountColumn), false) +
                        QStringLiteral(") x GROUP BY m");
    TQuery q(dm.ADOCon(), sql);
    BindPeriod(q, first, first.addMonths(Months));
    q.Exec();
    QHash<QString, TDecimal> byMonth;
    while (q.Next())
        byMonth.insert(q.Text(QStringLiteral("m")).trimmed(), q.Dec(QStringLiteral("v")));
    QList<TMonthAmount> out;
    for (int i = 0; i < Months; ++i) {
        const QDate m = first.addMonths(i);
        out.append({m, byMonth.value(m.toString(QStringLiteral("yyyy-MM")))});
    }
    return out;
}

} // namespace

QString ModuleOf(TFigure figure) {
    switch (figure) {
    case TFigure::Sales:
    case TFigure::BestSellers:
        return QStringLiteral("mmSXCH");
    case TFigure::Purchases:
        return QStringLiteral("mmCKJH");
    case TFigure::StockValue:
        return QStringLiteral("mmViewStock");
    case TFigure::StockWarning:
        return QStringLiteral("mmStockWarning");
    case TFigure::Receivables:
        return QStringLiteral("mmSXSK");
    case TFigure::Payables:
        return QStringLiteral("mmCKFK");
    }
    return {};
}

bool Visible(const TMenuRights &rights, TFigure figure) {
    return rights.Enabled(ModuleOf(figure)).value_or(true);
}

QList<TMonthAmount> Sales(Tdm &dm, const QDate &today) {
    return Monthly(dm, Flow("SXSK"), today);
}

QList<TMonthAmount> Purchases(Tdm &dm, const QDate &today) {
    return Monthly(dm, Flow("JHFK"), today);
}

QList<TBestSeller> BestSellers(Tdm &dm, const QDate &today) {
    const TFlow flow = Flow("SXSK");
    // The ten found first, then their goods' names (only ten rows to look up). The lines are
    // grouped by the code's key, which the server hashes as plain text where the code itself
    // would be lowered at every comparison; the same groups either way.
    const QString sql =
        QStringLiteral(
            "SELECT b.SpCode, g.SpName, b.Qty, b.Money FROM (SELECT MIN(SpCode) AS SpCode, SUM(q) AS Qty, SUM(m) AS "
            "Money FROM (") +
        BothSides(dm, flow, QStringLiteral("b.SpCode, b.SpQty AS q, b.SpMoney AS m"),
                  QStringLiteral("b.SpCode, -b.SpQty, -b.SpMoney"), true) +
        QStringLiteral(") x GROUP BY %2 HAVING SUM(q)>0 ORDER BY SUM(q) DESC, MIN(SpCode) LIMIT %1) b "
                       "LEFT JOIN ZlSpInfo g ON g.SpCode=b.SpCode ORDER BY b.Qty DESC, b.SpCode")
            .arg(BestCount)
            .arg(dm.Dialect().CodeKey(QStringLiteral("SpCode")));
    TQuery q(dm.ADOCon(), sql);
    const QDate first = MonthOf(today);
    BindPeriod(q, first, first.addMonths(1));
    q.Exec();
    QList<TBestSeller> out;
    while (q.Next())
        out.append({q.Text("SpCode").trimmed(), q.Text("SpName").trimmed(), q.Dec("Qty"), q.Dec("Money")});
    return out;
}

QList<TClassValue> StockValue(Tdm &dm) {
    // Each goods once with its stock summed over the warehouses (summed before the join, so that
    // nothing else is grouped by the goods code), and its top-level class.
    TQuery q(
        dm.ADOCon(),
        QStringLiteral(
            "WITH RECURSIVE tops(MainID, TopID) AS ("
            "SELECT MainID, MainID FROM ZlSpClass WHERE ParentID=0 "
            "UNION ALL SELECT c.MainID, t.TopID FROM ZlSpClass c INNER JOIN tops t ON c.ParentID=t.MainID) "
            "SELECT COALESCE(t.TopID, 0) AS TopID, c.ClassName, g.SpPrice, s.Cnt, s.CosQty, s.CosMoney FROM "
            "(SELECT SpCode, SUM(SpCount) AS Cnt, SUM(SpCosQty) AS CosQty, SUM(SpMoney) AS CosMoney FROM "
            "StockInfo "
            "GROUP BY SpCode HAVING SUM(SpCount)<>0) s "
            "INNER JOIN ZlSpInfo g ON g.SpCode=s.SpCode "
            "LEFT JOIN tops t ON t.MainID=g.ClassID LEFT JOIN ZlSpClass c ON c.MainID=t.TopID"));
    q.Exec();
    QMap<int, TClassValue> byClass;
    while (q.Next()) {
        const int id = q.Value(QStringLiteral("TopID")).toInt();
        const TDecimal count = q.Dec(QStringLiteral("Cnt"));
        const TDecimal cosQty = q.Dec(QStringLiteral("CosQty"));
        // The cost price as sales are costed (rounded to the price's four places), else the
        // purchase price.
        const TDecimal price = cosQty > TDecimal() ? q.Dec(QStringLiteral("CosMoney")) / cosQty
                                                   : q.Dec(QStringLiteral("SpPrice"));
        TClassValue &c = byClass[id];
        if (c.ClassName.isEmpty()) {
            c.ClassID = id;
            c.ClassName = id == 0 ? NoClassName : q.Text(QStringLiteral("ClassName")).trimmed();
        }
        c.Value += count * price;
    }
    QList<TClassValue> out = byClass.values();
    std::stable_sort(out.begin(), out.end(),
                     [](const TClassValue &x, const TClassValue &y) { return x.Value > y.Value; });
    return out;
}

int StockWarnings(Tdm &dm) {
    return TStockWarning::Count(dm);
}

TPartnerMoney PartnerMoney(Tdm &dm) {
    TPartnerMoney out;
    const QString audited = QStringLiteral("IsSH=") + dm.Dialect().Bool(true);
    for (const auto &[settledBy, total] : {std::pair{"SXSK", &out.Receivable}, std::pair{"JHFK", &out.Payable}}) {
        const TFlow flow = Flow(settledBy);
        const QString open = QStringLiteral("SUM(BillMoney-COALESCE(GetedMoney, 0))");
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT (SELECT %1 FROM %2 WHERE %4) AS o, (SELECT %1 FROM %3 WHERE %4) AS r")
                                  .arg(open, flow.Out.Table, flow.Return.Table, audited));
        q.Exec();
        if (q.Next())
            *total = q.Dec(QStringLiteral("o")) - q.Dec(QStringLiteral("r"));
    }
    return out;
}

TFigures Load(Tdm &dm, const TMenuRights &rights, const QDate &today) {
    TFigures f;
    auto shown = [&](TFigure figure) { return Visible(rights, figure); };
    if (shown(TFigure::Sales))
        f.Sales = Sales(dm, today);
    if (shown(TFigure::Purchases))
        f.Purchases = Purchases(dm, today);
    if (shown(TFigure::BestSellers))
        f.BestSellers = BestSellers(dm, today);
    if (shown(TFigure::StockValue))
        f.StockValue = StockValue(dm);
    if (shown(TFigure::StockWarning))
        f.StockWarnings = StockWarnings(dm);
    if (shown(TFigure::Receivables) || shown(TFigure::Payables)) {
        const TPartnerMoney m = PartnerMoney(dm);
        if (shown(TFigure::Receivables))
            f.Receivable = m.Receivable;
        if (shown(TFigure::Payables))
            f.Payable = m.Payable;
    }
    return f;
}

} // namespace THomeFigures
