#include "TfrmBaseBillInput.h"

#include "TBillGrid.h"
#include "TReportHandOff.h"
#include "admin/TRights.h"
#include "admin/TRightsUi.h"
#include "basedata/TfrmSelectCustom.h"
#include "basedata/TfrmSelectEmp.h"
#include "basedata/TfrmSelectSp.h"
#include "bills/TBillLineModel.h"
#include "datastore/Common.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TRefillCombo.h"
#include "money/TBankViews.h"
#include "money/TMoneyBills.h"
#include "shell/Tdm.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int HeaderBoxesPerRow = 4;

// A typed character, as opposed to an editing or moving key.
bool IsTyping(const QKeyEvent *key) {
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

void Grey(QLineEdit *box) {
    box->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, box->palette().color(QPalette::Window));
    box->setPalette(p);
}

} // namespace

TBillPickers &TfrmBaseBillInput::DefaultPickers() {
    static TBillPickers pickers{
        [](QWidget *parent, const QString &text) { return TfrmSelectSp::Pick(parent, text); },
        [](QWidget *parent, const QString &text) { return TfrmSelectCustom::Pick(parent, text); },
        [](QWidget *parent, const QString &text) { return TfrmSelectEmp::Pick(parent, text); },
    };
    return pickers;
}

TfrmBaseBillInput::TfrmBaseBillInput(const QString &billTable, QWidget *parent)
    : TfrmBase(parent), Pickers(DefaultPickers()), FType(*FindBillType(billTable)) {
    setObjectName(QStringLiteral("Tfrm") + FType.Table + QStringLiteral("Bill"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    FStore = TMoneyBills::NewStore(*Tdm::Instance(), FType);

    BuildHeader();
    BuildGrid();
    BuildScan();
    BuildButtons();
    BuildMenu();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->setSpacing(8);
    main->addWidget(FHeaderArea);
    if (FScanArea)
        main->addWidget(FScanArea);
    main->addWidget(strGrid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(FTotalArea);
    bottom->addStretch();
    for (QPushButton *b : {btnAdd, btnSave, btnPrint, btnSh, btnClose})
        bottom->addWidget(b);
    main->addLayout(bottom);

    // Tab order: the header boxes as they read, the grid, then the buttons.
    QList<QWidget *> chain = FHeaderOrder;
    if (edtScan)
        chain << edtScan;
    chain << strGrid << btnAdd << btnSave << btnPrint << btnSh << btnClose;
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    int gridWidth = 0;
    for (const TGridColumn &c : FType.GridColumns)
        gridWidth += c.Width;
    resize(qMax(900, gridWidth + 60), 580);

    SetMode(TOpType::otAdd);
    dDate->setDate(QDate::currentDate());
    InitGrid();
    if (FTotal)
        FTotal->setText(QStringLiteral("0"));
    // Just created: nothing to add again, nothing saved to audit.
    FButtons = TBillEntry::Created(FOpt);
    ApplyButtons();
}

TfrmBaseBillInput::~TfrmBaseBillInput() = default;

// ---- building the window ----

void TfrmBaseBillInput::BuildHeader() {
    FHeaderArea = new QWidget(this);
    FHeaderArea->setObjectName(QStringLiteral("pnlHeader"));
    auto *grid = new QGridLayout(FHeaderArea);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);

    FTotalArea = new QWidget(this);
    auto *totalRow = new QHBoxLayout(FTotalArea);
    totalRow->setContentsMargins(0, 0, 0, 0);

    const bool hasRemark = !FType.HeaderLabel(THeaderBox::Remark).isEmpty();
    auto lineEdit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    auto pickButton = [this](const QString &name, const QString &caption) {
        auto *b = new QToolButton(this);
        b->setObjectName(name);
        b->setText(caption);
        // The box before it takes Enter; the button is for the mouse.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    auto withButton = [this](QWidget *box, QToolButton *button) {
        auto *w = new QWidget(this);
        auto *row = new QHBoxLayout(w);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(2);
        row->addWidget(box, 1);
        row->addWidget(button);
        return w;
    };
    auto warehouseList = [this](const QString &name) {
        auto *c = new TRefillCombo(this);
        c->setObjectName(name);
        c->setEditable(false);
        c->setMinimumContentsLength(10);
        c->BeforePopup = [this, c] { FillCKInfo(c); };
        return static_cast<QComboBox *>(c);
    };

    int placed = 0;
    const int boxes = int(std::count_if(FType.HeaderLabels.cbegin(), FType.HeaderLabels.cend(),
                                        [](const THeaderLabel &l) { return l.Box != THeaderBox::Total; }));
    for (const THeaderLabel &l : FType.HeaderLabels) {
        QWidget *box = nullptr;   // what takes the input
        QWidget *field = nullptr; // what is laid out: the box, or the box with its button
        switch (l.Box) {
        case THeaderBox::Code:
            box = field = edtCode = lineEdit(QStringLiteral("edtCode"));
            Grey(edtCode);
            edtCode->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("JH.20240101-00001")) +
                                     16);
            break;
        case THeaderBox::Date:
            box = field = dDate = new QDateEdit(this);
            dDate->setObjectName(QStringLiteral("dDate"));
            dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
            dDate->setCalendarPopup(true);
            break;
        case THeaderBox::Handler:
            box = edtEmp = lineEdit(QStringLiteral("edtEmp"));
            edtEmp->setReadOnly(true);
            btnSelectEmp = pickButton(QStringLiteral("btnSelectEmp"), QStringLiteral(">>"));
            field = withButton(edtEmp, btnSelectEmp);
            connect(btnSelectEmp, &QToolButton::clicked, this, &TfrmBaseBillInput::btnSelectEmpClick);
            break;
        case THeaderBox::Partner:
            box = FPartner = lineEdit(QStringLiteral("edtCustomName"));
            FPartner->setReadOnly(true);
            // A partner's full name is long: room for a dozen characters.
            FPartner->setMinimumWidth(fontMetrics().horizontalAdvance(QString(16, QChar(0x4E2D))) + 12);
            FPartnerButton = pickButton(QStringLiteral("btnSelectCustom"), FType.PartnerButton);
            field = withButton(FPartner, FPartnerButton);
            connect(FPartnerButton, &QToolButton::clicked, this, &TfrmBaseBillInput::btnSelectCustomClick);
            break;
        case THeaderBox::Warehouse:
            box = field = FWarehouse = warehouseList(QStringLiteral("cbbInStock"));
            if (FType.Detail == TDetailLayout::StockTaking)
                connect(FWarehouse, &QComboBox::activated, this, &TfrmBaseBillInput::CountedWarehouseChosen);
            break;
        case THeaderBox::OutWarehouse:
            box = field = FOutWarehouse = warehouseList(QStringLiteral("cbbOutStock"));
            break;
        case THeaderBox::Account: {
            // Only listed accounts can be chosen; the list is read anew at each drop-down.
            auto *c = new TRefillCombo(this);
            c->setObjectName(QStringLiteral("cbbBank"));
            c->setEditable(false);
            c->setMinimumContentsLength(16);
            c->BeforePopup = [this] { FillAccounts(); };
            box = field = FAccount = c;
            break;
        }
        case THeaderBox::Department: {
            auto *c = new TRefillCombo(this);
            c->setObjectName(QStringLiteral("cbbDept"));
            c->setEditable(FType.DepartmentTyping);
            if (c->lineEdit())
                c->setInsertPolicy(QComboBox::NoInsert);
            c->setMinimumContentsLength(10);
            c->BeforePopup = [this] { FillDepartments(); };
            box = field = FDept = c;
            break;
        }
        case THeaderBox::SourceCode:
            box = field = FSourceCode = lineEdit(QStringLiteral("edtOldBillCode"));
            break;
        case THeaderBox::Note:
            // A layout with a second remark keeps its note in edtNote; otherwise the note is
            // the window's remark box.
            box = field = FNote = lineEdit(!hasRemark ? QStringLiteral("edtRemark")
                                           : FType.Header == THeaderLayout::IncomeExpense
                                               ? QStringLiteral("edt") + FType.NoteColumn // edtSRNote
                                               : QStringLiteral("edtNote"));
            if (!hasRemark)
                edtRemark = FNote;
            break;
        case THeaderBox::Remark:
            box = field = FRemark = edtRemark = lineEdit(QStringLiteral("edtRemark"));
            break;
        case THeaderBox::Total:
            FTotal = lineEdit(QStringLiteral("edtMoney"));
            Grey(FTotal);
            FTotal->setText(QStringLiteral("0"));
            FTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            FTotal->setMinimumWidth(140);
            FTotal->setFocusPolicy(Qt::ClickFocus);
            {
                auto *label = new QLabel(l.Caption, FTotalArea);
                label->setBuddy(FTotal);
                totalRow->addWidget(label);
                totalRow->addWidget(FTotal);
            }
            continue;
        case THeaderBox::Grid:
            continue;
        }
        auto *label = new QLabel(l.Caption, FHeaderArea);
        label->setBuddy(box);
        const int row = placed / HeaderBoxesPerRow;
        const int col = (placed % HeaderBoxesPerRow) * 2;
        // The last box of a line takes the rest of it.
        const bool lastOfLine = (placed + 1) % HeaderBoxesPerRow == 0 || placed + 1 == boxes;
        const int span = lastOfLine ? HeaderBoxesPerRow * 2 - col - 1 : 1;
        grid->addWidget(label, row, col, Qt::AlignRight | Qt::AlignVCenter);
        grid->addWidget(field, row, col + 1, 1, span);
        FHeaderOrder << box;
        ++placed;
    }
    for (int c = 0; c < HeaderBoxesPerRow; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    if (!FTotal)
        FTotalArea->hide();

    // Boxes with a last text box that leads into the grid: the one just before it in reading
    // order that takes typing.
    for (QWidget *w : FHeaderOrder)
        if (w == FNote || w == FRemark || w == FSourceCode)
            FLastHeaderBox = w;

    // Never shown, so always saved empty.
    edtFpCode = lineEdit(QStringLiteral("edtFpCode"));
    edtFpCode->hide();
    if (!edtRemark) {
        edtRemark = lineEdit(QStringLiteral("edtRemark"));
        edtRemark->hide();
    }
}

void TfrmBaseBillInput::BuildGrid() {
    FLines = new TBillLineModel(FType, this);
    strGrid = new TBillGrid(FLines, this);
    btnSelectSP = strGrid->GoodsButton();
    connect(FLines, &TBillLineModel::TotalChanged, this, [this] {
        if (FTotal)
            FTotal->setText(TBillEntry::MoneyText(FLines->Total()));
    });
    connect(strGrid, &TBillGrid::PickAsked, this, &TfrmBaseBillInput::PickGoods);
    connect(strGrid, &TBillGrid::SaveAsked, this, [this] {
        if (ButtonUsable(QStringLiteral("btnSave"))) // the operator's rights hold here too
            btnSaveClick();
    });
}

void TfrmBaseBillInput::BuildScan() {
    if (!TBillEntry::TakesScans(FType))
        return;
    FScanArea = new QWidget(this);
    FScanArea->setObjectName(QStringLiteral("pnlScan"));
    auto *row = new QHBoxLayout(FScanArea);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    edtScan = new QLineEdit(FScanArea);
    edtScan->setObjectName(QStringLiteral("edtScan"));
    edtScan->setPlaceholderText(QStringLiteral("条形码或商品编码，回车"));
    edtScan->setClearButtonEnabled(true);
    // An EAN-13 or a long goods code with room to spare.
    edtScan->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("条形码或商品编码，回车")) + 48);
    auto *label = new QLabel(QStringLiteral("扫描条码"), FScanArea);
    label->setBuddy(edtScan);
    lblScanMsg = new QLabel(FScanArea);
    lblScanMsg->setObjectName(QStringLiteral("lblScanMsg"));
    lblScanMsg->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(label);
    row->addWidget(edtScan);
    row->addSpacing(6);
    row->addWidget(lblScanMsg, 1);
}

void TfrmBaseBillInput::BuildButtons() {
    auto make = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false); // Enter follows the bill's own order; it presses only a focused button
        b->setMinimumWidth(88);
        return b;
    };
    btnAdd = make("btnAdd", QStringLiteral("新增(&A)"));
    btnSave = make("btnSave", QStringLiteral("保存(&S)"));
    btnPrint = make("btnPrint", QStringLiteral("打印(&P)"));
    btnSh = make("btnSh", QStringLiteral("审核(&Y)"));
    btnClose = make("btnClose", QStringLiteral("关闭(&C)"));
    connect(btnAdd, &QPushButton::clicked, this, &TfrmBaseBillInput::btnAddClick);
    connect(btnSave, &QPushButton::clicked, this, &TfrmBaseBillInput::btnSaveClick);
    connect(btnPrint, &QPushButton::clicked, this, &TfrmBaseBillInput::PrintBill);
    connect(btnSh, &QPushButton::clicked, this, &TfrmBaseBillInput::btnShClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBaseBillInput::BuildMenu() {
    pMenu = new QMenu(this);
    pMenu->setObjectName(QStringLiteral("pMenu"));
    auto add = [this](const char *name, const QString &caption, void (TfrmBaseBillInput::*slot)()) {
        QAction *a = pMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
    };
    add("mmAddSp", QStringLiteral("增加信息"), &TfrmBaseBillInput::mmAddSpClick);
    add("mmPrint", QStringLiteral("打印单据"), &TfrmBaseBillInput::PrintBill);
    add("mmDel", QStringLiteral("删除选中行"), &TfrmBaseBillInput::mmDelClick);
    add("N2", QStringLiteral("复制表格信息"), &TfrmBaseBillInput::mmCopyClick);
    pMenu->addSeparator();
    add("mmAddRow", QStringLiteral("增加表格行"), &TfrmBaseBillInput::mmAddRowClick);
    add("mmClean", QStringLiteral("清除表格数据"), &TfrmBaseBillInput::mmCleanClick);
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { pMenu->popup(strGrid->viewport()->mapToGlobal(pos)); });
}

QPushButton *TfrmBaseBillInput::Button(const QString &name) const {
    return findChild<QPushButton *>(name);
}

QAction *TfrmBaseBillInput::MenuItem(const QString &name) const {
    for (QAction *a : pMenu->actions())
        if (a->objectName() == name)
            return a;
    return nullptr;
}

// ---- modes and states ----

void TfrmBaseBillInput::SetMode(TOpType opt) {
    FOpt = opt;
    setWindowTitle(TBillEntry::WindowTitle(FType, opt));
    FButtons = TBillEntry::Created(opt);
    ApplyModeControls();
    // Cells follow the mode: editable columns only while the bill may change.
    strGrid->SetViewOnly(opt == TOpType::otView);
}

void TfrmBaseBillInput::ApplyModeControls() {
    const bool view = FOpt == TOpType::otView;
    // A bill opened for viewing takes no input; printing and closing stay.
    for (QToolButton *b : {btnSelectEmp, FPartnerButton})
        if (b)
            b->setEnabled(!view && !FDenied.contains(b->objectName()));
    for (QComboBox *c : {FWarehouse, FOutWarehouse, FAccount, FDept})
        if (c)
            c->setEnabled(!view && !FDenied.contains(c->objectName()));
    for (QLineEdit *e : {FSourceCode, FNote, FRemark})
        if (e)
            e->setReadOnly(view);
    dDate->setReadOnly(view);
    btnSelectSP->setEnabled(!view && !FDenied.contains(btnSelectSP->objectName()));
    if (edtScan)
        edtScan->setEnabled(!view && !FDenied.contains(edtScan->objectName()));
    ApplyMenu();
}

bool TfrmBaseBillInput::Stored() const {
    return TBillEntry::IsStored(FOpt, FChanged, edtCode->text());
}

void TfrmBaseBillInput::ApplyMenu() {
    const QStringList off = TBillEntry::DisabledMenuItems(FOpt, Stored());
    for (QAction *a : pMenu->actions())
        if (!a->isSeparator())
            a->setEnabled(!off.contains(a->objectName()) && !FDenied.contains(a->objectName()));
}

void TfrmBaseBillInput::ApplyButtons() {
    auto set = [this](QPushButton *b, bool enabled, bool shown) {
        b->setHidden(!shown);
        b->setEnabled(enabled && !FDenied.contains(b->objectName()));
    };
    set(btnAdd, FButtons.Add, FButtons.Shown);
    set(btnSave, FButtons.Save, FButtons.Shown);
    set(btnSh, FButtons.Audit, FButtons.Shown);
    set(btnPrint, true, true);
}

bool TfrmBaseBillInput::ButtonUsable(const QString &name) const {
    const QPushButton *b = Button(name);
    return b && b->isEnabled() && !b->isHidden();
}

void TfrmBaseBillInput::showEvent(QShowEvent *event) {
    TfrmBase::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    ModuleIfTrue(this, FType.ModuleName);
    // The rights stay in force when the bill's course enables buttons later.
    if (Tdm *dm = Tdm::Instance()) {
        try {
            FDenied = TRights::DeniedControls(*dm, Glob().sUserCode, FType.ModuleName);
        } catch (const TDbError &) {
            // ModuleIfTrue has reported it
        }
    }
    ApplyModeControls();
    ApplyButtons();
    if (FOpt != TOpType::otView) {
        QWidget *first = nullptr;
        switch (FType.FirstFocus) {
        case THeaderBox::Partner:
            first = FPartner;
            break;
        case THeaderBox::Handler:
            first = edtEmp;
            break;
        default:
            break;
        }
        if (first)
            first->setFocus();
    }
}

// ---- opening ----

void TfrmBaseBillInput::AddRecord() {
    BeginAdd();
    exec();
}

void TfrmBaseBillInput::EditRecord(const QString &ABillCode) {
    if (BeginEdit(ABillCode))
        exec();
}

void TfrmBaseBillInput::ViewRecord(const QString &ABillCode) {
    if (BeginView(ABillCode))
        exec();
}

bool TfrmBaseBillInput::BeginAdd() {
    SetMode(TOpType::otAdd);
    const bool ok = NewBill();
    FButtons = TBillEntry::AfterNewBill(FButtons);
    ApplyButtons();
    return ok;
}

bool TfrmBaseBillInput::BeginEdit(const QString &ABillCode) {
    const std::optional<TSavedBill> bill = FStore->Load(ABillCode);
    if (!bill)
        return false;
    SetMode(TOpType::otEdit);
    LoadBill(*bill);
    ApplyButtons();
    return true;
}

bool TfrmBaseBillInput::BeginView(const QString &ABillCode) {
    const std::optional<TSavedBill> bill = FStore->Load(ABillCode);
    if (!bill)
        return false;
    SetMode(TOpType::otView);
    LoadBill(*bill);
    ApplyButtons();
    return true;
}

void TfrmBaseBillInput::LoadBill(const TSavedBill &bill) {
    const TBillDraft &b = bill.Input;
    FVersion = b.Version;
    edtCode->setText(b.Code);
    if (b.Date.isValid())
        dDate->setDate(b.Date);
    edtEmp->setText(b.Handler.Name);
    if (FPartner) {
        FPartner->setText(b.Partner.Text());
        FPartner->setCursorPosition(0);
    }
    if (FDept) {
        FillDepartments();
        int i = FDept->findText(b.Partner.Text());
        if (i < 0 && !b.Partner.IsEmpty()) {
            FDept->addItem(b.Partner.Text());
            i = FDept->count() - 1;
        }
        FDept->setCurrentIndex(i);
    }
    FCusAddr = b.PartnerAddr;
    FCusPhone = b.PartnerPhone;
    FCusMan = b.PartnerMan;
    auto choose = [this](QComboBox *c, const QString &text) {
        if (!c)
            return;
        FillCKInfo(c);
        int i = c->findText(text);
        if (i < 0 && !text.isEmpty()) {
            c->addItem(text);
            i = c->count() - 1;
        }
        c->setCurrentIndex(i);
    };
    choose(FWarehouse, b.Warehouse.Text());
    FCountedIn = b.Warehouse.Text();
    choose(FOutWarehouse, b.OutWarehouse.Text());
    if (FAccount) {
        const QString account = b.Account.Text();
        if (FAccount->findText(account) < 0 && !account.isEmpty())
            FAccount->addItem(account);
        FAccount->setCurrentIndex(FAccount->findText(account));
    }
    if (FSourceCode)
        FSourceCode->setText(b.SourceCode);
    if (FNote)
        FNote->setText(b.Note);
    if (FRemark)
        FRemark->setText(b.Remark);
    strGrid->CloseCellEditor();
    FLines->SetLines(TBillLines::Padded(b.Lines, qMax(BillGridRows - 1, int(b.Lines.size()))));
    // The stored total, as the bill keeps it.
    if (FTotal)
        FTotal->setText(TBillEntry::MoneyText(bill.Total));
}

// ---- the grid ----

void TfrmBaseBillInput::InitGrid() {
    ClearLines(BillGridRows - 1);
}

void TfrmBaseBillInput::ClearLines(int count) {
    strGrid->CloseCellEditor();
    FLines->SetLines(TBillLines::Cleared(count));
}

void TfrmBaseBillInput::PickGoods(int row) {
    if (row < 0 || row >= FLines->rowCount() || FOpt == TOpType::otView)
        return;
    if (FType.Detail == TDetailLayout::SettlementRows)
        return PickBill(row);
    if (FType.Detail == TDetailLayout::FeeRows)
        return PickFee(row);
    // Goods are counted in a warehouse: it comes first.
    if (FType.Detail == TDetailLayout::StockTaking && FWarehouse && FWarehouse->currentText().trimmed().isEmpty()) {
        ShowWarning(FType.Msg.NoWarehouse);
        FWarehouse->setFocus();
        FWarehouse->showPopup();
        return;
    }
    const QString code = Pickers.Goods ? Pickers.Goods(this, QString()).trimmed() : QString();
    if (code.isEmpty())
        return;
    strGrid->CloseCellEditor();
    strGrid->setCurrentIndex(FLines->index(row, 1));
    FillSpToGrid(code, FType.GoodsKind);
    const TBillLineModel::TEnterTarget to = FLines->EnterFrom(row, 1);
    strGrid->GoToCell(row, to.Action == TBillLineModel::TEnterTarget::Pick ? to.Column : 1);
}

void TfrmBaseBillInput::FillSpToGrid(const QString &AstrSpCode, const QString &AstrBillType) {
    Tdm *dm = Tdm::Instance();
    const int row = strGrid->CurrentRow() < 0 ? 0 : strGrid->CurrentRow();
    if (!dm || row >= FLines->rowCount())
        return;
    bool filled = false;
    const TRef warehouse = TRef::FromText(FWarehouse ? FWarehouse->currentText() : QString());
    const TResult r = FLines->Change([&](TBillDraft &d) {
        return FType.Detail == TDetailLayout::StockTaking
                   ? TBillEntry::FillCountedGoods(*dm, FType, warehouse, d, row, AstrSpCode, &filled)
                   : TBillEntry::FillGoods(*dm, FType, AstrBillType, d, row, AstrSpCode, &filled);
    });
    if (!r.Ok) {
        ShowResult(r);
        return;
    }
    if (filled && FType.Detail == TDetailLayout::StockTaking && FWarehouse)
        FCountedIn = FWarehouse->currentText();
}

void TfrmBaseBillInput::ScanCode() {
    Tdm *dm = Tdm::Instance();
    if (!edtScan || !dm || FOpt == TOpType::otView)
        return;
    const QString code = edtScan->text().trimmed();
    edtScan->clear(); // whatever comes of it, the next scan starts in an empty box
    edtScan->setFocus();
    if (code.isEmpty())
        return;
    strGrid->CloseCellEditor();
    const TRef warehouse = TRef::FromText(FWarehouse ? FWarehouse->currentText() : QString());
    TBillEntry::TScanResult r;
    FLines->Change([&](TBillDraft &d) {
        r = TBillEntry::ScanGoods(*dm, FType, warehouse, d, code);
        return r.Result;
    });
    if (!r.Result.Ok) {
        // Said beside the box: a message box would take the scans that follow.
        ScanSays(r.Result.Message, true);
        QApplication::beep();
        return;
    }
    if (r.Row < 0)
        return;
    if (FType.Detail == TDetailLayout::StockTaking && FWarehouse)
        FCountedIn = FWarehouse->currentText();
    // Shown without making it the current cell: that would open its editor and take the focus.
    strGrid->scrollTo(FLines->index(r.Row, 1));
    ScanSays(r.Done, false);
}

void TfrmBaseBillInput::ScanSays(const QString &text, bool refused) {
    if (!lblScanMsg)
        return;
    lblScanMsg->setText(text);
    QPalette p = palette();
    if (refused)
        p.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblScanMsg->setPalette(p);
}

void TfrmBaseBillInput::PickBill(int row) {
    Tdm *dm = Tdm::Instance();
    const TMoneyBills::TMoneyType *money = TMoneyBills::Find(FType.Table);
    const TRef partner = TRef::FromText(FPartner ? FPartner->text() : QString());
    if (!dm || !money)
        return;
    if (partner.IsEmpty()) {
        ShowWarning(TMoneyBills::NoPartner);
        return;
    }
    const QString code =
        Pickers.Bill ? Pickers.Bill(this, money->SelectorType, partner.Key).trimmed() : QString();
    bool filled = false;
    try {
        strGrid->CloseCellEditor();
        const TResult r = FLines->Change([&](TBillDraft &d) {
            return TMoneyBills::FillBill(*dm, FType, d, row, code, partner.Key, &filled);
        });
        Picked(row, r, filled);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
    }
}

void TfrmBaseBillInput::PickFee(int row) {
    Tdm *dm = Tdm::Instance();
    const QString name = Pickers.Fee ? Pickers.Fee(this).trimmed() : QString();
    if (!dm || name.isEmpty())
        return;
    bool filled = false;
    try {
        strGrid->CloseCellEditor();
        const TResult r = FLines->Change(
            [&](TBillDraft &d) { return TMoneyBills::FillFee(*dm, FType, d, row, name, &filled); });
        Picked(row, r, filled);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
    }
}

void TfrmBaseBillInput::Picked(int row, const TResult &r, bool filled) {
    if (!r.Ok) {
        ShowResult(r);
        return;
    }
    if (!filled)
        return;
    // On to the amount, which the operator may change.
    strGrid->GoToCell(row, FType.TotalGridColumn);
}

void TfrmBaseBillInput::FillAccounts() {
    Tdm *dm = Tdm::Instance();
    if (!FAccount || !dm)
        return;
    const QString current = FAccount->currentText();
    const QStringList accounts = TBankViews::AccountTexts(*dm);
    const QSignalBlocker block(FAccount);
    FAccount->clear();
    FAccount->addItems(accounts);
    FAccount->setCurrentIndex(FAccount->findText(current));
}

void TfrmBaseBillInput::btnSelectSPClick() {
    PickGoods(strGrid->CurrentRow());
}

void TfrmBaseBillInput::mmAddSpClick() {
    PickGoods(strGrid->CurrentRow() < 0 ? 0 : strGrid->CurrentRow());
}

void TfrmBaseBillInput::mmDelClick() {
    if (!AskYesNo(TBillTexts::DeleteLineAsk))
        return;
    const int row = strGrid->CurrentRow();
    if (row < 0)
        return;
    strGrid->CloseCellEditor();
    const QString code = edtCode->text().trimmed();
    const int sh = FLines->Line(row).SH;
    if (sh > 0 && Stored()) {
        // The stored line goes at once, whether or not the bill is saved again.
        const TSaveResult r = FStore->DeleteLine(code, sh, FVersion);
        if (!r) {
            ShowResult(r.Result);
            if (r.Stale)
                OfferReload();
            return;
        }
        FVersion = r.Version;
        Changed(code);
    }
    // The lines below move up with their numbers; the grid is one row shorter.
    FLines->RemoveLine(row);
}

void TfrmBaseBillInput::mmCopyClick() {
    QApplication::clipboard()->setText(TBillEntry::CopyText(FType, FLines->Draft().Lines));
}

void TfrmBaseBillInput::mmAddRowClick() {
    FLines->AppendLine();
}

void TfrmBaseBillInput::mmCleanClick() {
    if (!AskYesNo(TBillTexts::ClearGridAsk))
        return;
    ClearLines(FLines->rowCount());
}

// ---- Enter ----

bool TfrmBaseBillInput::IsGridWidget(const QWidget *w) const {
    return strGrid->Owns(w);
}

bool TfrmBaseBillInput::eventFilter(QObject *watched, QEvent *event) {
    // TfrmBase turns Enter into Tab for the whole application; this window has its own order.
    auto *w = qobject_cast<QWidget *>(watched);
    if (!w || w->window() != this ||
        (event->type() != QEvent::KeyPress && event->type() != QEvent::KeyRelease))
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    if (event->type() == QEvent::KeyRelease)
        return false;
    if ((w == FWarehouse || w == FOutWarehouse || w == FAccount || (w == FDept && !FDept->isEditable())) &&
        IsTyping(key))
        return true; // a warehouse is only ever picked from the list
    if (!IsPlainEnter(key))
        return false;
    if (w == edtScan) {
        ScanCode();
        return true;
    }
    if (IsGridWidget(w) && w != btnSelectSP) {
        strGrid->Enter();
        return true;
    }
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view() && combo->view()->isVisible())
        return false;
    if (FHeaderOrder.contains(w)) {
        HeaderEnter(w);
        return true;
    }
    if (w->parentWidget() && FHeaderOrder.contains(w->parentWidget())) { // the date editor's line
        HeaderEnter(w->parentWidget());
        return true;
    }
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->click();
        return true;
    }
    return true;
}

void TfrmBaseBillInput::HeaderEnter(QWidget *box) {
    if (box == edtEmp) {
        btnSelectEmpClick();
        return;
    }
    if (box == FPartner) {
        btnSelectCustomClick();
        return;
    }
    if (box == FLastHeaderBox) {
        strGrid->GoToCell(0, FType.GridEnterColumns.value(0, 1));
        return;
    }
    const qsizetype i = FHeaderOrder.indexOf(box);
    if (i >= 0 && i + 1 < FHeaderOrder.size())
        FHeaderOrder[i + 1]->setFocus();
    else
        strGrid->GoToCell(0, FType.GridEnterColumns.value(0, 1));
}

// ---- header boxes ----

void TfrmBaseBillInput::btnSelectEmpClick() {
    if (!edtEmp || FOpt == TOpType::otView)
        return;
    const QString name = Pickers.Employee ? Pickers.Employee(this, QString()).trimmed() : QString();
    edtEmp->setText(name);
    const qsizetype i = FHeaderOrder.indexOf(edtEmp);
    if (i >= 0 && i + 1 < FHeaderOrder.size())
        FHeaderOrder[i + 1]->setFocus();
}

void TfrmBaseBillInput::btnSelectCustomClick() {
    if (!FPartner || FOpt == TOpType::otView)
        return;
    const QString picked = Pickers.Partner ? Pickers.Partner(this, QString()).trimmed() : QString();
    const TRef partner = TRef::FromText(picked);
    // The lines of a payment or receipt settle the bills of its partner only: another partner
    // takes the lines away, or the partner stays.
    if (FType.Detail == TDetailLayout::SettlementRows &&
        partner.Key != TRef::FromText(FPartner->text()).Key && TMoneyBills::HasLines(FLines->Draft())) {
        if (!AskYesNo(TMoneyBills::ClearLinesAsk))
            return;
        ClearLines(FLines->rowCount());
    }
    // Closing the picker without a choice empties the box: the check then asks again.
    FPartner->setText(picked);
    FPartner->setCursorPosition(0); // the code and the start of the name, not the name's end
    SaveCusInfo(partner.Key);
    const qsizetype i = FHeaderOrder.indexOf(FPartner);
    if (i >= 0 && i + 1 < FHeaderOrder.size())
        FHeaderOrder[i + 1]->setFocus();
}

void TfrmBaseBillInput::FillCKInfo(QComboBox *cbbControl) {
    Tdm *dm = Tdm::Instance();
    if (!cbbControl || !dm)
        return;
    const QString current = cbbControl->currentText();
    const QSignalBlocker block(cbbControl);
    cbbControl->clear();
    cbbControl->addItems(TBillEntry::WarehouseItems(*dm));
    cbbControl->setCurrentIndex(cbbControl->findText(current));
}

void TfrmBaseBillInput::CountedWarehouseChosen() {
    // The system quantities of the lines were read in one warehouse; the audit applies the
    // differences to the warehouse of the header, so the two must stay the same.
    const QString chosen = FWarehouse->currentText();
    const QList<TBillLine> &lines = FLines->Draft().Lines;
    const bool counted =
        std::any_of(lines.cbegin(), lines.cend(), [](const TBillLine &l) { return l.HasGoods(); });
    if (!counted || FCountedIn.isEmpty() || chosen == FCountedIn) {
        FCountedIn = counted ? chosen : QString();
        return;
    }
    ShowWarning(TBillTexts::CountedElsewhere);
    FWarehouse->setCurrentIndex(FWarehouse->findText(FCountedIn));
}

void TfrmBaseBillInput::FillDepartments() {
    Tdm *dm = Tdm::Instance();
    if (!FDept || !dm)
        return;
    const QString current = FDept->currentText();
    const QSignalBlocker block(FDept);
    FDept->clear();
    for (const TRef &d : TBillEntry::Departments(*dm))
        FDept->addItem(d.Text());
    const int i = FDept->findText(current);
    FDept->setCurrentIndex(i);
    if (i < 0 && FDept->isEditable())
        FDept->setEditText(current); // a typed name stays
}

void TfrmBaseBillInput::SaveCusInfo(const QString &CusCode) {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    if (const auto info = TBillEntry::PartnerInfo(*dm, CusCode)) {
        FCusAddr = info->Addr;
        FCusPhone = info->Phone;
        FCusMan = info->Man;
        FJK = info->PriceRatio.ToDouble();
    }
}

// ---- the bill ----

TBillDraft TfrmBaseBillInput::Input() const {
    TBillDraft b;
    b.Code = edtCode->text();
    b.Date = dDate->date();
    b.Handler = TRef::FromText(edtEmp ? edtEmp->text() : QString());
    b.Partner = TRef::FromText(FPartner ? FPartner->text() : FDept ? FDept->currentText() : QString());
    b.PartnerAddr = FCusAddr;
    b.PartnerPhone = FCusPhone;
    b.PartnerMan = FCusMan;
    b.Warehouse = TRef::FromText(FWarehouse ? FWarehouse->currentText() : QString());
    b.OutWarehouse = TRef::FromText(FOutWarehouse ? FOutWarehouse->currentText() : QString());
    b.SourceCode = FSourceCode ? FSourceCode->text() : QString();
    b.Note = FNote ? FNote->text() : QString();
    b.Remark = FRemark ? FRemark->text() : QString();
    b.Account = TAccountRef::FromText(FAccount ? FAccount->currentText() : QString());
    b.Version = Stored() ? FVersion : -1;
    b.Lines = FLines->Draft().Lines;
    return b;
}

bool TfrmBaseBillInput::NewBill() {
    QString code;
    try {
        code = FStore->NextCode().trimmed();
    } catch (const TBillCodeError &) {
        // No proposal today; the save draws again and says why it cannot number the bill.
    } catch (const TDbError &) {
        return false;
    }
    // Only a proposal: the bill is numbered when it is saved.
    edtCode->setText(code);
    FVersion = -1;
    FCountedIn.clear();
    FJK = 1;
    FCusAddr.clear();
    FCusPhone.clear();
    FCusMan.clear();
    dDate->setDate(QDate::currentDate());
    for (QLineEdit *e : {edtEmp, FPartner, FSourceCode, FNote, FRemark, edtFpCode})
        if (e)
            e->clear();
    for (QComboBox *c : {FWarehouse, FOutWarehouse, FAccount, FDept})
        if (c) {
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->setEditText(QString());
        }
    ClearLines(FLines->rowCount());
    if (FTotal)
        FTotal->setText(QStringLiteral("0"));
    ScanSays(QString(), false);
    return true;
}

void TfrmBaseBillInput::TurnTo(TCheckStep step) {
    switch (step) {
    case TCheckStep::Code:
        edtCode->setFocus();
        break;
    case TCheckStep::Handler:
        btnSelectEmpClick();
        break;
    case TCheckStep::Partner:
        if (FDept) {
            FDept->setFocus();
            FDept->showPopup();
        } else {
            btnSelectCustomClick();
        }
        break;
    case TCheckStep::Warehouse:
    case TCheckStep::SameWarehouse:
        if (FWarehouse) {
            FWarehouse->setFocus();
            FWarehouse->showPopup();
        }
        break;
    case TCheckStep::OutWarehouse:
        if (FOutWarehouse) {
            FOutWarehouse->setFocus();
            FOutWarehouse->showPopup();
        }
        break;
    case TCheckStep::Account:
        if (FAccount) {
            FAccount->setFocus();
            FAccount->showPopup();
        }
        break;
    case TCheckStep::PositiveTotal:
    case TCheckStep::Lines:
        break;
    }
}

bool TfrmBaseBillInput::CheckBill() {
    // What is checked and saved is what the window shows, the open cell included.
    strGrid->CloseCellEditor();
    const TCheckResult check = FStore->CheckBill(Input(), FOpt);
    if (check)
        return true;
    ShowResult(check.Result);
    TurnTo(check.Step);
    return false;
}

bool TfrmBaseBillInput::SaveNewBill() {
    const TSaveResult r = FStore->SaveNew(Input());
    if (!r) {
        ShowResult(r.Result);
        return false;
    }
    // The bill may have been stored under a later code than the one shown.
    edtCode->setText(r.Code);
    FVersion = r.Version;
    Changed(r.Code);
    return true;
}

bool TfrmBaseBillInput::SaveEditedBill() {
    const TSaveResult r = FStore->SaveEdit(Input());
    if (!r) {
        ShowResult(r.Result);
        if (r.Stale)
            OfferReload();
        return false;
    }
    FVersion = r.Version;
    Changed(edtCode->text().trimmed());
    return true;
}

void TfrmBaseBillInput::OfferReload() {
    if (!AskYesNo(TBillTexts::ReloadAsk))
        return;
    std::optional<TSavedBill> bill;
    try {
        bill = FStore->Load(edtCode->text().trimmed());
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
        return;
    }
    if (!bill) {
        ShowWarning(TBillTexts::NotFound);
        return;
    }
    LoadBill(*bill);
    ApplyMenu();
}

bool TfrmBaseBillInput::AuditBill() {
    if (FOpt == TOpType::otView)
        return false;
    strGrid->CloseCellEditor();
    const TEntryAuditResult r = FStore->AuditEntry(Input());
    if (r.Saved)
        Changed(edtCode->text().trimmed());
    if (!r) {
        ShowResult(r.Result);
        if (r.FailedCheck)
            TurnTo(*r.FailedCheck);
        if (r.Stale)
            OfferReload();
        return false;
    }
    FButtons = TBillEntry::AfterAudit(FButtons, FOpt);
    ApplyButtons();
    Changed(edtCode->text().trimmed());
    return true;
}

void TfrmBaseBillInput::PrintBill() {
    // A new bill is printed once this window saved it; a stored one is read back by its code.
    if (!Stored()) {
        ShowWarning(TBillTexts::PrintNotSaved);
        return;
    }
    ShowBillReport(FType, edtCode->text().trimmed());
}

void TfrmBaseBillInput::btnAddClick() {
    NewBill();
    FButtons = TBillEntry::AfterNewBill(FButtons);
    ApplyButtons();
    ApplyMenu();
    if (FType.FirstFocus == THeaderBox::Partner && FPartner)
        FPartner->setFocus();
    else if (edtEmp)
        edtEmp->setFocus();
}

void TfrmBaseBillInput::btnSaveClick() {
    if (!CheckBill())
        return;
    bool saved = false;
    if (FOpt == TOpType::otAdd)
        saved = SaveNewBill();
    else if (FOpt == TOpType::otEdit)
        saved = SaveEditedBill();
    if (!saved) {
        ShowError(TBillTexts::SaveFailed);
        return;
    }
    FButtons = TBillEntry::AfterSave(FButtons);
    ApplyButtons();
    if (AskYesNo(TBillTexts::AuditOffer)) {
        if (AuditBill())
            ShowInfo(TBillTexts::EntryAuditOk);
        else
            ShowError(TBillTexts::EntryAuditFailed);
        return;
    }
    FButtons = TBillEntry::AfterDraft(FButtons, FOpt);
    ApplyButtons();
    ShowInfo(TBillTexts::SavedAsDraft);
}

void TfrmBaseBillInput::btnShClick() {
    if (AuditBill())
        ShowInfo(TBillTexts::EntryAuditOk);
    else
        ShowError(TBillTexts::EntryAuditFailed);
}

void TfrmBaseBillInput::Changed(const QString &code) {
    if (code.isEmpty())
        return;
    if (!FChanged.contains(code))
        FChanged << code;
    ApplyMenu();
    emit BillChanged(code);
}
