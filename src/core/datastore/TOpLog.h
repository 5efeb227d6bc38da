#pragma once

#include "TDialect.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The operation log (操作日志): who saved, audited, changed or deleted what, when and from which
// workstation. An entry is written on the connection of the change, inside its unit of work, so
// a change rolled back or cut off by a crash leaves no entry, and an entry never outlives its
// change. Entries are only ever added: the program neither edits nor deletes them.
namespace TOpLog {

inline const QString Table = QStringLiteral("ZlOpLog");

// The kinds, as stored and as the log page filters them.
inline const QString Add = QStringLiteral("新增");
inline const QString Edit = QStringLiteral("修改");
inline const QString Delete = QStringLiteral("删除");
inline const QString Audit = QStringLiteral("审核");
inline const QString UnAudit = QStringLiteral("反审核");
inline const QString Rights = QStringLiteral("权限");
inline const QString Login = QStringLiteral("登录");
inline const QString LoginFailed = QStringLiteral("登录失败");
inline const QString Backup = QStringLiteral("备份");
inline const QString Restore = QStringLiteral("恢复");
inline const QString Compact = QStringLiteral("压缩");
inline const QString Init = QStringLiteral("初始化");
inline const QString Recount = QStringLiteral("核算库存");
const QStringList &Kinds();

struct TEntry {
    QString Kind;
    QString Table; // what was touched: the table
    QString Key;   // its code or key
    QString Text;  // a short description in Chinese
};

// This workstation's name as entries record it.
QString HostName();
// Adds one entry for the operator. The time is the server's on the server (workstations' clocks
// differ) and the program's clock on the file. Texts longer than their columns are cut, so a
// long description never refuses the change it describes. Throws TDbError.
void Write(const QSqlDatabase &db, const TDialect &dialect, const QString &userCode, const TEntry &entry);

// "标签：旧→新" for a changed value; empty when the two are the same.
QString Change(const QString &caption, const QString &before, const QString &after);
// The non-empty parts joined with "；".
QString Join(const QStringList &parts);

} // namespace TOpLog
