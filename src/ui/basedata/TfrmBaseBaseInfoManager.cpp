/*
 * Implements the list page shared by the master-data tables: a toolbar, a grid with a pop-up menu,
 * and the add, change, view and delete operations. The grid's data source is created lazily on the
 * first refresh, from the member's statement or one set by SetBaseSql. Each refresh re-applies a
 * condition to that same source. The first show runs FirstShow and restores the saved grid layout,
 * and closing saves it again. Edits go through a modal dialog from CreateEditForm. Saves reported
 * by TBaseInfoEvents for this member's table re-query the grid and select the saved row.
 */
#include "TfrmBaseBaseInfoManager.h"

#include "TfrmEditCustom.h"
#include "TfrmEditSp.h"

#include "TBaseInfoPickers.h"
#include "TfrmBaseBaseInfoInput.h"
#include "admin/TRightsUi.h"
#include "basedata/TBaseInfo.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"
#include "shell/TfrmBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

namespace {

// Shown in the busy window while RefreshRecord reads from the database.
const QString BusyText = QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！");


} // namespace

TfrmBaseBaseInfoManager::TfrmBaseBaseInfoManager(const TBaseInfo::TMember *member, QWidget *parent)
    : TfrmBaseManager(parent), FMember(member) {
    // Without a member, the page gets no object name, title, statement or key here, so SetBaseSql
    // must provide the statement before rows can load.
    if (member) {
        setObjectName(member->ListForm);
        setWindowTitle(member->Caption);
        FBaseSql = TBaseInfo::BaseSql(*member);
        FBaseKey = {member->RowKey};
    }

    CreateToolBar();
    btnAdd = AddButton("btnAdd", QStringLiteral("    新增    "));
    btnMod = AddButton("btnMod");
    btnDel = AddButton("btnDel");
    btnView = AddButton("btnView");
    btnRefresh = AddButton("btnRefresh");
    btnExcel = AddButton("btnExcel");
    btnPrint = AddButton("btnPrint");
    btnFirst = AddButton("btnFirst");
    btnUp = AddButton("btnUp");
    btnNext = AddButton("btnNext");
    btnLast = AddButton("btnLast");
    btnClose = AddButton("btnClose");
    static_cast<QHBoxLayout *>(FToolBar->layout())->addStretch();
    // Refresh and print start hidden. The member's flags can show refresh, and only a non-empty
    // print caption shows and enables print.
    btnRefresh->hide();
    btnPrint->hide();
    btnPrint->setEnabled(false);
    if (member) {
        btnRefresh->setVisible(member->ShowRefresh);
        btnMod->setVisible(member->ShowMod);
        if (!member->PrintCaption.isEmpty()) {
            btnPrint->setText(member->PrintCaption);
            btnPrint->setVisible(true);
            btnPrint->setEnabled(true);
        }
    }

    DBGrid = new TDBGrid(this);
    DBGrid->setObjectName(QStringLiteral("DBGrid"));
    DBGrid->SetOddRowTint(true);

    FLayout = new QVBoxLayout(this);
    FLayout->setContentsMargins(2, 2, 2, 2);
    FLayout->setSpacing(2);
    FLayout->addWidget(FToolBar);
    FLayout->addWidget(DBGrid, 1);

    AddPopupItems({{QStringLiteral("新增记录"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A)},
                   {QStringLiteral("修改记录"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M)},
                   {QStringLiteral("删除记当"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D)},
                   {QStringLiteral("查看记录"), btnView},
                   {QStringLiteral("刷新记录"), btnRefresh},
                   {},
                   {QStringLiteral("导出EXCEL文件"), btnExcel, QKeySequence(Qt::CTRL | Qt::Key_E)},
                   {QStringLiteral("打印报表"), btnPrint}});
    // Hides the last action the first batch added, the print entry, whatever the print button's
    // state.
    pmGrid->actions().constLast()->setVisible(false);
    AddPopupItems({{},
                   {QStringLiteral("定位到首笔记录"), btnFirst},
                   {QStringLiteral("定位到上笔记录"), btnUp},
                   {QStringLiteral("定位到下笔记录"), btnNext},
                   {QStringLiteral("定位到尾笔记录"), btnLast},
                   {},
                   {QStringLiteral("关闭当前窗口"), btnClose}});

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    // An empty condition drops any search or class filter.
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(QString()); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ToExcel(DBGrid, windowTitle()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    ConnectGrid(DBGrid, btnFirst, btnUp, btnNext, btnLast, btnView, [this] { ViewRecord(); });
    // Every dialog's saves arrive here; RowSaved keeps only those whose table matches this
    // member's, ignoring case.
    connect(&TBaseInfoEvents::Instance(), &TBaseInfoEvents::RowSaved, this,
            &TfrmBaseBaseInfoManager::RowSaved);
}

TfrmBaseBaseInfoManager::~TfrmBaseBaseInfoManager() = default;




void TfrmBaseBaseInfoManager::SetBaseSql(const QString &sql, const QStringList &key) {
    FBaseSql = sql;
    FBaseKey = key;
    // Dropping the source makes the next refresh build one from the new statement. The grid then
    // gets it through SetSource, since its current source no longer matches.
    FSource.reset();
}

bool TfrmBaseBaseInfoManager::EnsureSource() {
    if (FSource)
        return true;
    Tdm *dm = Tdm::Instance();
    // Without the data module or a statement, no source is made, and RefreshRecord returns without
    // touching the grid.
    if (!dm || FBaseSql.isEmpty())
        return false;
    FSource = std::make_shared<TGridSource>(dm->ADOCon(), TRowQuery{FBaseSql, FBaseKey});
    // The grid keeps titles, kinds and sums by field name; they apply to every opening.
    ApplyColumns();
    return true;
}

void TfrmBaseBaseInfoManager::showEvent(QShowEvent *event) {
    TfrmBaseManager::showEvent(event);
    // The first load, module check and layout restore run on the first show only; later shows just
    // show the page.
    if (FShown)
        return;
    FShown = true;
    ApplyAccessibleNames(this);
    if (FMember)
        ModuleIfTrue(this, FMember->ModuleKey);
    FirstShow();
    DBGrid->RestoreLayout(LayoutFileName());
}

void TfrmBaseBaseInfoManager::FirstShow() {
    RefreshRecord(QString());
}

void TfrmBaseBaseInfoManager::closeEvent(QCloseEvent *event) {
    // Saves the layout only when the source is open, i.e. after the grid has been filled at least
    // once.
    if (FSource && FSource->IsOpen())
        DBGrid->SaveLayout(LayoutFileName());
    TfrmBaseManager::closeEvent(event);
}

QString TfrmBaseBaseInfoManager::LayoutFileName() const {
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

void TfrmBaseBaseInfoManager::ApplyColumns() {
    if (!FMember)
        return;
    for (const TBaseInfo::TListColumn &c : FMember->Columns) {
        DBGrid->SetColumnKind(c.Field, c.Show);
        if (!c.Title.isEmpty())
            DBGrid->SetColumnTitle(c.Field, c.Title);
        DBGrid->SetColumnHidden(c.Field, c.Hidden);
    }
    if (!FMember->FooterSums.isEmpty())
        DBGrid->SetFooterSums(FMember->FooterSums);
}

void TfrmBaseBaseInfoManager::RefreshRecord(const TSqlText &AWhere) {
    if (!EnsureSource())
        return;
    QString fault;
    {
        TBusyScope busy(BusyText);
        try {
            // Each refresh starts again from the base statement: a search and a class filter
            // replace each other.
            FSource->SetWhere(AWhere);
            // The first refresh hands the source to the grid, which opens it; later refreshes
            // reload the grid from the same source.
            if (DBGrid->Source() != FSource.get())
                DBGrid->SetSource(FSource); // opens it
            else
                DBGrid->Reload();
        } catch (const TDbError &e) {
            fault = e.Text();
        }
    }
    // Shown once the busy window is gone, so that nothing covers it.
    if (!fault.isEmpty())
        ShowError(RefreshFailPrefix() + fault);
}

void TfrmBaseBaseInfoManager::Requery(const QString &rowKey) {
    // Does nothing before the first load. Without a member, both the key column and the key are
    // empty.
    if (FSource && FSource->IsOpen())
        ReloadAndFind(DBGrid, FMember ? FMember->RowKey : QString(), FMember ? rowKey : QString());
}

void TfrmBaseBaseInfoManager::RowSaved(const QString &table, const QString &rowKey) {
    if (FMember && table.compare(FMember->Table, Qt::CaseInsensitive) == 0)
        Requery(rowKey);
}

QString TfrmBaseBaseInfoManager::CurrentKey() const {
    // Returns empty when there is no member, the source is closed or no row is current, so callers
    // test for an empty key instead of a row.
    if (!FMember || !FSource || !FSource->IsOpen() || DBGrid->CurrentRow() < 0)
        return {};
    return DBGrid->CurrentValue(FMember->RowKey).toString().trimmed();
}

bool TfrmBaseBaseInfoManager::HasRows() {
    if (FSource && FSource->IsOpen() && DBGrid->RowCount() > 0)
        return true;
    // The empty-list warning needs a member; without one, HasRows just returns false.
    if (FMember)
        ShowWarning(FMember->EmptyText);
    return false;
}


// The caller owns the returned dialog. Member ids "Sp" and "Custom" get their own dialog classes,
// and every other member gets the generic one.
TfrmBaseBaseInfoInput *TfrmBaseBaseInfoManager::CreateEditForm() {
    if (!FMember)
        return nullptr;
    // The goods keep their units, the partners their prices, beside the fields.
    if (FMember->Id == QLatin1String("Sp"))
        return new TfrmEditSp(this);
    if (FMember->Id == QLatin1String("Custom"))
        return new TfrmEditCustom(this);
    return new TfrmBaseBaseInfoInput(*FMember, this);
}

void TfrmBaseBaseInfoManager::OpenDialog(int opt) {
    if (!FMember)
        return;
    QString key;
    // Adding (0) needs no row. Changing (1) and viewing (2) need a current row with a non-empty
    // key.
    if (opt != 0) {
        if (!HasRows())
            return;
        key = CurrentKey();
        if (key.isEmpty())
            return;
    }
    try {
        // The dialog shows modally and is deleted when this block ends, whichever mode ran.
        std::unique_ptr<TfrmBaseBaseInfoInput> dialog(CreateEditForm());
        if (!dialog)
            return;
        if (opt == 0)
            dialog->AddRecord();
        else if (opt == 1)
            dialog->EditRecord(key);
        else
            dialog->ViewRecord(key);
    } catch (const std::exception &e) {
        ShowError(QStringLiteral("打开窗体失败。") + QString::fromUtf8(e.what()));
    }
}

void TfrmBaseBaseInfoManager::AddRecord() {
    OpenDialog(0);
}
void TfrmBaseBaseInfoManager::EditRecord() {
    OpenDialog(1);
}
void TfrmBaseBaseInfoManager::ViewRecord() {
    OpenDialog(2);
}

void TfrmBaseBaseInfoManager::DelRecord() {
    if (!FMember || !HasRows())
        return;
    const QString key = CurrentKey();
    if (key.isEmpty())
        return;
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    // The member's delete check runs before the question, so a refused row is reported without
    // asking. The row is deleted only after a yes.
    const TResult check = TBaseInfo::CheckDelete(*dm, *FMember, key);
    if (!check.Ok) {
        ShowResult(check);
        return;
    }
    if (!AskYesNo(FMember->DeleteQuestion))
        return;
    const TResult done = TBaseInfo::Delete(*dm, *FMember, key);
    if (!done.Ok) {
        ShowResult(done);
        return;
    }
    // Re-queries with an empty key, so the cursor stays where it was; then the delete's message is
    // shown.
    Requery();
    ShowInfo(done.Message);
}

void TfrmBaseBaseInfoManager::PrintRecord() {}
