/*
 * The entry dialog for one bill type: a header of boxes, an optional scan box, a grid over the
 * line model, and command buttons. AddRecord, EditRecord and ViewRecord prepare the window and
 * then run it modally. Edits to lines go through FLines->Change into the draft, and Input() joins
 * that draft with the header boxes. Saving checks the draft in FStore, then saves it as new or
 * edited, carrying FVersion so the store can answer Stale. FBaseline is the last saved or loaded
 * input and is what done() compares against; FChanged collects the codes saved here and drives
 * Stored() and BillChanged.
 */
#include "TfrmBaseBillInput.h"

#include "TBillCommands.h"
#include "TBillGrid.h"
#include "TBillHeader.h"
#include "TBillScanBox.h"
#include "TReportHandOff.h"
#include "admin/TRightsUi.h"
#include "basedata/TfrmSelectCustom.h"
#include "basedata/TfrmSelectEmp.h"
#include "basedata/TfrmSelectSp.h"
#include "bills/TBillLineModel.h"
#include "datastore/TClock.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "money/TMoneyBills.h"
#include "shell/Tdm.h"

#include "datastore/TClock.h"
#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {

// A typed character, as opposed to an editing or moving key.
bool IsTyping(const QKeyEvent *key) {
    // Enter, Tab and the arrow keys carry no text or a control character, so only real characters
    // count as typing.
    return !key->text().isEmpty() && key->text().at(0).isPrint();
}

} // namespace

// Built once on first use and handed to each window as its Pickers, so tests or callers can change
// a window's pickers on that window alone.
TBillPickers &TfrmBaseBillInput::DefaultPickers() {
    static TBillPickers pickers{
        [](QWidget *parent, const QString &text) { return TfrmSelectSp::Pick(parent, text); },
        [](QWidget *parent, const QString &text) { return TfrmSelectCustom::Pick(parent, text); },
        [](QWidget *parent, const QString &text) { return TfrmSelectEmp::Pick(parent, text); },
    };
    return pickers;
}

// billTable must name a bill type of the catalogue; FType refers to that catalogue entry for the
// whole life of the window.
TfrmBaseBillInput::TfrmBaseBillInput(const QString &billTable, QWidget *parent)
    : TfrmBase(parent), Pickers(DefaultPickers()), FType(*FindBillType(billTable)) {
    setObjectName(QStringLiteral("Tfrm") + FType.Table + QStringLiteral("Bill"));
    setModal(true);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    FStore = TMoneyBills::NewStore(*Tdm::Instance(), FType);

    FHeader = new TBillHeader(FType, this);
    // Only types that take scans get the box; otherwise FScan stays null and every later use
    // checks it.
    if (TBillEntry::TakesScans(FType))
        FScan = new TBillScanBox(this);
    FLines = new TBillLineModel(FType, ActiveSession().Patterns(), this);
    strGrid = new TBillGrid(FLines, this);
    FCommands = new TBillCommands(this);
    // Called only after the header, line model, grid and commands exist, because the connections
    // reach all four.
    ConnectCommands();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(10, 10, 10, 10);
    main->setSpacing(8);
    main->addWidget(FHeader);
    if (FScan)
        main->addWidget(FScan);
    main->addWidget(strGrid, 1);
    auto *bottom = new QHBoxLayout;
    bottom->setSpacing(8);
    bottom->addWidget(FHeader->TotalArea());
    bottom->addStretch();
    for (QPushButton *b : FCommands->Buttons())
        bottom->addWidget(b);
    main->addLayout(bottom);

    // Tab order: the header boxes as they read, the grid, then the buttons.
    QList<QWidget *> chain = FHeader->Order();
    if (FScan)
        chain << FScan->Box();
    chain << strGrid;
    for (QPushButton *b : FCommands->Buttons())
        chain << b;
    // Each widget is chained to the next; for example, [code, date, grid, btnAdd] gives three
    // setTabOrder calls.
    for (int i = 1; i < chain.size(); ++i)
        setTabOrder(chain[i - 1], chain[i]);

    // Example: columns of 100, 200 and 300 give 600 + 60 = 660, which is raised to the 900
    // minimum.
    int gridWidth = 0;
    for (const TGridColumn &c : FType.GridColumns)
        gridWidth += c.Width;
    resize(qMax(900, gridWidth + 60), 580);

    // The window starts as a blank new bill: today's date, BillGridRows - 1 empty rows and a zero
    // total.
    SetMode(TOpType::otAdd);
    FHeader->DateBox()->setDate(TClock::Today());
    InitGrid();
    if (QLineEdit *total = FHeader->TotalBox())
        total->setText(TBillEntry::MoneyText(TDecimal(), FLines->Draft().Patterns));
    // Just created: nothing to add again, nothing saved to audit.
    FButtons = TBillEntry::Created(FOpt);
    // FDenied is still empty at this point; showEvent applies the buttons again once the rights
    // are read.
    ApplyButtons();
}

TfrmBaseBillInput::~TfrmBaseBillInput() = default;

// ---- building the window ----

void TfrmBaseBillInput::ConnectCommands() {
    // Handlers are bound by object name, so a button or menu item must carry exactly these names
    // to be wired.
    FCommands->OnButton("btnAdd", [this] { btnAddClick(); });
    FCommands->OnButton("btnSave", [this] { btnSaveClick(); });
    FCommands->OnButton("btnPrint", [this] { PrintBill(); });
    FCommands->OnButton("btnSh", [this] { btnShClick(); });
    // reject passes through done(), which asks before unsaved input is lost.
    FCommands->OnButton("btnClose", [this] { reject(); });
    FCommands->OnMenuItem("mmAddSp", [this] { mmAddSpClick(); });
    FCommands->OnMenuItem("mmPrint", [this] { PrintBill(); });
    FCommands->OnMenuItem("mmDel", [this] { mmDelClick(); });
    FCommands->OnMenuItem("N2", [this] { mmCopyClick(); });
    FCommands->OnMenuItem("mmAddRow", [this] { mmAddRowClick(); });
    FCommands->OnMenuItem("mmClean", [this] { mmCleanClick(); });

    connect(FHeader->EmployeeButton(), &QToolButton::clicked, this, &TfrmBaseBillInput::btnSelectEmpClick);
    if (QToolButton *partner = FHeader->PartnerButton())
        connect(partner, &QToolButton::clicked, this, &TfrmBaseBillInput::btnSelectCustomClick);
    // QComboBox::activated fires only on the operator's choice, so SetWarehouse putting the list
    // back does not call CountedWarehouseChosen again.
    if (FType.Detail == TDetailLayout::StockTaking && FHeader->WarehouseBox())
        connect(FHeader->WarehouseBox(), &QComboBox::activated, this,
                &TfrmBaseBillInput::CountedWarehouseChosen);

    // Some layouts have no total box, so each total update checks for null.
    connect(FLines, &TBillLineModel::TotalChanged, this, [this] {
        if (QLineEdit *total = FHeader->TotalBox())
            total->setText(TBillEntry::MoneyText(FLines->Total(), FLines->Draft().Patterns));
    });
    connect(strGrid, &TBillGrid::PickAsked, this, &TfrmBaseBillInput::PickGoods);
    connect(strGrid, &TBillGrid::SaveAsked, this, [this] {
        if (FCommands->Usable(QStringLiteral("btnSave"))) // the operator's rights hold here too
            btnSaveClick();
    });
    connect(strGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &pos) { GridMenu()->popup(strGrid->viewport()->mapToGlobal(pos)); });
}

// ---- modes and states ----

void TfrmBaseBillInput::SetMode(TOpType opt) {
    // FButtons is reset to the mode's starting set; callers such as BeginEdit apply it afterwards.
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
    FHeader->SetViewOnly(view, FDenied);
    // The goods button is enabled only outside view mode and when the rights do not deny it by its
    // object name.
    GoodsButton()->setEnabled(!view && !FDenied.contains(GoodsButton()->objectName()));
    if (FScan)
        FScan->Box()->setEnabled(!view && !FDenied.contains(FScan->Box()->objectName()));
    ApplyMenu();
}

// Whether the bill in the boxes already exists in the store, judged from the mode, the codes saved
// in this window (FChanged) and the code box.
bool TfrmBaseBillInput::Stored() const {
    return TBillEntry::IsStored(FOpt, FChanged, CodeBox()->text());
}

void TfrmBaseBillInput::ApplyMenu() {
    FCommands->ApplyMenu(TBillEntry::DisabledMenuItems(FOpt, Stored()), FDenied);
}

void TfrmBaseBillInput::ApplyButtons() {
    FCommands->ApplyButtons(FButtons, FDenied);
}

// The base class runs first; FShown limits everything below to the first show.
void TfrmBaseBillInput::showEvent(QShowEvent *event) {
    TfrmBase::showEvent(event);
    if (FShown)
        return;
    FShown = true;
    // The rights stay in force when the bill's course enables buttons later: read once, kept.
    FDenied = ModuleIfTrue(this, FType.ModuleName);
    ApplyModeControls();
    ApplyButtons();
    // A viewed bill gets no focus placement.
    if (FOpt == TOpType::otView)
        return;
    if (FType.FirstFocus == THeaderBox::Partner && PartnerBox())
        PartnerBox()->setFocus();
    else if (FType.FirstFocus == THeaderBox::Handler)
        EmployeeBox()->setFocus();
}

// ---- opening ----

void TfrmBaseBillInput::AddRecord() {
    // exec blocks until the dialog closes; EditRecord and ViewRecord run it only when the bill
    // loads.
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

// Starts a new bill that takes only the partner, warehouse and lines from the draft. FBaseline
// stays the empty bill from NewBill, so the copied content counts as unsaved when the window
// closes.
bool TfrmBaseBillInput::BeginAddFrom(const TBillDraft &draft) {
    if (!BeginAdd())
        return false;
    TBillDraft shown = Input();
    shown.Partner = draft.Partner;
    shown.Warehouse = draft.Warehouse;
    FHeader->Show(shown);
    strGrid->CloseCellEditor();
    // Padding example with BillGridRows of 20: a draft of 3 lines fills 19 rows, while 25 lines
    // keep all 25.
    FLines->SetLines(TBillLines::Padded(draft.Lines, qMax(BillGridRows - 1, int(draft.Lines.size()))));
    if (QLineEdit *total = FHeader->TotalBox())
        total->setText(TBillEntry::MoneyText(FLines->Total(), FLines->Draft().Patterns));
    return true;
}

bool TfrmBaseBillInput::BeginEdit(const QString &ABillCode) {
    // An empty result means no bill has that code, and the window is not opened.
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
    // FVersion goes with later saves and line deletions; when the store answers Stale, the
    // operator is offered a reload.
    FVersion = b.Version;
    FHeader->Show(b);
    // The stored lines were counted in the bill's warehouse, and CountedWarehouseChosen holds the
    // list to it.
    FCountedIn = b.Warehouse;
    strGrid->CloseCellEditor();
    FLines->SetLines(TBillLines::Padded(b.Lines, qMax(BillGridRows - 1, int(b.Lines.size()))));
    // The stored total, as the bill keeps it.
    if (QLineEdit *total = FHeader->TotalBox())
        total->setText(TBillEntry::MoneyText(bill.Total, FLines->Draft().Patterns));
    // The loaded bill becomes the baseline, so only later edits count as unsaved.
    FBaseline = Input();
}

// ---- the grid ----

void TfrmBaseBillInput::InitGrid() {
    // One row fewer than BillGridRows, matching the padding used when loading.
    ClearLines(BillGridRows - 1);
}

void TfrmBaseBillInput::ClearLines(int count) {
    strGrid->CloseCellEditor();
    FLines->SetLines(TBillLines::Cleared(count));
}

// Settlement layouts pick bills and fee layouts pick fees; every other layout picks goods. View
// mode and rows outside the grid do nothing.
void TfrmBaseBillInput::PickGoods(int row) {
    if (row < 0 || row >= FLines->rowCount() || FOpt == TOpType::otView)
        return;
    if (FType.Detail == TDetailLayout::SettlementRows)
        return PickBill(row);
    if (FType.Detail == TDetailLayout::FeeRows)
        return PickFee(row);
    // Goods are counted in a warehouse: it comes first.
    if (FType.Detail == TDetailLayout::StockTaking && WarehouseBox() && FHeader->Warehouse().IsEmpty()) {
        ShowWarning(FType.Msg.NoWarehouse);
        WarehouseBox()->setFocus();
        WarehouseBox()->showPopup();
        return;
    }
    // No picker, or a cancelled pick, gives an empty code and leaves the row untouched.
    const QString code = Pickers.Goods ? Pickers.Goods(this, QString()).trimmed() : QString();
    if (code.isEmpty())
        return;
    strGrid->CloseCellEditor();
    // FillSpToGrid reads the grid's current row, so the row must be made current first.
    strGrid->setCurrentIndex(FLines->index(row, 1));
    FillSpToGrid(code, FType.GoodsKind);
    // If Enter from the goods column leads to another pick, the cursor goes to that column;
    // otherwise it returns to column 1.
    const TBillLineModel::TEnterTarget to = FLines->EnterFrom(row, 1);
    strGrid->GoToCell(row, to.Action == TBillLineModel::TEnterTarget::Pick ? to.Column : 1);
}

void TfrmBaseBillInput::FillSpToGrid(const QString &AstrSpCode, const QString &AstrBillType) {
    Tdm *dm = Tdm::Instance();
    // With no current row, row 0 is filled.
    const int row = strGrid->CurrentRow() < 0 ? 0 : strGrid->CurrentRow();
    if (!dm || row >= FLines->rowCount())
        return;
    bool filled = false;
    // The warehouse is read once, so the fill and the recorded FCountedIn use the same one.
    const TRef warehouse = FHeader->Warehouse();
    const TResult r = FLines->Change([&](TBillDraft &d) {
        return FType.Detail == TDetailLayout::StockTaking
                   ? TBillEntry::FillCountedGoods(*dm, FType, warehouse, d, row, AstrSpCode, &filled)
                   : TBillEntry::FillGoods(*dm, FType, AstrBillType, d, row, AstrSpCode, &filled);
    });
    if (!r.Ok) {
        ShowResult(r);
        return;
    }
    // Only a line actually filled ties the count to this warehouse.
    if (filled && FType.Detail == TDetailLayout::StockTaking)
        FCountedIn = warehouse;
}

void TfrmBaseBillInput::ScanCode() {
    Tdm *dm = Tdm::Instance();
    if (!FScan || !dm || FOpt == TOpType::otView)
        return;
    // Take has already emptied the box, so even a refused scan leaves it ready for the next one.
    const QString code = FScan->Take();
    if (code.isEmpty())
        return;
    strGrid->CloseCellEditor();
    const TRef warehouse = FHeader->Warehouse();
    TBillEntry::TScanResult r;
    // The lambda keeps the whole scan result in r so the row and the messages are available after
    // Change returns.
    FLines->Change([&](TBillDraft &d) {
        r = TBillEntry::ScanGoods(*dm, FType, warehouse, d, code);
        return r.Result;
    });
    if (!r.Result.Ok) {
        FScan->Says(r.Result.Message, true);
        QApplication::beep();
        return;
    }
    // A successful scan with no row to show ends here with no message.
    if (r.Row < 0)
        return;
    if (FType.Detail == TDetailLayout::StockTaking)
        FCountedIn = warehouse;
    // Shown without making it the current cell: that would open its editor and take the focus.
    strGrid->scrollTo(FLines->index(r.Row, 1));
    FScan->Says(r.Done, false);
}

void TfrmBaseBillInput::PickBill(int row) {
    Tdm *dm = Tdm::Instance();
    // A table without a money type, or no data module, does nothing.
    const TMoneyBills::TMoneyType *money = TMoneyBills::Find(FType.Table);
    const TRef partner = FHeader->Partner();
    if (!dm || !money)
        return;
    // Settlement lines belong to one partner, so the partner must be chosen first.
    if (partner.IsEmpty()) {
        ShowWarning(TMoneyBills::NoPartner);
        return;
    }
    // The partner's key goes to the picker so it offers only that partner's bills.
    const QString code =
        Pickers.Bill ? Pickers.Bill(this, money->SelectorType, partner.Key).trimmed() : QString();
    bool filled = false;
    // Database errors from the fill become an error message instead of leaving the window.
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

// A failed fill shows its message; a fill that put nothing in the row keeps the cursor where it
// is.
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

// ---- the grid's menu ----

void TfrmBaseBillInput::mmAddSpClick() {
    // Picks for the current row, or for row 0 when no row is current.
    PickGoods(strGrid->CurrentRow() < 0 ? 0 : strGrid->CurrentRow());
}

void TfrmBaseBillInput::mmDelClick() {
    // Asks for confirmation before any row is read or changed.
    if (!AskYesNo(TBillTexts::DeleteLineAsk))
        return;
    const int row = strGrid->CurrentRow();
    if (row < 0)
        return;
    strGrid->CloseCellEditor();
    const QString code = CodeBox()->text().trimmed();
    const int sh = FLines->Line(row).SH;
    // A line with SH above zero in a stored bill is deleted from the store first; other lines only
    // leave the grid.
    if (sh > 0 && Stored()) {
        // The stored line goes at once, whether or not the bill is saved again.
        const TSaveResult r = FStore->DeleteLine(code, sh, FVersion);
        if (!r) {
            ShowResult(r.Result);
            // On a stale version the row stays in the grid and a reload is offered.
            if (r.Stale)
                OfferReload();
            return;
        }
        // The new version from the deletion lets the next save pass the version check.
        FVersion = r.Version;
        Changed(code);
    }
    // The lines below move up with their numbers; the grid is one row shorter.
    FLines->RemoveLine(row);
}

void TfrmBaseBillInput::mmCopyClick() {
    // Puts the lines on the clipboard as text in the form TBillEntry::CopyText gives for this
    // type.
    QApplication::clipboard()->setText(TBillEntry::CopyText(FType, FLines->Draft().Lines));
}

void TfrmBaseBillInput::mmAddRowClick() {
    FLines->AppendLine();
}

void TfrmBaseBillInput::mmCleanClick() {
    if (!AskYesNo(TBillTexts::ClearGridAsk))
        return;
    // Clears every row but keeps the current row count.
    ClearLines(FLines->rowCount());
}

// ---- Enter ----

bool TfrmBaseBillInput::eventFilter(QObject *watched, QEvent *event) {
    // TfrmBase turns Enter into Tab for the whole application; this window has its own order.
    auto *w = qobject_cast<QWidget *>(watched);
    // Only key presses in widgets of this window are handled here; everything else goes to
    // QDialog.
    if (!w || w->window() != this || event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Typing into a choice list is swallowed, while Enter and the moving keys still reach it.
    if (FHeader->IsChoiceList(w) && IsTyping(key))
        return true; // a warehouse is only ever picked from the list
    // Keys other than a plain Enter go on to the widget unchanged.
    if (!IsPlainEnter(key))
        return false;
    if (FScan && w == FScan->Box()) {
        ScanCode();
        return true;
    }
    // Enter in the grid or its cell editors belongs to the grid; the goods button is excluded so
    // that Enter falls through and clicks it.
    if (strGrid->Owns(w) && w != GoodsButton()) {
        strGrid->Enter();
        return true;
    }
    // While a combo's list is open, Enter goes to the list to take the highlighted item.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view() && combo->view()->isVisible())
        return false;
    const QList<QWidget *> &order = FHeader->Order();
    if (order.contains(w)) {
        HeaderEnter(w);
        return true;
    }
    if (w->parentWidget() && order.contains(w->parentWidget())) { // the date editor's line
        HeaderEnter(w->parentWidget());
        return true;
    }
    // Enter on a button clicks it.
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        button->click();
        return true;
    }
    // Any other Enter is consumed, so neither the dialog's default button nor TfrmBase's
    // Enter-to-Tab acts on it.
    return true;
}

void TfrmBaseBillInput::HeaderEnter(QWidget *box) {
    // Enter on the employee or partner box opens its picker, and the picker moves the focus on
    // afterwards.
    if (box == EmployeeBox()) {
        btnSelectEmpClick();
        return;
    }
    if (box == PartnerBox()) {
        btnSelectCustomClick();
        return;
    }
    const QList<QWidget *> &order = FHeader->Order();
    const qsizetype i = order.indexOf(box);
    // At LastBox or the end of the order, Enter goes into row 0 of the grid, at the first entry
    // column or at column 1 when GridEnterColumns is empty.
    if (box != FHeader->LastBox() && i >= 0 && i + 1 < order.size())
        order[i + 1]->setFocus();
    else
        strGrid->GoToCell(0, FType.GridEnterColumns.value(0, 1));
}

// A box that is last or not in the order keeps the focus.
void TfrmBaseBillInput::FocusAfter(QWidget *box) {
    const QList<QWidget *> &order = FHeader->Order();
    const qsizetype i = order.indexOf(box);
    if (i >= 0 && i + 1 < order.size())
        order[i + 1]->setFocus();
}

// ---- the header's pickers ----

void TfrmBaseBillInput::btnSelectEmpClick() {
    // In view mode no picker opens.
    if (FOpt == TOpType::otView)
        return;
    // An empty answer from the picker clears the handler, since SetHandler takes empty to mean
    // none.
    FHeader->SetHandler(Pickers.Employee ? Pickers.Employee(this, QString()).trimmed() : QString());
    FocusAfter(EmployeeBox());
}

void TfrmBaseBillInput::btnSelectCustomClick() {
    // Without a partner box, or in view mode, nothing happens.
    if (!PartnerBox() || FOpt == TOpType::otView)
        return;
    // The picker's "code)name" is what the box shows; the bill keeps the reference.
    const TRef partner = TRef::FromText(Pickers.Partner ? Pickers.Partner(this, QString()) : QString());
    // The lines of a payment or receipt settle the bills of its partner only: another partner
    // takes the lines away, or the partner stays.
    if (FType.Detail == TDetailLayout::SettlementRows && partner.Key != FHeader->Partner().Key &&
        TMoneyBills::HasLines(FLines->Draft())) {
        // Refusing keeps both the old partner and its lines.
        if (!AskYesNo(TMoneyBills::ClearLinesAsk))
            return;
        ClearLines(FLines->rowCount());
    }
    // Closing the picker without a choice empties the box: the check then asks again.
    FHeader->SetPartner(partner);
    FocusAfter(PartnerBox());
}

// Example: lines counted in warehouse A and a new choice of B give a warning and put the list back
// to A. If no line holds goods, the choice is free and FCountedIn is cleared.
void TfrmBaseBillInput::CountedWarehouseChosen() {
    // The system quantities of the lines were read in one warehouse; the audit applies the
    // differences to the warehouse of the header, so the two must stay the same.
    const TRef chosen = FHeader->Warehouse();
    const QList<TBillLine> &lines = FLines->Draft().Lines;
    const bool counted =
        std::any_of(lines.cbegin(), lines.cend(), [](const TBillLine &l) { return l.HasGoods(); });
    // Nothing counted yet, no recorded warehouse, or the same key: the choice is accepted as it
    // is.
    if (!counted || FCountedIn.IsEmpty() || chosen.Key == FCountedIn.Key) {
        FCountedIn = counted ? chosen : TRef();
        return;
    }
    ShowWarning(TBillTexts::CountedElsewhere);
    FHeader->SetWarehouse(FCountedIn);
}

// ---- the bill ----

TBillDraft TfrmBaseBillInput::Input() const {
    // Lines come from the model and header fields from the boxes; Version is -1 while the bill is
    // not stored.
    TBillDraft b = FLines->Draft();
    FHeader->Read(b);
    b.Version = Stored() ? FVersion : -1;
    return b;
}

bool TfrmBaseBillInput::NewBill() {
    QString code;
    try {
        // A TBillCodeError leaves the code box empty; a TDbError stops before anything is cleared
        // and returns false.
        code = FStore->NextCode().trimmed();
    } catch (const TBillCodeError &) {
        // No proposal today; the save draws again and says why it cannot number the bill.
    } catch (const TDbError &) {
        return false;
    }
    // Only a proposal: the bill is numbered when it is saved.
    FHeader->Clear(code, TClock::Today());
    // -1 marks the bill as not stored, as Input() does.
    FVersion = -1;
    FCountedIn = {};
    // Keeps the grid's current row count and empties every row.
    ClearLines(FLines->rowCount());
    if (QLineEdit *total = FHeader->TotalBox())
        total->setText(TBillEntry::MoneyText(TDecimal(), FLines->Draft().Patterns));
    if (FScan)
        FScan->Says(QString(), false);
    // The empty new bill is the baseline, so leaving it untouched asks nothing.
    FBaseline = Input();
    return true;
}

// Takes the operator to the place a failed check names. Layouts with a department list drop that
// list for the partner step instead of opening the partner picker; the total and lines steps have
// no box to focus.
void TfrmBaseBillInput::TurnTo(TCheckStep step) {
    auto drop = [](QComboBox *list) {
        if (!list)
            return;
        list->setFocus();
        list->showPopup();
    };
    switch (step) {
    case TCheckStep::Code:
        CodeBox()->setFocus();
        break;
    case TCheckStep::Handler:
        btnSelectEmpClick();
        break;
    case TCheckStep::Partner:
        if (FHeader->DepartmentBox())
            drop(FHeader->DepartmentBox());
        else
            btnSelectCustomClick();
        break;
    case TCheckStep::Warehouse:
    case TCheckStep::SameWarehouse:
        drop(FHeader->WarehouseBox());
        break;
    case TCheckStep::OutWarehouse:
        drop(FHeader->OutWarehouseBox());
        break;
    case TCheckStep::Account:
        drop(FHeader->AccountBox());
        break;
    case TCheckStep::PositiveTotal:
    case TCheckStep::Lines:
        break;
    }
}

bool TfrmBaseBillInput::CheckBill() {
    // What is checked and saved is what the window shows, the open cell included.
    strGrid->CloseCellEditor();
    // The check runs on Input() in the current mode; a passing check returns at once.
    const TCheckResult check = FStore->CheckBill(Input(), FOpt);
    if (check)
        return true;
    ShowResult(check.Result);
    TurnTo(check.Step);
    return false;
}

// On failure the message is shown and the window keeps its state and version.
bool TfrmBaseBillInput::SaveNewBill() {
    const TSaveResult r = FStore->SaveNew(Input());
    if (!r) {
        ShowResult(r.Result);
        return false;
    }
    // The bill may have been stored under a later code than the one shown.
    CodeBox()->setText(r.Code);
    FVersion = r.Version;
    // The baseline is taken after the stored code is written, so later comparisons include that
    // code.
    FBaseline = Input();
    // Changed adds the code to FChanged, which Stored() takes into account, so printing and
    // deleting stored lines work after the first save.
    Changed(r.Code);
    return true;
}

// On a stale version the save fails and the operator may reload the stored bill, which discards
// the edits in the window.
bool TfrmBaseBillInput::SaveEditedBill() {
    const TSaveResult r = FStore->SaveEdit(Input());
    if (!r) {
        ShowResult(r.Result);
        if (r.Stale)
            OfferReload();
        return false;
    }
    FVersion = r.Version;
    FBaseline = Input();
    Changed(CodeBox()->text().trimmed());
    return true;
}

void TfrmBaseBillInput::OfferReload() {
    // Declining keeps the window's edits; accepting replaces them and the baseline with the stored
    // bill.
    if (!AskYesNo(TBillTexts::ReloadAsk))
        return;
    std::optional<TSavedBill> bill;
    try {
        bill = FStore->Load(CodeBox()->text().trimmed());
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

// In view mode nothing is audited.
bool TfrmBaseBillInput::AuditBill() {
    if (FOpt == TOpType::otView)
        return false;
    strGrid->CloseCellEditor();
    const TEntryAuditResult r = FStore->AuditEntry(Input());
    // The audit may have stored the input even when it then fails, so the code is recorded first.
    if (r.Saved)
        Changed(CodeBox()->text().trimmed());
    if (!r) {
        ShowResult(r.Result);
        if (r.FailedCheck)
            TurnTo(*r.FailedCheck);
        if (r.Stale)
            OfferReload();
        return false;
    }
    // A successful audit makes the input the baseline and moves the buttons on.
    FBaseline = Input();
    FButtons = TBillEntry::AfterAudit(FButtons, FOpt);
    ApplyButtons();
    Changed(CodeBox()->text().trimmed());
    return true;
}

void TfrmBaseBillInput::PrintBill() {
    // A new bill is printed once this window saved it; a stored one is read back by its code.
    if (!Stored()) {
        ShowWarning(TBillTexts::PrintNotSaved);
        return;
    }
    // The report is read from the store by code, so it shows the stored bill, not unsaved edits.
    ShowBillReport(FType, CodeBox()->text().trimmed());
}

// Starts the next bill in the same window, with focus on the partner box or the employee box as
// the type prefers.
void TfrmBaseBillInput::btnAddClick() {
    NewBill();
    FButtons = TBillEntry::AfterNewBill(FButtons);
    ApplyButtons();
    ApplyMenu();
    if (FType.FirstFocus == THeaderBox::Partner && PartnerBox())
        PartnerBox()->setFocus();
    else
        EmployeeBox()->setFocus();
}

// Order: check, save according to the mode (only add and edit save), then offer the audit.
// Declining the audit leaves the bill as a draft with the draft button set.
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
    // The same audit as after saving, run on the bill as the window shows it.
    if (AuditBill())
        ShowInfo(TBillTexts::EntryAuditOk);
    else
        ShowError(TBillTexts::EntryAuditFailed);
}

void TfrmBaseBillInput::done(int r) {
    // 关闭, Esc and the title bar's close: what was typed since the last save is not lost unasked.
    if (r != QDialog::Accepted && isVisible() && FOpt != TOpType::otView) {
        strGrid->CloseCellEditor();
        if (FStore->HasUnsavedChanges(Input(), FBaseline) && !AskYesNo(TBillTexts::LeaveUnsavedAsk))
            return;
    }
    TfrmBase::done(r);
}

// An empty code is ignored; each code enters FChanged once, but BillChanged is emitted on every
// call.
void TfrmBaseBillInput::Changed(const QString &code) {
    if (code.isEmpty())
        return;
    if (!FChanged.contains(code))
        FChanged << code;
    ApplyMenu();
    emit BillChanged(code);
}
