// The module catalogue: a sound tree for the operator page, menu rows that MenuPop can match,
// and guarded controls below the entries whose pages ask for them.

#include "catalogue/TFunModuleCatalogue.h"
#include "catalogue/TSchema.h"

#include <QHash>
#include <QSet>
#include <QtTest>

#include <algorithm>

namespace {

// Linear scan by MainKey that returns nullptr when no row matches. That is always the case for
// UpKey 0, since keysFormOneTree requires positive keys.
const TFunModuleRow *FindRow(int mainKey) {
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.MainKey == mainKey)
            return &r;
    return nullptr;
}

// The menu row of that name, compared without regard to case as MenuPop does.
const TFunModuleRow *FindMenuRow(const QString &name) {
    // Only rows with IfForm 1 count, so a control with the same name is never returned. The first
    // match wins.
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.IfForm == 1 && r.ModuleEnName.compare(name, Qt::CaseInsensitive) == 0)
            return &r;
    return nullptr;
}

// What ModuleIfTrue sees: the rows whose UpKey is the MainKey of the named entry.
QList<TFunModuleRow> ChildrenOf(const QString &entryName) {
    QList<TFunModuleRow> children;
    const TFunModuleRow *entry = FindMenuRow(entryName);
    // When no menu row has the name, the result is an empty list, the same as for an entry without
    // children, so callers cannot tell the two apart.
    if (!entry)
        return children;
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.UpKey == entry->MainKey)
            children.append(r);
    return children;
}

// Holds every UpKey in use, including 0 from the headings. Any MainKey in this set has at least
// one row below it.
QSet<int> KeysWithChildren() {
    QSet<int> keys;
    for (const TFunModuleRow &r : FunModuleCatalogue())
        keys.insert(r.UpKey);
    return keys;
}

} // namespace

class TestFunModuleCatalogue : public QObject {
    Q_OBJECT

private slots:
    void keysFormOneTree();
    void rightsTreeLoadsInUpKeyOrder();
    void namesAndCaptions();
    void ifFormSeparatesMenuRowsFromControls();
    void guardedPagesAreTheOnesThatAskForRights();
    void menuEntries_data();
    void menuEntries();
    void guardedControls_data();
    void guardedControls();
};

// Runs two passes. The first requires positive, unique MainKeys and records each row's position.
// The second requires every nonzero UpKey to name a row placed earlier. Because each parent comes
// before its child, following UpKey from any row reaches a heading without a cycle.
void TestFunModuleCatalogue::keysFormOneTree() {
    const QList<TFunModuleRow> &rows = FunModuleCatalogue();
    QVERIFY(!rows.isEmpty());

    // Maps each MainKey to its position in the list, which the second pass compares.
    QHash<int, qsizetype> indexOfKey;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TFunModuleRow &r = rows[i];
        QVERIFY2(r.MainKey > 0, qPrintable(r.ModuleEnName));
        QVERIFY2(!indexOfKey.contains(r.MainKey),
                 qPrintable(QStringLiteral("MainKey %1 twice").arg(r.MainKey)));
        indexOfKey.insert(r.MainKey, i);
    }
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const TFunModuleRow &r = rows[i];
        if (r.UpKey == 0)
            continue;
        QVERIFY2(indexOfKey.contains(r.UpKey),
                 qPrintable(QStringLiteral("%1: no row %2").arg(r.ModuleEnName).arg(r.UpKey)));
        // For example, a row at position 4 with UpKey 12 passes only if the row with MainKey 12
        // sits at position 0 to 3.
        QVERIFY2(indexOfKey.value(r.UpKey) < i,
                 qPrintable(r.ModuleEnName + QStringLiteral(" before its parent")));
    }
}

// The operator page adds nodes in "ORDER BY UpKey" order and hangs each one below a node it has
// already added. Rows with equal UpKey come in no particular order, so they are fed backwards.
void TestFunModuleCatalogue::rightsTreeLoadsInUpKeyOrder() {
    // Works on a copy, so the catalogue itself is not reordered.
    QList<TFunModuleRow> rows = FunModuleCatalogue();
    std::reverse(rows.begin(), rows.end());
    // stable_sort keeps the reversed order among rows with equal UpKey. A row passes only if its
    // parent's own UpKey is smaller than its own: a row below key 12 whose parent hangs below key
    // 30 is fed first and fails.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const TFunModuleRow &a, const TFunModuleRow &b) { return a.UpKey < b.UpKey; });
    // Keys of the nodes already placed in the tree. Headings (UpKey 0) need no parent.
    QSet<int> added;
    for (const TFunModuleRow &r : rows) {
        if (r.UpKey != 0)
            QVERIFY2(added.contains(r.UpKey),
                     qPrintable(r.ModuleEnName + QStringLiteral(" comes before its parent")));
        added.insert(r.MainKey);
    }
}

void TestFunModuleCatalogue::namesAndCaptions() {
    // The column widths come from the schema of the ZlFunModule table, so names and captions that
    // pass here fit the stored columns.
    const TTableDef *table = TSchema::FindTable(QStringLiteral("ZlFunModule"));
    QVERIFY(table);
    const TColumnDef *nameColumn = table->Column(QStringLiteral("ModuleEnName"));
    const TColumnDef *captionColumn = table->Column(QStringLiteral("ModuleChName"));
    QVERIFY(nameColumn && captionColumn);

    QSet<QString> menuNames;
    QSet<QPair<int, QString>> namesBelowParent;
    for (const TFunModuleRow &r : FunModuleCatalogue()) {
        const QString what = QStringLiteral("%1 (%2)").arg(r.ModuleEnName).arg(r.MainKey);
        // Rights are matched on trimmed names, so stray blanks would make a right unreachable.
        QVERIFY2(!r.ModuleEnName.isEmpty() && r.ModuleEnName == r.ModuleEnName.trimmed(), qPrintable(what));
        QVERIFY2(!r.ModuleChName.isEmpty() && r.ModuleChName == r.ModuleChName.trimmed(), qPrintable(what));
        // Names may not contain an apostrophe.
        QVERIFY2(!r.ModuleEnName.contains(QLatin1Char('\'')), qPrintable(what));
        // Width is compared with QString::size, which counts UTF-16 units, so each Chinese caption
        // character counts once.
        QVERIFY2(r.ModuleEnName.size() <= nameColumn->Width, qPrintable(what));
        QVERIFY2(r.ModuleChName.size() <= captionColumn->Width, qPrintable(what));

        // Lowercasing makes names that differ only in case collide, such as "mmCKInfo" and
        // "mmCkInfo".
        const QString folded = r.ModuleEnName.toLower();
        // The pair (UpKey, folded name) must be unique, so two controls named btnAdd may exist
        // only below different entries.
        QVERIFY2(!namesBelowParent.contains({r.UpKey, folded}),
                 qPrintable(what + QStringLiteral(" twice in one parent")));
        namesBelowParent.insert({r.UpKey, folded});
        // MenuPop and ModuleIfTrue look a menu row up by its name alone.
        if (r.IfForm == 1) {
            QVERIFY2(!menuNames.contains(folded), qPrintable(what + QStringLiteral(" names two menu rows")));
            menuNames.insert(folded);
        }
    }
}

// Requires every IfForm to be 0 or 1 and every heading to be a menu row. A control (IfForm 0) must
// sit directly below a menu row and have no children of its own, so controls are always leaves.
void TestFunModuleCatalogue::ifFormSeparatesMenuRowsFromControls() {
    const QSet<int> parents = KeysWithChildren();
    for (const TFunModuleRow &r : FunModuleCatalogue()) {
        const QString what = r.ModuleEnName;
        QVERIFY2(r.IfForm == 0 || r.IfForm == 1, qPrintable(what));
        if (r.UpKey == 0)
            QVERIFY2(r.IfForm == 1, qPrintable(what + QStringLiteral(": a heading is a menu row")));
        if (r.IfForm == 0) {
            const TFunModuleRow *parent = FindRow(r.UpKey);
            QVERIFY2(parent && parent->IfForm == 1,
                     qPrintable(what + QStringLiteral(": a control sits below an entry")));
            QVERIFY2(!parents.contains(r.MainKey),
                     qPrintable(what + QStringLiteral(": a control has no children")));
        }
    }
}

// Every page that applies rights finds its controls below its entry; entries whose pages never
// apply rights carry no controls, which the operator could tick without effect. Leaving a page
// or moving in its list is never guarded.
void TestFunModuleCatalogue::guardedPagesAreTheOnesThatAskForRights() {
    // The entry names these pages pass when they are shown (the warehouse page spells its entry
    // "mmCKInfo", the menu "mmCkInfo": the lookup ignores case).
    const QStringList guardedPages = {
        QStringLiteral("mmBank"),    QStringLiteral("mmBankView"), QStringLiteral("mmCKDB"),
        QStringLiteral("mmCKDJ"),    QStringLiteral("mmCKFK"),     QStringLiteral("mmCKInfo"),
        QStringLiteral("mmCKJH"),    QStringLiteral("mmCKTH"),     QStringLiteral("mmCustom"),
        QStringLiteral("mmEmp"),     QStringLiteral("mmFeeClass"), QStringLiteral("mmJCRK"),
        QStringLiteral("mmJHCK"),    QStringLiteral("mmJHRK"),     QStringLiteral("mmJRHC"),
        QStringLiteral("mmKCPD"),    QStringLiteral("mmLRCH"),     QStringLiteral("mmLRRK"),
        QStringLiteral("mmOperMan"), QStringLiteral("mmRKDJ"),     QStringLiteral("mmSCRK"),
        QStringLiteral("mmSRDJ"),    QStringLiteral("mmSXCH"),     QStringLiteral("mmSXSK"),
        QStringLiteral("mmSXTH"),    QStringLiteral("mmSpInfo"),   QStringLiteral("mmViewStock"),
        QStringLiteral("mmZCDJ"),    QStringLiteral("mmReorder"),
    };
    // Each listed page must exist as a menu row and have at least one child. Their MainKeys
    // collect the entries that are allowed to hold controls.
    QSet<int> guardedKeys;
    for (const QString &page : guardedPages) {
        const TFunModuleRow *entry = FindMenuRow(page);
        QVERIFY2(entry, qPrintable(page));
        QVERIFY2(!ChildrenOf(page).isEmpty(), qPrintable(page + QStringLiteral(" guards nothing")));
        guardedKeys.insert(entry->MainKey);
    }

    // Close and navigation buttons, matched without regard to case.
    const QStringList neverGuarded = {QStringLiteral("btnClose"), QStringLiteral("btnFirst"),
                                      QStringLiteral("btnUp"), QStringLiteral("btnNext"),
                                      QStringLiteral("btnLast")};
    for (const TFunModuleRow &r : FunModuleCatalogue()) {
        if (r.IfForm != 0)
            continue;
        // A control below any entry missing from the list fails, and so does a control named like
        // one of the navigation buttons.
        QVERIFY2(guardedKeys.contains(r.UpKey),
                 qPrintable(r.ModuleEnName + QStringLiteral(" below an entry whose pages apply no rights")));
        QVERIFY2(!neverGuarded.contains(r.ModuleEnName, Qt::CaseInsensitive), qPrintable(r.ModuleEnName));
    }
}

// The data tag is the exact module name, parent is the parent row's exact name (empty for
// headings), and caption is the exact ModuleChName.
void TestFunModuleCatalogue::menuEntries_data() {
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");

    // The name becomes the row's data tag, which menuEntries reads back through currentDataTag.
    const auto add = [](const char *parent, const char *name, const char *caption) {
        QTest::newRow(name) << QString::fromUtf8(parent) << QString::fromUtf8(caption);
    };
    // The headings are the roots of the tree.
    for (const auto &[name, caption] : {std::pair{"N38", "【系统管理】"},
                                        {"N15", "【基础资料】"},
                                        {"N7", "【出库管理】"},
                                        {"N20", "【入库管理】"},
                                        {"N31", "【仓库管理】"},
                                        {"N6", "【财务管理】"},
                                        {"N8", "【报表中心】"},
                                        {"N57", "【系统帮助】"}})
        add("", name, caption);

    add("N38", "mmSysSet", "系统参数设置");
    add("N38", "mmNetConn", "服务器连接设置");
    add("N38", "mmOperMan", "系统操作员管理");
    add("N38", "mmModWen", "修改密码提示问题");
    add("N38", "mmModPas", "修改当前操作员密码");
    add("N38", "mmBackup", "备份当前账套数据");
    add("N38", "mmRest", "恢复旧的账套数据");
    // The doubled backslash in the literal is a single backslash in the stored caption, here and
    // in mmClean's caption.
    add("N38", "mmReBuildData", "维护\\整理当前账套");
    add("N38", "mmClean", "系统初始化\\清除系统所有数据");
    add("N38", "mmClose", "关闭当前打开的所有页面");
    add("N38", "mmOut", "退出系统");
    add("N15", "mmEmpClass", "公司部门管理");
    add("N15", "mmEmp", "公司职员信息管理");
    add("N15", "mmCustomClass", "客户,供应商分类");
    add("N15", "mmCustom", "客户,供应商资料管理");
    add("N15", "mmSpClass", "货品分类管理");
    add("N15", "mmPinPai", "货品品牌管理");
    add("N15", "mmkg", "货品规格管理");
    add("N15", "mmColor", "货品颜色管理");
    add("N15", "mmSpInfo", "货品基础资料管理");
    add("N15", "mmCkInfo", "仓库资料管理");
    add("N15", "mmFeeClass", "费用项目分类");
    add("N15", "mmBank", "银行帐户管理");
    add("N7", "mmSXCH", "销售提货出库管理");
    add("N7", "mmCKTH", "采购退货出库管理");
    add("N7", "mmLRCH", "物品领用出库管理");
    add("N7", "mmJHCK", "借货出库单据管理");
    add("N7", "mmJRHC", "货品借入还出管理");
    add("N7", "mmCKDJ", "其它出库单据管理");
    add("N20", "mmCKJH", "采购收货入库管理");
    add("N20", "mmSXTH", "销售退货入库管理");
    add("N20", "mmSCRK", "生产产品入库管理");
    add("N20", "mmLRRK", "领用退回入库管理");
    add("N20", "mmJHRK", "借货入库管理");
    add("N20", "mmJCRK", "货品借出还入管理");
    add("N20", "mmRKDJ", "其它入库单管理");
    add("N31", "mmCKDB", "仓库调拨单据管理");
    add("N31", "mmKCPD", "仓库盘点单据管理");
    add("N31", "mmStockWarning", "库存报警明细表");
    add("N31", "mmViewStock", "查看商品库存");
    add("N6", "mmSRDJ", "日常收入管理");
    add("N6", "mmZCDJ", "日常支出管理");
    add("N6", "mmSXSK", "销售收款单据管理");
    add("N6", "mmCKFK", "采购付款单据管理");
    add("N6", "mmYSCount", "应收客户账款对账单");
    add("N6", "mmYfCount", "应付供应商账款对账单");
    add("N6", "mmBankDetail", "银行帐户收支明细");
    add("N6", "mmBankView", "银行帐户余额查询");
    add("N8", "mmCKReport", "货品采购报表");
    add("N8", "mmSXReport", "货品销售报表");
    add("N8", "mmSCReport", "生产入库报表");
    add("N8", "mmLRReport", "物品领用报表");
    add("N8", "mmInOutDetail", "货品出入库明细报表");
    // Report entries reach three levels: heading N8, then mmCKReport, then mmGYSum below it.
    add("mmCKReport", "mmGYSum", "供应商供货汇总表");
    add("mmCKReport", "mmGYTHSum", "供应商退货汇总表");
    add("mmCKReport", "mmGYDetail", "供应商供货明细表");
    add("mmCKReport", "mmGYTHDetail", "供应商退货明细表");
    add("mmCKReport", "mmSPSum", "货品采购汇总表");
    add("mmCKReport", "mmSPTHSum", "货品退货汇总表");
    add("mmCKReport", "mmSPDetail", "货品采购明细表");
    add("mmCKReport", "mmSPTHDetail", "货品退货明细表");
    add("mmSXReport", "mmKhSXSum", "客户销售汇总表");
    add("mmSXReport", "mmKHSTSum", "客户销退汇总表");
    add("mmSXReport", "mmKhSXDetail", "客户销售明细表");
    add("mmSXReport", "mmKhStDetail", "客户销退明细表");
    add("mmSXReport", "mmSPSXSum", "货品销售汇总表");
    add("mmSXReport", "mmSPSTSum", "货品销退汇总表");
    add("mmSXReport", "mmSPSXDetail", "货品销售明细表");
    add("mmSXReport", "mmSPSTDetail", "货品销退明细表");
    add("mmSCReport", "mmDeptSCSum", "部门生产入库汇总表");
    add("mmSCReport", "mmDeptSCDetail", "部门生产入库明细表");
    add("mmSCReport", "mmSpSCSum", "货品生产入库汇总表");
    add("mmSCReport", "mmSpSCDetail", "货品生产入库明细表");
    add("mmLRReport", "mmDeptLRSum", "部门领用退回入库汇总表");
    add("mmLRReport", "mmDeptLrCKSum", "部门领用出库汇总表");
    add("mmLRReport", "mmDeptLRDetail", "部门领用退回入库明细表");
    add("mmLRReport", "mmDeptLrCKDetail", "部门领用出库明细表");
    add("mmLRReport", "mmSPLRSum", "货品领用退回入库汇总表");
    add("mmLRReport", "mmSpLrcksum", "货品领用出库汇总表");
    add("mmLRReport", "mmSpLRDetail", "货品领用退回入库明细表");
    add("mmLRReport", "mmSpLrCKDetail", "货品领用出库明细表");
    add("N57", "N40", "系统帮助手册");
    add("N57", "N3", "升级到网络版");
    add("N57", "N4", "转换到单机版");
    add("N57", "N24", "岑渥软件官方网站");
    add("N57", "N9", "岑渥软件专卖店");
    add("N57", "QQQQ1", "在线QQ咨询(本机需装QQ软件)");
    add("N57", "N26", "发送电子邮件【推荐】");
    add("N57", "N65", "关于...");
}

// The loop has no break, so among several exact matches the last one is used. Names are compared
// case-sensitively here, unlike in FindMenuRow.
void TestFunModuleCatalogue::menuEntries() {
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    const QString name = QString::fromUtf8(QTest::currentDataTag());

    const TFunModuleRow *row = nullptr;
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.ModuleEnName == name) // the menu's own spelling, exactly
            row = &r;
    QVERIFY2(row, qPrintable(name));
    // The row found must be a menu row, not a control with the same spelling.
    QCOMPARE(row->IfForm, 1);
    QCOMPARE(row->ModuleChName, caption);
    // An empty parent means a heading, which must have UpKey 0.
    if (parent.isEmpty()) {
        QCOMPARE(row->UpKey, 0);
    } else {
        const TFunModuleRow *up = FindRow(row->UpKey);
        QVERIFY(up);
        QCOMPARE(up->ModuleEnName, parent);
    }
}

// Each row's tag is "entry/control", e.g. "mmCKJH/btnAdd", so a failure names both.
void TestFunModuleCatalogue::guardedControls_data() {
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("caption"); // empty: the control is not guarded there

    const auto add = [](const char *entry, const char *control, const char *caption) {
        QTest::addRow("%s/%s", entry, control)
            << QString::fromUtf8(entry) << QString::fromUtf8(control) << QString::fromUtf8(caption);
    };
    // An empty caption turns a row into a check that the control is absent below that entry.
    const auto notGuarded = [&add](const char *entry, const char *control) { add(entry, control, ""); };
    // A bill's register toolbar and its entry window.
    add("mmCKJH", "btnAdd", "新建");
    add("mmCKJH", "btnMod", "修改");
    add("mmCKJH", "btnDel", "删除");
    add("mmCKJH", "btnView", "查看");
    add("mmCKJH", "btnSh", "审核");
    add("mmCKJH", "btnNoSh", "去审");
    add("mmCKJH", "btnPrint", "打印");
    add("mmCKJH", "btnExcel", "导出");
    add("mmCKJH", "btnSave", "保存");
    add("mmZCDJ", "btnNoSh", "去审");
    add("mmCKFK", "btnSave", "保存");
    // Master-data lists; the goods list's print button imports.
    add("mmSpInfo", "btnAdd", "新增");
    add("mmSpInfo", "btnMod", "修改");
    add("mmSpInfo", "btnDel", "删除");
    add("mmSpInfo", "btnView", "查看");
    add("mmSpInfo", "btnExcel", "导出");
    add("mmSpInfo", "btnPrint", "导入");
    add("mmCKInfo", "btnDel", "删除");
    add("mmFeeClass", "btnAdd", "新增");
    add("mmBankView", "btnExcel", "导出");
    add("mmViewStock", "btnReCount", "核算库存");
    add("mmOperMan", "btnSave", "保存权限");
    // Buttons a page hides or does not have would be rights without effect.
    notGuarded("mmFeeClass", "btnMod");
    notGuarded("mmBankView", "btnAdd");
    notGuarded("mmViewStock", "btnView");
    notGuarded("mmCustom", "btnPrint");
    notGuarded("mmCKJH", "btnRefresh");
}

// The control is looked up without regard to case and then compared exactly, so a case-only
// difference fails as a name mismatch rather than as "not below".
void TestFunModuleCatalogue::guardedControls() {
    QFETCH(QString, entry);
    QFETCH(QString, control);
    QFETCH(QString, caption);

    const QList<TFunModuleRow> children = ChildrenOf(entry);
    QVERIFY2(!children.isEmpty(), qPrintable(entry));
    const auto it = std::find_if(children.cbegin(), children.cend(), [&](const TFunModuleRow &r) {
        return r.ModuleEnName.compare(control, Qt::CaseInsensitive) == 0;
    });
    // For an unguarded control, any case variant found below the entry fails.
    if (caption.isEmpty()) {
        QVERIFY2(it == children.cend(), qPrintable(control + QStringLiteral(" guarded below ") + entry));
        return;
    }
    QVERIFY2(it != children.cend(), qPrintable(control + QStringLiteral(" not below ") + entry));
    QCOMPARE(it->ModuleEnName, control); // controls are found by their exact name
    // The child must be a control with the listed caption. The same control name carries different
    // captions on different entries, as btnAdd is 新建 below mmCKJH but 新增 below mmSpInfo.
    QCOMPARE(it->IfForm, 0);
    QCOMPARE(it->ModuleChName, caption);
}

QTEST_GUILESS_MAIN(TestFunModuleCatalogue)
#include "tst_FunModuleCatalogue.moc"
