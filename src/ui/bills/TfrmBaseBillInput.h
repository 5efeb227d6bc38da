#pragma once

#include "bills/TBillEntry.h"
#include "bills/TBillStore.h"
#include "shell/TfrmBase.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QToolButton;
class TBillGrid;
class TBillLineModel;

// The pickers an entry window opens. Each returns the chosen text (a goods code, "code)name", an
// employee's name) or an empty text for no choice. Windows start with the program-wide ones;
// tests replace those, or a window's own copy, with scripted answers.
struct TBillPickers {
    std::function<QString(QWidget *parent, const QString &initialText)> Goods;
    std::function<QString(QWidget *parent, const QString &initialText)> Partner;
    std::function<QString(QWidget *parent, const QString &initialText)> Employee;
    // Payments and receipts: a bill of the partner ("IN" purchase bills, "OUT" sales bills).
    std::function<QString(QWidget *parent, const QString &selectorType, const QString &partnerCode)> Bill;
    // Income and expense: a fee item's name.
    std::function<QString(QWidget *parent)> Fee;
};

// The entry window of every bill type: the header boxes of the type's layout, the line grid
// strGrid, the buttons and the grid's menu, all from the type's catalogue row. The window
// gathers what the operator enters and asks TBillStore to check, save and audit it. Enter does
// not move on as in other windows: the header boxes and the grid follow the type's Enter order.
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
    bool BeginEdit(const QString &ABillCode);
    bool BeginView(const QString &ABillCode);

    virtual void InitGrid();
    virtual bool AuditBill();
    virtual bool SaveNewBill();
    virtual bool SaveEditedBill();
    virtual void PrintBill();
    virtual bool CheckBill();
    virtual bool NewBill();
    virtual void FillSpToGrid(const QString &AstrSpCode, const QString &AstrBillType);
    // The code in the scan box (a barcode scanner types it and Enter): a line more, or one more
    // of goods on the bill; the box is emptied for the next scan and keeps the focus.
    void ScanCode();

    // The warehouse list: "ID)name" of every warehouse, the current choice kept when still listed.
    void FillCKInfo(QComboBox *cbbControl);
    // The department list anew, keeping the chosen or typed department.
    void FillDepartments();
    // Stock-taking: a warehouse chosen while lines counted in another are on the bill is refused.
    void CountedWarehouseChosen();
    // Keeps the chosen partner's address, phone, contact and price ratio.
    void SaveCusInfo(const QString &CusCode);

    // What the buttons, the pickers and the grid menu do.
    void btnAddClick();
    void btnSaveClick();
    void btnShClick();
    void btnSelectEmpClick();
    void btnSelectCustomClick();
    void btnSelectSPClick();
    void mmAddSpClick();
    void mmDelClick();
    // The bill in the window is stored (see TBillEntry::IsStored).
    bool Stored() const;
    void ApplyMenu();
    void mmCopyClick();
    void mmAddRowClick();
    void mmCleanClick();

    // The bill as the window holds it: the header boxes and the grid's draft.
    TBillDraft Input() const;
    // The codes of bills this window has stored or changed, for the register to show them.
    const QStringList &ChangedCodes() const { return FChanged; }

    TBillGrid *Grid() const { return strGrid; }
    TBillLineModel *Lines() const { return FLines; }
    // The scan box and what the last scan said; nullptr for the money bills.
    QLineEdit *ScanBox() const { return edtScan; }
    QLabel *ScanMessage() const { return lblScanMsg; }
    QLineEdit *CodeBox() const { return edtCode; }
    QLineEdit *EmployeeBox() const { return edtEmp; }
    QLineEdit *PartnerBox() const { return FPartner; }
    QComboBox *WarehouseBox() const { return FWarehouse; }
    QComboBox *AccountBox() const { return FAccount; }
    QLineEdit *SourceCodeBox() const { return FSourceCode; }
    QLineEdit *NoteBox() const { return FNote; }
    QLineEdit *TotalBox() const { return FTotal; }
    QDateEdit *DateBox() const { return dDate; }
    QPushButton *Button(const QString &name) const;
    QToolButton *GoodsButton() const { return btnSelectSP; }
    QMenu *GridMenu() const { return pMenu; }
    QAction *MenuItem(const QString &name) const;

signals:
    // A bill was stored, changed, audited or lost a line.
    void BillChanged(const QString &code);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void BuildHeader();
    void BuildGrid();
    void BuildScan();
    void ScanSays(const QString &text, bool refused);
    void BuildButtons();
    void BuildMenu();
    void SetMode(TOpType opt);
    void ApplyModeControls();
    void ApplyButtons();
    void LoadBill(const TSavedBill &bill);
    // count empty lines numbered 1, 2, 3, ...
    void ClearLines(int count);
    void PickGoods(int row);
    // The line pick of the money bills: a partner's business bill, a fee item.
    void PickBill(int row);
    void PickFee(int row);
    // After a line's pick: the refusal shown, or on to the line's amount.
    void Picked(int row, const TResult &r, bool filled);
    void FillAccounts();
    void HeaderEnter(QWidget *box);
    void TurnTo(TCheckStep step);
    // Another workstation changed the bill: offer to read it again.
    void OfferReload();
    void Changed(const QString &code);
    bool ButtonUsable(const QString &name) const;
    bool IsGridWidget(const QWidget *w) const;

    const TBillTypeInfo &FType;
    std::unique_ptr<TBillStore> FStore;
    TOpType FOpt = TOpType::otAdd;
    qint64 FVersion = -1; // the stored version this window read or saved last
    QString FCountedIn;   // stock-taking: the warehouse the lines' system quantities were read in
    double FJK = 1;
    QString FCusAddr;
    QString FCusPhone;
    QString FCusMan;
    TBillEntry::TEntryButtons FButtons;
    QStringList FDenied; // controls the operator's rights keep disabled
    QStringList FChanged;
    bool FShown = false;

    QLineEdit *edtCode = nullptr;
    QDateEdit *dDate = nullptr;
    QLineEdit *edtEmp = nullptr;
    QToolButton *btnSelectEmp = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtFpCode = nullptr;
    QLineEdit *FPartner = nullptr;
    QToolButton *FPartnerButton = nullptr;
    QComboBox *FWarehouse = nullptr;
    QComboBox *FOutWarehouse = nullptr;
    QComboBox *FAccount = nullptr;
    QComboBox *FDept = nullptr; // cbbDept of the department layouts
    QLineEdit *FSourceCode = nullptr;
    QLineEdit *FNote = nullptr;
    QLineEdit *FRemark = nullptr;
    QLineEdit *FTotal = nullptr;
    QWidget *FLastHeaderBox = nullptr; // Enter here goes into the grid
    QList<QWidget *> FHeaderOrder;
    QWidget *FHeaderArea = nullptr;
    QWidget *FTotalArea = nullptr;
    QWidget *FScanArea = nullptr; // the scan box above the grid of the goods bills
    QLineEdit *edtScan = nullptr;
    QLabel *lblScanMsg = nullptr;
    TBillLineModel *FLines = nullptr;
    TBillGrid *strGrid = nullptr;
    QToolButton *btnSelectSP = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnPrint = nullptr;
    QPushButton *btnSh = nullptr;
    QPushButton *btnClose = nullptr;
    QMenu *pMenu = nullptr;
};
