#pragma once

#include "TBillCommands.h"
#include "TBillGrid.h"
#include "TBillHeader.h"
#include "TBillScanBox.h"
#include "bills/TBillEntry.h"
#include "bills/TBillStore.h"
#include "shell/TfrmBase.h"

#include <QStringList>
#include <functional>
#include <memory>

class TBillLineModel;

// The pickers an entry window opens. Each returns the chosen text (a goods code, "code)name", an
// employee's name) or an empty text for no choice. Windows start with the program-wide ones;
// tests replace those, or a window's own copy, with scripted answers.
struct TBillPickers {
    std::function<QString(QWidget *parent, const QString &initialText)> Goods;
    std::function<QString(QWidget *parent, const QString &initialText)> Partner;
    std::function<QString(QWidget *parent, const QString &initialText)> Employee;
    // Payments and receipts: a bill of the partner ("IN" purchase bills, "OUT" sales bills).
    std::function<QString(QWidget *parent, const QString &selectorType, const QString &partnerCode)> Bill =
        {};
    // Income and expense: a fee item's name.
    std::function<QString(QWidget *parent)> Fee = {};
};

// The entry window of every bill type, from the type's catalogue row: the header boxes
// (TBillHeader), the scan box of the goods bills, the line grid strGrid over the window's draft
// (TBillGrid, TBillLineModel), the buttons and the grid's menu (TBillCommands). The window gathers
// what the operator enters into a draft and asks TBillStore to check, save and audit it. Enter
// does not move on as in other windows: the header boxes and the grid follow the type's Enter
// order.
class TfrmBaseBillInput : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseBillInput(const QString &billTable, QWidget *parent = nullptr);
    ~TfrmBaseBillInput() override;

    static TBillPickers &DefaultPickers();
    TBillPickers Pickers;

    const TBillTypeInfo &BillType() const { return FType; }
    TOpType Opt() const { return FOpt; }

    // The register's commands: set the mode, fill the window and show it modally. Edit and view
    // show nothing when the bill cannot be found; database errors reach the caller as TDbError.
    virtual void AddRecord();
    virtual void EditRecord(const QString &ABillCode);
    virtual void ViewRecord(const QString &ABillCode);
    // The same without showing, for a caller that shows the window itself.
    bool BeginAdd();
    // A new bill filled from a draft made elsewhere (its partner, warehouse and lines), not yet
    // saved: closing the window asks as for any new bill the user has filled.
    bool BeginAddFrom(const TBillDraft &draft);
    bool BeginEdit(const QString &ABillCode);
    bool BeginView(const QString &ABillCode);

    // The bill as the window holds it: the header boxes and the grid's draft.
    TBillDraft Input() const;
    // The codes of bills this window has stored or changed, for the register to show them.
    const QStringList &ChangedCodes() const { return FChanged; }

    TBillGrid *Grid() const { return strGrid; }
    TBillLineModel *Lines() const { return FLines; }
    // The scan box and what the last scan said; nullptr for the money bills.
    QLineEdit *ScanBox() const { return FScan ? FScan->Box() : nullptr; }
    QLabel *ScanMessage() const { return FScan ? FScan->Message() : nullptr; }
    QLineEdit *CodeBox() const { return FHeader->CodeBox(); }
    QLineEdit *EmployeeBox() const { return FHeader->EmployeeBox(); }
    QLineEdit *PartnerBox() const { return FHeader->PartnerBox(); }
    QComboBox *WarehouseBox() const { return FHeader->WarehouseBox(); }
    QComboBox *AccountBox() const { return FHeader->AccountBox(); }
    QLineEdit *SourceCodeBox() const { return FHeader->SourceCodeBox(); }
    QLineEdit *NoteBox() const { return FHeader->NoteBox(); }
    QLineEdit *TotalBox() const { return FHeader->TotalBox(); }
    QDateEdit *DateBox() const { return FHeader->DateBox(); }
    QPushButton *Button(const QString &name) const { return FCommands->Button(name); }
    QToolButton *GoodsButton() const { return strGrid->GoodsButton(); }
    QMenu *GridMenu() const { return FCommands->Menu(); }
    QAction *MenuItem(const QString &name) const { return FCommands->MenuItem(name); }

signals:
    // A bill was stored, changed, audited or lost a line.
    void BillChanged(const QString &code);

protected:
    // What a bill type may do its own way.
    virtual void InitGrid();
    virtual bool NewBill();
    virtual bool CheckBill();
    virtual bool SaveNewBill();
    virtual bool SaveEditedBill();
    virtual bool AuditBill();
    virtual void PrintBill();
    virtual void FillSpToGrid(const QString &AstrSpCode, const QString &AstrBillType);

    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void done(int r) override;

private:
    // What the buttons, the pickers, the scan box and the grid's menu do.
    void btnAddClick();
    void btnSaveClick();
    void btnShClick();
    void btnSelectEmpClick();
    void btnSelectCustomClick();
    void mmAddSpClick();
    void mmDelClick();
    void mmCopyClick();
    void mmAddRowClick();
    void mmCleanClick();
    void ScanCode();
    // Stock-taking: a warehouse chosen while lines counted in another are on the bill is refused.
    void CountedWarehouseChosen();

    void ConnectCommands();
    void SetMode(TOpType opt);
    void ApplyModeControls();
    void ApplyButtons();
    void ApplyMenu();
    // The bill in the window is stored (see TBillEntry::IsStored).
    bool Stored() const;
    void LoadBill(const TSavedBill &bill);
    // count empty lines numbered 1, 2, 3, ...
    void ClearLines(int count);
    void PickGoods(int row);
    // The line pick of the money bills: a partner's business bill, a fee item.
    void PickBill(int row);
    void PickFee(int row);
    // After a line's pick: the refusal shown, or on to the line's amount.
    void Picked(int row, const TResult &r, bool filled);
    void HeaderEnter(QWidget *box);
    // The header box after box in reading order gets the focus.
    void FocusAfter(QWidget *box);
    void TurnTo(TCheckStep step);
    // Another workstation changed the bill: offer to read it again.
    void OfferReload();
    void Changed(const QString &code);

    const TBillTypeInfo &FType;
    std::unique_ptr<TBillStore> FStore;
    TOpType FOpt = TOpType::otAdd;
    qint64 FVersion = -1; // the stored version this window read or saved last
    TRef FCountedIn;      // stock-taking: the warehouse the lines' system quantities were read in
    TBillEntry::TEntryButtons FButtons;
    QStringList FDenied; // controls the operator's rights keep disabled
    QStringList FChanged;
    bool FShown = false;
    TBillDraft FBaseline; // the draft as loaded, cleared or saved last: closing asks when it differs

    TBillHeader *FHeader = nullptr;
    TBillLineModel *FLines = nullptr;
    TBillGrid *strGrid = nullptr;
    TBillCommands *FCommands = nullptr;
    TBillScanBox *FScan = nullptr; // the goods bills'
};
