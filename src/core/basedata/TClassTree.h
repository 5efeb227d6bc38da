#pragma once

#include "../datastore/TResult.h"

#include <QList>
#include <QString>

class Tdm;

// The class trees of goods, partners and departments (ZlSpClass, ZlCustomClass,
// ZlEmployeeClass): loading and the four changes, with their refusals and messages. The
// widget layer asks for names and shows the results.
namespace TClassTree {

struct TClassRow {
    int MainID;
    int ParentID;
    QString ClassName;
};

// Whether the name is one of the three class tables (the name in its declared spelling, or empty).
QString CheckedTable(const QString &table);

// Every row "ORDER BY ParentID"; rows whose parent was not met before them end the list with
// an error (the rows before stay). Throws TDbError for a failed query.
QList<TClassRow> Load(Tdm &dm, const QString &table, QString *error = nullptr);

// The id list of a class and all classes below it, depth first in tree order: "5,7,9,8".
QString DescendantIds(const QList<TClassRow> &rows, int classId);

// The refusals a change makes on the selection alone, before the form asks for a name (the
// changes below make them again). selectedId as below.
TResult CanAddSameLevel(int selectedId);
TResult CanAddSubLevel(int selectedId);
TResult CanModify(int selectedId);
TResult CanDelete(int selectedId);

// The four changes. selectedId: -1 no node, 0 the root, otherwise the class; parentOfSelected:
// 0 when the selected class is top-level. name: as typed (stored untrimmed); an empty or
// blank name means the input box was cancelled: nothing happens, no message.
// Success of a change is Ok with its message (kind Info); a refusal or failure is not Ok with
// its message; a cancelled or unchanged name is not Ok without a message (nothing written).
TResult AddSameLevel(Tdm &dm, const QString &table, int selectedId, int parentOfSelected,
                     const QString &name);
TResult AddSubLevel(Tdm &dm, const QString &table, int selectedId, const QString &name);
TResult Modify(Tdm &dm, const QString &table, int selectedId, const QString &oldName, const QString &newName);
TResult Delete(Tdm &dm, const QString &table, const QString &refTable, int selectedId);

// The class choice dialog's result text "12)办公用品", or a refusal.
TResult ChooseClass(int selectedId, const QString &nodeText, QString &classText);

} // namespace TClassTree
