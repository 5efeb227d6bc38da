#pragma once

#include "../datastore/TResult.h"

#include <QDateTime>
#include <QList>
#include <QString>

// The main window's menu, home-page tokens, status texts and the decisions of closing and of
// switching the database kind. The menu follows the module catalogue, so the rights tree and
// the menu can never disagree about names.
namespace TMainMenu {

struct TItem {
    QString Name;    // component name: "N38", "mmCKJH"
    QString Caption; // "【系统管理】", "采购收货入库管理"
    int Level;       // 0 heading, 1 entry, 2 entry of a sub-menu
    bool Hidden;
    bool HasChildren;
};
const QList<TItem> &Items();

// What a link of the home page asks for.
enum class THomeAction { Navigate, MenuEntry, Feedback, Notepad, Calculator, MakerSite };
struct THomeTarget {
    THomeAction Action = THomeAction::Navigate;
    QString Entry; // the menu entry for MenuEntry and Feedback; the address for MakerSite
};
// The first token the address contains, in the order of the token table.
THomeTarget HomeTarget(const QString &address);
// The maker's address a menu entry opens (官方网站, 专卖店, 在线咨询); empty for other entries.
QString MakerAddressOf(const QString &entry);
// Every token of the table (the home page must use each of them).
QStringList HomeTokens();
// The refusal shown for a home-page link to an entry the operator has no right to.
QString NoRightMessage(const QString &entry);

// Status bar panels.
QString StatusAccountSet(const QString &dbName);
QString StatusOperator(const QString &code, const QString &name);
QString StatusVersion(const QString &fullVersion);
QString StatusKind(int dbType);
QString SupportContact1();
QString SupportContact2();
QString SupportContactAddress();

QString ExitQuestion();
// Switching to the network (toServer) or single-user set-up: the question, then the write.
QString SwitchQuestion(bool toServer);
TResult SwitchDatabaseKind(const QString &appPath, bool toServer);

// The automatic backup when the main window closes: a copy of the account-set file in the
// backup folder named after the moment, never overwriting.
TResult AutoBackup(const QString &appPath, const QString &dbName, const QDateTime &now);

} // namespace TMainMenu
