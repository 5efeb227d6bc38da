/*
 * Builds, once, the fixed table of printout kinds and answers lookups on it. Build turns each row
 * of a local table into a TReportKind. A row with a line statement becomes a bill kind, whose
 * DetailSql selects the lines of bill :sCode in entry order. A row without one becomes a list
 * kind. ReportKinds keeps the result in a function-local static, so the pointers FindReportKind
 * returns stay valid for the program's life. ReportTemplatePath maps a kind's template base to a
 * file under the application's Reports folder.
 */
#include "TReportKinds.h"

#include <QDir>

namespace {

// What a printed line shows of the unit it was entered in: the unit, the count and the price in
// it (a line stored before units were kept: the base unit's).
const QString UnitFields = QStringLiteral(", COALESCE(SpUnit, SpDW) AS 开单单位, COALESCE(SpUnitQty, SpQty) AS 开单数量");
// Kept apart from UnitFields because the stock bills' lines carry no price. StockLines appends
// UnitFields alone, while the priced bills append both.
const QString UnitPriceField = QStringLiteral(", COALESCE(SpUnitPrice, SpPrice) AS 开单单价");

// The lines of the priced and the quantity-only goods bills, over the detail table given.
QString PurchaseLines(const QString &table) {
    // The statement ends with the filter on :sCode and a trailing space, which leaves room for the
    // ORDER BY that Build appends. Example: PurchaseLines("CKJH_2") reads CKJH_2 WHERE
    // BillCode=:sCode.
    return QStringLiteral(
               "SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS 规格型号,SpDW AS 单位,SpPrice AS "
               "单价,SpColor AS 颜色,SpQty AS 数量,JK AS 折扣,JKPrice AS 折后价,SpMoney AS 金额,SpNote AS "
               "备注, SH AS 序号") +
           UnitFields + UnitPriceField + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE BillCode=:sCode ");
}
// Same columns as PurchaseLines, except that 颜色 comes before 单价.
QString SalesLines(const QString &table) {
    return QStringLiteral(
               "SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS 规格型号,SpDW AS 单位,SpColor AS "
               "颜色,SpPrice AS 单价,SpQty AS 数量,JK AS 折扣,JKPrice AS 折后价,SpMoney AS 金额,SpNote AS "
               "备注, SH AS 序号") +
           UnitFields + UnitPriceField + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE BillCode=:sCode ");
}
// For quantity-only bills: no price, discount or amount columns, and only the unit and count of
// the entered unit are added.
QString StockLines(const QString &table) {
    return QStringLiteral(
               "SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS 规格型号,SpDW AS 单位,SpColor AS "
               "颜色,SpQty AS 数量,SpNote AS 备注, SH AS 序号") +
           UnitFields + QStringLiteral(" FROM ") + table + QStringLiteral(" WHERE BillCode=:sCode ");
}
// Every column of the lines, by the table's own names, and the entered unit's fields as above.
QString AllLines(const QString &table) {
    // Takes the master table's name, not the detail's, and appends the _2 itself. So
    // AllLines("SCRK") reads SCRK_2. SELECT * keeps the table's own column names, and the
    // entered-unit aliases are added beside them.
    return QStringLiteral("SELECT *") + UnitFields + UnitPriceField + QStringLiteral(" FROM ") + table +
           QStringLiteral("_2 WHERE BillCode=:sCode");
}

// Each row pairs a kind's name with its template base and, for a bill kind, its line statement.
// The row order is the order ReportKinds returns.
QList<TReportKind> Build() {
    // Stock-taking has its own statement because SpQty holds the gain or loss (损溢数量) there. The
    // entered count therefore falls back to the counted quantity SpPDQty, not to SpQty.
    const QString stockTaking = QStringLiteral("SELECT SpCode AS 商品编码,SpName AS 商品名称,SpKg AS "
                                               "规格型号,SpColor AS 颜色,SpPDQty AS 实际库存,SpSysQty "
                                               "AS 系统库存,SpDW AS 单位,SpQty AS 损溢数量,SpNote AS 备注, "
                                               "SH AS 序号") +
                               // The counted quantity in the unit it was counted in.
                               QStringLiteral(", COALESCE(SpUnit, SpDW) AS 开单单位, COALESCE(SpUnitQty, SpPDQty) AS "
                                              "开单数量 FROM KCPD_2 WHERE BillCode=:sCode ");
    // Fee and settlement bills have no goods, so no unit fields are appended to their statements.
    const QString income =
        QStringLiteral("SELECT FeeName AS 费用项目,FeeMoney AS 收入金额,FeeNote AS 备注, SH AS 序号 "
                       "FROM SRDJ_2 WHERE BillCode=:sCode ");
    const QString expense =
        QStringLiteral("SELECT FeeName AS 费用项目,FeeMoney AS 支出金额,FeeNote AS 备注, SH AS "
                       "序号 FROM ZCDJ_2 WHERE BillCode=:sCode ");
    // The receipt and payment statements read the same columns from different tables. Only the
    // titles differ: received versus paid.
    const QString receipt = QStringLiteral(
        "SELECT BusBillCode AS 业务单据号,BillType AS 单据类型,BillMoney AS 单据金额,GetedMoney AS "
        "已收金额,NotGetMoney "
        "AS 未收金额,ThisGet AS 本次收款,GetNote AS 备注, SH AS 序号 FROM SXSK_2 WHERE BillCode=:sCode ");
    const QString payment = QStringLiteral(
        "SELECT BusBillCode AS 业务单据号,BillType AS 单据类型,BillMoney AS 单据金额,GetedMoney AS "
        "已付金额,NotGetMoney "
        "AS 未付金额,ThisGet AS 本次付款,GetNote AS 备注, SH AS 序号 FROM JHFK_2 WHERE BillCode=:sCode ");

    // Sql stays default-constructed ({}) for list kinds, and IsBill is derived from its emptiness.
    // A bill kind therefore needs a non-empty statement.
    struct TRow {
        const char *Name;
        const char *Base;
        QString Sql; // empty: a list kind
    };
    // clang-format off
    const TRow rows[] = {
        {"btCKJH", "采购进货", PurchaseLines("CKJH_2")},
        {"btCKTH", "采购退货", PurchaseLines("CKTH_2")},
        {"btSXCH", "销售出货", SalesLines("SXCH_2")},
        {"btSXTH", "销售退货", SalesLines("SXTH_2")},
        {"btSPRK", "商品入库", StockLines("SPRK_2")},
        {"btSPCK", "商品出库", StockLines("SPCK_2")},
        {"btKCPD", "库存盘点", stockTaking},
        {"btCKDB", "仓库调拨", StockLines("CKDB_2")},
        {"btSRDJ", "收入单", income},
        {"btZCDJ", "支出单", expense},
        {"btSXSK", "收款单", receipt},
        {"btCKFK", "付款单", payment},
        {"btNotGet", "", {}},
        {"btNotPay", "", {}},
        {"btSXDetail", "", {}},
        {"btSTDetail", "", {}},
        {"btJHDetail", "", {}},
        {"btTHDetail", "", {}},
        {"btRKDetail", "入库明细", {}},
        {"btCKDetail", "出库明细", {}},
        {"btPDDetail", "盘点明细", {}},
        {"btSRDetail", "收入明细", {}},
        {"btZCDetail", "支出明细", {}},
        {"btSKCount", "", {}},
        {"btFKCount", "", {}},
        {"btDayReport", "", {}},
        {"btMonthReport", "", {}},
        {"btYearReport", "", {}},
        {"btCustomReport", "", {}},
        {"btInOutReport", "商品出入库明细报表", {}},
        {"btStockView", "库存报表", {}},
        // The owner's figures.
        {"btMLSp", "毛利分析", {}},
        {"btMLKh", "毛利分析", {}},
        {"btMLMan", "毛利分析", {}},
        {"btMLMonth", "毛利分析", {}},
        {"btStockMoney", "库存金额汇总", {}},
        {"btReorder", "补货建议", {}},
        {"btAgeYS", "账龄分析", {}},
        {"btAgeYF", "账龄分析", {}},
        {"btDZYS", "对账单", {}},
        {"btDZYF", "对账单", {}},
        {"btOpLog", "操作日志", {}},
        {"btFKDetail", "", {}},
        {"btSKDetail", "收款单明细", {}},
        {"btSpCos", "", {}},
        {"btEmpCos", "", {}},
        {"btCusCos", "", {}},
        {"btSCRK", "生产入库单", AllLines("SCRK")},
        {"btLRTH", "领用退回单", AllLines("LRTH")},
        {"btJHRK", "借货入库单", AllLines("JHRK")},
        {"btJCHR", "借出还入单", AllLines("JCRK")},
        {"btLRCH", "领用出库单", AllLines("LRCH")},
        {"btJHCK", "借货出库单", AllLines("JHCH")},
        {"btJRHC", "借入还出单", AllLines("JRHC")},
        {"btGYGHSum", "供应商供货汇总表", {}},
        {"btGYTHSum", "供应商退货汇总表", {}},
        {"btGYGHDetail", "供应商供货明细表", {}},
        {"btGYTHDetail", "供应商退货明细表", {}},
        {"btSPCKSum", "货品采购汇总表", {}},
        {"btSPTHSum", "货品采购退货汇总表", {}},
        {"btKHSXSUM", "客户销售汇总表", {}},
        {"btKHSTSUM", "客户销退汇总表", {}},
        {"btKHSXDetail", "客户销售明细表", {}},
        {"btKHSTDetail", "客户销退明细表", {}},
        {"btSPSXSum", "货品销售汇总表", {}},
        {"btSPSTSum", "货品销退汇总表", {}},
        {"btDeptSCRKSUM", "部门生产入库汇总表", {}},
        {"btDeptSCRKDETAIL", "部门生产入库明细表", {}},
        {"btSpSCRKSum", "货品生产入库汇总", {}},
        {"btSpSCRKDetail", "", {}},
        {"btLRTHSUM", "领用退回入库汇总表", {}},
        {"btLRCKSUM", "领用出库汇总表", {}},
        {"btLRTHDetail", "领用退回明细表", {}},
        {"btLRCKDETAIL", "领用出库明细表", {}},
        {"btSPLRRKSum", "货品领用入库汇总", {}},
        {"btSPLRCKSUM", "货品领用出库汇总", {}},
    };
    // clang-format on
    QList<TReportKind> kinds;
    for (const TRow &r : rows) {
        TReportKind k;
        k.Name = QString::fromUtf8(r.Name);
        k.TemplateBase = QString::fromUtf8(r.Base);
        // IsBill depends on Sql alone; a template base is independent of it. Example: btNotGet has
        // neither, and btRKDetail has a template but no line statement.
        k.IsBill = !r.Sql.isEmpty();
        // Lines print in the order they were entered, on both engines.
        if (k.IsBill)
            k.DetailSql = r.Sql + QStringLiteral(" ORDER BY SH");
        // Kinds are appended in table order, so the first row is also the first entry
        // FindReportKind scans.
        kinds << k;
    }
    return kinds;
}

} // namespace

// Built on the first call and never rebuilt. References and pointers into the list stay valid
// until the program ends.
const QList<TReportKind> &ReportKinds() {
    static const QList<TReportKind> kinds = Build();
    return kinds;
}

// Linear scan in table order; the first match wins. The argument is trimmed and compared without
// case, so " btckjh " finds btCKJH. The returned pointer points into the static list.
const TReportKind *FindReportKind(const QString &name) {
    for (const TReportKind &k : ReportKinds())
        if (k.Name.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return &k;
    return nullptr;
}

// Example: appPath "app" and base 采购进货 give app/Reports/采购进货.html. QDir::filePath only joins the
// parts.
QString ReportTemplatePath(const QString &appPath, const TReportKind &kind) {
    // Kinds with an empty base, such as btNotGet, get an empty string rather than a path ending in
    // Reports/.html.
    if (kind.TemplateBase.isEmpty())
        return {};
    return QDir(appPath).filePath(QStringLiteral("Reports/") + kind.TemplateBase + QStringLiteral(".html"));
}
