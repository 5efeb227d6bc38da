/*
 * Modal dialog for picking a class from one class table's tree. ShowMe clears the previous result,
 * loads the tree with ClassTreeLoad and runs exec; callers read GetClass afterwards, as Choose
 * does. OK or a double click hands the selected node's id and text to TClassTree::ChooseClass; a
 * failed TResult is shown and the dialog stays open, otherwise its text becomes FClass and the
 * dialog is accepted. Close clears FClass before rejecting.
 */
#include "TfrmClassSelect.h"

#include "TClassTreeUi.h"
#include "basedata/TClassTree.h"
#include "datastore/TMessages.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TfrmClassSelect::TfrmClassSelect(QWidget *parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("TfrmClassSelect"));
    setWindowTitle(QStringLiteral("类别选择"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    TreeView1 = new QTreeWidget(this);
    TreeView1->setObjectName(QStringLiteral("TreeView1"));
    TreeView1->setColumnCount(1);
    TreeView1->setHeaderHidden(true);
    TreeView1->setSelectionMode(QAbstractItemView::SingleSelection);
    TreeView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A double click chooses; it must not fold the branch away at the same time.
    TreeView1->setExpandsOnDoubleClick(false);
    TreeView1->setMinimumSize(260, 320);
    TreeView1->setAccessibleName(QStringLiteral("类别"));

    btnYes = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnYes->setObjectName(QStringLiteral("btnYes"));
    btnNo = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnNo->setObjectName(QStringLiteral("btnNo"));
    for (QPushButton *b : {btnYes, btnNo}) {
        // Neither button auto-defaults, so Enter does not press 确定 on its own.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto *main = new QHBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->setSpacing(10);
    main->addWidget(TreeView1, 1);
    // 关闭 right under 确定, as the column has always been.
    main->addLayout(ButtonColumn(this, {btnYes, btnNo}));

    connect(btnYes, &QPushButton::clicked, this, &TfrmClassSelect::btnYesClick);
    connect(btnNo, &QPushButton::clicked, this, &TfrmClassSelect::btnNoClick);
    // The double-click signal's item and column are dropped; btnYesClick reads the selection,
    // which the click has already set.
    connect(TreeView1, &QTreeWidget::itemDoubleClicked, this, &TfrmClassSelect::btnYesClick);
}

void TfrmClassSelect::ShowMe(const QString &classTableName) {
    // Cleared on each show so a dialog closed by its window button, which bypasses btnNoClick,
    // does not return the last choice.
    FClass.clear();
    ClassTreeLoad(classTableName, TreeView1);
    TreeView1->setFocus();
    exec();
}

QString TfrmClassSelect::Choose(const QString &classTableName, QWidget *parent) {
    // exec blocks inside ShowMe, so GetClass is read only after the dialog has closed.
    TfrmClassSelect dlg(parent);
    dlg.ShowMe(classTableName);
    return dlg.GetClass();
}

void TfrmClassSelect::btnYesClick() {
    const QList<QTreeWidgetItem *> selected = TreeView1->selectedItems();
    // With nothing selected, node is null and ChooseClass gets ClassNodeId(nullptr) and empty
    // text; its result decides what happens.
    const QTreeWidgetItem *node = selected.isEmpty() ? nullptr : selected.first();
    QString chosen;
    const TResult r = TClassTree::ChooseClass(ClassNodeId(node), node ? node->text(0) : QString(), chosen);
    if (!r) {
        ShowResult(r);
        return;
    }
    // FClass is set before accept so it is in place when exec returns.
    FClass = chosen;
    accept();
}

void TfrmClassSelect::btnNoClick() {
    FClass.clear();
    reject();
}
