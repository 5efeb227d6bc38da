/*
 * Builds the operator page: a tool bar, a tree of rights for the selected operator and a grid
 * listing all operators. showEvent loads the list on the first show only; ReopenList refills the
 * grid, reselects a row by code and then calls LoadRightsTree, which rebuilds the tree from
 * TRights::LoadTree and records in FTreeCode whose rights it shows. Modify, delete, select all,
 * clear all and save rights each first ask TRights::CheckPageAction whether the session's operator
 * may act on the selected one. Saving rights sends every node's key with its check state, and only
 * while the tree belongs to the selected operator.
 */
#include "TfrmUserManager.h"

#include "TRightsUi.h"
#include "TfrmEditUser.h"
#include "admin/TRights.h"
#include "admin/TUsers.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QStyle>
#include <QTableWidget>
#include <QToolBar>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>

namespace {

// Item data roles of the tree nodes, starting at Qt::UserRole so they stay clear of Qt's own
// roles; RoleMainKey is what btnSaveClick sends back.
enum TNodeRole { RoleMainKey = Qt::UserRole, RoleUpKey, RoleIfForm, RoleEnName };
// Grid columns in display order; ColCount sizes the table and the cell loop in ReopenList.
enum TGridColumn { ColCode, ColName, ColState, ColNote, ColCount };

} // namespace

TfrmUserManager::TfrmUserManager(QWidget *parent) : TfrmPage(parent) {
    setObjectName(QStringLiteral("TfrmUserManager"));
    setWindowTitle(QStringLiteral("操作员权限管理"));

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(20, 20));
    // The actions are created here and placed by the tool bar; each icon comes from the current
    // style.
    btnAdd = AddButton("btnAdd", QStringLiteral("新建"), QStyle::SP_FileIcon);
    btnMod = AddButton("btnMod", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    btnDel = AddButton("btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    btnSave = AddButton("btnSave", QStringLiteral("保存权限"), QStyle::SP_DialogSaveButton);
    btnSelAll = AddButton("btnSelAll", QStringLiteral("全选"), QStyle::SP_DialogYesButton);
    btnClearAll = AddButton("btnClearAll", QStringLiteral("全清"), QStyle::SP_DialogNoButton);
    btnClose = AddButton("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    bar->addAction(btnAdd);
    bar->addAction(btnMod);
    bar->addAction(btnDel);
    bar->addSeparator();
    bar->addAction(btnSave);
    bar->addAction(btnSelAll);
    bar->addAction(btnClearAll);
    bar->addSeparator();
    bar->addAction(btnClose);

    TVQX = new QTreeWidget(this);
    TVQX->setObjectName(QStringLiteral("TVQX"));
    TVQX->setColumnCount(1);
    TVQX->setHeaderLabels({QStringLiteral("操作员权限（勾选的为允许使用）")});
    TVQX->setUniformRowHeights(true);
    TVQX->setMinimumWidth(280);
    TVQX->setAccessibleName(QStringLiteral("操作员权限"));

    DBGridMain = new QTableWidget(0, ColCount, this);
    DBGridMain->setObjectName(QStringLiteral("DBGridMain"));
    DBGridMain->setHorizontalHeaderLabels({QStringLiteral("操作员编码"), QStringLiteral("操作员名称"),
                                           QStringLiteral("使用状态"), QStringLiteral("操作员描述")});
    DBGridMain->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGridMain->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGridMain->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGridMain->setAlternatingRowColors(true);
    DBGridMain->verticalHeader()->setVisible(false);
    DBGridMain->horizontalHeader()->setStretchLastSection(true);
    DBGridMain->setColumnWidth(ColCode, 110);
    DBGridMain->setColumnWidth(ColName, 140);
    DBGridMain->setColumnWidth(ColState, 80);
    DBGridMain->setAccessibleName(QStringLiteral("操作员列表"));

    auto *split = new QSplitter(Qt::Horizontal, this);
    split->addWidget(TVQX);
    split->addWidget(DBGridMain);
    split->setStretchFactor(0, 2);
    split->setStretchFactor(1, 3);
    split->setChildrenCollapsible(false);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 2, 4, 4);
    main->setSpacing(4);
    main->addWidget(bar);
    main->addWidget(split, 1);

    // The context menu runs the tool bar's actions and follows their state, so an action the
    // operator's rights disable cannot be reached through it either.
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("pmUser"));
    const QList<QPair<QString, QAction *>> popup{
        {QStringLiteral("新建用户"), btnAdd},  {QStringLiteral("修改用户"), btnMod},
        {QStringLiteral("删除用户"), btnDel},  {QStringLiteral("全选"), btnSelAll},
        {QStringLiteral("全清"), btnClearAll}, {QStringLiteral("保存权限"), btnSave},
    };
    // Each entry copies its action's enabled state now and on every change, and triggering it
    // triggers the action, so the handlers connected below run once per pick.
    for (const auto &[caption, target] : popup) {
        QAction *item = FPopup->addAction(caption);
        item->setEnabled(target->isEnabled());
        connect(target, &QAction::enabledChanged, item, &QAction::setEnabled);
        connect(item, &QAction::triggered, target, &QAction::trigger);
    }
    // Both panes open the same menu at the point of the click.
    for (QWidget *w : {static_cast<QWidget *>(TVQX), static_cast<QWidget *>(DBGridMain)}) {
        w->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(w, &QWidget::customContextMenuRequested, this,
                [this, w](const QPoint &pos) { ShowContextMenu(w, pos); });
    }

    connect(btnAdd, &QAction::triggered, this, &TfrmUserManager::btnAddClick);
    connect(btnMod, &QAction::triggered, this, &TfrmUserManager::btnModClick);
    connect(btnDel, &QAction::triggered, this, &TfrmUserManager::btnDelClick);
    connect(btnSave, &QAction::triggered, this, &TfrmUserManager::btnSaveClick);
    connect(btnSelAll, &QAction::triggered, this, &TfrmUserManager::btnSelAllClick);
    connect(btnClearAll, &QAction::triggered, this, &TfrmUserManager::btnClearAllClick);
    connect(btnClose, &QAction::triggered, this, &QWidget::close);
    // Moving between columns of one row keeps the tree; only a change of row reloads it.
    connect(DBGridMain, &QTableWidget::currentCellChanged, this, [this](int row, int, int previousRow, int) {
        if (row != previousRow)
            LoadRightsTree();
    });
    // A double click goes through btnMod's trigger, so it passes the same rights check as the
    // button.
    connect(DBGridMain, &QTableWidget::cellDoubleClicked, btnMod, &QAction::trigger);
}

// The int is cast back to QStyle::StandardPixmap; callers pass its enumerators.
QAction *TfrmUserManager::AddButton(const char *name, const QString &caption, int standardIcon) {
    auto *a =
        new QAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardIcon)), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void TfrmUserManager::showEvent(QShowEvent *event) {
    TfrmPage::showEvent(event);
    // Later shows keep the list and tree as they are.
    if (FShown)
        return;
    FShown = true;
    ModuleIfTrue(this, QStringLiteral("mmOperMan"));
    ReopenList();
}

// An empty code keeps the current selection, otherwise the trimmed code is selected, compared
// without case; with no match the first row becomes current, and an empty list leaves none. A
// database error leaves grid and tree untouched.
void TfrmUserManager::ReopenList(const QString &code) {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    QList<TUserRow> users;
    try {
        users = TUsers::List(*dm);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
        return;
    }
    // Read before the grid is cleared, since SelectedCode reads the current row.
    const QString keep = code.isEmpty() ? SelectedCode() : code.trimmed();
    {
        // Blocks currentCellChanged while the rows are rebuilt, so the tree is loaded once, after
        // the block, and not at each change of row.
        const QSignalBlocker block(DBGridMain);
        DBGridMain->clearContents();
        DBGridMain->setRowCount(int(users.size()));
        for (int r = 0; r < users.size(); ++r) {
            const TUserRow &u = users[r];
            const QStringList cells{u.Code, u.Name, TUsers::StateText(u.UseState), u.Note};
            for (int c = 0; c < ColCount; ++c)
                DBGridMain->setItem(r, c, new QTableWidgetItem(cells[c]));
        }
        // Starts at row 0 and the last matching row wins: keeping "a01" in a list of "A00" and
        // "A01" selects row 1, while a code no longer listed falls back to row 0.
        int current = users.isEmpty() ? -1 : 0;
        for (int r = 0; r < users.size(); ++r)
            if (users[r].Code.compare(keep, Qt::CaseInsensitive) == 0)
                current = r;
        // Row -1 with column -1 leaves no current cell.
        DBGridMain->setCurrentCell(current, current < 0 ? -1 : ColCode);
    }
    LoadRightsTree();
}

// Trimmed text of the current row's code cell, or empty when no row is current; every page action
// keys on this value.
QString TfrmUserManager::SelectedCode() const {
    const int row = DBGridMain->currentRow();
    const QTableWidgetItem *item = row < 0 ? nullptr : DBGridMain->item(row, ColCode);
    return item ? item->text().trimmed() : QString();
}

QString TfrmUserManager::SelectedName() const {
    const int row = DBGridMain->currentRow();
    const QTableWidgetItem *item = row < 0 ? nullptr : DBGridMain->item(row, ColName);
    return item ? item->text().trimmed() : QString();
}

void TfrmUserManager::LoadRightsTree() {
    const QString code = SelectedCode();
    Tdm *dm = Tdm::Instance();
    if (code.isEmpty()) {
        // No operator, no rights to show (the last one shown must not stay there to be saved).
        TVQX->clear();
        FTreeCode.clear();
        return;
    }
    // Without a data module the old tree and FTreeCode stay as they were.
    if (!dm)
        return;
    QList<TRightNode> nodes;
    try {
        TBusyScope busy(QStringLiteral("正在读取操作员权限，请稍候..."));
        nodes = TRights::LoadTree(*dm, code);
    } catch (const TDbError &e) {
        // A failed load empties both the tree and FTreeCode, so btnSaveClick cannot write a tree
        // that belongs to nobody selected.
        TVQX->clear();
        FTreeCode.clear();
        ShowError(QStringLiteral("错误：") + e.Text());
        return;
    }
    // Painting is off while items are added and the expansion pass runs.
    TVQX->setUpdatesEnabled(false);
    TVQX->clear();
    QList<QTreeWidgetItem *> items;
    items.reserve(nodes.size());
    // Nodes must come parents first: ParentIndex is the position of an earlier node in the same
    // list, found in items at that position, and a negative value makes a top-level item.
    for (const TRightNode &n : nodes) {
        QTreeWidgetItem *parent = n.ParentIndex >= 0 ? items[n.ParentIndex] : nullptr;
        auto *item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TVQX);
        item->setText(0, n.ModuleChName);
        item->setData(0, RoleMainKey, n.MainKey);
        item->setData(0, RoleUpKey, n.UpKey);
        item->setData(0, RoleIfForm, n.IfForm);
        item->setData(0, RoleEnName, n.ModuleEnName);
        // Independent check boxes: no automatic tri-state between parents and children.
        item->setFlags((item->flags() | Qt::ItemIsUserCheckable) & ~Qt::ItemIsAutoTristate);
        item->setCheckState(0, n.CanPop ? Qt::Checked : Qt::Unchecked);
        items.append(item);
    }
    // Headings and sub-menus open, so every menu entry is in sight; the controls of a page
    // stay folded below its entry.
    for (QTreeWidgetItem *item : items)
        if (item->childCount() > 0 && item->child(0)->data(0, RoleIfForm).toInt() == 1)
            item->setExpanded(true);
    TVQX->setUpdatesEnabled(true);
    // Set only after a full rebuild; btnSaveClick compares it with the selected code before
    // writing.
    FTreeCode = code;
}

void TfrmUserManager::ShowContextMenu(QWidget *source, const QPoint &pos) {
    QWidget *viewport = source;
    // For the tree and the grid the position arrives in viewport coordinates, so it is mapped from
    // the viewport; any other widget maps from itself.
    if (auto *view = qobject_cast<QAbstractScrollArea *>(source))
        viewport = view->viewport();
    FPopup->popup(viewport->mapToGlobal(pos));
}

void TfrmUserManager::btnAddClick() {
    QString added;
    // An empty code opens the dialog for a new operator; after a save the list reloads with the
    // new code selected.
    if (TfrmEditUser::Execute(this, QString(), &added))
        ReopenList(added);
}

void TfrmUserManager::btnModClick() {
    const QString code = SelectedCode();
    if (TResult r = TRights::CheckPageAction(TUserPageAction::Modify, ActiveSession().sUserCode, code); !r) {
        ShowResult(r);
        return;
    }
    // After a save the list reloads with the same operator kept current.
    if (TfrmEditUser::Execute(this, code))
        ReopenList(code);
}

void TfrmUserManager::btnDelClick() {
    const QString code = SelectedCode();
    if (TResult r = TRights::CheckPageAction(TUserPageAction::Delete, ActiveSession().sUserCode, code); !r) {
        ShowResult(r);
        return;
    }
    // The question names the selected operator; declining stops before any database work.
    if (!AskYesNo(TRights::DeleteUserQuestion(SelectedName())))
        return;
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    const TResult r = TUsers::Delete(*dm, code);
    ShowOutcome(r);
    // The deleted code is gone from the list, so ReopenList falls back to its kept selection or
    // the first row.
    if (r)
        ReopenList();
}

void TfrmUserManager::SetAllChecks(bool checked) {
    // Visits every item at any depth; the checks are independent, so parents and children change
    // alike.
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        (*it)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

void TfrmUserManager::btnSelAllClick() {
    if (TResult r = TRights::CheckPageAction(TUserPageAction::SelectAll, ActiveSession().sUserCode, SelectedCode());
        !r) {
        ShowResult(r);
        return;
    }
    SetAllChecks(true);
}

void TfrmUserManager::btnClearAllClick() {
    if (TResult r = TRights::CheckPageAction(TUserPageAction::ClearAll, ActiveSession().sUserCode, SelectedCode());
        !r) {
        ShowResult(r);
        return;
    }
    SetAllChecks(false);
}

void TfrmUserManager::btnSaveClick() {
    const QString code = SelectedCode();
    if (TResult r = TRights::CheckPageAction(TUserPageAction::SaveRights, ActiveSession().sUserCode, code); !r) {
        ShowResult(r);
        return;
    }
    if (!AskYesNo(TRights::SaveRightsQuestion(SelectedName())))
        return;
    Tdm *dm = Tdm::Instance();
    // Writes nothing when the tree shown is not the selected operator's, as after a failed load
    // left FTreeCode empty.
    if (!dm || code.compare(FTreeCode, Qt::CaseInsensitive) != 0)
        return;
    QList<TRightChoice> choices;
    // One choice per node in tree order, unchecked nodes included: its main key and whether it is
    // checked.
    for (QTreeWidgetItemIterator it(TVQX); *it; ++it)
        choices.append({(*it)->data(0, RoleMainKey).toInt(), (*it)->checkState(0) == Qt::Checked});
    // The wait cursor spans the write only and is restored before the outcome is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    const TResult r = TRights::SaveRights(*dm, code, choices);
    QApplication::restoreOverrideCursor();
    ShowOutcome(r);
}
