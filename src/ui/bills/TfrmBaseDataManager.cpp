#include "TfrmBaseDataManager.h"

#include "TReportHandOff.h"
#include "TfrmBaseBillInput.h"
#include "admin/TRightsUi.h"
#include "datastore/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "datastore/TSchema.h"
#include "grid/TDBGrid.h"
#include "shell/TGlobals.h"
#include "shell/Tdm.h"
#include "shell/TfrmBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QTemporaryDir>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>

TfrmBaseDataManager::TfrmBaseDataManager(const QString &billTable, TBillFormFactory createBillForm,
                                         QWidget *parent)
    : TfrmBaseManager(parent), FType(*FindBillType(billTable)), FCreateBillForm(std::move(createBillForm)) {
    setObjectName(QStringLiteral("Tfrm") + FType.Table);
    setWindowTitle(FType.RegisterCaption);
    if (Tdm *dm = Tdm::Instance())
        FStore = std::make_unique<TBillStore>(*dm, FType);
    FSearch = TBillSearch::CurrentMonth(Today());

    CreateToolBar();
    btnAdd = AddButton("btnAdd", QStringLiteral("    新建    "), QStringLiteral("打开新增记录窗体"),
                       QStyle::SP_FileIcon);
    btnMod = AddButton("btnMod", QStringLiteral("修改"), QStringLiteral("打开修改当前记录的窗体"),
                       QStyle::SP_FileDialogDetailedView);
    btnDel = AddButton("btnDel", QStringLiteral("删除"), QStringLiteral("删除记录选中的记录"),
                       QStyle::SP_TrashIcon);
    btnView = AddButton("btnView", QStringLiteral("查看"), QStringLiteral("打开查看当前记录的窗体"),
                        QStyle::SP_FileDialogContentsView);
    btnRefresh = AddButton("btnRefresh", QStringLiteral("刷新"), QStringLiteral("刷新当前数据列表"),
                           QStyle::SP_BrowserReload);
    btnExcel =
        AddButton("btnExcel", QStringLiteral("导出"),
                  QStringLiteral("把当前数据列表中的所有记录导出到EXCEL文件"), QStyle::SP_DialogSaveButton);
    btnPrint = AddButton("btnPrint", QStringLiteral("打印"), QStringLiteral("打印当前数据列表中的所有记录"),
                         QStyle::SP_FileDialogListView);
    btnSh = AddButton("btnSh", QStringLiteral("审核"), QStringLiteral("过帐(审核)当前记录"),
                      QStyle::SP_DialogApplyButton);
    btnNoSh = AddButton("btnNoSh", QStringLiteral("去审"), QStringLiteral("出帐(去审)当前记录"),
                        QStyle::SP_DialogCancelButton);
    btnClose = AddButton("btnClose", QStringLiteral("退出"), QStringLiteral("退出当前窗体"),
                         QStyle::SP_DialogCloseButton);
    btnFirst = AddButton("btnFirst", QStringLiteral("首笔"), QStringLiteral("定位到第一条记录"),
                         QStyle::SP_MediaSkipBackward);
    btnUp = AddButton("btnUp", QStringLiteral("上笔"), QStringLiteral("当前记录的上一条记录"),
                      QStyle::SP_MediaSeekBackward);
    btnNext = AddButton("btnNext", QStringLiteral("下笔"), QStringLiteral("当前记录的下一条记录"),
                        QStyle::SP_MediaSeekForward);
    btnLast = AddButton("btnLast", QStringLiteral("尾笔"), QStringLiteral("定位到最后一条记录"),
                        QStyle::SP_MediaSkipForward);
    static_cast<QHBoxLayout *>(FToolBar->layout())->addStretch();

    DBGridMain = new TDBGrid(this);
    DBGridMain->setObjectName(QStringLiteral("DBGridMain"));
    DBGridMain->SetOddRowTint(true, 245);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(FToolBar);
    FBody = new QHBoxLayout;
    FBody->setContentsMargins(0, 0, 0, 0);
    FBody->setSpacing(3);
    FBody->addWidget(DBGridMain, 1);
    layout->addLayout(FBody, 1);

    AddPopupItem(QStringLiteral("新增单据"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A));
    AddPopupItem(QStringLiteral("修改单据"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M));
    AddPopupItem(QStringLiteral("删除单据"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D));
    AddPopupItem(QStringLiteral("查看单据"), btnView);
    AddPopupItem(QStringLiteral("刷新单据"), btnRefresh);
    pmGrid->addSeparator();
    AddPopupItem(QStringLiteral("导出EXCEL文件"), btnExcel);
    AddPopupItem(QStringLiteral("打印报表"), btnPrint);
    pmGrid->addSeparator();
    AddPopupItem(QStringLiteral("定位到首笔单据"), btnFirst);
    AddPopupItem(QStringLiteral("定位到上笔单据"), btnUp);
    AddPopupItem(QStringLiteral("定位到下笔单据"), btnNext);
    AddPopupItem(QStringLiteral("定位到尾笔单据"), btnLast);
    pmGrid->addSeparator();
    AddPopupItem(QStringLiteral("审核当前单据"), btnSh, QKeySequence(Qt::CTRL | Qt::Key_S));
    AddPopupItem(QStringLiteral("去审当前单据"), btnNoSh, QKeySequence(Qt::CTRL | Qt::Key_O));
    pmGrid->addSeparator();
    AddPopupItem(QStringLiteral("关闭当前窗口"), btnClose);

    connect(btnAdd, &QToolButton::clicked, this, [this] { AddRecord(); });
    connect(btnMod, &QToolButton::clicked, this, [this] { EditRecord(); });
    connect(btnDel, &QToolButton::clicked, this, [this] { DelRecord(); });
    connect(btnView, &QToolButton::clicked, this, [this] { ViewRecord(); });
    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnExcel, &QToolButton::clicked, this, [this] { ToExcel(DBGridMain, windowTitle()); });
    connect(btnPrint, &QToolButton::clicked, this, [this] { PrintRecord(); });
    connect(btnSh, &QToolButton::clicked, this, [this] { ConfirRecord(); });
    connect(btnNoSh, &QToolButton::clicked, this, [this] { CancelRecord(); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    ConnectGrid(DBGridMain, btnFirst, btnUp, btnNext, btnLast, btnView, [this] { ViewRecord(); });
}

TfrmBaseDataManager::~TfrmBaseDataManager() = default;




QDate TfrmBaseDataManager::Today() const {
    const Tdm *dm = Tdm::Instance();
    return dm ? dm->Now().date() : QDate::currentDate();
}

// ---- the list ----

bool TfrmBaseDataManager::EnsureSource() {
    if (FSource)
        return true;
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    FSource = std::make_shared<TGridSource>(dm->ADOCon(), TBillSearch::BaseStatement(FType));
    // Titles, kinds and hidden columns are kept by field name for every opening.
    QStringList listed;
    for (const TRegisterColumn &c : FType.RegisterColumns) {
        listed << c.Field.toLower();
        DBGridMain->SetColumnKind(c.Field, TBillSearch::ColumnKind(FType, c.Field));
        if (!c.Title.isEmpty())
            DBGridMain->SetColumnTitle(c.Field, c.Title);
        DBGridMain->SetColumnHidden(c.Field, c.Hidden);
    }
    if (const TTableDef *table = TSchema::FindTable(FType.Table))
        for (const TColumnDef &c : table->Columns)
            if (!listed.contains(c.Name.toLower()))
                DBGridMain->SetColumnHidden(c.Name, true);
    if (!FType.AmountCaption.isEmpty())
        DBGridMain->SetFooterSums(FType.AmountCaption);
    return true;
}

void TfrmBaseDataManager::OpenList() {
    Tdm *dm = Tdm::Instance();
    if (!dm || !EnsureSource())
        return;
    QString fault;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        FSource->SetWhere(TBillSearch::Condition(FType, dm->Dialect(), FSearch));
        if (DBGridMain->Source() != FSource.get())
            DBGridMain->SetSource(FSource);
        else
            DBGridMain->Reload();
    } catch (const TDbError &e) {
        fault = e.Text();
    }
    QApplication::restoreOverrideCursor();
    if (!fault.isEmpty())
        ShowError(QStringLiteral("错误：") + fault);
}

void TfrmBaseDataManager::Requery(const QString &code) {
    if (FSource && FSource->IsOpen())
        ReloadAndFind(DBGridMain, QStringLiteral("BillCode"), code, QStringLiteral("错误："));
}

bool TfrmBaseDataManager::HasRows() const {
    return FSource && FSource->IsOpen() && DBGridMain->RowCount() > 0;
}

void TfrmBaseDataManager::Empty(const QString &text, TMsgKind kind) {
    ShowResult({false, text, kind});
}

QString TfrmBaseDataManager::CurrentCode() const {
    if (!HasRows() || DBGridMain->CurrentRow() < 0)
        return {};
    return DBGridMain->CurrentValue(QStringLiteral("BillCode")).toString().trimmed();
}


QString TfrmBaseDataManager::LayoutFileName() const {
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

void TfrmBaseDataManager::ApplyLayout() {
    if (!FSource || !FSource->IsOpen())
        return;
    if (QFileInfo::exists(LayoutFileName())) {
        DBGridMain->RestoreLayout(LayoutFileName());
        return;
    }
    // No layout of the operator's own yet: the type's columns in its order and widths.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("default.db"));
    if (dir.isValid() && TGridLayout::Write(file, TBillSearch::DefaultLayout(FType, FSource->FieldNames())))
        DBGridMain->RestoreLayout(file);
}

void TfrmBaseDataManager::showEvent(QShowEvent *event) {
    TfrmBaseManager::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    ApplyAccessibleNames(this);
    ModuleIfTrue(this, FType.ModuleName);
    OpenList();
    ApplyLayout();
}

void TfrmBaseDataManager::closeEvent(QCloseEvent *event) {
    if (FSource && FSource->IsOpen())
        DBGridMain->SaveLayout(LayoutFileName());
    TfrmBaseManager::closeEvent(event);
}

// ---- commands ----

void TfrmBaseDataManager::OpenBillForm(TOpType opt, const QString &code) {
    if (!FCreateBillForm)
        return;
    QStringList changed;
    try {
        std::unique_ptr<TfrmBaseBillInput> form(FCreateBillForm(this));
        if (!form)
            return;
        switch (opt) {
        case TOpType::otAdd:
            form->AddRecord();
            break;
        case TOpType::otEdit:
            form->EditRecord(code);
            break;
        case TOpType::otView:
            form->ViewRecord(code);
            break;
        }
        changed = form->ChangedCodes();
    } catch (const TDbError &e) {
        ShowError(TBillTexts::OpenFailed + e.Text());
        return;
    } catch (const std::exception &e) {
        ShowError(TBillTexts::OpenFailed + QString::fromUtf8(e.what()));
        return;
    }
    if (changed.isEmpty())
        return;
    if (DBGridMain->Source())
        Requery(changed.last());
    else
        OpenList();
}

void TfrmBaseDataManager::AddRecord() {
    OpenBillForm(TOpType::otAdd, QString());
}

void TfrmBaseDataManager::EditRecord() {
    if (!HasRows()) {
        Empty(FType.Msg.EmptyEdit);
        return;
    }
    const QString code = CurrentCode();
    const TResult can = FStore->CanEdit(code);
    if (!can.Ok) {
        ShowResult(can);
        return;
    }
    OpenBillForm(TOpType::otEdit, code);
}

void TfrmBaseDataManager::ViewRecord() {
    if (!HasRows()) {
        Empty(FType.Msg.EmptyView);
        return;
    }
    const QString code = CurrentCode();
    const TResult can = FStore->CanView(code);
    if (!can.Ok) {
        ShowResult(can);
        return;
    }
    OpenBillForm(TOpType::otView, code);
}

void TfrmBaseDataManager::DelRecord() {
    if (!HasRows()) {
        Empty(FType.Msg.EmptyDelete);
        return;
    }
    const QString code = CurrentCode();
    const TResult can = FStore->CanDelete(code);
    if (!can.Ok) {
        ShowResult(can);
        return;
    }
    if (!AskYesNo(FType.Msg.DeleteAsk))
        return;
    const TResult done = FStore->Delete(code);
    if (done.Ok)
        Requery();
    ShowOutcome(done);
}

void TfrmBaseDataManager::RefreshRecord() {
    TBusyScope busy(TBillTexts::Reading);
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The period lists on the left keep their choice; the list is this month's again.
    FSearch = TBillSearch::CurrentMonth(Today());
    OpenList();
}

void TfrmBaseDataManager::PrintRecord() {
    if (!HasRows()) {
        ShowWarning(TBillTexts::NoPrintData);
        return;
    }
    const QString code = CurrentCode();
    if (!code.isEmpty())
        ShowBillReport(FType, code);
}

void TfrmBaseDataManager::ConfirRecord() {
    if (!HasRows()) {
        Empty(FType.Msg.EmptyAudit, FType.Msg.EmptyAuditKind);
        return;
    }
    const TResult r = FStore->Audit(CurrentCode(), TAuditSource::Register);
    if (r.Ok)
        Requery();
    ShowOutcome(r);
}

void TfrmBaseDataManager::CancelRecord() {
    if (!HasRows()) {
        Empty(FType.Msg.EmptyUnAudit, FType.Msg.EmptyAuditKind);
        return;
    }
    const TResult r = FStore->UnAudit(CurrentCode());
    if (r.Ok)
        Requery();
    ShowOutcome(r);
}
