#include "TFunModuleCatalogue.h"

#include <QtGlobal>

#include <iterator>

// The catalogue mirrors the main menu: the headings are the top-level rows (UpKey 0), the menu
// entries hang below their heading (report entries below their sub-menu), and under each entry
// whose pages guard controls come the names of those controls. The operator page shows this
// tree as it is, so an administrator finds every right where the menu shows the function.
//
// MainKey is the parent's MainKey times 100 plus the position below the parent (headings 1 to
// 8, entries 101, 102, ..., controls 40101, ...). Every key is therefore larger than its UpKey,
// which is what loading the rights tree "ORDER BY UpKey" needs to meet each parent before its
// children, and the keys of existing rows stay put when a row is added at the end of a parent.
// Rights rows of operators refer to these keys: never renumber a row that has shipped.

namespace {

constexpr int KeyStep = 100;

// IfForm: 1 for the rows of the main menu (MenuPop reads them), 0 for controls inside a form.
constexpr int MenuRow = 1;
constexpr int ControlRow = 0;

// Which controls the pages of a menu entry guard (ModuleIfTrue of the entry's name).
enum class TGuard {
    None,
    BaseInfo,    // master-data list page: toolbar with the common buttons shown
    Goods,       // the goods list, whose print button imports goods
    FeeItems,    // the fee item list, where 修改 is hidden
    BankBalance, // the account balance page: only export acts
    StockView,   // the stock view with its recount
    Reorder,     // the reorder suggestion, which makes purchase receipts
    Operators,   // the operator page
    Bill         // a bill register and the bill's entry window, both guarded by the same entry
};

struct TControlDef {
    const char *Name;
    const char *Caption;
};

// Only controls that act are guarded. Moving in a list, refreshing it and leaving the page stay
// open to everyone who may open the page: guarding them protects nothing and could lock an
// operator inside a page.
constexpr TControlDef BaseInfoControls[] = {
    {"btnAdd", "新增"}, {"btnMod", "修改"}, {"btnDel", "删除"}, {"btnView", "查看"}, {"btnExcel", "导出"},
};
constexpr TControlDef GoodsExtraControls[] = {{"btnPrint", "导入"}};
constexpr TControlDef BankBalanceControls[] = {{"btnExcel", "导出"}};
constexpr TControlDef StockViewControls[] = {
    {"btnExcel", "导出"}, {"btnPrint", "打印"}, {"btnReCount", "核算库存"}};
constexpr TControlDef ReorderControls[] = {
    {"btnExcel", "导出"}, {"btnPrint", "打印"}, {"btnMakeBill", "生成采购入库单"}};
constexpr TControlDef OperatorControls[] = {
    {"btnAdd", "新建"},      {"btnMod", "修改"},    {"btnDel", "删除"},
    {"btnSave", "保存权限"}, {"btnSelAll", "全选"}, {"btnClearAll", "全清"},
};
// The register's toolbar and the entry window share btnAdd, btnPrint and btnSh (one name, one
// right on both windows); btnSave exists only in the entry window.
constexpr TControlDef BillControls[] = {
    {"btnAdd", "新建"},   {"btnMod", "修改"}, {"btnDel", "删除"},  {"btnView", "查看"}, {"btnExcel", "导出"},
    {"btnPrint", "打印"}, {"btnSh", "审核"},  {"btnNoSh", "去审"}, {"btnSave", "保存"},
};

QList<TControlDef> GuardedControls(TGuard guard) {
    const auto of = [](const auto &array) { return QList<TControlDef>(std::begin(array), std::end(array)); };
    switch (guard) {
    case TGuard::None:
        return {};
    case TGuard::BaseInfo:
        return of(BaseInfoControls);
    case TGuard::Goods:
        return of(BaseInfoControls) + of(GoodsExtraControls);
    case TGuard::FeeItems: {
        QList<TControlDef> l = of(BaseInfoControls);
        l.removeIf([](const TControlDef &c) { return qstrcmp(c.Name, "btnMod") == 0; });
        return l;
    }
    case TGuard::BankBalance:
        return of(BankBalanceControls);
    case TGuard::StockView:
        return of(StockViewControls);
    case TGuard::Reorder:
        return of(ReorderControls);
    case TGuard::Operators:
        return of(OperatorControls);
    case TGuard::Bill:
        return of(BillControls);
    }
    return {};
}

// The main menu in menu order: level 0 a heading, 1 an entry, 2 an entry of a sub-menu. Hidden
// headings and entries are listed too: their pages still apply rights, and the home page can
// reach the entries of a hidden heading.
struct TMenuDef {
    int Level;
    const char *Name;
    const char *Caption;
    TGuard Guard = TGuard::None;
    // A row added to a parent that has shipped, shown before rows that were there already: its
    // own position, after theirs, so that their keys (and the operators' rights) stay put.
    int Position = 0;
};

constexpr TMenuDef Menu[] = {
    {0, "N38", "【系统管理】"},
    {1, "mmSysSet", "系统参数设置"},
    {1, "mmNetConn", "服务器连接设置"},
    {1, "mmOperMan", "系统操作员管理", TGuard::Operators},
    {1, "mmModWen", "修改密码提示问题"},
    {1, "mmModPas", "修改当前操作员密码"},
    {1, "mmBackup", "备份当前账套数据"},
    {1, "mmRest", "恢复旧的账套数据"},
    {1, "mmReBuildData", "维护\\整理当前账套"},
    {1, "mmClean", "系统初始化\\清除系统所有数据"},
    {1, "mmOpLog", "操作日志", TGuard::None, 12},
    {1, "mmClose", "关闭当前打开的所有页面"},
    {1, "mmOut", "退出系统"},

    {0, "N15", "【基础资料】"},
    {1, "mmEmpClass", "公司部门管理"},
    {1, "mmEmp", "公司职员信息管理", TGuard::BaseInfo},
    {1, "mmCustomClass", "客户,供应商分类"},
    {1, "mmCustom", "客户,供应商资料管理", TGuard::BaseInfo},
    {1, "mmSpClass", "货品分类管理"},
    {1, "mmPinPai", "货品品牌管理"},
    {1, "mmkg", "货品规格管理"},
    {1, "mmColor", "货品颜色管理"},
    {1, "mmSpInfo", "货品基础资料管理", TGuard::Goods},
    {1, "mmCkInfo", "仓库资料管理", TGuard::BaseInfo},
    {1, "mmFeeClass", "费用项目分类", TGuard::FeeItems},
    {1, "mmBank", "银行帐户管理", TGuard::BaseInfo},

    {0, "N7", "【出库管理】"},
    {1, "mmSXCH", "销售提货出库管理", TGuard::Bill},
    {1, "mmCKTH", "采购退货出库管理", TGuard::Bill},
    {1, "mmLRCH", "物品领用出库管理", TGuard::Bill},
    {1, "mmJHCK", "借货出库单据管理", TGuard::Bill},
    {1, "mmJRHC", "货品借入还出管理", TGuard::Bill},
    {1, "mmCKDJ", "其它出库单据管理", TGuard::Bill},

    {0, "N20", "【入库管理】"},
    {1, "mmCKJH", "采购收货入库管理", TGuard::Bill},
    {1, "mmSXTH", "销售退货入库管理", TGuard::Bill},
    {1, "mmSCRK", "生产产品入库管理", TGuard::Bill},
    {1, "mmLRRK", "领用退回入库管理", TGuard::Bill},
    {1, "mmJHRK", "借货入库管理", TGuard::Bill},
    {1, "mmJCRK", "货品借出还入管理", TGuard::Bill},
    {1, "mmRKDJ", "其它入库单管理", TGuard::Bill},

    {0, "N31", "【仓库管理】"},
    {1, "mmCKDB", "仓库调拨单据管理", TGuard::Bill},
    {1, "mmKCPD", "仓库盘点单据管理", TGuard::Bill},
    {1, "mmStockWarning", "库存报警明细表"},
    {1, "mmViewStock", "查看商品库存", TGuard::StockView},
    {1, "mmStockMoneyCK", "库存金额汇总(按仓库)"},
    {1, "mmStockMoneyClass", "库存金额汇总(按货品分类)"},
    {1, "mmReorder", "补货建议", TGuard::Reorder},

    {0, "N6", "【财务管理】"},
    {1, "mmSRDJ", "日常收入管理", TGuard::Bill},
    {1, "mmZCDJ", "日常支出管理", TGuard::Bill},
    {1, "mmSXSK", "销售收款单据管理", TGuard::Bill},
    {1, "mmCKFK", "采购付款单据管理", TGuard::Bill},
    {1, "mmYSCount", "应收客户账款对账单"},
    {1, "mmYfCount", "应付供应商账款对账单"},
    {1, "mmBankDetail", "银行帐户收支明细"},
    {1, "mmBankView", "银行帐户余额查询", TGuard::BankBalance},

    {0, "N8", "【报表中心】"},
    {1, "mmCKReport", "货品采购报表"},
    {2, "mmGYSum", "供应商供货汇总表"},
    {2, "mmGYTHSum", "供应商退货汇总表"},
    {2, "mmGYDetail", "供应商供货明细表"},
    {2, "mmGYTHDetail", "供应商退货明细表"},
    {2, "mmSPSum", "货品采购汇总表"},
    {2, "mmSPTHSum", "货品退货汇总表"},
    {2, "mmSPDetail", "货品采购明细表"},
    {2, "mmSPTHDetail", "货品退货明细表"},
    {1, "mmSXReport", "货品销售报表"},
    {2, "mmKhSXSum", "客户销售汇总表"},
    {2, "mmKHSTSum", "客户销退汇总表"},
    {2, "mmKhSXDetail", "客户销售明细表"},
    {2, "mmKhStDetail", "客户销退明细表"},
    {2, "mmSPSXSum", "货品销售汇总表"},
    {2, "mmSPSTSum", "货品销退汇总表"},
    {2, "mmSPSXDetail", "货品销售明细表"},
    {2, "mmSPSTDetail", "货品销退明细表"},
    {1, "mmSCReport", "生产入库报表"},
    {2, "mmDeptSCSum", "部门生产入库汇总表"},
    {2, "mmDeptSCDetail", "部门生产入库明细表"},
    {2, "mmSpSCSum", "货品生产入库汇总表"},
    {2, "mmSpSCDetail", "货品生产入库明细表"},
    {1, "mmLRReport", "物品领用报表"},
    {2, "mmDeptLRSum", "部门领用退回入库汇总表"},
    {2, "mmDeptLrCKSum", "部门领用出库汇总表"},
    {2, "mmDeptLRDetail", "部门领用退回入库明细表"},
    {2, "mmDeptLrCKDetail", "部门领用出库明细表"},
    {2, "mmSPLRSum", "货品领用退回入库汇总表"},
    {2, "mmSpLrcksum", "货品领用出库汇总表"},
    {2, "mmSpLRDetail", "货品领用退回入库明细表"},
    {2, "mmSpLrCKDetail", "货品领用出库明细表"},
    {1, "mmInOutDetail", "货品出入库明细报表"},
    {1, "mmMLReport", "毛利分析"},
    {2, "mmMLSp", "按货品毛利分析"},
    {2, "mmMLKh", "按客户毛利分析"},
    {2, "mmMLMan", "按经手人毛利分析"},
    {2, "mmMLMonth", "按月份毛利分析"},
    {1, "mmAgeReport", "往来账龄分析"},
    {2, "mmAgeYS", "应收账龄分析"},
    {2, "mmAgeYSBill", "应收账龄明细"},
    {2, "mmDZYS", "应收对账单"},
    {2, "mmAgeYF", "应付账龄分析"},
    {2, "mmAgeYFBill", "应付账龄明细"},
    {2, "mmDZYF", "应付对账单"},

    {0, "N57", "【系统帮助】"},
    {1, "N40", "系统帮助手册"},
    {1, "N3", "升级到网络版"},
    {1, "N4", "转换到单机版"},
    {1, "N24", "岑渥软件官方网站"},
    {1, "N9", "岑渥软件专卖店"},
    {1, "QQQQ1", "在线QQ咨询(本机需装QQ软件)"},
    {1, "N26", "发送电子邮件【推荐】"},
    {1, "N65", "关于..."},
};

constexpr int MaxLevel = 2;

QList<TFunModuleRow> BuildCatalogue() {
    QList<TFunModuleRow> rows;
    // Controls sit one level below their entry.
    int keyOnLevel[MaxLevel + 2] = {};    // MainKey of the last row added on each level
    int childrenBelow[MaxLevel + 3] = {}; // rows added so far below the last row of the level above

    const auto append = [&](int level, const char *name, const char *caption, int ifForm, int fixed = 0) {
        const int up = level == 0 ? 0 : keyOnLevel[level - 1];
        const int position = fixed > 0 ? fixed : ++childrenBelow[level];
        Q_ASSERT(position < KeyStep);
        const int key = up * KeyStep + position;
        rows.append({key, up, QString::fromUtf8(name), QString::fromUtf8(caption), ifForm});
        childrenBelow[level + 1] = 0;
        return key;
    };

    for (const TMenuDef &m : Menu) {
        Q_ASSERT(m.Level >= 0 && m.Level <= MaxLevel);
        keyOnLevel[m.Level] = append(m.Level, m.Name, m.Caption, MenuRow, m.Position);
        for (const TControlDef &c : GuardedControls(m.Guard))
            append(m.Level + 1, c.Name, c.Caption, ControlRow);
    }
    return rows;
}

} // namespace

const QList<TFunModuleRow> &FunModuleCatalogue() {
    static const QList<TFunModuleRow> rows = BuildCatalogue();
    return rows;
}
