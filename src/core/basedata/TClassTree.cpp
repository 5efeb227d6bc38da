/*
 * Reads and edits one of three fixed class tables, each a tree of rows linked by ParentID, where 0
 * marks the top level. A caller first runs a Can* check on the selected id, where a negative id
 * means nothing is selected and 0 means the top node, and then calls the matching add, modify or
 * delete. Each write passes the caller's table name through CheckedTable, checks the name against
 * the schema, and does its reads and writes inside one TTransactionGuard. It writes an operation
 * log entry before Commit and turns a TDbError into a failed TResult. Load returns the rows with
 * parents before their children, and DescendantIds walks those rows from one class down.
 */
#include "TClassTree.h"

#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../shell/TTransactionGuard.h"
#include "../datastore/TOpLog.h"
#include "../shell/Tdm.h"

#include <QHash>
#include <QSet>

namespace TClassTree {

namespace {

// Table names are never taken from the caller as they are: only these go into a statement.
const QStringList ClassTables = {QStringLiteral("ZlSpClass"), QStringLiteral("ZlCustomClass"),
                                 QStringLiteral("ZlEmployeeClass")};
const QStringList RefTables = {QStringLiteral("ZlSpInfo"), QStringLiteral("ZlCustom"),
                               QStringLiteral("ZlEmployee")};

// The caller's name is trimmed and matched without regard to case, and the listed spelling is
// returned, so only these literals are ever put into SQL; for example " zlspclass" gives
// "ZlSpClass", and an unknown name gives an empty string.
QString Pick(const QStringList &names, const QString &table) {
    for (const QString &t : names)
        if (t.compare(table.trimmed(), Qt::CaseInsensitive) == 0)
            return t;
    return {};
}

// A successful result that carries an Info message for the user.
TResult Done(const QString &text) {
    return {true, text, TMsgKind::Info};
}
// Cancelled input box or nothing to change: no message, nothing written.
TResult Nothing() {
    return {false, QString(), TMsgKind::None};
}

// The select must use the placeholder :iID; the dialect cuts the select down to its first row, and
// the result is true when that row exists.
bool HasRow(Tdm &dm, const QString &select, int id) {
    TQuery q(dm.ADOCon(), dm.Dialect().FirstRow(select));
    q.Bind("iID", id).Exec();
    return q.Next();
}

const QString SaveFailed = QStringLiteral("保存失败：");
// Another workstation may have deleted the class since this tree was loaded; writing under or
// into it would leave a row the loader cannot place.
const QString ClassGone = QStringLiteral("该分类已经不存在，请刷新分类信息。");

const QString ClassNameCaption = QStringLiteral("分类名称");

// The checks run in this order: table, blank name (which returns Nothing), schema text, and then
// the parent inside the transaction. A parentId of 0 means a top-level class, so no row is looked
// up for it.
TResult Insert(Tdm &dm, const QString &table, int parentId, const QString &name) {
    const QString t = CheckedTable(table);
    if (t.isEmpty())
        return TResult::Fail(SaveFailed + QStringLiteral("不是分类表：") + table);
    if (name.trimmed().isEmpty())
        return Nothing();
    if (TResult r = TSchema::CheckText(t, QStringLiteral("ClassName"), ClassNameCaption, name); !r)
        return r;
    try {
        TTransactionGuard guard(dm);
        if (parentId != 0 &&
            !HasRow(dm, QStringLiteral("SELECT MainID FROM ") + t + QStringLiteral(" WHERE MainID=:iID"),
                    parentId))
            return TResult::Fail(SaveFailed + ClassGone);
        TQuery(dm.ADOCon(),
               QStringLiteral("INSERT INTO ") + t + QStringLiteral("(ParentID, ClassName) VALUES (:p, :n)"))
            .Bind("p", parentId)
            .Bind("n", name) // as typed: blanks around it are kept
            .Exec();
        // The log gets the trimmed name, while the row keeps the name as typed.
        dm.WriteLog(TOpLog::Add, t, name.trimmed(), QStringLiteral("新增分类：") + name.trimmed());
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(SaveFailed + e.Text());
    }
    return Done(QStringLiteral("保存成功。"));
}

// Collects the ids in pre-order, starting with id itself; for example, with children {1:[2,3],
// 2:[4]}, an id of 1 gives 1, 2, 4, 3.
void AppendDescendants(const QHash<int, QList<int>> &children, int id, QSet<int> &seen, QStringList &out) {
    if (seen.contains(id))
        return; // a damaged table must not loop
    seen.insert(id);
    out << QString::number(id);
    for (int child : children.value(id))
        AppendDescendants(children, child, seen, out);
}

} // namespace

QString CheckedTable(const QString &table) {
    return Pick(ClassTables, table);
}

// Unlike the edit functions, a table that is not a class table throws here instead of returning a
// result.
QList<TClassRow> Load(Tdm &dm, const QString &table, QString *error) {
    const QString t = CheckedTable(table);
    if (t.isEmpty())
        throw TDbError(QStringLiteral("不是分类表：") + table);
    // Parents come before their children by the ParentID order; MainID keeps siblings in the
    // order they were created on both engines.
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT MainID, ParentID, ClassName FROM ") + t +
                              QStringLiteral(" ORDER BY ParentID, MainID"));
    q.Exec();
    QList<TClassRow> rows;
    QSet<int> met;
    while (q.Next()) {
        TClassRow r{q.Value(0).toInt(), q.Value(1).toInt(), q.Value(2).toString()};
        // A row whose parent has not been met in any earlier row ends the read: the rows before it
        // are returned and error is set, so a caller must check error and not only the list.
        if (r.ParentID != 0 && !met.contains(r.ParentID)) {
            if (error)
                *error = QStringLiteral("分类“%1”（编号%2）的上级分类（编号%3）不存在。")
                             .arg(r.ClassName)
                             .arg(r.MainID)
                             .arg(r.ParentID);
            break;
        }
        met.insert(r.MainID);
        rows << r;
    }
    return rows;
}

// The result always starts with classId, even when no row has that id; for example, 7 with no rows
// gives "7".
QString DescendantIds(const QList<TClassRow> &rows, int classId) {
    QHash<int, QList<int>> children;
    for (const TClassRow &r : rows)
        children[r.ParentID] << r.MainID;
    QSet<int> seen;
    QStringList ids;
    AppendDescendants(children, classId, seen, ids);
    return ids.join(QLatin1Char(','));
}

TResult CanAddSameLevel(int selectedId) {
    if (selectedId < 0)
        return TResult::Info(QStringLiteral("请选中一个同级的分类。"));
    if (selectedId == 0)
        return TResult::Info(QStringLiteral("当前选中的已是项级分类。。。请新增下级分类"));
    return TResult::Success();
}

TResult CanAddSubLevel(int selectedId) {
    if (selectedId < 0)
        return TResult::Info(QStringLiteral("请选中一个分类。"));
    return TResult::Success();
}

TResult CanModify(int selectedId) {
    if (selectedId < 0)
        return TResult::Info(QStringLiteral("请选择一个要修改的分类"));
    if (selectedId == 0)
        return TResult::Info(QStringLiteral("顶级分类，不能修改。。。"));
    return TResult::Success();
}

TResult CanDelete(int selectedId) {
    if (selectedId < 0)
        return TResult::Info(QStringLiteral("请选中一个待删除的分类。"));
    if (selectedId == 0)
        return TResult::Info(QStringLiteral("顶级分类不能删除。"));
    return TResult::Success();
}

// A parent of 0 or less puts the new class at the top level.
TResult AddSameLevel(Tdm &dm, const QString &table, int selectedId, int parentOfSelected,
                     const QString &name) {
    if (TResult r = CanAddSameLevel(selectedId); !r)
        return r;
    return Insert(dm, table, parentOfSelected > 0 ? parentOfSelected : 0, name);
}

TResult AddSubLevel(Tdm &dm, const QString &table, int selectedId, const QString &name) {
    if (TResult r = CanAddSubLevel(selectedId); !r)
        return r;
    return Insert(dm, table, selectedId, name);
}

TResult Modify(Tdm &dm, const QString &table, int selectedId, const QString &oldName,
               const QString &newName) {
    if (TResult r = CanModify(selectedId); !r)
        return r;
    // A blank name, or one that differs from the old name only by blanks around it, writes
    // nothing; a changed name is stored as typed, blanks included.
    if (newName.trimmed().isEmpty() || newName.trimmed() == oldName.trimmed())
        return Nothing();
    const QString t = CheckedTable(table);
    if (t.isEmpty())
        return TResult::Fail(SaveFailed + QStringLiteral("不是分类表：") + table);
    if (TResult r = TSchema::CheckText(t, QStringLiteral("ClassName"), ClassNameCaption, newName); !r)
        return r;
    try {
        TTransactionGuard guard(dm);
        TQuery q(dm.ADOCon(),
                 QStringLiteral("UPDATE ") + t + QStringLiteral(" SET ClassName=:n WHERE MainID=:iID"));
        q.Bind("n", newName).Bind("iID", selectedId).Exec();
        // No row was matched, so the class was deleted elsewhere since the tree was loaded.
        if (q.NumRowsAffected() == 0)
            return TResult::Fail(SaveFailed + ClassGone);
        dm.WriteLog(TOpLog::Edit, t, QString::number(selectedId),
                    QStringLiteral("修改分类：") + TOpLog::Change(ClassNameCaption, oldName, newName));
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(SaveFailed + e.Text());
    }
    return Done(QStringLiteral("修改成功"));
}

TResult Delete(Tdm &dm, const QString &table, const QString &refTable, int selectedId) {
    if (TResult r = CanDelete(selectedId); !r)
        return r;
    const QString failed = QStringLiteral("删除失败：");
    const QString t = CheckedTable(table);
    // Each class table has one table whose rows refer to its classes (the same place in the
    // two lists); another would let a class in use be deleted.
    const QString ref = Pick(RefTables, refTable);
    // The pairing is checked first, so a valid class table with a wrong or unknown reference table
    // reports the expected partner; for example, ZlCustomClass must come with ZlCustom.
    if (!t.isEmpty() && ref != RefTables.value(ClassTables.indexOf(t)))
        return TResult::Fail(failed + QStringLiteral("分类表 %1 的类别由 %2 引用，不是 %3。")
                                          .arg(t, RefTables.value(ClassTables.indexOf(t)), refTable));
    if (t.isEmpty() || ref.isEmpty())
        return TResult::Fail(failed + QStringLiteral("不是分类表：") + (t.isEmpty() ? table : refTable));
    try {
        // The checks and the delete in one transaction, so that they see the same rows.
        TTransactionGuard guard(dm);
        // Child classes are checked before references, so a class that has both gets the child
        // message.
        if (HasRow(dm, QStringLiteral("SELECT MainID FROM ") + t + QStringLiteral(" WHERE ParentID=:iID"),
                   selectedId))
            return TResult::Info(QStringLiteral("该类别下有子类，请删除子类再删除该类别。"));
        if (HasRow(dm, QStringLiteral("SELECT ClassID FROM ") + ref + QStringLiteral(" WHERE ClassID=:iID"),
                   selectedId))
            return TResult::Info(QStringLiteral("该类别已经被相关的资料表引用，请删除相关的资料。"));
        TQuery(dm.ADOCon(), QStringLiteral("DELETE FROM ") + t + QStringLiteral(" WHERE MainID=:iID"))
            .Bind("iID", selectedId)
            .Exec();
        dm.WriteLog(TOpLog::Delete, t, QString::number(selectedId), QStringLiteral("删除分类"));
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(failed + e.Text());
    }
    return Done(QStringLiteral("删除成功。"));
}

// classText is cleared first, so any failed check leaves it empty; on success, for example, an id
// of 12 and the text " abc " give "12)abc".
TResult ChooseClass(int selectedId, const QString &nodeText, QString &classText) {
    classText.clear();
    if (selectedId < 0 || nodeText.isEmpty())
        return TResult::Info(QStringLiteral("请选择。"));
    if (selectedId == 0)
        return TResult::Info(QStringLiteral("顶级分类不能选择。"));
    // Key-and-name texts carry no blanks, as the class field shows a stored class
    // (GetZlClassCodeAndName trims the name too).
    classText = QString::number(selectedId) + QLatin1Char(')') + nodeText.trimmed();
    return TResult::Success();
}

} // namespace TClassTree
