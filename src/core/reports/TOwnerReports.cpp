/*
 * Builds the owner's report pages as TReportMember entries, appending them to the caller's list.
 * Four gross profit pages share one statement over SalesLinesSql and differ only in the key
 * columns they select and group by. Two stock value pages read the current stock priced by the
 * stock view's unit costs: one per warehouse, and one per goods class with its sub-classes rolled
 * in. Every page here sets PeriodInside, so the condition appended after each statement starts
 * with WHERE 1=1 rather than a date range.
 */
#include "TOwnerReports.h"

#include "TAgingReports.h"

#include "../catalogue/TSalesCost.h"
#include "../stock/TStockView.h"

namespace {

using K = TGridColKind;

// Wraps the sales lines as the derived table g and sums them per key. The keys must equal the
// page's GROUP BY column for column, because the GROUP BY arrives later with the condition. Margin
// is profit as a percentage of amount, rounded to two places, and null when the summed amount is
// zero: amount 200 and cost 150 give 25.00. Guessed counts the lines with an estimated cost, since
// Guess is 1 or 0 per line.
QString GrossSelect(const TDialect &d, const QString &keys) {
    return QStringLiteral("SELECT %1, SUM(g.Qty) AS SpQty, SUM(g.Amount) AS SpMoney, SUM(g.Cost) AS CosMoney, "
                          "SUM(g.Amount)-SUM(g.Cost) AS Profit, CASE WHEN SUM(g.Amount)<>0 THEN "
                          "ROUND((SUM(g.Amount)-SUM(g.Cost))*100.0/SUM(g.Amount), 2) END AS Margin, SUM(g.Guess) AS "
                          "Guessed FROM (%2) g")
        .arg(keys, TOwnerReports::SalesLinesSql(d));
}

// Each key list here must match the GROUP BY text of its page in AddGrossProfit, or the statement
// selects a column it does not group by.
QString GrossByGoods(const TDialect &d) { return GrossSelect(d, QStringLiteral("g.SpCode, g.SpName, g.SpKg, g.SpDw")); }
QString GrossByCustomer(const TDialect &d) { return GrossSelect(d, QStringLiteral("g.UnitCode, g.TheUnit")); }
QString GrossByHandler(const TDialect &d) { return GrossSelect(d, QStringLiteral("g.SXMan")); }
QString GrossByMonth(const TDialect &d) { return GrossSelect(d, QStringLiteral("g.BillMonth")); }

void AddGrossProfit(QList<TReportMember> &out) {
    // One gross profit page: its form, caption, menu and print names, its statement builder, its
    // GROUP BY text, the key columns shown first, and whether it opens on the whole year.
    struct TPage {
        const char *Form, *Caption, *Entry, *Print;
        QString (*Select)(const TDialect &);
        const char *GroupBy;
        QList<TReportColumn> Keys;
        bool Year;
    };
    const QList<TReportColumn> goods = {{QStringLiteral("货品编码"), QStringLiteral("SpCode")},
                                        {QStringLiteral("货品名称"), QStringLiteral("SpName")},
                                        {QStringLiteral("规格型号"), QStringLiteral("SpKg")},
                                        {QStringLiteral("单位"), QStringLiteral("SpDw")}};
    const TPage pages[] = {
        {"TfrmMLSp", "按货品毛利分析", "mmMLSp", "btMLSp", GrossByGoods, " GROUP BY g.SpCode, g.SpName, g.SpKg, g.SpDw",
         goods, false},
        {"TfrmMLKh", "按客户毛利分析", "mmMLKh", "btMLKh", GrossByCustomer, " GROUP BY g.UnitCode, g.TheUnit",
         {{QStringLiteral("客户编码"), QStringLiteral("UnitCode")}, {QStringLiteral("客户名称"), QStringLiteral("TheUnit")}},
         false},
        {"TfrmMLMan", "按经手人毛利分析", "mmMLMan", "btMLMan", GrossByHandler, " GROUP BY g.SXMan",
         {{QStringLiteral("经手人"), QStringLiteral("SXMan")}}, false},
        {"TfrmMLMonth", "按月份毛利分析", "mmMLMonth", "btMLMonth", GrossByMonth, " GROUP BY g.BillMonth",
         {{QStringLiteral("月份"), QStringLiteral("BillMonth")}}, true},
    };
    for (const TPage &p : pages) {
        TReportMember m;
        m.FormName = QString::fromLatin1(p.Form);
        m.Caption = QString::fromUtf8(p.Caption);
        m.MenuEntries = {QString::fromLatin1(p.Entry)};
        m.SelectFor = p.Select;
        m.Shape.StateColumn.clear(); // audited bills only, inside the statement
        // With the period inside, the condition only binds :wms_from and :wms_to for the WHERE of
        // every sales branch.
        m.Shape.PeriodInside = true;
        m.Shape.GroupBy = QString::fromLatin1(p.GroupBy);
        m.PartnerCaption = QStringLiteral("客户");
        m.PartnerTyping = false;
        // The partner and filter columns name the derived table g, because the condition is
        // appended after FROM (...) g.
        m.Shape.PartnerColumn = QStringLiteral("g.UnitCode");
        m.Shape.Filters = {{TReportFilterKind::Handler, QStringLiteral("经手人"), QStringLiteral("g.SXMan")},
                           {TReportFilterKind::GoodsCode, QStringLiteral("商品编码"), QStringLiteral("g.SpCode")}};
        // Only the month page opens on the whole calendar year; the others open on the current
        // month.
        m.WholeYear = p.Year;
        m.Columns = p.Keys;
        // The fields after the keys must equal the aliases GrossSelect produces.
        m.Columns << TReportColumn{QStringLiteral("销售数量"), QStringLiteral("SpQty"), K::Count}
                  << TReportColumn{QStringLiteral("销售金额"), QStringLiteral("SpMoney"), K::Money}
                  << TReportColumn{QStringLiteral("销售成本"), QStringLiteral("CosMoney"), K::Money}
                  << TReportColumn{QStringLiteral("毛利"), QStringLiteral("Profit"), K::Money}
                  << TReportColumn{QStringLiteral("毛利率%"), QStringLiteral("Margin"), K::Money}
                  << TReportColumn{QStringLiteral("估算成本行数"), QStringLiteral("Guessed"), K::Integer};
        // Margin and Guessed are left out of the footer: summing each row's percentage does not
        // give the margin of the total.
        m.FooterSums = QStringLiteral("销售数量,销售金额,销售成本,毛利");
        // Rows are ordered by the first key column: SpCode, UnitCode, SXMan or BillMonth.
        m.OrderColumn = p.Keys.first().Field;
        m.ErrorText = QStringLiteral("生成毛利分析表出错：");
        m.PrintKind = QString::fromLatin1(p.Print);
        out << m;
    }
}

// Each stock row is valued at quantity times unit cost, rounded to four places before summing.
// Goods without a unit cost get a null value through the left join, and SUM skips it.
QString ValueByWarehouse(const TDialect &) {
    return QStringLiteral("SELECT b.StockID, c.CKName, SUM(b.SpCount) AS SpCount, SUM(ROUND(b.SpCount*p.UnitCost, 4)) "
                          "AS StockMoney FROM StockInfo b LEFT JOIN ZlCKInfo c ON c.ID=b.StockID LEFT JOIN (%1) p ON "
                          "p.SpCode=b.SpCode")
        .arg(TStockView::UnitCosts()); // the unit cost the stock view shows
}

// Every class with the value of its own goods and of its own with every class below it.
QString ValueByClass(const TDialect &) {
    // The recursive part pairs every class with itself and with each descendant: a row (ID, TopID)
    // means class ID lies at or below TopID. Goods value is first summed per class; then each
    // class sums the goods of every class below it, and OwnMoney keeps only the row where ID
    // equals TopID. Example: class 1 owns 100 and its child class 2 owns 40; class 1 gets
    // StockMoney 140 and OwnMoney 100, and class 2 gets 40 for both.
    return QStringLiteral(
               "WITH RECURSIVE below(ID, TopID) AS (SELECT MainID, MainID FROM ZlSpClass UNION ALL SELECT k.MainID, "
               "w.TopID FROM ZlSpClass k JOIN below w ON k.ParentID=w.ID), goods AS (SELECT a.ClassID, "
               "SUM(ROUND(b.SpCount*p.UnitCost, 4)) AS Own, SUM(b.SpCount) AS Cnt FROM StockInfo b JOIN ZlSpInfo a ON "
               "a.SpCode=b.SpCode LEFT JOIN (%1) p ON p.SpCode=b.SpCode GROUP BY a.ClassID) "
               "SELECT t.MainID AS ClassID, t.ClassName, u.ClassName AS ParentName, "
               "SUM(CASE WHEN w.ID=w.TopID THEN g.Own ELSE 0 END) AS OwnMoney, SUM(g.Cnt) AS SpCount, "
               "SUM(g.Own) AS StockMoney FROM ZlSpClass t JOIN below w ON w.TopID=t.MainID LEFT JOIN goods g ON "
               "g.ClassID=w.ID LEFT JOIN ZlSpClass u ON u.MainID=t.ParentID")
        .arg(TStockView::UnitCosts()); // the unit cost the stock view shows
}

// Both stock pages reuse one member. The class page sets only the fields that differ, so it keeps
// the empty state column, PeriodInside and the print kind btStockMoney of the warehouse page.
void AddStockValue(QList<TReportMember> &out) {
    TReportMember m;
    m.FormName = QStringLiteral("TfrmStockMoneyCK");
    m.Caption = QStringLiteral("库存金额汇总(按仓库)");
    m.MenuEntries = {QStringLiteral("mmStockMoneyCK")};
    m.SelectFor = ValueByWarehouse;
    // Stock has no audit state, so the page shows no state options and the condition adds no state
    // test.
    m.Shape.StateColumn.clear();
    m.Shape.PeriodInside = true; // the stock as it stands: the period does not filter
    // The group keys are the columns ValueByWarehouse selects without a sum.
    m.Shape.GroupBy = QStringLiteral(" GROUP BY b.StockID, c.CKName");
    m.Columns = {{QStringLiteral("仓库编号"), QStringLiteral("StockID"), K::Integer},
                 {QStringLiteral("仓库名称"), QStringLiteral("CKName")},
                 {QStringLiteral("库存数量"), QStringLiteral("SpCount"), K::Count},
                 {QStringLiteral("库存金额"), QStringLiteral("StockMoney"), K::Money}};
    m.FooterSums = QStringLiteral("库存数量,库存金额");
    m.OrderColumn = QStringLiteral("StockID");
    m.ErrorText = QStringLiteral("生成库存金额汇总表出错：");
    m.PrintKind = QStringLiteral("btStockMoney");
    out << m;

    m.FormName = QStringLiteral("TfrmStockMoneyClass");
    m.Caption = QStringLiteral("库存金额汇总(按货品分类)");
    m.MenuEntries = {QStringLiteral("mmStockMoneyClass")};
    m.SelectFor = ValueByClass;
    m.Shape.GroupBy = QStringLiteral(" GROUP BY t.MainID, t.ClassName, u.ClassName");
    // A class's figure holds its sub-classes': only the classes' own amounts add up to the whole.
    m.Columns = {{QStringLiteral("分类编号"), QStringLiteral("ClassID"), K::Integer},
                 {QStringLiteral("分类名称"), QStringLiteral("ClassName")},
                 {QStringLiteral("上级分类"), QStringLiteral("ParentName")},
                 {QStringLiteral("本类金额"), QStringLiteral("OwnMoney"), K::Money},
                 {QStringLiteral("含下级数量"), QStringLiteral("SpCount"), K::Count},
                 {QStringLiteral("含下级金额"), QStringLiteral("StockMoney"), K::Money}};
    m.FooterSums = QStringLiteral("本类金额");
    m.OrderColumn = QStringLiteral("ClassID");
    out << m;
}

} // namespace

namespace TOwnerReports {

// Builds one SELECT per table TSalesCost lists and joins them with UNION ALL, so each line of each
// table appears once. Every branch keeps only bills whose IsSH is true, dated from :wms_from up to
// but not including :wms_to, so the caller must bind both placeholders. Each header table is
// joined to its lines in the table of the same name with the suffix _2, through the dialect's
// CodeKey of both BillCode columns.
QString SalesLinesSql(const TDialect &d) {
    const QString month = d.MonthText(QStringLiteral("a.dDate"));
    QStringList parts;
    for (const QString &table : TSalesCost::Tables()) {
        // The return table SXTH prefixes quantity, amount and cost with a minus sign, so returns
        // subtract in every sum; a missing cost reads as 0.
        const QString sign = table == QLatin1String("SXTH") ? QStringLiteral("-") : QString();
        parts << QStringLiteral("SELECT a.UnitCode, a.TheUnit, a.SXMan, %1 AS BillMonth, b.SpCode, b.SpName, b.SpKg, "
                                "b.SpDw, %2b.SpQty AS Qty, %2b.SpMoney AS Amount, %2COALESCE(b.%3, 0) AS Cost, CASE WHEN "
                                "b.%4=%5 THEN 1 ELSE 0 END AS Guess FROM %6 a JOIN %6_2 b ON %7=%8 "
                                "WHERE a.IsSH=%5 AND a.dDate>=:wms_from AND a.dDate<:wms_to")
                     .arg(month, sign, TSalesCost::MoneyColumn, TSalesCost::GuessColumn, d.Bool(true), table,
                          d.CodeKey(QStringLiteral("b.BillCode")), d.CodeKey(QStringLiteral("a.BillCode")));
    }
    return parts.join(QStringLiteral(" UNION ALL "));
}

// The order of these calls is the order of the pages in out. The list is appended to and never
// cleared.
void AddPages(QList<TReportMember> &out) {
    AddGrossProfit(out);
    AddStockValue(out);
    TAgingReports::AddPages(out);
}

} // namespace TOwnerReports
