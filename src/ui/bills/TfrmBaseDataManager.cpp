/*
 * Builds and runs the register of one bill type. The constructor lays out the toolbar, the list
 * grid DBGridMain and the grid menu from the type FType, and wires each button to a command. The
 * list opens on the first show: EnsureSource makes one shared TGridSource and gives the grid its
 * column kinds, titles, hidden columns and footer sums; OpenList sets the search state FSearch as
 * the source's condition; ApplyLayout then restores the saved layout or the type's default.
 * Commands check for rows and ask FStore whether the current bill allows the action, then open the
 * entry window or call the store, and read the list again after a change. Closing saves the
 * layout.
 */
#include "TfrmBaseDataManager.h"

#include "TReportHandOff.h"
#include "TfrmBaseBillInput.h"
#include "admin/TRightsUi.h"
#include "listing/TGridSource.h"
#include "money/TMoneyBills.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "grid/TDBGrid.h"
#include "reports/TReportMembers.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"
#include "shell/TfrmBase.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QMenu>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>
#include <exception>
#include "datastore/TClock.h"

// FType is bound by reference to the dereferenced result of FindBillType, so billTable must name a
// catalogued bill type that outlives this window.
TfrmBaseDataManager::TfrmBaseDataManager(const QString &billTable, TBillFormFactory createBillForm,
                                         QWidget *parent)
    : TfrmBaseManager(parent), FType(*FindBillType(billTable)), FCreateBillForm(std::move(createBillForm)) {
    // The object name also names the saved layout file (see LayoutFileName), so each bill table
    // keeps its own layout.
    setObjectName(QStringLiteral("Tfrm") + FType.Table);
    setWindowTitle(FType.RegisterCaption);
    // The store is made only when a data module is running; without one EnsureSource also fails,
    // so the list is never opened.
    if (Tdm *dm = Tdm::Instance())
        FStore = TMoneyBills::NewStore(*dm, FType);
    // The register starts on the month of the data module's clock, the same period RefreshRecord
    // returns to.
    FSearch = TBillSearch::CurrentMonth(Today());

    CreateToolBar();
    btnAdd = AddButton("btnAdd", QStringLiteral("    新建    "));
    btnMod = AddButton("btnMod");
    btnDel = AddButton("btnDel");
    btnView = AddButton("btnView");
    btnRefresh = AddButton("btnRefresh");
    btnExcel = AddButton("btnExcel");
    btnPrint = AddButton("btnPrint");
    btnSh = AddButton("btnSh");
    btnNoSh = AddButton("btnNoSh");
    // The line reports of this kind of bill, which the menu does not list.
    for (const TReportMember *m : TReportMembers::CompanionsOf(FType.ModuleName)) {
        // Each companion report gets its own detail button, captioned with the report's caption.
        QToolButton *b = AddButton("btnDetail", QStringLiteral("明细报表"), m->Caption, QStyle::SP_FileDialogDetailedView);
        // The report's first menu entry; QList::value gives an empty string when the report lists
        // none.
        const QString entry = m->MenuEntries.value(0);
        // The entry is captured by value because the loop's member pointer is not kept. The call
        // goes by name through the meta-object system to the main window, and nothing happens when
        // there is no main form widget.
        connect(b, &QToolButton::clicked, this, [entry] {
            if (QWidget *main = MainFormWidget())
                QMetaObject::invokeMethod(main, "RunEntryChecked", Q_ARG(QString, entry));
        });
    }
    btnClose = AddButton("btnClose");
    btnFirst = AddButton("btnFirst");
    btnUp = AddButton("btnUp");
    btnNext = AddButton("btnNext");
    btnLast = AddButton("btnLast");
    // The static_cast presumes CreateToolBar gave the toolbar a QHBoxLayout. The trailing stretch
    // keeps the buttons packed at the left.
    static_cast<QHBoxLayout *>(FToolBar->layout())->addStretch();

    DBGridMain = new TDBGrid(this);
    DBGridMain->setObjectName(QStringLiteral("DBGridMain"));
    // Every other row is tinted with grey level 245 so that long lists stay readable.
    DBGridMain->SetOddRowTint(true, 245);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    layout->addWidget(FToolBar);
    // The grid is added with stretch 1, so it takes all the width a subclass's search panel leaves
    // when that panel is inserted in front of it.
    FBody = new QHBoxLayout;
    FBody->setContentsMargins(0, 0, 0, 0);
    FBody->setSpacing(3);
    FBody->addWidget(DBGridMain, 1);
    layout->addLayout(FBody, 1);

    AddPopupItems({{QStringLiteral("新增单据"), btnAdd, QKeySequence(Qt::CTRL | Qt::Key_A)},
                   {QStringLiteral("修改单据"), btnMod, QKeySequence(Qt::CTRL | Qt::Key_M)},
                   {QStringLiteral("删除单据"), btnDel, QKeySequence(Qt::CTRL | Qt::Key_D)},
                   {QStringLiteral("查看单据"), btnView},
                   {QStringLiteral("刷新单据"), btnRefresh},
                   {},
                   {QStringLiteral("导出EXCEL文件"), btnExcel},
                   {QStringLiteral("打印报表"), btnPrint},
                   {},
                   {QStringLiteral("定位到首笔单据"), btnFirst},
                   {QStringLiteral("定位到上笔单据"), btnUp},
                   {QStringLiteral("定位到下笔单据"), btnNext},
                   {QStringLiteral("定位到尾笔单据"), btnLast},
                   {},
                   {QStringLiteral("审核当前单据"), btnSh, QKeySequence(Qt::CTRL | Qt::Key_S)},
                   {QStringLiteral("去审当前单据"), btnNoSh, QKeySequence(Qt::CTRL | Qt::Key_O)},
                   {},
                   {QStringLiteral("关闭当前窗口"), btnClose}});

    // Each command is a virtual method called through a lambda, so subclasses that override it,
    // such as the left-panel register's RefreshRecord, are the ones that run.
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
    return TClock::Today();
}

// ---- the list ----

bool TfrmBaseDataManager::EnsureSource() {
    // The source is created once and reused; later calls return at once, and the column setup
    // below runs only on this first call.
    if (FSource)
        return true;
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    // The source keeps the type's base statement for its whole life; later searches change only
    // its condition, through SetWhere in OpenList.
    FSource = std::make_shared<TGridSource>(
        dm->ADOCon(), TRowQuery{TBillSearch::BaseStatement(FType), {QStringLiteral("BillCode")}});
    // Titles, kinds and hidden columns are kept by field name for every opening.
    QStringList listed;
    for (const TRegisterColumn &c : FType.RegisterColumns) {
        listed << c.Field.toLower();
        // These settings are kept on the grid by field name, so they take effect whenever the
        // source's columns arrive, before or after opening.
        DBGridMain->SetColumnKind(c.Field, TBillSearch::ColumnKind(FType, c.Field));
        if (!c.Title.isEmpty())
            DBGridMain->SetColumnTitle(c.Field, c.Title);
        DBGridMain->SetColumnHidden(c.Field, c.Hidden);
    }
    // Any table column the register does not list is hidden. For example, a schema column absent
    // from RegisterColumns is still fetched but not shown.
    if (const TTableDef *table = TSchema::FindTable(FType.Table))
        for (const TColumnDef &c : table->Columns)
            if (!listed.contains(c.Name.toLower()))
                DBGridMain->SetColumnHidden(c.Name, true);
    // The code column is measured against the type's widest bill code, so codes are not cut off
    // without a saved layout.
    DBGridMain->SetColumnSample(QStringLiteral("BillCode"), TBillSearch::WidestCode(FType));
    if (!FType.AmountCaption.isEmpty()) {
        // Purchase and sales bills: what was settled and what is open, summed beside the total.
        const TTableDef *table = TSchema::FindTable(FType.Table);
        const bool settled = table && table->Column(QStringLiteral("NotGetMoney"));
        // With an amount caption X, the footer sums "X" alone, or "X,GetedMoney,NotGetMoney" when
        // the table has a NotGetMoney column.
        DBGridMain->SetFooterSums(FType.AmountCaption +
                                  (settled ? QStringLiteral(",GetedMoney,NotGetMoney") : QString()));
    }
    return true;
}

// Does nothing without a data module or a source. The first call hands the source to the grid;
// later calls reload it, and both show the list from its first row.
void TfrmBaseDataManager::OpenList() {
    Tdm *dm = Tdm::Instance();
    if (!dm || !EnsureSource())
        return;
    QString fault;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // Database errors are caught and kept, so the wait cursor is restored before the error box
        // appears rather than staying over it.
        FSource->SetWhere(TBillSearch::Condition(FType, dm->Dialect(), FSearch));
        // Comparing pointers tells the first opening, which needs SetSource to build the columns,
        // from a repeat, where Reload suffices.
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

// Only an open list is read again, so a command run before the first show does not open the list
// by side effect.
void TfrmBaseDataManager::Requery(const QString &code) {
    if (FSource && FSource->IsOpen())
        ReloadAndFind(DBGridMain, QStringLiteral("BillCode"), code, QStringLiteral("错误："));
}

// True only when the source is open and has at least one row; each command checks this before
// reading the current code.
bool TfrmBaseDataManager::HasRows() const {
    return FSource && FSource->IsOpen() && DBGridMain->RowCount() > 0;
}

void TfrmBaseDataManager::Empty(const QString &text, TMsgKind kind) {
    ShowResult({false, text, kind});
}

// Also empty when rows exist but none is current. Codes are trimmed, since fixed-width code
// columns may carry trailing spaces.
QString TfrmBaseDataManager::CurrentCode() const {
    if (!HasRows() || DBGridMain->CurrentRow() < 0)
        return {};
    return DBGridMain->CurrentValue(QStringLiteral("BillCode")).toString().trimmed();
}


// With the object name set in the constructor, table CKJH gives "GridDB/TfrmCKJH.db" under the
// program path.
QString TfrmBaseDataManager::LayoutFileName() const {
    return Glob().sAppPath + QStringLiteral("GridDB/") + objectName() + QStringLiteral(".db");
}

// Runs only on an open source. The operator's saved file wins; otherwise the default layout is
// built from the type and the fields the statement actually returned.
void TfrmBaseDataManager::ApplyLayout() {
    if (!FSource || !FSource->IsOpen())
        return;
    if (QFileInfo::exists(LayoutFileName())) {
        DBGridMain->RestoreLayout(LayoutFileName());
        return;
    }
    // No layout of the operator's own yet: the type's columns in its order and widths.
    DBGridMain->ApplyLayout(TBillSearch::DefaultLayout(FType, FSource->FieldNames()));
}

// FShown limits the setup to the first show, so hiding and showing again keeps the list, its
// position and its search.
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

// The layout is saved only when the list was opened, so a register closed before its first show
// leaves an existing file untouched.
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
    // When nothing was saved, the list is not read again.
    if (changed.isEmpty())
        return;
    // The last changed code becomes current after the re-read. If the grid has no source yet, the
    // list is opened instead.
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
    // The store may refuse by the bill's state; its result is shown as it stands, and the entry
    // window is not opened.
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
    // Deletion needs both the store's consent and the operator's yes, in that order, so no
    // question is asked about a bill that cannot be deleted.
    if (!AskYesNo(FType.Msg.DeleteAsk))
        return;
    const TResult done = FStore->Delete(code);
    // The list is read again only on success, while the outcome is shown either way.
    if (done.Ok)
        Requery();
    ShowOutcome(done);
}

void TfrmBaseDataManager::RefreshRecord() {
    TBusyScope busy(TBillTexts::Reading);
    // Paints the busy indicator while ignoring clicks and keys, so no command can start on the
    // stale list during the reading.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // The period lists on the left keep their choice; the list is this month's again.
    FSearch = TBillSearch::CurrentMonth(Today());
    OpenList();
}

// The report is shown only for a non-empty code of the current bill.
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
    // Audits through the store, marked as coming from the register, and reads the list again so
    // the bill's new state is shown.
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
    // Un-auditing mirrors auditing: same empty-list box kind, re-read on success, and the outcome
    // shown either way.
    const TResult r = FStore->UnAudit(CurrentCode());
    if (r.Ok)
        Requery();
    ShowOutcome(r);
}
