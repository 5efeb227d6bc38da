/*
 * Builds, once, the table of report pages the generic report page runs, and answers lookups by
 * form name, by menu entry and by the register a page accompanies. Build turns a table of summary
 * and detail rows into TReportMember values and gives the partner pages their partner filter. It
 * then appends the stock, money, owner and operation-log pages built in code, and finally patches
 * a few members by form name through member(). All() keeps the result in a function-local static,
 * so the pointers Find, CompanionsOf and OfEntry return stay valid. A row with a GROUP BY is a
 * summary: BaseSql then appends " WHERE 1=1" before it, and ReadWhole is true.
 */
#include "TReportMembers.h"

#include "../catalogue/TBillTypes.h"
#include "../stock/TStockLedger.h"
#include "TOwnerReports.h"

namespace {

using K = TGridColKind;

// Column lists as the pages show them, in order: {title, field, kind}.
struct TCol {
    const char *Title;
    const char *Field;
    // A column given only a title and a field shows as text.
    K Kind = K::Text;
};

// Titles and fields are converted from UTF-8 because the titles are Chinese literals. The list
// order is the order the grid shows.
QList<TReportColumn> Columns(std::initializer_list<TCol> cols) {
    QList<TReportColumn> out;
    for (const TCol &c : cols)
        out.append({QString::fromUtf8(c.Title), QString::fromUtf8(c.Field), c.Kind});
    return out;
}

// The goods columns of a goods summary: code, name, model and unit as the detail rows
// carry them, then the summed quantity and amount under the member's titles.
QList<TReportColumn> GoodsSum(const char *kgTitle, const char *kgField, const char *dwField, const char *qtyTitle,
                              const char *moneyTitle, K qtyKind = K::Count) {
    // SpQty and SpMoney are the SUM aliases of the member's statement. kgField and dwField must
    // carry the spelling that statement groups by (SpKg or SpKG, SpDW or SpDw). The quantity
    // defaults to a count, but a caller may pass another kind.
    return Columns({{"货品编码", "SpCode"},
                    {"货品名称", "SpName"},
                    {kgTitle, kgField},
                    {"单位", dwField},
                    {qtyTitle, "SpQty", qtyKind},
                    {moneyTitle, "SpMoney", K::Money}});
}

QList<TReportColumn> DeptSum(const char *qtyTitle, const char *moneyTitle, K qtyKind = K::Count) {
    // Fits statements grouped by DeptGroup: the department id and name, then the two SUM aliases.
    return Columns(
        {{"部门编号", "DeptID", K::Integer}, {"部门名称", "DeptName"}, {qtyTitle, "SpQty", qtyKind}, {moneyTitle, "SpMoney", K::Money}});
}

QList<TReportColumn> PartnerSum(const char *codeTitle, const char *nameTitle, const char *qtyTitle,
                                const char *moneyTitle) {
    // UnitCode and TheUnit are the columns PartnerGroup groups by. The quantity always shows as a
    // count and the amount as money.
    return Columns({{codeTitle, "UnitCode"}, {nameTitle, "TheUnit"}, {qtyTitle, "SpQty", K::Count}, {moneyTitle, "SpMoney", K::Money}});
}

// The sales detail pages (deliveries and returns differ in the goods titles only).
QList<TReportColumn> SalesDetail(const char *codeTitle, const char *nameTitle) {
    // The fields follow SalesDetailSql's select list, including the entered unit and count. Only
    // the two goods titles are the caller's.
    return Columns({{"单位编码", "UnitCode"},
                    {"单位名称", "TheUnit"},
                    {"单据编号", "BillCode"},
                    {"业务日期", "dDate", K::Date},
                    {"审核状态", "ISSH", K::YesNo},
                    {"审核人", "SHMan"},
                    {"原始单号", "DBillCode"},
                    {"经手人", "SXMan"},
                    {codeTitle, "SpCode"},
                    {nameTitle, "SpName"},
                    {"规格型号", "SpKG"},
                    {"单位", "SpDW"},
                    {"数量", "SpQty", K::Count},
                    {"单价", "SpPrice", K::Money},
                    {"金额", "SpMoney", K::Money},
                    {"备注", "SpNote"},
                    {"开单单位", "SpUnit"},
                    {"开单数量", "SpUnitQty", K::Count}});
}

// %1 appears twice, so one argument names both the master (a) and its line table (b). Example:
// SalesDetailSql("SXCH") joins SXCH a to SXCH_2 b. The LEFT JOIN keeps a bill without lines as a
// single row with null goods fields. There is no WHERE, because each run appends its own.
QString SalesDetailSql(const char *table) {
    return QStringLiteral("SELECT a.UnitCode,a.TheUnit, a.BillCode, a.dDate,a.ISSH,a.SHMan, a.DBillCode,a.SXMan,"
                          "b.SpCode,b.SpName,b.SpKG,b.SpDW,b.SpQty,b.SpPrice,b.SpMoney,b.SpNote,b.SpUnit,b.SpUnitQty FROM %1 a LEFT JOIN "
                          "%1_2 b ON a.BillCode=b.BillCode")
        .arg(QLatin1String(table));
}

// Aggregates beside UnitCode and TheUnit, so a member using it needs PartnerGroup as its GroupBy.
QString PartnerSumSql(const char *table) {
    return QStringLiteral("SELECT a.UnitCode, a.TheUnit, SUM(b.SpQty) AS SpQty, SUM(b.SpMoney) AS SpMoney FROM %1 a "
                          "LEFT JOIN %1_2 b ON a.BillCode=b.BillCode")
        .arg(QLatin1String(table));
}

// BaseSql appends these directly after " WHERE 1=1", so each must begin with a space.
const QString PartnerGroup = QStringLiteral(" GROUP BY a.UnitCode, a.TheUnit");
const QString DeptGroup = QStringLiteral(" GROUP BY a.DeptID, a.DeptName");

// One summary or detail page of the static table. An empty GroupBy makes it a detail page, whose
// lines are paged rather than read whole. Partner and flag settings are not part of a row; Build
// adds them afterwards.
struct TRow {
    const char *FormName;
    const char *Caption;
    QStringList Entries;
    QString Select;
    QString GroupBy;
    QList<TReportColumn> Cols;
    const char *Sums;
    const char *Error;
    TMsgKind ErrorKind;
    TReportView View;
    const char *PrintKind;
};

// The goods filters of the stock detail pages, after their handler.
QList<TReportFilter> GoodsFilters(const QString &handlerColumn) {
    using F = TReportFilterKind;
    // The handler column arrives qualified with the master's alias (for example a.RKMan). The
    // goods filters always read the line table b.
    return {{F::Handler, QStringLiteral("经手人"), handlerColumn},
            {F::GoodsCode, QStringLiteral("商品编码"), QStringLiteral("b.SpCode")},
            {F::GoodsName, QStringLiteral("商品名称"), QStringLiteral("b.SpName")},
            {F::GoodsSpec, QStringLiteral("商品规格"), QStringLiteral("b.SpKg")}};
}

// Wraps the ledger's movement lines in the derived table SPINOUT, so the page's conditions and
// order name its columns directly. It is used through SelectFor because the statement depends on
// the dialect of the run.
QString MovementSelect(const TDialect &dialect) {
    return QStringLiteral("SELECT * FROM (") + TStockLedger::MovementLinesSql(dialect, true) + QStringLiteral(") SPINOUT");
}

// The line reports of the warehouse bills and the goods movement report.
void AddStockPages(QList<TReportMember> &out) {
    // One row per warehouse bill, giving the bill's table, its handler column, the register it
    // accompanies and its print kind.
    struct TDetail {
        const char *FormName, *Caption, *Entry, *Companion, *Table, *Man, *Error, *PrintKind;
    };
    const TDetail details[] = {
        {"TfrmSpRKDetail", "其它入库明细报表", "mmSPRKDetail", "mmRKDJ", "SPRK", "RKMan", "生成其它入库明细报表出错,请重试：", "btRKDetail"},
        {"TfrmSPCKDetail", "其它出库明细报表", "mmSPCKDetail", "mmCKDJ", "SPCK", "CKMan", "生成其它出库明细报表出错,请重试：", "btCKDetail"},
        {"TfrmKCPDDetail", "库存盘点明细报表", "mmKCPDDetail", "mmKCPD", "KCPD", "PDMan", "生成库存盘点明细报表出错,请重试：", "btPDDetail"},
    };
    for (const TDetail &d : details) {
        const QString table = QString::fromLatin1(d.Table);
        const QString man = QString::fromLatin1(d.Man);
        // Only the stock-taking bill KCPD carries counted and system quantities. Its SpQty is the
        // gain or loss, which renames the quantity column and the footer sum.
        const bool counted = table == QLatin1String("KCPD");
        TReportMember m;
        m.FormName = QString::fromLatin1(d.FormName);
        m.Caption = QString::fromUtf8(d.Caption);
        m.MenuEntries = {QString::fromLatin1(d.Entry)};
        m.CompanionOf = QString::fromLatin1(d.Companion);
        // %2 inserts either the counted columns with their trailing ", " or nothing. For SPRK the
        // text therefore reads "b.SpDw, b.SpQty". The INNER JOIN drops bills that have no lines.
        m.Select = QStringLiteral("SELECT a.BillCode, a.dDate, a.%1, a.ISSH, a.SHMan, b.SpColor, b.SpCode, b.SpName, "
                                  "b.SpKg, b.SpDw, %2b.SpQty, b.SpNote FROM %3 a INNER JOIN %3_2 b ON "
                                  "a.BillCode=b.BillCode")
                       .arg(man, counted ? QStringLiteral("b.SpPDQty, b.SpSysQty, ") : QString(), table);
        m.Shape.Filters = GoodsFilters(QStringLiteral("a.") + man);
        m.StateRuns = true;
        // The handler column's field is the bare column name, e.g. RKMan, because the result set
        // names it without the a. prefix.
        m.Columns = Columns({{"单据编号", "BillCode"}, {"业务日期", "dDate", K::Date}, {"经手人", d.Man},
                             {"审核状态", "ISSH", K::YesNo}, {"商品编码", "SpCode"}, {"商品名称", "SpName"},
                             {"规格及型号", "SpKg"}, {"计量单位", "SpDw"},
                             {counted ? "损溢数量" : "数量", "SpQty", K::Count}, {"描述", "SpNote"}});
        // Only SPRK's page goes without the auditor and colour columns; the others append them
        // after the description.
        if (table != QLatin1String("SPRK"))
            m.Columns << Columns({{"审核人", "SHMan"}, {"颜色", "SpColor"}});
        if (counted)
            m.Columns << Columns({{"实际库存", "SpPDQty", K::Count}, {"系统库存", "SpSysQty", K::Count}});
        m.FooterSums = counted ? QStringLiteral("损溢数量") : QStringLiteral("数量");
        m.ErrorText = QString::fromUtf8(d.Error);
        m.ErrorKind = TMsgKind::Warning;
        m.View = TReportView::OpenBill;
        m.ViewBillTable = table;
        // Uses TQueryReport::NoViewData for the message shown when 查看 is pressed on an empty list,
        // instead of NoDetail.
        m.NoViewText = TQueryReport::NoViewData;
        m.PrintKind = QString::fromLatin1(d.PrintKind);
        out << m;
    }

    using F = TReportFilterKind;
    // Sets SelectFor instead of Select, so BaseSql gets the statement by calling MovementSelect
    // with the run's dialect.
    TReportMember m;
    m.FormName = QStringLiteral("TfrmInOutDetail");
    m.Caption = QStringLiteral("商品出入库明细报表");
    m.MenuEntries = {QStringLiteral("mmInOutDetail")};
    m.SelectFor = MovementSelect;
    m.Shape.DateColumn = QStringLiteral("业务日期");
    m.Shape.PeriodInside = true; // each bill type's own dates, along their index
    m.Shape.StateColumn = QStringLiteral("IsSH");
    // The filter columns are the derived table's column names, not a./b. columns, because
    // conditions apply outside SPINOUT.
    m.Shape.Filters = {{F::GoodsCode, QStringLiteral("商品编码"), QStringLiteral("商品编码")},
                       {F::GoodsName, QStringLiteral("商品名称"), QStringLiteral("商品名称")},
                       {F::GoodsSpec, QStringLiteral("规格型号"), QStringLiteral("规格型号")},
                       {F::Warehouse, QStringLiteral("仓库选择"), QStringLiteral("仓库ID")}};
    m.StateRuns = true;
    m.Columns = Columns({{"仓库ID", "仓库ID", K::Integer}, {"单据编号", "单据编号"}, {"业务日期", "业务日期", K::Date},
                         {"单据类型", "单据类型"}, {"审核状态", "审核状态"}, {"库存变动", "库存变动", K::Count},
                         {"商品编码", "商品编码"}, {"商品名称", "商品名称"}, {"规格型号", "规格型号"}, {"颜色", "颜色"}});
    m.FooterSums = QStringLiteral("库存变动");
    m.OrderColumn = QStringLiteral("业务日期"); // movements read in the order they happened
    m.ErrorText = QStringLiteral("生成商品出入库明细报表错误,请重试：");
    m.ErrorKind = TMsgKind::Error;
    // No 查看 button, because a movement row has no ViewBillTable to open.
    m.View = TReportView::Hidden;
    m.PrintKind = QStringLiteral("btInOutReport");
    out << m;
}

// The line reports of the receipts, income and expense bills: pages of their registers.
void AddMoneyPages(QList<TReportMember> &out) {
    using F = TReportFilterKind;
    // Fills in what the three money pages share. The menu entry and companion come from the bill
    // type's ModuleName: the page opens from ModuleName plus "Detail" and sits on that register's
    // toolbar. The caller adds the statement, filters and columns.
    auto page = [](const char *form, const char *caption, const char *table, const char *error, TMsgKind kind,
                   const char *noView, const char *print) {
        TReportMember m;
        m.FormName = QString::fromLatin1(form);
        m.Caption = QString::fromUtf8(caption);
        const QString t = QString::fromLatin1(table);
        const TBillTypeInfo *type = FindBillType(t);
        m.MenuEntries = {type->ModuleName + QStringLiteral("Detail")};
        m.CompanionOf = type->ModuleName;
        m.ErrorText = QString::fromUtf8(error);
        m.ErrorKind = kind;
        m.View = TReportView::OpenBill;
        m.ViewBillTable = t;
        m.NoViewText = QString::fromUtf8(noView);
        m.PrintKind = QString::fromLatin1(print);
        m.FitColumns = true; // codes and dates are read whole
        return m;
    };

    TReportMember sk = page("TfrmSXSKDetail", "销售收款单明细", "SXSK", "生成销售收款明细报表出错,请重试：",
                            TMsgKind::Warning, "当前没有销售收款明细报表。", "btSKDetail");
    sk.Select = QStringLiteral("SELECT a.BillCode,a.dDate,a.UnitCode, a.TheUnit,a.SKMan  ,a.IsSH,a.SHMan, a.BankID,"
                               "a.BankName,a.BankCode, b.BusBillCode,b.BillType ,b.ThisGet  ,b.GetNote   FROM SXSK a "
                               "INNER JOIN SXSK_2 b ON a.BillCode=b.BillCode  ");
    sk.PartnerCaption = QStringLiteral("往来单位");
    // Only a partner chosen in the picker filters this page; typed text does not.
    sk.PartnerTyping = false;
    // The partner filter compares the master's code column.
    sk.Shape.PartnerColumn = QStringLiteral("a.UnitCode");
    sk.Shape.Filters = {{F::Handler, QStringLiteral("经手人"), QStringLiteral("a.SKMan")}};
    sk.StateRuns = true;
    sk.Columns = Columns({{"单据编号", "BillCode"}, {"业务日期", "dDate", K::Date}, {"往来单位编码", "UnitCode"},
                          {"往来单位名称", "TheUnit"}, {"经手人", "SKMan"}, {"审核状态", "IsSH", K::YesNo},
                          {"业务单据号", "BusBillCode"}, {"单据类型", "BillType"}, {"收款抵账金额", "ThisGet", K::Money},
                          {"备注", "GetNote"}, {"卡号", "BankCode"}, {"银行名称", "BankName"}});
    sk.FooterSums = QStringLiteral("收款抵账金额");
    out << sk;

    // Income and expense list every line of every bill, audited or not.
    struct TFees {
        const char *Form, *Caption, *Table, *Man, *AmountTitle, *Error, *NoView, *Print;
    };
    const TFees fees[] = {
        {"TfrmSRDJDetail", "收入单据明细报表", "SRDJ", "SRMan", "收入金额", "生成收入单据明细报表出错：",
         "当前没有收入单据明细报表。", "btSRDetail"},
        {"TfrmZCDJDetail", "支出单据明细报表", "ZCDJ", "ZCMan", "支出金额", "生成支出单据明细报表出错：",
         "当前支出单据明细报表。", "btZCDetail"},
    };
    for (const TFees &f : fees) {
        // Both fee pages report a failed run as an error, not a warning.
        TReportMember m = page(f.Form, f.Caption, f.Table, f.Error, TMsgKind::Error, f.NoView, f.Print);
        const QString man = QString::fromLatin1(f.Man);
        m.Select = QStringLiteral("SELECT a.BillCode ,a.dDate ,a.%1 ,a.SHMan, a.BankID, a.BankName, a.BankCode, "
                                  "b.FeeName, b.FeeMoney ,b.FeeNote FROM %2 a INNER JOIN %2_2 b ON "
                                  "a.BillCode=b.BillCode  ")
                       .arg(man, QString::fromLatin1(f.Table));
        // Cleared so that no state condition is added when these pages run.
        m.Shape.StateColumn.clear();
        m.Shape.Filters = {{F::Handler, QStringLiteral("经手人"), QStringLiteral("a.") + man},
                           {F::Fee, QStringLiteral("费用项目"), QStringLiteral("b.FeeName")}};
        m.Columns = Columns({{"单据编号", "BillCode"}, {"业务日期", "dDate", K::Date}, {"经手人", f.Man},
                             {"费用项目名称", "FeeName"}, {f.AmountTitle, "FeeMoney", K::Money}, {"描述", "FeeNote"}});
        // ViewBillTable was set from the table by page(), so this picks out the expense page. Only
        // that page adds the bank and auditor columns.
        if (m.ViewBillTable == QLatin1String("ZCDJ"))
            m.Columns << Columns({{"卡号", "BankCode"}, {"银行名称", "BankName"}, {"审核人", "SHMan"}});
        m.FooterSums = QString::fromUtf8(f.AmountTitle);
        out << m;
    }
}

// The operation log (操作日志) of the system menu: every entry of the period in the order written, with
// the operator and kind filters; nothing on it opens, changes or deletes an entry.
TReportMember OpLogPage() {
    using F = TReportFilterKind;
    TReportMember m;
    m.FormName = QStringLiteral("TfrmOpLog");
    m.Caption = QStringLiteral("操作日志");
    m.MenuEntries = {QStringLiteral("mmOpLog")};
    // Reads ZlOpLog with no join. LogTime, which is also the period's date column, shows with its
    // time part.
    m.Select = QStringLiteral("SELECT LogID, LogTime, UserCode, HostName, LogKind, TableName, KeyCode, LogText FROM ZlOpLog");
    m.Shape.DateColumn = QStringLiteral("LogTime");
    m.Shape.StateColumn.clear();
    m.Shape.Filters = {{F::Operator, QStringLiteral("操作员"), QStringLiteral("UserCode")},
                       {F::LogKind, QStringLiteral("操作类型"), QStringLiteral("LogKind")}};
    m.Columns = Columns({{"时间", "LogTime", K::DateTime}, {"操作员", "UserCode"}, {"工作站", "HostName"},
                         {"操作类型", "LogKind"}, {"数据表", "TableName"}, {"编号", "KeyCode"}, {"内容", "LogText"}});
    // The initial order is ascending by LogID until the operator sorts.
    m.OrderColumn = QStringLiteral("LogID");
    m.FitColumns = true; // times and descriptions are read whole
    m.ErrorText = QStringLiteral("读取操作日志出错：");
    m.ErrorKind = TMsgKind::Error;
    m.View = TReportView::Hidden;
    m.PrintKind = QStringLiteral("btOpLog");
    return m;
}

QList<TReportMember> Build() {
    // Short names that keep each row of the table to a few fields. Shown is NoAction: the button
    // is visible but a click does nothing.
    const TMsgKind W = TMsgKind::Warning, E = TMsgKind::Error;
    const TReportView Hidden = TReportView::Hidden, Shown = TReportView::NoAction, Bill = TReportView::OpenBill;
    // clang-format off
    const QList<TRow> rows = {
        // ---- requisitions ----
        {"TfrmSpLRCKSum", "货品领用出库汇总表", {"mmSpLrcksum"},
         "SELECT b.SpCode, b.SpName, b.SpKg, b.SpDW, SUM(b.SpQty) AS SpQty, SUM(b.SpMoney) AS SpMoney FROM LRCH a LEFT JOIN LRCH_2 b ON a.BillCode=b.BillCode",
         " GROUP BY b.SpCode, b.SpName, b.SpKg, b.SpDW",
         GoodsSum("规格", "SpKg", "SpDW", "出库总数量", "总金额"), "出库总数量,总金额",
         "生成货品领用出库汇总表出错,请重试：", W, Shown, "btSPLRCKSUM"},
        {"TfrmDeptLRCKDetail", "部门领用出库明细表", {"mmDeptLrCKDetail", "mmSpLrCKDetail"},
         "select a.DeptID, a.DeptName,a.dDate,a.JHMan,a.ISSH,a.SHMan, a.OldBillCode,b.SpCode,b.SpName,b.SpKG,b.SpDW, b.SpQty,b.SpPrice,b.SpMoney,b.SpNote FROM LRCH a LEFT JOIN LRCH_2 b ON a.BillCode=b.BillCode",
         {},
         Columns({{"部门编号", "DeptID", K::Integer}, {"部门名称", "DeptName"}, {"业务日期", "dDate", K::Date},
                  {"经手人", "JHMan"}, {"审核状态", "ISSH", K::YesNo}, {"审核人", "SHMan"}, {"原始单号", "OldBillCode"},
                  {"货品编码", "SpCode"}, {"货品名称", "SpName"}, {"规格", "SpKG"}, {"单位", "SpDW"},
                  {"数量", "SpQty", K::Count}, {"单价", "SpPrice", K::Price}, {"金额", "SpMoney", K::Money}, {"备注", "SpNote"}}),
         "数量,金额", "生成部门领用出库明细表出错 ,请重试：", W, Hidden, "btLRCKDETAIL"},
        {"TfrmDeptLRCKSum", "部门领用出库汇总表", {"mmDeptLrCKSum"},
         "SELECT a.DeptID, a.DeptName,SUM(b.SpQty) AS SpQty, SUM(b.SpMoney) AS SpMoney FROM LRCH a LEFT JOIN LRCH_2 b ON a.BillCode=b.BillCode",
         DeptGroup, DeptSum("领用出库总量", "总金额"), "领用出库总量,总金额",
         "生成部门领用出库汇总表出错,请重试：", W, Shown, "btLRCKSUM"},
        {"TfrmSpLRSum", "货品领用入库汇总表", {"mmSPLRSum"},
         "SELECT b.SpCode,b.SpName, b.SpKG,b.SpDw,SUM(b.SpQty) AS SpQty, SUM(b.SpMoney) AS SpMoney FROM LRTH a LEFT JOIN LRTH_2 b ON a.BillCode=b.BillCode",
         " GROUP BY b.SpCode, b.SpName, b.SpKG, b.SpDW",
         GoodsSum("规格型号", "SpKG", "SpDw", "领用入库总量", "总金额"), "领用入库总量,总金额",
         "生成货品领用入库汇总表出错,请重试：", W, Hidden, "btSPLRRKSum"},
        {"TfrmLRRKDetail", "部门领用入库明细表", {"mmDeptLRDetail", "mmSpLRDetail"},
         "SELECT a.DeptID, a.DeptName, a.dDate,a.JHMan,a.OldBillCode,a.CKID,a.ISSH,a.SHMan,b.SpCode,b.SpName,b.SpKg,b.SpDW,b.SpQty,b.SpPrice,b.SpMoney,b.SpNote FROM LRTH a LEFT JOIN  LRTH_2 b  ON a.BillCode=b.BillCode",
         {},
         Columns({{"部门编号", "DeptID", K::Integer}, {"部门名称", "DeptName"}, {"业务日期", "dDate", K::Date},
                  {"经手人", "JHMan"}, {"原始单号", "OldBillCode"}, {"仓库编号", "CKID", K::Integer},
                  {"审核状态", "ISSH", K::YesNo}, {"审核人", "SHMan"}, {"货品编码", "SpCode"}, {"货品名称", "SpName"},
                  {"规格型号", "SpKg"}, {"单位", "SpDW"}, {"数量", "SpQty", K::Count}, {"单价", "SpPrice", K::Price},
                  {"金额", "SpMoney", K::Money}, {"备注", "SpNote"}}),
         "数量,金额", "生成部门领用入库明细表出错,请重试：", W, Shown, "btLRTHDetail"},
        {"TfrmLRRKSum", "部门领用入库汇总表", {"mmDeptLRSum"},
         "select a.DeptID,a.DeptName,SUM(b.SpQty) AS SpQty, SUM(b.SpMoney) AS SpMoney FROM LRTH a LEFT JOIN LRTH_2 b ON a.BillCode=b.BillCode",
         DeptGroup, DeptSum("退回总数量", "退回总金额", K::Money), "退回总数量,退回总金额",
         "生成部门领用退回入库单出错,请重试：", W, Shown, "btLRTHSUM"},
        // ---- production ----
        {"TfrmSpSCSum", "货品生产入库汇总表", {"mmSpSCSum"},
         "SELECT b.SpCode,b.SpName, b.SpKG,b.SpDW,SUM(b.SpQty) AS SpQty,SUM(b.SpMoney) AS SpMoney FROM SCRK a LEFT JOIN SCRK_2 b ON a.BillCode=b.BillCode",
         " GROUP BY b.SpCode, b.SpName, b.SpKG, b.SpDW",
         GoodsSum("规格型号", "SpKG", "SpDW", "总数量", "总金额"), "总数量,总金额",
         "生成货品生产入库汇总表出错：", E, Hidden, "btSpSCRKSum"},
        {"TfrmDeptSCDetail", "部门生产入库明细表", {"mmDeptSCDetail", "mmSpSCDetail"},
         "SELECT a.DeptID,a.DeptName,a.JHMan,a.dDate,a.OldBillCode,a.CKid,a.IsSH,a.SHMan,b.SpCode,b.SpName,b.SpKG,b.SpDW,b.SpQty,b.SpMoney,b.SpNote FROM SCRK a LEFT JOIN SCRK_2 b ON a.BillCode=b.BillCode",
         {},
         // The quantity has no pattern of its own here and is not summed: only the amount is.
         Columns({{"部门编号", "DeptID", K::Integer}, {"部门名称", "DeptName"}, {"经手人", "JHMan"},
                  {"业务日期", "dDate", K::Date}, {"原始单号", "OldBillCode"}, {"仓库编号", "CKid", K::Integer},
                  {"审核状态", "IsSH", K::YesNo}, {"审核人", "SHMan"}, {"货品编码", "SpCode"}, {"货品名称", "SpName"},
                  {"规格型号", "SpKG"}, {"单位", "SpDW"}, {"数量", "SpQty"}, {"金额", "SpMoney", K::Money},
                  {"备注", "SpNote"}}),
         "金额", "生成部门生产入库明细表出错：", E, Hidden, "btDeptSCRKDETAIL"},
        {"TfrmDeptSCSum", "部门生产入库汇总表", {"mmDeptSCSum"},
         "SELECT a.DeptID, a.DeptName, SUM(b.SpQty) AS SpQty, SUM(b.SpMoney) AS SpMoney FROM SCRK a LEFT JOIN SCRK_2 b ON a.BillCode=b.BillCode",
         DeptGroup, DeptSum("生产总数量", "生产总金额"), "生产总数量,生产总金额",
         "生成部门生产入库汇总表出错,请重试：", W, Hidden, "btDeptSCRKSUM"},
        // ---- sales ----
        {"TfrmSpSTSum", "货品销退汇总表", {"mmSPSTSum"},
         "SELECT b.SpCode, b.SpName, b.SpKG,b.SpDW,SUM(b.SpQty) AS SpQty,SUM(b.SpMoney) AS SpMoney  FROM SXTH a LEFT JOIN SXTH_2 b ON a.BillCode=b.BillCode",
         " GROUP BY b.SpCode, b.SpName, b.SpKg, b.SpDW",
         GoodsSum("规格型号", "SpKG", "SpDW", "总数量", "总金额"), "总数量,总金额",
         "生成货品销退明细表出错：", E, Hidden, "btSPSTSum"},
        {"TfrmSPSXSum", "货品销售汇总表", {"mmSPSXSum"},
         "SELECT b.SpCode, b.SpName, b.SpKG,b.SpDW,SUM(b.SpQty) AS SpQty,SUM(b.SpMoney) AS SpMoney  FROM SXCH a LEFT JOIN SXCH_2 b ON a.BillCode=b.BillCode",
         " GROUP BY b.SpCode, b.SpName, b.SpKG,b.SpDW",
         GoodsSum("规格型号", "SpKG", "SpDW", "总数量", "总金额"), "总数量,总金额",
         "生成货品销售汇总表出错：", E, Shown, "btSPSXSum"},
        {"TfrmKHSTDETAIL", "客户销退明细表", {"mmKhStDetail", "mmSPSTDetail"},
         SalesDetailSql("SXTH"), {}, SalesDetail("货品编码", "货品名称"), "数量,金额",
         "生成客户销退明细表出错：", E, Hidden, "btKHSTDetail"},
        {"TfrmKHSXDetail", "客户销售明细表", {"mmKhSXDetail", "mmSPSXDetail"},
         SalesDetailSql("SXCH"), {}, SalesDetail("商品编码", "商品名称"), "数量,金额",
         "生成客户销售明细表出错：", E, Shown, "btKHSXDetail"},
        {"TfrmKHSTSum", "客户销退汇总表", {"mmKHSTSum"},
         PartnerSumSql("SXTH"), PartnerGroup, PartnerSum("单位编码", "单位名称", "销退总数量", "销退总金额"),
         "销退总数量,销退总金额", "生成客户销退汇总表出错：", E, Hidden, "btKHSTSUM"},
        {"TfrmKHSXSum", "客户销售汇总表", {"mmKhSXSum"},
         PartnerSumSql("SXCH"), PartnerGroup, PartnerSum("客户编码", "客户名称", "销售总数量", "销售总金额"),
         "销售总数量,销售总金额", "生成客户销售汇总表出错,请重试：", E, Hidden, "btKHSXSUM"},
        // ---- purchases ----
        {"TfrmSPCTSum", "货品采购退货汇总表", {"mmSPTHSum"},
         "SELECT b.SpCode,b.SpName,b.SpKg,b.SpDW, SUM(b.SpQty) AS SpQty,SUM(b.SpMoney) AS SpMoney FROM CKTH a LEFT JOIN CKTH_2 b ON a.BillCode=b.BillCode ",
         " GROUP BY b.SpCode, b.SpName, b.SpKg, b.SpDW ",
         GoodsSum("规格型号", "SpKg", "SpDW", "退货总数量", "退货总金额"), "退货总数量,退货总金额",
         "生成货品退货汇总报表出错：", E, Hidden, "btSPTHSum"},
        {"TfrmSPCKSum", "货品采购汇总表", {"mmSPSum"},
         "SELECT b.SpCode,b.SpName,b.SpKg,b.SpDW, SUM(b.SpQty) AS SpQty,SUM(b.SpMoney) AS SpMoney FROM CKJH a LEFT JOIN CKJH_2 b ON a.BillCode=b.BillCode ",
         " GROUP BY b.SpCode,b.SpName,b.SpKG, b.SpDW ",
         GoodsSum("规格", "SpKg", "SpDW", "采购总数量", "采购总金额"), "采购总数量,采购总金额",
         "生成货品采购汇总表出错：", E, Hidden, "btSPCKSum"},
        {"TfrmGYTHDetail", "供应商退货明细表", {"mmGYTHDetail", "mmSPTHDetail"},
         "SELECT a.UnitCode,a.TheUnit, a.BillCode, a.dDate,a.tHMan,a.DBillCode, a.CKID,a.ISSH,a.SHMan,b.SpCode,b.SpName,b.SpKg,b.SpDW,b.SpQty,b.SpPrice,b.SpMoney,b.SpNote,b.SpUnit,b.SpUnitQty FROM  CKTH a LEFT JOIN CKTH_2 b ON a.BillCode=b.BillCode",
         {},
         Columns({{"供应商编码", "UnitCode"}, {"供应商名称", "TheUnit"}, {"单据编号", "BillCode"},
                  {"业务日期", "dDate", K::Date}, {"经手人", "tHMan"}, {"原始单号", "DBillCode"},
                  {"仓库编号", "CKID", K::Integer}, {"审核状态", "ISSH", K::YesNo}, {"审核人", "SHMan"},
                  {"商品编码", "SpCode"}, {"商品名称", "SpName"}, {"规格", "SpKg"}, {"单位", "SpDW"},
                  {"数量", "SpQty", K::Money}, {"单价", "SpPrice", K::Money}, {"金额", "SpMoney", K::Money},
                  {"备注", "SpNote"}, {"开单单位", "SpUnit"}, {"开单数量", "SpUnitQty", K::Count}}),
         "数量,金额", "统计供应商退货明细表出错：", E, Bill, "btGYTHDetail"},
        {"TfrmGYGHDetail", "供应商供货明细表", {"mmGYDetail", "mmSPDetail"},
         "SELECT a.UnitCode,a.TheUnit, a.BillCode, a.dDate,a.JHMan,a.DBillCode, a.CKID,a.ISSH,a.SHMan,b.SpCode,b.SpName,b.SpKg,b.SpDW,b.SpQty,b.SpPrice,b.SpMoney,b.SpNote,b.SpUnit,b.SpUnitQty FROM  CKJH a LEFT JOIN CKJH_2 b ON a.BillCode=b.BillCode",
         {},
         Columns({{"单据编号", "BillCode"}, {"业务日期", "dDate", K::Date}, {"经手人", "JHMan"},
                  {"原始单号", "DBillCode"}, {"仓库编号", "CKID", K::Integer}, {"审核状态", "ISSH", K::YesNo},
                  {"审核人", "SHMan"}, {"货品编码", "SpCode"}, {"货品名称", "SpName"}, {"货品规格", "SpKg"},
                  {"单位", "SpDW"}, {"数量", "SpQty", K::Count}, {"单价", "SpPrice", K::Money},
                  {"金额", "SpMoney", K::Money}, {"备注", "SpNote"}, {"开单单位", "SpUnit"},
                  {"开单数量", "SpUnitQty", K::Count}, {"供应商名称", "TheUnit"}, {"供应商编码", "UnitCode"}}),
         "数量,金额", "统计供应商明细表出错：", E, Bill, "btGYGHDetail"},
        {"TfrmGYTHSum", "采购退货明细报表", {"mmGYTHSum"},
         PartnerSumSql("CKTH"), PartnerGroup, PartnerSum("供应商编码", "供应商名称", "退货总数量", "退货总金额"),
         "退货总数量,退货总金额", "生成供应商退货汇总表出错,请重试：", W, Hidden, "btGYTHSum"},
        {"TfrmGYGHSum", "供应商供货汇总报表", {"mmGYSum"},
         PartnerSumSql("CKJH"), PartnerGroup, PartnerSum("供应商编码", "供应商名称", "供货总数量", "供货总金额"),
         "供货总数量,供货总金额", "生成供应商供货汇总表出错,请重试：", W, Hidden, "btGYGHSum"},
    };
    // clang-format on
    // The partner filters: check-box caption, and whether typed text counts besides the picker's.
    struct TPartner {
        const char *FormName;
        const char *Caption;
        bool Typing;
    };
    // Matched against rows by form name, so renaming a FormName in the table must be repeated
    // here. Every listed page selects a.UnitCode, which becomes its PartnerColumn.
    const TPartner partners[] = {{"TfrmKHSTSum", "客户", true},      {"TfrmKHSXSum", "客户名称", true},
                                 {"TfrmGYTHSum", "供应商", true},    {"TfrmGYGHSum", "供应商", true},
                                 {"TfrmGYTHDetail", "供应商", false}, {"TfrmGYGHDetail", "供应商", false}};
    QList<TReportMember> out;
    // Copies each row into a member; settings with no field in TRow keep TReportMember's defaults.
    for (const TRow &r : rows) {
        TReportMember m;
        m.FormName = QString::fromLatin1(r.FormName);
        m.Caption = QString::fromUtf8(r.Caption);
        m.MenuEntries = r.Entries;
        m.Select = r.Select;
        m.Shape.GroupBy = r.GroupBy;
        m.Columns = r.Cols;
        m.FooterSums = QString::fromUtf8(r.Sums);
        m.ErrorText = QString::fromUtf8(r.Error);
        m.ErrorKind = r.ErrorKind;
        m.View = r.View;
        m.PrintKind = QString::fromLatin1(r.PrintKind);
        // Every row is checked against every partner entry. Each form name appears once here, so
        // at most one entry matches a row.
        for (const TPartner &p : partners) {
            if (m.FormName == QLatin1String(p.FormName)) {
                m.PartnerCaption = QString::fromUtf8(p.Caption);
                m.PartnerTyping = p.Typing;
                m.Shape.PartnerColumn = QStringLiteral("a.UnitCode");
            }
        }
        out << m;
    }
    // Returns a reference into out for the patches below. Each reference is used at once, in the
    // statement that fetched it. Q_UNREACHABLE declares a missing name impossible, so every name
    // passed must be a FormName in out.
    auto member = [&out](const char *name) -> TReportMember & {
        for (TReportMember &m : out)
            if (m.FormName == QLatin1String(name))
                return m;
        Q_UNREACHABLE();
    };
    // The pages built in code follow the table's rows. All(), Find and OfEntry see them in this
    // order, and the first match wins.
    AddStockPages(out);
    AddMoneyPages(out);
    TOwnerReports::AddPages(out);
    out << OpLogPage();
    // Settings TRow cannot carry (WholeYear, StateRuns, FitColumns, ViewBillTable) are patched
    // onto specific pages here.
    member("TfrmKHSTSum").WholeYear = true;
    member("TfrmGYTHSum").StateRuns = true;
    member("TfrmGYGHSum").StateRuns = true;
    member("TfrmGYTHDetail").FitColumns = true;
    // The two supplier detail pages use OpenBill (Bill in the table), which needs the bill table
    // this supplies.
    member("TfrmGYTHDetail").ViewBillTable = QStringLiteral("CKTH");
    member("TfrmGYGHDetail").ViewBillTable = QStringLiteral("CKJH");
    return out;
}

} // namespace

namespace TReportMembers {

// Built on the first call. Pointers returned by the lookups below point into this list and stay
// valid until the program ends.
const QList<TReportMember> &All() {
    static const QList<TReportMember> members = Build();
    return members;
}

// Linear scan in All() order. The argument is trimmed and compared without case, so "tfrmgyghsum"
// finds TfrmGYGHSum.
const TReportMember *Find(const QString &formName) {
    for (const TReportMember &m : All())
        if (m.FormName.compare(formName.trimmed(), Qt::CaseInsensitive) == 0)
            return &m;
    return nullptr;
}

// Members with an empty CompanionOf are skipped first, so menu pages never match. Example:
// "mmRKDJ" returns the other-inbound detail page. Results follow All() order, and an unknown entry
// gives an empty list.
QList<const TReportMember *> CompanionsOf(const QString &registerEntry) {
    QList<const TReportMember *> out;
    for (const TReportMember &m : All())
        if (!m.CompanionOf.isEmpty() && m.CompanionOf.compare(registerEntry.trimmed(), Qt::CaseInsensitive) == 0)
            out << &m;
    return out;
}

// Only the menu name is trimmed, and contains() ignores case. A page listed under two entries,
// such as TfrmDeptLRCKDetail under mmDeptLrCKDetail and mmSpLrCKDetail, is found by either one.
// Returns nullptr when no page lists the entry.
const TReportMember *OfEntry(const QString &menuName) {
    for (const TReportMember &m : All())
        if (m.MenuEntries.contains(menuName.trimmed(), Qt::CaseInsensitive))
            return &m;
    return nullptr;
}

} // namespace TReportMembers
