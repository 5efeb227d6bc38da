#include "TBillHeader.h"

#include "bills/TBillEntry.h"
#include "grid/TRefillCombo.h"
#include "money/TBankViews.h"
#include "shell/Tdm.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>
#include <algorithm>

// What kind of control a header box is.
enum class THeaderBoxKind {
    Code,        // the bill's code, shown only
    Date,        // the business date
    Picked,      // a reference chosen in a picker through the button beside the box
    Warehouses,  // a reference chosen from the warehouse list
    Departments, // a reference chosen from the department list, typed by its name where the type allows
    Accounts,    // the bank account, chosen from the account list
    Text,        // a text typed into the box
    Total        // the total, beside the buttons
};

// One row of the table the header is built from.
struct THeaderBoxRow {
    THeaderBox Box;
    THeaderBoxKind Kind;
    const char *Name;          // the box's object name (the note's depends on the layout)
    const char *Button;        // the picker button of a picked box
    QString TBillDraft::*Text; // the draft field a text box edits
    TRef TBillDraft::*Ref;     // the reference a picked box or a list edits (the account aside)
};

namespace {

using B = THeaderBox;
using K = THeaderBoxKind;

const THeaderBoxRow BoxRows[] = {
    {B::Code, K::Code, "edtCode", nullptr, nullptr, nullptr},
    {B::Date, K::Date, "dDate", nullptr, nullptr, nullptr},
    {B::Handler, K::Picked, "edtEmp", "btnSelectEmp", nullptr, &TBillDraft::Handler},
    {B::Partner, K::Picked, "edtCustomName", "btnSelectCustom", nullptr, &TBillDraft::Partner},
    {B::Warehouse, K::Warehouses, "cbbInStock", nullptr, nullptr, &TBillDraft::Warehouse},
    {B::OutWarehouse, K::Warehouses, "cbbOutStock", nullptr, nullptr, &TBillDraft::OutWarehouse},
    {B::Account, K::Accounts, "cbbBank", nullptr, nullptr, nullptr},
    {B::Department, K::Departments, "cbbDept", nullptr, nullptr, &TBillDraft::Partner},
    {B::SourceCode, K::Text, "edtOldBillCode", nullptr, &TBillDraft::SourceCode, nullptr},
    {B::Note, K::Text, nullptr, nullptr, &TBillDraft::Note, nullptr},
    {B::Remark, K::Text, "edtRemark", nullptr, &TBillDraft::Remark, nullptr},
    {B::Total, K::Total, "edtMoney", nullptr, nullptr, nullptr},
};

constexpr int BoxesPerRow = 4;

// A listed reference is the item's data.
constexpr int KeyRole = Qt::UserRole;
constexpr int NameRole = Qt::UserRole + 1;
constexpr int CardRole = Qt::UserRole + 2;

void Grey(QLineEdit *box) {
    box->setReadOnly(true);
    QPalette p = box->palette();
    p.setColor(QPalette::Base, box->palette().color(QPalette::Window));
    box->setPalette(p);
}

const THeaderBoxRow *RowOf(THeaderBox box) {
    for (const THeaderBoxRow &r : BoxRows)
        if (r.Box == box)
            return &r;
    return nullptr;
}

// The reference a list holds: the chosen item's, or a text typed over it (a department's name).
TRef RefOf(const QComboBox *list) {
    if (!list)
        return {};
    const int i = list->currentIndex();
    if (list->isEditable() && (i < 0 || list->currentText() != list->itemText(i)))
        return TRef::FromText(list->currentText());
    if (i < 0)
        return {};
    return {list->itemData(i, KeyRole).toString(), list->itemData(i, NameRole).toString()};
}

TAccountRef AccountOf(const QComboBox *list) {
    TAccountRef a;
    if (!list || list->currentIndex() < 0)
        return a;
    const int i = list->currentIndex();
    a.Key = list->itemData(i, KeyRole).toString();
    a.Name = list->itemData(i, NameRole).toString();
    a.Card = list->itemData(i, CardRole).toString();
    return a;
}

void AddItem(QComboBox *list, const TRef &ref, const QString &card = QString(),
             const QString &text = QString()) {
    list->addItem(text.isEmpty() ? ref.Text() : text);
    const int i = list->count() - 1;
    list->setItemData(i, ref.Key.trimmed(), KeyRole);
    list->setItemData(i, ref.Name.trimmed(), NameRole);
    list->setItemData(i, card.trimmed(), CardRole);
}

// The item of the reference: by its key, or by its text when it has none.
int Find(const QComboBox *list, const TRef &ref) {
    if (ref.IsEmpty())
        return -1;
    for (int i = 0; i < list->count(); ++i)
        if (ref.Key.trimmed().isEmpty() ? list->itemText(i) == ref.Text()
                                        : list->itemData(i, KeyRole).toString() == ref.Key.trimmed())
            return i;
    return -1;
}

// A loaded reference chosen in its list; one the list no longer holds is added to it.
void Select(QComboBox *list, const TRef &ref, const QString &card = QString(),
            const QString &text = QString()) {
    if (!list)
        return;
    int i = Find(list, ref);
    if (i < 0 && !ref.IsEmpty()) {
        AddItem(list, ref, card, text);
        i = list->count() - 1;
    }
    list->setCurrentIndex(i);
}

} // namespace

TBillHeader::TBillHeader(const TBillTypeInfo &type, QWidget *parent) : QWidget(parent), FType(type) {
    setObjectName(QStringLiteral("pnlHeader"));
    auto *grid = new QGridLayout(this);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(8);
    FTotalArea = new QWidget(parent);
    auto *totalRow = new QHBoxLayout(FTotalArea);
    totalRow->setContentsMargins(0, 0, 0, 0);

    const int count = int(std::count_if(type.HeaderLabels.cbegin(), type.HeaderLabels.cend(),
                                        [](const THeaderLabel &l) { return l.Box != THeaderBox::Total; }));
    int place = 0;
    for (const THeaderLabel &l : type.HeaderLabels) {
        if (const THeaderBoxRow *row = RowOf(l.Box)) {
            Build(*row, l.Caption, place, count);
            if (row->Kind != K::Total)
                ++place;
        }
    }
    for (int c = 0; c < BoxesPerRow; ++c)
        grid->setColumnStretch(c * 2 + 1, 1);
    if (!FTotal)
        FTotalArea->hide();

    // The last text box in reading order leads into the grid.
    for (QWidget *w : FOrder)
        if (w == FNote || w == FRemark || w == FSourceCode)
            FLast = w;

    // Never shown, so always saved empty.
    edtFpCode = new QLineEdit(this);
    edtFpCode->setObjectName(QStringLiteral("edtFpCode"));
    edtFpCode->hide();
    if (!edtRemark) {
        edtRemark = new QLineEdit(this);
        edtRemark->setObjectName(QStringLiteral("edtRemark"));
        edtRemark->hide();
    }
}

void TBillHeader::Build(const THeaderBoxRow &row, const QString &caption, int place, int count) {
    auto lineEdit = [this](const QString &name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(name);
        return e;
    };
    QWidget *box = nullptr;   // what takes the input
    QWidget *field = nullptr; // what is laid out: the box, or the box with its button
    switch (row.Kind) {
    case K::Code:
        box = field = edtCode = lineEdit(QString::fromLatin1(row.Name));
        Grey(edtCode);
        edtCode->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("JH.20240101-00001")) + 16);
        break;
    case K::Date:
        box = field = dDate = new QDateEdit(this);
        dDate->setObjectName(QString::fromLatin1(row.Name));
        dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        dDate->setCalendarPopup(true);
        break;
    case K::Picked: {
        auto *e = lineEdit(QString::fromLatin1(row.Name));
        e->setReadOnly(true);
        auto *button = new QToolButton(this);
        button->setObjectName(QString::fromLatin1(row.Button));
        // The box before it takes Enter; the button is for the mouse.
        button->setFocusPolicy(Qt::NoFocus);
        if (row.Box == B::Handler) {
            edtEmp = e;
            btnSelectEmp = button;
            button->setText(QStringLiteral(">>"));
        } else {
            FPartner = e;
            FPartnerButton = button;
            button->setText(FType.PartnerButton);
            // A partner's full name is long: room for a dozen characters.
            e->setMinimumWidth(fontMetrics().horizontalAdvance(QString(16, QChar(0x4E2D))) + 12);
        }
        box = e;
        field = WithButton(e, button);
        break;
    }
    case K::Warehouses: {
        QComboBox *list = List(QString::fromLatin1(row.Name), 10);
        static_cast<TRefillCombo *>(list)->BeforePopup = [this, list] { FillWarehouses(list); };
        (row.Box == B::Warehouse ? FWarehouse : FOutWarehouse) = list;
        box = field = list;
        break;
    }
    case K::Accounts:
        // Only listed accounts can be chosen; the list is read anew at each drop-down.
        box = field = FAccount = List(QString::fromLatin1(row.Name), 16);
        static_cast<TRefillCombo *>(FAccount)->BeforePopup = [this] { FillAccounts(); };
        break;
    case K::Departments:
        box = field = FDept = List(QString::fromLatin1(row.Name), 10);
        FDept->setEditable(FType.DepartmentTyping);
        if (FDept->lineEdit())
            FDept->setInsertPolicy(QComboBox::NoInsert);
        static_cast<TRefillCombo *>(FDept)->BeforePopup = [this] { FillDepartments(); };
        break;
    case K::Text: {
        QLineEdit *e = lineEdit(row.Box == B::Note ? NoteName() : QString::fromLatin1(row.Name));
        FTexts.append({row.Text, e});
        if (row.Box == B::SourceCode)
            FSourceCode = e;
        else if (row.Box == B::Note)
            FNote = e;
        else
            FRemark = e;
        if (e->objectName() == QLatin1String("edtRemark"))
            edtRemark = e;
        box = field = e;
        break;
    }
    case K::Total:
        AddTotal(caption);
        return;
    }
    auto *grid = static_cast<QGridLayout *>(layout());
    auto *label = new QLabel(caption, this);
    label->setBuddy(box);
    const int r = place / BoxesPerRow;
    const int c = (place % BoxesPerRow) * 2;
    // The last box of a line takes the rest of it.
    const bool lastOfLine = (place + 1) % BoxesPerRow == 0 || place + 1 == count;
    const int span = lastOfLine ? BoxesPerRow * 2 - c - 1 : 1;
    grid->addWidget(label, r, c, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(field, r, c + 1, 1, span);
    FOrder << box;
}

QComboBox *TBillHeader::List(const QString &name, int width) {
    auto *c = new TRefillCombo(this);
    c->setObjectName(name);
    c->setEditable(false);
    c->setMinimumContentsLength(width);
    return c;
}

QWidget *TBillHeader::WithButton(QWidget *box, QToolButton *button) {
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(2);
    row->addWidget(box, 1);
    row->addWidget(button);
    return w;
}

QString TBillHeader::NoteName() const {
    // A layout with a second remark keeps its note in edtNote (edtSRNote, edtZCNote for income
    // and expense); otherwise the note is the window's remark box.
    if (FType.HeaderLabel(B::Remark).isEmpty())
        return QStringLiteral("edtRemark");
    if (FType.Header == THeaderLayout::IncomeExpense)
        return QStringLiteral("edt") + FType.NoteColumn;
    return QStringLiteral("edtNote");
}

void TBillHeader::AddTotal(const QString &caption) {
    FTotal = new QLineEdit(FTotalArea);
    FTotal->setObjectName(QString::fromLatin1(RowOf(B::Total)->Name));
    Grey(FTotal);
    FTotal->setText(QStringLiteral("0"));
    FTotal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    FTotal->setMinimumWidth(140);
    FTotal->setFocusPolicy(Qt::ClickFocus);
    auto *label = new QLabel(caption, FTotalArea);
    label->setBuddy(FTotal);
    FTotalArea->layout()->addWidget(label);
    FTotalArea->layout()->addWidget(FTotal);
}

// ---- the draft ----

void TBillHeader::Read(TBillDraft &bill) const {
    bill.Code = edtCode->text();
    bill.Date = dDate->date();
    for (const auto &[field, box] : FTexts)
        bill.*field = box->text();
    bill.Handler = FHandler;
    bill.Partner = Partner();
    bill.PartnerAddr = FPartnerAddr;
    bill.PartnerPhone = FPartnerPhone;
    bill.PartnerMan = FPartnerMan;
    bill.Warehouse = RefOf(FWarehouse);
    bill.OutWarehouse = RefOf(FOutWarehouse);
    bill.Account = AccountOf(FAccount);
}

void TBillHeader::Show(const TBillDraft &bill) {
    edtCode->setText(bill.Code);
    if (bill.Date.isValid())
        dDate->setDate(bill.Date);
    for (const auto &[field, box] : FTexts)
        box->setText(bill.*field);
    SetHandler(bill.Handler.Name);
    if (FPartner) {
        FPartnerRef = bill.Partner;
        FPartner->setText(bill.Partner.Text());
        FPartner->setCursorPosition(0);
    }
    FPartnerAddr = bill.PartnerAddr;
    FPartnerPhone = bill.PartnerPhone;
    FPartnerMan = bill.PartnerMan;
    if (FDept) {
        FillDepartments();
        Select(FDept, bill.Partner);
    }
    for (const auto &[list, ref] :
         {std::pair{FWarehouse, bill.Warehouse}, std::pair{FOutWarehouse, bill.OutWarehouse}})
        if (list) {
            FillWarehouses(list);
            Select(list, ref);
        }
    if (FAccount)
        Select(FAccount, bill.Account, bill.Account.Card, bill.Account.Text());
}

void TBillHeader::Clear(const QString &code, const QDate &today) {
    edtCode->setText(code);
    dDate->setDate(today);
    FHandler = FPartnerRef = {};
    FPartnerAddr.clear();
    FPartnerPhone.clear();
    FPartnerMan.clear();
    for (QLineEdit *e : {edtEmp, FPartner, FSourceCode, FNote, FRemark, edtFpCode})
        if (e)
            e->clear();
    for (QComboBox *c : {FWarehouse, FOutWarehouse, FAccount, FDept})
        if (c) {
            c->setCurrentIndex(-1);
            if (c->isEditable())
                c->setEditText(QString());
        }
}

void TBillHeader::SetViewOnly(bool viewOnly, const QStringList &denied) {
    for (QToolButton *b : {btnSelectEmp, FPartnerButton})
        if (b)
            b->setEnabled(!viewOnly && !denied.contains(b->objectName()));
    for (QComboBox *c : {FWarehouse, FOutWarehouse, FAccount, FDept})
        if (c)
            c->setEnabled(!viewOnly && !denied.contains(c->objectName()));
    for (QLineEdit *e : {FSourceCode, FNote, FRemark})
        if (e)
            e->setReadOnly(viewOnly);
    dDate->setReadOnly(viewOnly);
}

void TBillHeader::SetHandler(const QString &name) {
    FHandler = {QString(), name.trimmed()};
    if (edtEmp)
        edtEmp->setText(name);
}

void TBillHeader::SetPartner(const TRef &partner) {
    if (!FPartner)
        return;
    FPartnerRef = partner;
    FPartner->setText(partner.Text());
    FPartner->setCursorPosition(0); // the code and the start of the name, not the name's end
    // SaveCusInfo: what the bill keeps of the partner.
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    if (const auto info = TBillEntry::PartnerInfo(*dm, partner.Key)) {
        FPartnerAddr = info->Addr;
        FPartnerPhone = info->Phone;
        FPartnerMan = info->Man;
    }
}

TRef TBillHeader::Partner() const {
    if (FPartner)
        return FPartnerRef;
    return RefOf(FDept);
}

TRef TBillHeader::Warehouse() const {
    return RefOf(FWarehouse);
}

void TBillHeader::SetWarehouse(const TRef &warehouse) {
    Select(FWarehouse, warehouse);
}

bool TBillHeader::IsChoiceList(const QWidget *w) const {
    return w &&
           (w == FWarehouse || w == FOutWarehouse || w == FAccount || (w == FDept && !FDept->isEditable()));
}

// ---- the lists ----

void TBillHeader::FillWarehouses(QComboBox *list) {
    Tdm *dm = Tdm::Instance();
    if (!list || !dm)
        return;
    const TRef current = RefOf(list);
    const QSignalBlocker block(list);
    list->clear();
    for (const TRef &w : TBillEntry::Warehouses(*dm))
        AddItem(list, w);
    list->setCurrentIndex(Find(list, current));
}

void TBillHeader::FillDepartments() {
    Tdm *dm = Tdm::Instance();
    if (!FDept || !dm)
        return;
    const TRef current = RefOf(FDept);
    const QString typed = FDept->currentText();
    const QSignalBlocker block(FDept);
    FDept->clear();
    for (const TRef &d : TBillEntry::Departments(*dm))
        AddItem(FDept, d);
    const int i = Find(FDept, current);
    FDept->setCurrentIndex(i);
    if (i < 0 && FDept->isEditable())
        FDept->setEditText(typed); // a typed name stays
}

void TBillHeader::FillAccounts() {
    Tdm *dm = Tdm::Instance();
    if (!FAccount || !dm)
        return;
    const TAccountRef current = AccountOf(FAccount);
    const QList<TAccountRef> accounts = TBankViews::Accounts(*dm);
    const QSignalBlocker block(FAccount);
    FAccount->clear();
    for (const TAccountRef &a : accounts)
        AddItem(FAccount, a, a.Card, a.Text());
    FAccount->setCurrentIndex(Find(FAccount, current));
}
