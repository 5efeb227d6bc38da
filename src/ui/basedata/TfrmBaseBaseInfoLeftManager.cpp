/*
 * Builds a master-data list page with a class tree on the left and a search bar above the grid,
 * which is moved out of the base layout into a right-hand column. The tree's current-item signal,
 * the search button and Enter on the bar all end in RefreshRecord with a fresh condition. Each
 * call replaces the previous filter, so a class choice and a search never combine. The field combo
 * and FFields are filled together from the member's search fields. They are rebuilt before each
 * pop-up, so a list index is also an FFields index.
 */
#include "TfrmBaseBaseInfoLeftManager.h"

#include "grid/TRefillCombo.h"
#include "TClassTreeUi.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "shell/TfrmBase.h"
#include "shell/Tdm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <functional>

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(const TBaseInfo::TMember *member, QWidget *parent)
    : TfrmBaseBaseInfoManager(member, parent) {
    tvClass = new QTreeWidget(this);
    tvClass->setObjectName(QStringLiteral("tvClass"));
    tvClass->setColumnCount(1);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setSelectionMode(QAbstractItemView::SingleSelection);
    tvClass->setAccessibleName(QStringLiteral("类别"));
    tvClass->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    tvClass->header()->setStretchLastSection(false);
    // The tree's context menu holds one action that reloads the tree and so lists the rows again.
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    auto *treeMenu = new QMenu(tvClass);
    treeMenu->setObjectName(QStringLiteral("pmTree"));
    QAction *reload = treeMenu->addAction(QStringLiteral("刷新类别"));
    connect(reload, &QAction::triggered, this, &TfrmBaseBaseInfoLeftManager::ReloadTree);
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this, treeMenu](const QPoint &pos) { treeMenu->popup(tvClass->viewport()->mapToGlobal(pos)); });
    connect(tvClass, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem *node, QTreeWidgetItem *) { ClassChanged(node); });

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("pnlSearch"));
    auto *row = new QHBoxLayout(bar);
    row->setContentsMargins(4, 2, 4, 2);
    row->setSpacing(6);
    auto *fieldCombo = new TRefillCombo(bar);
    cbbField = fieldCombo;
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setEditable(false); // an entry can only be picked from the list
    cbbField->setMinimumContentsLength(8);
    cbbField->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    // Refills the field list each time it opens, so it follows the member's current SearchFields;
    // RebuildFieldList keeps the choice when it is still in range.
    fieldCombo->BeforePopup = [this] { RebuildFieldList(); };
    edtKey = new QLineEdit(bar);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(180);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), bar);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查找(&S)"), bar);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    auto *lblField = new QLabel(QStringLiteral("查询字段 "), bar);
    lblField->setBuddy(cbbField);
    auto *lblKey = new QLabel(QStringLiteral("查询内容"), bar);
    lblKey->setBuddy(edtKey);
    row->addWidget(lblField);
    row->addWidget(cbbField);
    row->addSpacing(8);
    row->addWidget(lblKey);
    row->addWidget(edtKey);
    row->addWidget(cbxLike);
    row->addWidget(btnSearch);
    row->addStretch();
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnSearchClick);
    // Enter moves on as Tab does, so the search runs from the button.
    for (QWidget *w : {static_cast<QWidget *>(cbbField), static_cast<QWidget *>(edtKey),
                       static_cast<QWidget *>(cbxLike), static_cast<QWidget *>(btnSearch)})
        w->installEventFilter(this);

    auto *right = new QWidget(this);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(2);
    // The grid leaves the base layout before it joins the right column; otherwise FLayout would
    // keep an item for a widget it no longer lays out.
    FLayout->removeWidget(DBGrid);
    rightLayout->addWidget(bar);
    rightLayout->addWidget(DBGrid, 1);

    tvClass->setFixedWidth(209);
    auto *body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(3);
    body->addWidget(tvClass);
    body->addWidget(right, 1);
    FLayout->addLayout(body, 1);

    FillFieldList();
    // No field is preselected, so the first search asks the user to pick one.
    cbbField->setCurrentIndex(-1);
}

// FFields and the combo are appended together, which keeps combo index i equal to FFields index i;
// btnSearchClick relies on this.
void TfrmBaseBaseInfoLeftManager::AddField(const QString &enName, const QString &chName) {
    FFields.append({enName, chName});
    cbbField->addItem(chName, enName);
}

void TfrmBaseBaseInfoLeftManager::FillFieldList() {
    if (!Member())
        return;
    for (const TBaseInfo::TFieldObj &f : Member()->SearchFields)
        AddField(f.FEnName, f.FChName);
}

void TfrmBaseBaseInfoLeftManager::RebuildFieldList() {
    const int keep = cbbField->currentIndex();
    FFields.clear();
    cbbField->clear();
    FillFieldList();
    // Restores the old index only if it still exists. Example: keep 3 with 2 entries now gives -1.
    // A previous -1 stays -1, since -1 < count.
    cbbField->setCurrentIndex(keep < cbbField->count() ? keep : -1);
}

void TfrmBaseBaseInfoLeftManager::FirstShow() {
    // Without a class table there is no tree to load, so the base behaviour lists every row.
    if (!Member() || Member()->ClassTable.isEmpty()) {
        TfrmBaseBaseInfoManager::FirstShow();
        return;
    }
    ReloadTree();
}

void TfrmBaseBaseInfoLeftManager::ReloadTree() {
    {
        // Blocks currentItemChanged while the tree is rebuilt and its first top-level item is
        // selected, so ClassChanged runs once, below, instead of once per change during loading.
        const QSignalBlocker block(tvClass);
        ClassTreeLoad(Member() ? Member()->ClassTable : QString(), tvClass);
        if (tvClass->topLevelItemCount() > 0)
            tvClass->setCurrentItem(tvClass->topLevelItem(0));
    }
    // The root selected after loading makes the first load of the rows.
    ClassChanged(tvClass->currentItem());
}

// A negative id leaves the list unchanged. Id 0 lists every row with an empty condition. Any other
// id lists the rows of the node and all its descendants.
void TfrmBaseBaseInfoLeftManager::ClassChanged(QTreeWidgetItem *node) {
    const int id = ClassNodeId(node);
    if (id < 0)
        return;
    if (id == 0) {
        RefreshRecord(QString());
        return;
    }
    RefreshRecord(TBaseInfo::ClassCondition(ClassNodeDescendants(node)));
}

void TfrmBaseBaseInfoLeftManager::btnSearchClick() {
    const int i = cbbField->currentIndex();
    // Checks the index against FFields as well, since the combo and the list could differ in size.
    // Without a valid field, the user is told and the list is opened for a pick.
    if (i < 0 || i >= FFields.size()) {
        ShowInfo(QStringLiteral("请选择查询字段。"));
        cbbField->setFocus();
        cbbField->showPopup();
        return;
    }
    // The field name and the typed value are both trimmed; the check box decides between an exact
    // and a partial match.
    SearchByField(FFields[i].FEnName.trimmed(), edtKey->text().trimmed(), cbxLike->isChecked());
}

void TfrmBaseBaseInfoLeftManager::SearchByField(const QString &AFieldName, const QString &AFieldValue,
                                                bool AExact) {
    Tdm *dm = Tdm::Instance();
    if (!Member() || !dm)
        return;
    TSqlText where;
    const TResult r =
        TBaseInfo::SearchCondition(*Member(), dm->Dialect(), AFieldName, AFieldValue, AExact, where);
    if (!r.Ok) {
        ShowResult(r);
        return;
    }
    RefreshRecord(where);
}

bool TfrmBaseBaseInfoLeftManager::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // For a plain Enter, the search button clicks itself and the other bar widgets pass focus
        // on. An open combo list gets the key back (false), so Enter picks the highlighted entry.
        if (IsPlainEnter(key)) {
            if (watched == btnSearch)
                btnSearch->click();
            else if (!(watched == cbbField && cbbField->view()->isVisible()))
                focusNextChild();
            else
                return false;
            return true;
        }
    }
    return TfrmBaseBaseInfoManager::eventFilter(watched, event);
}
