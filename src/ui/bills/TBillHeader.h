#pragma once

#include "bills/TBillDraft.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;
struct THeaderBoxRow;

// The header of the entry window (pnlHeader): the boxes of the bill type's header layout in its
// reading order, four to a line, each built from its row of a table of box kinds (the kind of
// control, its object name, the draft field it edits) and labelled with the catalogue's caption.
// The total box edtMoney sits in TotalArea(), beside the buttons.
//
// The boxes go into a draft and come from one. The partner, employee, warehouses, department and
// account are kept as references: the picked ones beside their boxes, the listed ones as the
// list items' data. Their "key)name" text is only what a box shows; a department typed by its
// name is a name without a key, looked up when the bill is saved.
class TBillHeader : public QWidget {
    Q_OBJECT
public:
    TBillHeader(const TBillTypeInfo &type, QWidget *parent);

    // The header fields of the draft from the boxes; its lines and version stay as they are.
    void Read(TBillDraft &bill) const;
    // The boxes from a loaded bill (the total is the window's).
    void Show(const TBillDraft &bill);
    // A new bill: the code proposed, the date today, every other box empty.
    void Clear(const QString &code, const QDate &today);
    // A bill opened for viewing takes no input; the controls the rights deny stay disabled.
    void SetViewOnly(bool viewOnly, const QStringList &denied);

    // A picker's answer (empty: none). The partner brings its address, phone and contact.
    void SetHandler(const QString &name);
    void SetPartner(const TRef &partner);
    TRef Partner() const;
    TRef Warehouse() const;
    // The warehouse list back on a reference (the stock-taking's counted warehouse).
    void SetWarehouse(const TRef &warehouse);

    // The lists as they drop down: read anew, the current choice kept when it is still listed.
    void FillWarehouses(QComboBox *list);
    void FillDepartments();
    void FillAccounts();

    // The boxes that take input, in reading order (Enter's and Tab's order), and the one whose
    // Enter goes into the grid (nullptr: the last box leads there).
    const QList<QWidget *> &Order() const { return FOrder; }
    QWidget *LastBox() const { return FLast; }
    // A list that only takes a choice, never typing.
    bool IsChoiceList(const QWidget *w) const;
    QWidget *TotalArea() const { return FTotalArea; }

    QLineEdit *CodeBox() const { return edtCode; }
    QDateEdit *DateBox() const { return dDate; }
    QLineEdit *EmployeeBox() const { return edtEmp; }
    QToolButton *EmployeeButton() const { return btnSelectEmp; }
    QLineEdit *PartnerBox() const { return FPartner; }
    QToolButton *PartnerButton() const { return FPartnerButton; }
    QComboBox *WarehouseBox() const { return FWarehouse; }
    QComboBox *OutWarehouseBox() const { return FOutWarehouse; }
    QComboBox *AccountBox() const { return FAccount; }
    QComboBox *DepartmentBox() const { return FDept; }
    QLineEdit *SourceCodeBox() const { return FSourceCode; }
    QLineEdit *NoteBox() const { return FNote; }
    QLineEdit *TotalBox() const { return FTotal; }

private:
    // The box of the row (and its button), with its label, laid out at place; its input box
    // joins the order.
    void Build(const THeaderBoxRow &row, const QString &caption, int place, int count);
    QComboBox *List(const QString &name, int width);
    QWidget *WithButton(QWidget *box, QToolButton *button);
    QString NoteName() const;
    void AddTotal(const QString &caption);

    const TBillTypeInfo &FType;
    QWidget *FTotalArea = nullptr;
    QList<QWidget *> FOrder;
    QWidget *FLast = nullptr;
    // The text box each text field of the draft is edited in.
    QList<QPair<QString TBillDraft::*, QLineEdit *>> FTexts;
    TRef FHandler;
    TRef FPartnerRef;
    QString FPartnerAddr;
    QString FPartnerPhone;
    QString FPartnerMan;

    QLineEdit *edtCode = nullptr;
    QDateEdit *dDate = nullptr;
    QLineEdit *edtEmp = nullptr;
    QToolButton *btnSelectEmp = nullptr;
    QLineEdit *FPartner = nullptr;
    QToolButton *FPartnerButton = nullptr;
    QComboBox *FWarehouse = nullptr;
    QComboBox *FOutWarehouse = nullptr;
    QComboBox *FAccount = nullptr;
    QComboBox *FDept = nullptr; // cbbDept of the department layouts
    QLineEdit *FSourceCode = nullptr;
    QLineEdit *FNote = nullptr;
    QLineEdit *FRemark = nullptr;
    QLineEdit *edtRemark = nullptr;
    QLineEdit *edtFpCode = nullptr;
    QLineEdit *FTotal = nullptr;
};
