/*
 * Builds the maintenance page for one class table, described by a TClassPageDef taken from a
 * static table that FindClassPage searches by form class. The constructor lays out a toolbar of
 * QActions above a one-column tree, plus a tree pop-up menu whose items follow the actions'
 * enabled and shown state and trigger them. On first show the page calls ModuleIfTrue with its
 * module name and loads the tree. Each add, sub-add, modify or delete goes through the class-tree
 * helpers on FDef.ClassTable and then reloads the tree from that table.
 */
#include "TfrmBaseInfoClass.h"

#include "TClassTreeUi.h"
#include "admin/TRightsUi.h"
#include "datastore/TMessages.h"
#include "shell/TfrmBase.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QStyle>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

const QList<TClassPageDef> &ClassPages() {
    // A function-local static built once on first call; FindClassPage hands out pointers into it,
    // and these stay valid for the rest of the program.
    static const QList<TClassPageDef> pages = {
        {QStringLiteral("TfrmZlSpInfoClass"), QStringLiteral("商品资料分类管理"), QStringLiteral("mmSpClass"),
         QStringLiteral("ZlSpClass"), QStringLiteral("ZlSpInfo")},
        {QStringLiteral("TfrmZlCustomClass"), QStringLiteral("客户,供应商分类管理"),
         QStringLiteral("mmCustomClass"), QStringLiteral("ZlCustomClass"), QStringLiteral("ZlCustom")},
        {QStringLiteral("TfrmZlEmployeeClass"), QStringLiteral("公司部门管理"), QStringLiteral("mmEmpClass"),
         QStringLiteral("ZlEmployeeClass"), QStringLiteral("ZlEmployee")},
    };
    return pages;
}

const TClassPageDef *FindClassPage(const QString &formClass) {
    for (const TClassPageDef &d : ClassPages())
        if (d.FormClass == formClass)
            return &d;
    // Returns nullptr when no entry has this form class; the three page constructors below
    // dereference the result, so their strings must match the table's FormClass values.
    return nullptr;
}

TfrmBaseInfoClass::TfrmBaseInfoClass(const TClassPageDef &def, QWidget *parent)
    : TfrmPage(parent), FDef(def) {
    setObjectName(def.FormClass);
    setWindowTitle(def.Caption);

    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setIconSize(QSize(20, 20));
    btnAdd = AddButton("btnAdd", QStringLiteral("新建同级"), QStyle::SP_FileIcon);
    btnAddSub = AddButton("btnAddSub", QStringLiteral("新建下级"), QStyle::SP_FileDialogNewFolder);
    btnMod = AddButton("btnMod", QStringLiteral("修改"), QStyle::SP_FileDialogDetailedView);
    btnDel = AddButton("btnDel", QStringLiteral("删除"), QStyle::SP_TrashIcon);
    btnRefresh = AddButton("btnRefresh", QStringLiteral("刷新"), QStyle::SP_BrowserReload);
    btnClose = AddButton("btnClose", QStringLiteral("退出"), QStyle::SP_DialogCloseButton);
    // btnClose is left out here so it can follow the separator.
    for (QAction *a : {btnAdd, btnAddSub, btnMod, btnDel, btnRefresh})
        bar->addAction(a);
    bar->addSeparator();
    bar->addAction(btnClose);

    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setColumnCount(1);
    tvClass->setHeaderHidden(true);
    tvClass->setSelectionMode(QAbstractItemView::SingleSelection);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setUniformRowHeights(true);
    tvClass->setAccessibleName(def.Caption);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(4, 2, 4, 4);
    main->setSpacing(4);
    main->addWidget(bar);
    main->addWidget(tvClass, 1);

    // The pop-up menu repeats the toolbar and acts only through a button that is enabled and
    // shown, so rights that disable a button close its menu item too.
    FPopup = new QMenu(this);
    FPopup->setObjectName(QStringLiteral("pmClass"));
    const QList<QPair<QString, QAction *>> popup{
        {QStringLiteral("新增同级分类"), btnAdd},     {QStringLiteral("新增下级分类"), btnAddSub},
        {QStringLiteral("修改当前分类"), btnMod},     {QStringLiteral("删除当前分类"), btnDel},
        {QStringLiteral("刷新分类信息"), btnRefresh},
    };
    for (const auto &[caption, target] : popup) {
        QAction *item = FPopup->addAction(caption);
        // Recomputes the item from its target; it runs once now and again on every
        // QAction::changed signal, which Qt emits when the action's enabled or visible state
        // changes.
        auto follow = [item, target] { item->setEnabled(target->isEnabled() && target->isVisible()); };
        follow();
        connect(target, &QAction::changed, item, follow);
        // Checked again at trigger time, so a menu opened before a rights change cannot fire a
        // disabled or hidden action.
        connect(item, &QAction::triggered, target, [target] {
            if (target->isEnabled() && target->isVisible())
                target->trigger();
        });
    }
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // For a scroll area such as the tree, pos is in viewport coordinates, hence the mapping
    // through viewport() rather than the tree itself.
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { FPopup->popup(tvClass->viewport()->mapToGlobal(pos)); });

    connect(btnAdd, &QAction::triggered, this, [this] { AddSameLevel(); });
    connect(btnAddSub, &QAction::triggered, this, [this] { AddSubLevel(); });
    connect(btnMod, &QAction::triggered, this, [this] { ModifyClass(); });
    // Delete goes through btnDelClick so the user confirms before DeleteClass runs.
    connect(btnDel, &QAction::triggered, this, &TfrmBaseInfoClass::btnDelClick);
    connect(btnRefresh, &QAction::triggered, this, [this] { RefreshTree(); });
    connect(btnClose, &QAction::triggered, this, &QWidget::close);

    ApplyAccessibleNames(this);
}

QAction *TfrmBaseInfoClass::AddButton(const char *name, const QString &caption, int standardIcon) {
    // standardIcon arrives as int and is cast back, so callers must pass QStyle::StandardPixmap
    // values.
    auto *a =
        new QAction(style()->standardIcon(static_cast<QStyle::StandardPixmap>(standardIcon)), caption, this);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

void TfrmBaseInfoClass::showEvent(QShowEvent *event) {
    TfrmPage::showEvent(event);
    // FShown keeps the module call and the first load to the first show; later shows keep the tree
    // as it is until Refresh.
    if (FShown)
        return;
    FShown = true;
    ModuleIfTrue(this, FDef.ModuleName);
    RefreshTree();
    tvClass->setFocus();
}

void TfrmBaseInfoClass::AddSameLevel() {
    // The tree is reloaded after each helper call, whatever the helper did, so it always shows the
    // table's current rows.
    ClassAddSameLevel(FDef.ClassTable, tvClass);
    ClassTreeLoad(FDef.ClassTable, tvClass);
}

void TfrmBaseInfoClass::AddSubLevel() {
    ClassAddSubLevel(FDef.ClassTable, tvClass);
    ClassTreeLoad(FDef.ClassTable, tvClass);
}

void TfrmBaseInfoClass::ModifyClass() {
    ClassModify(FDef.ClassTable, tvClass);
    ClassTreeLoad(FDef.ClassTable, tvClass);
}

void TfrmBaseInfoClass::DeleteClass() {
    // Deletion also receives the table whose rows refer to a class.
    ClassDelete(FDef.ClassTable, FDef.RefTable, tvClass);
    ClassTreeLoad(FDef.ClassTable, tvClass);
}

void TfrmBaseInfoClass::RefreshTree() {
    ClassTreeLoad(FDef.ClassTable, tvClass);
}

void TfrmBaseInfoClass::btnDelClick() {
    if (AskYesNo(QStringLiteral("是否真的要删除该类别？")))
        DeleteClass();
}

// Each page copies its definition from the static table into FDef through the base constructor.
TfrmZlSpInfoClass::TfrmZlSpInfoClass(QWidget *parent)
    : TfrmBaseInfoClass(*FindClassPage(QStringLiteral("TfrmZlSpInfoClass")), parent) {}

TfrmZlCustomClass::TfrmZlCustomClass(QWidget *parent)
    : TfrmBaseInfoClass(*FindClassPage(QStringLiteral("TfrmZlCustomClass")), parent) {}

TfrmZlEmployeeClass::TfrmZlEmployeeClass(QWidget *parent)
    : TfrmBaseInfoClass(*FindClassPage(QStringLiteral("TfrmZlEmployeeClass")), parent) {}
