#pragma once

#include "../datastore/TResult.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

class Tdm;

// The built-in operator and how its code is recognised.
namespace TBuiltinUser {
inline const QString Code = QStringLiteral("admin");
inline const QString Name = QStringLiteral("超级管理员");
// The selected row is the built-in operator: letter case does not matter, as in the database.
bool IsAdminCode(const QString &code);
// The logged-in operator counts as the administrator only with the code written exactly so.
bool IsCurrentAdmin(const QString &currentCode);
} // namespace TBuiltinUser

// The main-menu rows of one operator: whether each entry is allowed.
class TMenuRights {
public:
    void Set(const QString &entryName, bool canPop);
    // The right for a menu entry, its name compared without regard to case; nothing when the
    // operator has no row for it (the entry then keeps its default).
    std::optional<bool> Enabled(const QString &entryName) const;
    bool IsEmpty() const { return FRights.isEmpty(); }

private:
    QHash<QString, bool> FRights; // lower-cased name -> CanPop
};

// One node of the rights tree on the operator page.
struct TRightNode {
    int MainKey = 0;
    int UpKey = 0;
    QString ModuleEnName;
    QString ModuleChName;
    int IfForm = 0;
    bool CanPop = false;
    int ParentIndex = -1; // index of the parent node in the loaded list; -1 at the top level
};

// A node's state as the operator page saves it.
struct TRightChoice {
    int MainKey = 0;
    bool CanPop = false;
};

// The buttons of the operator page that test permissions first.
enum class TUserPageAction { Modify, Delete, SelectAll, ClearAll, SaveRights };

namespace TRights {

// The operator's main-menu rights (rows with IfForm 1). Throws TDbError.
TMenuRights MenuRights(Tdm &dm, const QString &userCode);

// The names (trimmed) of the controls of a module's forms that the operator may not use:
// the catalogue children of the module's menu entry with CanPop 0. Throws TDbError.
QStringList DeniedControls(Tdm &dm, const QString &userCode, const QString &moduleName);

// The operator's rights rows for the tree, parents before their children. Throws TDbError.
QList<TRightNode> LoadTree(Tdm &dm, const QString &userCode);

// The permission tests of the operator page, in the order of the page's rules. selectedCode is
// empty when the list has no current row. A refusal is a warning with its text.
TResult CheckPageAction(TUserPageAction action, const QString &currentCode, const QString &selectedCode);

// The questions asked after the tests pass.
QString SaveRightsQuestion(const QString &userName);
QString DeleteUserQuestion(const QString &userName);

// Writes every node's right for the operator, all or nothing. Success carries the info text.
TResult SaveRights(Tdm &dm, const QString &userCode, const QList<TRightChoice> &choices);

} // namespace TRights
