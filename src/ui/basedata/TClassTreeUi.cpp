/*
 * Fills a tree widget with a class table's rows and runs the class commands on its selected node.
 * ClassTreeLoad builds a fixed root plus one node per row, storing the class id and name in item
 * data, and ClassNodeId and ClassNodeDescendants read that data back. Each command takes the
 * selected node's id, asks TClassTree whether the command may run, then asks for a name where
 * needed and shows the core's outcome.
 */
#include "TClassTreeUi.h"

#include "basedata/TClassTree.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/Tdm.h"

#include <QHash>
#include <QSignalBlocker>
#include <QStringList>
#include <QTreeWidget>
#include <functional>

namespace {

// Item data roles on column 0: the class id and its name. The root sets neither, which is how
// ClassNodeId tells it apart.
constexpr int RoleMainKey = Qt::UserRole;
constexpr int RoleClassName = Qt::UserRole + 1;

// The node the routines work on: the selected one, or none.
QTreeWidgetItem *SelectedNode(QTreeWidget *tree) {
    if (!tree)
        return nullptr;
    const QList<QTreeWidgetItem *> selected = tree->selectedItems();
    return selected.isEmpty() ? nullptr : selected.first();
}

// A node without text counts as no selection, as the refusals say.
int SelectedId(const QTreeWidgetItem *node) {
    // The root's text is not empty, so selecting it gives 0, not -1.
    return node && !node->text(0).isEmpty() ? ClassNodeId(node) : -1;
}

void AppendIds(const QTreeWidgetItem *node, QStringList &ids) {
    // Pre-order: the node's own id first, then each child's subtree in turn.
    ids << QString::number(ClassNodeId(node));
    for (int i = 0; i < node->childCount(); ++i)
        AppendIds(node->child(i), ids);
}

// Both additions ask the same question; the name goes to the core as typed.
void AskAndInsert(const std::function<TResult(Tdm &, const QString &)> &insert) {
    QString name;
    // Cancelling the prompt ends the command without asking the core; with no Tdm nothing is
    // inserted either.
    if (!InputQuery(QStringLiteral("增加分类"), QStringLiteral("请输入该级别下不同名称的分类："), name))
        return;
    if (Tdm *dm = Tdm::Instance())
        ShowOutcome(insert(*dm, name));
}

} // namespace

void ClassTreeLoad(const QString &tableName, QTreeWidget *tree) {
    Tdm *dm = Tdm::Instance();
    if (!tree || !dm)
        return;
    QList<TClassTree::TClassRow> rows;
    QString error;
    try {
        // A database error stops here and leaves the old tree as it was; a non-fatal error text is
        // shown only after the new tree is built.
        rows = TClassTree::Load(*dm, tableName, &error);
    } catch (const TDbError &e) {
        ShowError(e.Text());
        return;
    }
    tree->setUpdatesEnabled(false);
    QTreeWidgetItem *root = nullptr;
    {
        // Pages follow the selection; they hear of it once, when the root is selected below.
        const QSignalBlocker block(tree);
        tree->clear();
        root = new QTreeWidgetItem(tree, {QStringLiteral("所有类别")});
        QHash<int, QTreeWidgetItem *> nodes;
        for (const TClassTree::TClassRow &r : rows) {
            // The core has checked that every parent comes before its children.
            QTreeWidgetItem *parent = r.ParentID != 0 ? nodes.value(r.ParentID, root) : root;
            auto *node = new QTreeWidgetItem(parent, {r.ClassName});
            node->setData(0, RoleMainKey, r.MainID);
            node->setData(0, RoleClassName, r.ClassName);
            nodes.insert(r.MainID, node);
        }
        tree->expandAll();
    }
    // Outside the blocker, so this one selection change reaches the listeners.
    tree->setCurrentItem(root);
    tree->scrollToItem(root);
    tree->setUpdatesEnabled(true);
    if (!error.isEmpty())
        ShowError(error);
}

int ClassNodeId(const QTreeWidgetItem *node) {
    if (!node)
        return -1;
    const QVariant key = node->data(0, RoleMainKey);
    // Items without the key, the root among them, give 0.
    return key.isValid() ? key.toInt() : 0;
}

QString ClassNodeDescendants(const QTreeWidgetItem *node) {
    // The root (0) and no node (-1) give an empty text. Example: node 5 with children 7 and 9,
    // where 7 holds 12, gives "5,7,12,9".
    if (ClassNodeId(node) <= 0)
        return {};
    QStringList ids;
    AppendIds(node, ids);
    return ids.join(QLatin1Char(','));
}

void ClassAddSameLevel(const QString &tableName, QTreeWidget *tree) {
    QTreeWidgetItem *node = SelectedNode(tree);
    const int id = SelectedId(node);
    if (TResult r = TClassTree::CanAddSameLevel(id); !r) {
        ShowResult(r);
        return;
    }
    // A top-level class's parent is the root, id 0; the root itself has no parent, so its -1 is
    // clamped to 0.
    const int parentId = qMax(0, ClassNodeId(node->parent()));
    AskAndInsert([&](Tdm &dm, const QString &name) {
        return TClassTree::AddSameLevel(dm, tableName, id, parentId, name);
    });
}

void ClassAddSubLevel(const QString &tableName, QTreeWidget *tree) {
    const int id = SelectedId(SelectedNode(tree));
    if (TResult r = TClassTree::CanAddSubLevel(id); !r) {
        ShowResult(r);
        return;
    }
    AskAndInsert(
        [&](Tdm &dm, const QString &name) { return TClassTree::AddSubLevel(dm, tableName, id, name); });
}

void ClassModify(const QString &tableName, QTreeWidget *tree) {
    QTreeWidgetItem *node = SelectedNode(tree);
    const int id = SelectedId(node);
    if (TResult r = TClassTree::CanModify(id); !r) {
        ShowResult(r);
        return;
    }
    // The prompt starts with the current name, and the old name goes to the core along with the
    // new one.
    const QString oldName = node->text(0);
    QString name = oldName;
    if (!InputQuery(QStringLiteral("分类修改"), QStringLiteral("请输入分类名称："), name))
        return;
    if (Tdm *dm = Tdm::Instance())
        ShowOutcome(TClassTree::Modify(*dm, tableName, id, oldName, name));
}

void ClassDelete(const QString &tableName, const QString &refTableName, QTreeWidget *tree) {
    const int id = SelectedId(SelectedNode(tree));
    if (TResult r = TClassTree::CanDelete(id); !r) {
        ShowResult(r);
        return;
    }
    if (Tdm *dm = Tdm::Instance())
        ShowOutcome(TClassTree::Delete(*dm, tableName, refTableName, id));
}
