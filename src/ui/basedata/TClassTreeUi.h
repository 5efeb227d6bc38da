#pragma once

#include <QString>

class QTreeWidget;
class QTreeWidgetItem;

// Class trees in a tree widget: the root "所有类别" (no class) and one node per class carrying
// its MainID (Qt::UserRole) and name.
void ClassTreeLoad(const QString &tableName, QTreeWidget *tree);
// The class id of a node: 0 for the root, -1 for no node.
int ClassNodeId(const QTreeWidgetItem *node);
// The ids of the node's class and every class below it, comma separated ("" for the root).
QString ClassNodeDescendants(const QTreeWidgetItem *node);
void ClassAddSameLevel(const QString &tableName, QTreeWidget *tree);
void ClassAddSubLevel(const QString &tableName, QTreeWidget *tree);
void ClassModify(const QString &tableName, QTreeWidget *tree);
void ClassDelete(const QString &tableName, const QString &refTableName, QTreeWidget *tree);
