/*
 * Builds the main window's menu once from the module catalogue, maps home-page link addresses to
 * menu entries or actions through an ordered token table, and composes the status-bar texts,
 * questions and results. Items computes its list on the first call and every later call returns
 * that same list. HomeTarget scans Tokens from front to back and turns maker-site entries into
 * addresses through MakerAddressOf. HomeTokens lists the same table in the same order.
 * SwitchDatabaseKind and AutoBackup do the file work of switching the database kind and of the
 * closing backup, and report through TResult.
 */
#include "TMainMenu.h"

#include "../catalogue/TFunModuleCatalogue.h"
#include "../datastore/TFileSafety.h"
#include "../datastore/TGlobals.h"
#include "../datastore/TIniFile.h"
#include "TMaker.h"
#include "TSysSetIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

namespace TMainMenu {

// Two passes over the catalogue. The first marks every UpKey of a form row as a parent; the second
// gives each form row a level from its parent's. This relies on a parent coming before its
// children in catalogue order: an unseen parent reads as level 0, so its child gets level 1.
const QList<TItem> &Items() {
    static const QList<TItem> items = [] {
        // Stored in lower case because each name is lowered before the lookup, so "mmBank" and
        // "MMBANK" are both hidden.
        static const QSet<QString> hidden = {"n6", "mmfeeclass", "mmbank", "n9"};
        QList<TItem> list;
        QHash<int, int> levelOf; // MainKey -> level of the menu rows
        QSet<int> parents;
        // Only form rows count as children, so a row whose sub-rows are all non-form gets
        // HasChildren false.
        for (const TFunModuleRow &r : FunModuleCatalogue())
            if (r.IfForm == 1 && r.UpKey != 0)
                parents.insert(r.UpKey);
        for (const TFunModuleRow &r : FunModuleCatalogue()) {
            if (r.IfForm != 1)
                continue;
            // Example: a heading with MainKey 10 and UpKey 0 gets level 0; a row with UpKey 10
            // gets 1; a row under that one gets 2.
            const int level = r.UpKey == 0 ? 0 : levelOf.value(r.UpKey) + 1;
            levelOf.insert(r.MainKey, level);
            list.append({r.ModuleEnName, r.ModuleChName, level, hidden.contains(r.ModuleEnName.toLower()),
                         parents.contains(r.MainKey)});
        }
        return list;
    }();
    return items;
}

namespace {
struct TToken {
    const char *Token;
    const char *Entry;
    // Table rows that give only token and entry open a menu entry.
    THomeAction Action = THomeAction::MenuEntry;
};

// Tested in this order; the first token the address contains wins.
const TToken Tokens[] = {
    {"$ckdb$", "mmCKDB"},
    {"$out$", "mmOut"},
    {"$zlbank$", "mmBank"},
    {"$zlpinpai$", "mmPinPai"},
    {"$zlkg$", "mmkg"},
    {"$zlcolor$", "mmColor"},
    {"$zlemployeeclass$", "mmEmpClass"},
    {"$zlcustomclass$", "mmCustomClass"},
    {"$zlspclass$", "mmSpClass"},
    {"$zlfeeclass$", "mmFeeClass"},
    {"$zlckinfo$", "mmCkInfo"},
    {"$zlemployee$", "mmEmp"},
    {"$zlcustom$", "mmCustom"},
    {"$zlspinfo$", "mmSpInfo"},
    {"$ckjh$", "mmCKJH"},
    {"$ckth$", "mmCKTH"},
    {"$sxch$", "mmSXCH"},
    {"$sxth$", "mmSXTH"},
    {"$sprk$", "mmRKDJ"},
    {"$spck$", "mmCKDJ"},
    {"$kcpd$", "mmKCPD"},
    {"$viewstock$", "mmViewStock"},
    {"$srdj$", "mmSRDJ"},
    {"$zcdj$", "mmZCDJ"},
    {"$jhfk$", "mmCKFK"},
    {"$sxsk$", "mmSXSK"},
    {"$operMan$", "mmOperMan"},
    {"$sysset$", "mmSysSet"},
    {"$redb$", "mmRest"},
    {"$bakdb$", "mmBackup"},
    // $ysmoney$ and $yfmoney$ (the statements of account, mmYSCount and mmYfCount) join the table
    // and the home page with their pages: a link that opens nothing is not shown.
    {"$spinout$", "mmInOutDetail"},
    {"$qtrkdetail$", "mmSPRKDetail"},
    {"$qtckdetail$", "mmSPCKDetail"},
    {"$kcpddetail$", "mmKCPDDetail"},
    {"$sxskdetail$", "mmSXSKDetail"},
    {"$srdjdetail$", "mmSRDJDetail"},
    {"$zcdjdetail$", "mmZCDJDetail"},
    // The account pages of the hidden finance menu, reached from the home page as its bills are.
    {"$bankview$", "mmBankView"},
    {"$bankdetail$", "mmBankDetail"},
    {"sub7.html", "mmOut"},
    {"$linkqz$", "N26", THomeAction::Feedback},
    {"$help$", "N40"}, // 使用说明: the manual, as the help menu opens it
    {"$notedpad$", "", THomeAction::Notepad},
    {"$cale$", "", THomeAction::Calculator},
    {"$scrk$", "mmSCRK"},
    {"$lrrk$", "mmLRRK"},
    {"$jhrk$", "mmJHRK"},
    {"$jchr$", "mmJCRK"},
    {"$gyghsum$", "mmGYSum"},
    {"$gyghdetail$", "mmGYDetail"},
    {"$spcksum$", "mmSPSum"},
    {"$spckdetail$", "mmSPDetail"},
    {"$deptscrksum$", "mmDeptSCSum"},
    {"$deptscrkdetail$", "mmDeptSCDetail"},
    {"$lrrksum$", "mmSPLRSum"},
    {"$lrrkdetail$", "mmSpLRDetail"},
    {"$lrch$", "mmLRCH"},
    {"$jhch$", "mmJHCK"},
    {"$jrhc$", "mmJRHC"},
    {"$khsxsum$", "mmKhSXSum"},
    {"$khsxdetail$", "mmKhSXDetail"},
    {"$spsxsum$", "mmSPSXSum"},
    {"$spsxdetail$", "mmSPSXDetail"},
    {"$deptlrsum$", "mmDeptLrCKSum"},
    {"$deptlrdetail$", "mmDeptLrCKDetail"},
    {"$splrsum$", "mmSpLrcksum"},
    {"$splrdetail$", "mmSpLrCKDetail"},
    {"$gythsum$", "mmGYTHSum"},
    {"$gythdetail$", "mmGYTHDetail"},
    {"$khstsum$", "mmKHSTSum"},
    {"$spstsum$", "mmSPSTSum"},
    {"$spscrksum$", "mmSpSCSum"},
    // The owner's figures.
    {"$mlsp$", "mmMLSp"},
    {"$mlkh$", "mmMLKh"},
    {"$mlman$", "mmMLMan"},
    {"$mlmonth$", "mmMLMonth"},
    {"$stockmoneyck$", "mmStockMoneyCK"},
    {"$stockmoneyclass$", "mmStockMoneyClass"},
    {"$reorder$", "mmReorder"},
    {"$ageysbill$", "mmAgeYSBill"},
    {"$ageyfbill$", "mmAgeYFBill"},
    {"$ageys$", "mmAgeYS"},
    {"$ageyf$", "mmAgeYF"},
    {"$dzys$", "mmDZYS"},
    {"$dzyf$", "mmDZYF"},
    // The maker's own pages.
    {"$homepage$", "N24", THomeAction::MakerSite},
    {"$shop$", "N9", THomeAction::MakerSite},
    {"$qq$", "QQQQ1", THomeAction::MakerSite},
};
} // namespace

// Matching ignores case, so "n24" gives the web address. Any other entry gives an empty text.
QString MakerAddressOf(const QString &entry) {
    if (entry.compare(QLatin1String("N24"), Qt::CaseInsensitive) == 0)
        return TMaker::WebAddress;
    if (entry.compare(QLatin1String("N9"), Qt::CaseInsensitive) == 0)
        return TMaker::ShopAddress;
    if (entry.compare(QLatin1String("QQQQ1"), Qt::CaseInsensitive) == 0)
        return TMaker::ChatAddress;
    return {};
}

// For MakerSite the returned Entry is the maker's address, not the entry name: "$qq$" gives the
// chat address. Notepad and Calculator carry an empty Entry.
THomeTarget HomeTarget(const QString &address) {
    for (const TToken &t : Tokens) {
        // Link addresses may arrive percent-encoded or with their case changed by the browser.
        if (address.contains(QLatin1String(t.Token), Qt::CaseInsensitive))
            return {t.Action, t.Action == THomeAction::MakerSite ? MakerAddressOf(QLatin1String(t.Entry))
                                                                 : QString::fromLatin1(t.Entry)};
    }
    // No token matched: Navigate with an empty Entry.
    return {};
}

// The order is the table's, which is also the order HomeTarget tests in.
QStringList HomeTokens() {
    QStringList l;
    for (const TToken &t : Tokens)
        l << QString::fromLatin1(t.Token);
    return l;
}

// mmCustomClass, in any letter case, gets the refusal without the closing full stop; every other
// entry gets it with one.
QString NoRightMessage(const QString &entry) {
    return entry.compare(QLatin1String("mmCustomClass"), Qt::CaseInsensitive) == 0 ? QStringLiteral("没有分配此权限")
                                                                                   : QStringLiteral("没有分配此权限。");
}

QString StatusAccountSet(const QString &dbName) { return QStringLiteral("当前帐套：") + dbName; }
QString StatusOperator(const QString &code, const QString &name) {
    return QStringLiteral("操作员：[") + code + QStringLiteral("]") + name;
}
QString StatusVersion(const QString &fullVersion) { return QStringLiteral("程序版本号：") + fullVersion; }
// Any dbType other than DBTypeAccess counts as the network version.
QString StatusKind(int dbType) { return dbType == DBTypeAccess ? QStringLiteral("单机版") : QStringLiteral("网络版"); }
QString SupportContact1() { return QStringLiteral("技术支持：") + TMaker::SupportMail; }
QString SupportContact2() { return QStringLiteral("在线服务：") + TMaker::WebAddress; }
QString SupportContactAddress() { return QStringLiteral("mailto:") + TMaker::SupportMail; }

QString ExitQuestion() { return QStringLiteral("是否真的要退出岑渥仓库管理软件？"); }

QString SwitchQuestion(bool toServer) {
    return toServer ? QStringLiteral("提示：升级到网络版之前请您确认是否已经联系了岑渥软件并获得了网络版服务器端管理程序,"
                                     "是否现在就升级？")
                    : QStringLiteral("提示：转换到单机版后数据不会自动同步，需重新录入，是否现在就转换？");
}

// Only DBType in the system section of SysSet.ini under appPath is written. Nothing else changes
// here, which is why the success text asks for a restart.
TResult SwitchDatabaseKind(const QString &appPath, bool toServer) {
    TIniFile ini(TSysSetIni::PathIn(appPath));
    if (!ini.WriteInteger(TSysSetIni::SecSys, QStringLiteral("DBType"), toServer ? DBTypeServer : DBTypeAccess))
        return TResult::Fail(QStringLiteral("写入配置文件 SysSet.ini 失败，请检查程序文件夹是否可写。"));
    // The success carries an Info message for the caller to show.
    return {true,
            toServer ? QStringLiteral("已成功升级到网络版，请重新启动软件。")
                     : QStringLiteral("已成功转换为单机版，请重新启动软件。"),
            TMsgKind::Info};
}

// appPath must end in '/', as Resolve returns it. Example: dbName " 默认账套 " is trimmed, so the
// source is appPath + "data/默认账套.MDB" and the target is appPath + "Backup/" + the moment as
// yyyy-MM-dd hh_mm_ss + ".MDB".
TResult AutoBackup(const QString &appPath, const QString &dbName, const QDateTime &now) {
    const QString source = appPath + QStringLiteral("data/") + dbName.trimmed() + QStringLiteral(".MDB");
    const QString target =
        appPath + QStringLiteral("Backup/") + now.toString(QStringLiteral("yyyy-MM-dd hh_mm_ss")) + QStringLiteral(".MDB");
    const TResult failed = TResult::Warn(QStringLiteral("提示：自动备份帐套失败，请手工备份。"));
    // A missing Backup folder or an existing target gives the warning; nothing is ever
    // overwritten. A second backup within the same second therefore warns.
    if (!QFileInfo(appPath + QStringLiteral("Backup")).isDir() || QFileInfo::exists(target))
        return failed;
    // Any non-empty text from the copy counts as failure, and that text is dropped in favour of
    // the general warning.
    if (!TFileSafety::CopyToNewFile(source, target).isEmpty())
        return failed;
    return TResult::Success();
}

} // namespace TMainMenu
