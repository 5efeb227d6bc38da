/*
 * Answers the rights questions of the operator page and the main window from the ZlUserModule rows
 * of one operator, where each row is a catalogue node (MainKey, UpKey) with its CanPop flag.
 * MenuRights and DeniedControls read what the running program may show. LoadTree builds the page's
 * tree, linking each node to its parent by an index into the same list. CheckPageAction decides
 * from the built-in code and the current and selected codes alone, without touching the database.
 * SaveRights writes the page's choices back inside one transaction and logs what changed.
 */
#include "TRights.h"

#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"

#include <QHash>
#include "../shell/Tdm.h"

namespace TBuiltinUser {

// The code is trimmed and compared with Code ignoring case, so " Admin " and "ADMIN" both name the
// built-in row.
bool IsAdminCode(const QString &code) {
    return code.trimmed().compare(Code, Qt::CaseInsensitive) == 0;
}

// The code is only trimmed and keeps its case, so an operator logged in as "Admin" is not the
// administrator here, although IsAdminCode takes "Admin" for the built-in row.
bool IsCurrentAdmin(const QString &currentCode) {
    return currentCode.trimmed() == Code;
}

} // namespace TBuiltinUser

// Names are keyed trimmed and lower-cased, so "Sale " and "sale" are one entry. A later Set for
// the same name replaces the earlier value.
void TMenuRights::Set(const QString &entryName, bool canPop) {
    FRights.insert(entryName.trimmed().toLower(), canPop);
}

// The name is trimmed and lowered exactly as Set does it, so the lookup finds what Set stored.
std::optional<bool> TMenuRights::Enabled(const QString &entryName) const {
    auto it = FRights.constFind(entryName.trimmed().toLower());
    if (it == FRights.constEnd())
        return std::nullopt;
    return *it;
}

namespace TRights {

namespace {

// The codes on the page are the same operator whatever their letter case, as in the database.
bool SameCode(const QString &a, const QString &b) {
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

TResult Refuse(const char *text) {
    return TResult::Warn(QString::fromUtf8(text));
}

} // namespace

// Only rows with IfForm 1 are read. CanPop 1 allows the entry and any other value denies it.
TMenuRights MenuRights(Tdm &dm, const QString &userCode) {
    TMenuRights rights;
    TQuery q(dm.ADOCon(),
             QStringLiteral("SELECT ModuleEnName, CanPop FROM ZlUserModule WHERE UserCode=:sCode AND "
                            "IfForm=:bForm"));
    q.Bind("sCode", userCode.trimmed()).Bind("bForm", 1).Exec();
    while (q.Next())
        rights.Set(q.Text("ModuleEnName"), q.Value("CanPop").toInt() == 1);
    return rights;
}

// The sub-select finds this operator's rows for the module entry. The outer query then takes this
// operator's rows whose UpKey is one of those MainKeys. The trimmed code is bound under both
// parameter names.
QStringList DeniedControls(Tdm &dm, const QString &userCode, const QString &moduleName) {
    TQuery q(
        dm.ADOCon(),
        QStringLiteral("SELECT ModuleEnName, CanPop FROM ZlUserModule WHERE UserCode=:sCode AND UpKey IN "
                       "(SELECT MainKey FROM ZlUserModule WHERE UserCode=:sCode2 AND "
                       "ModuleEnName=:sParent)"));
    const QString code = userCode.trimmed();
    q.Bind("sCode", code).Bind("sCode2", code).Bind("sParent", moduleName.trimmed()).Exec();
    QStringList denied;
    while (q.Next()) {
        const QVariant canPop = q.Value("CanPop");
        // A null CanPop is left out, so only an explicit 0 denies a control and any other value
        // lets it be used.
        if (!canPop.isNull() && canPop.toInt() == 0)
            denied << q.Text("ModuleEnName").trimmed();
    }
    return denied;
}

QList<TRightNode> LoadTree(Tdm &dm, const QString &userCode) {
    // MainKey after UpKey keeps brothers in catalogue (menu) order on every engine.
    TQuery q(dm.ADOCon(),
             QStringLiteral("SELECT MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, CanPop FROM "
                            "ZlUserModule WHERE UserCode=:sCode ORDER BY UpKey, MainKey"));
    q.Bind("sCode", userCode.trimmed()).Exec();
    QList<TRightNode> nodes;
    // Maps each MainKey to its index in nodes. A repeated MainKey points at its latest row.
    QHash<int, int> indexOfKey;
    while (q.Next()) {
        TRightNode n;
        n.MainKey = q.Value("MainKey").toInt();
        n.UpKey = q.Value("UpKey").toInt();
        n.ModuleEnName = q.Text("ModuleEnName").trimmed();
        n.ModuleChName = q.Text("ModuleChName").trimmed();
        n.IfForm = q.Value("IfForm").toInt();
        n.CanPop = q.Value("CanPop").toInt() == 1;
        // A row whose parent has not come before it stays at the top level, so that it is still
        // shown and saved.
        if (n.UpKey != 0)
            n.ParentIndex = indexOfKey.value(n.UpKey, -1);
        // The key is recorded after the parent lookup. For example, rows (MainKey 5, UpKey 0) and
        // then (MainKey 9, UpKey 5) give the second node ParentIndex 0.
        indexOfKey.insert(n.MainKey, int(nodes.size()));
        nodes.append(n);
    }
    return nodes;
}

// selectedIsCurrent needs a selection and ignores case, while currentIsAdmin needs the exact code.
// An empty selectedCode counts as neither the built-in row nor the current operator, so for
// SelectAll and ClearAll the administrator passes even without a row.
TResult CheckPageAction(TUserPageAction action, const QString &currentCode, const QString &selectedCode) {
    const bool hasSelection = !selectedCode.trimmed().isEmpty();
    const bool currentIsAdmin = TBuiltinUser::IsCurrentAdmin(currentCode);
    const bool selectedIsAdmin = TBuiltinUser::IsAdminCode(selectedCode);
    const bool selectedIsCurrent = hasSelection && SameCode(selectedCode, currentCode);

    switch (action) {
    case TUserPageAction::Modify:
        if (!hasSelection)
            return Refuse("请选中列表中的用户。");
        if (!currentIsAdmin && !selectedIsCurrent)
            return Refuse("您不是系统管理员，不能修改其它操作员信息。");
        break;
    case TUserPageAction::Delete:
        if (!hasSelection)
            return Refuse("请选择一个操作员。");
        // For Delete the administrator test comes before the row tests, so a non-administrator
        // always gets this text, even when he has selected himself.
        if (!currentIsAdmin)
            return Refuse("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
        if (selectedIsAdmin)
            return Refuse("系统内置的管理员帐号不能删除。");
        if (selectedIsCurrent)
            return Refuse("该操作员目前正在使用中。不能删除。");
        break;
    case TUserPageAction::SelectAll:
        if (!currentIsAdmin && !selectedIsCurrent)
            return Refuse("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");
        if (selectedIsAdmin)
            return Refuse("当前选中的为系统操作员，已捅有全权，不需再执行此操作。");
        break;
    case TUserPageAction::ClearAll:
        if (!currentIsAdmin && !selectedIsCurrent)
            return Refuse("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");
        if (selectedIsAdmin)
            return Refuse("系经内置的管理员帐号，不能修改权限。");
        break;
    case TUserPageAction::SaveRights:
        // With an empty selection a non-administrator gets the permission refusal below, not the
        // selection one, because selectedIsCurrent is false without a row.
        if (selectedIsAdmin)
            return Refuse("当前选中的为系统管理员，不能更改权限。");
        if (!currentIsAdmin && !selectedIsCurrent)
            return Refuse("您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。");
        // Without a row there is no one whose rights the tree shows.
        if (!hasSelection)
            return Refuse("请选中列表中的用户。");
        break;
    }
    return TResult::Success();
}

// The name is inserted between the two texts exactly as given, without trimming.
QString SaveRightsQuestion(const QString &userName) {
    return QStringLiteral("确定要更改用户：") + userName + QStringLiteral(" 的权限吗？");
}

QString DeleteUserQuestion(const QString &userName) {
    return QStringLiteral("确定要从系统中删除操作员：") + userName + QStringLiteral(" 吗？");
}

TResult SaveRights(Tdm &dm, const QString &userCode, const QList<TRightChoice> &choices) {
    // One transaction: a failure half-way must not leave the operator with half his rights.
    try {
        // The commit comes last. An exception from any query or from the log leaves the guard
        // uncommitted and is turned into the failure text.
        TTransactionGuard guard(dm);
        // The rights as they were, for the log: what the save allows and denies anew.
        QHash<int, std::pair<QString, bool>> before;
        {
            TQuery q(dm.ADOCon(), QStringLiteral("SELECT MainKey, ModuleChName, CanPop FROM ZlUserModule WHERE "
                                                 "UserCode=:sUserCode"));
            q.Bind("sUserCode", userCode.trimmed()).Exec();
            // Keyed by MainKey, each entry holds the node's Chinese name for the log and its
            // stored state.
            while (q.Next())
                before.insert(q.Value(0).toInt(), {q.Value(1).toString().trimmed(), q.Value(2).toInt() == 1});
        }
        {
            TQuery q(dm.ADOCon(),
                     QStringLiteral("UPDATE ZlUserModule SET CanPop=:iCanPop WHERE MainKey=:iMainKey AND "
                                    "UserCode=:sUserCode"));
            const QString code = userCode.trimmed();
            // One statement is rebound for each choice. A MainKey for which the operator has no
            // row changes nothing.
            for (const TRightChoice &c : choices)
                q.Bind("iCanPop", c.CanPop ? 1 : 0)
                    .Bind("iMainKey", c.MainKey)
                    .Bind("sUserCode", code)
                    .Exec();
        }
        QStringList allowed, denied;
        for (const TRightChoice &c : choices) {
            const auto was = before.constFind(c.MainKey);
            // Only choices whose stored state differs are named in the log, and choices without a
            // stored row are skipped. For example, stored false and chosen true puts the node's
            // name in allowed.
            if (was != before.constEnd() && was->second != c.CanPop)
                (c.CanPop ? allowed : denied) << was->first;
        }
        dm.WriteLog(TOpLog::Rights, QStringLiteral("ZlUserModule"), userCode.trimmed(),
                    TOpLog::Join({QStringLiteral("保存操作员权限"),
                                  allowed.isEmpty() ? QString() : QStringLiteral("允许：") + allowed.join(QStringLiteral("、")),
                                  denied.isEmpty() ? QString() : QStringLiteral("禁止：") + denied.join(QStringLiteral("、"))}));
        // The commit follows the log entry, so the updates and their log entry are kept or dropped
        // together.
        guard.Commit();
    } catch (const TDbError &) {
        return TResult::Fail(QStringLiteral("保存操作员权限失败，请重试。"));
    }
    // This info result is reached only after the commit succeeded.
    return TResult{true, QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"),
                   TMsgKind::Info};
}

} // namespace TRights
