/*
 * Builds the left search panel of a bill register: a tab page with year and month lists, a search
 * field list, a key box with a whole-value check box, a search button and three bill-state
 * buttons, placed first in FBody. Each choice copies FSearch, lets TBillSearch change or check the
 * copy, and passes it to SearchRecord, which stores it back in FSearch and calls OpenList. Choices
 * never write FSearch directly, so a refused choice leaves both the search and the list unchanged.
 * The event filter lets Enter or Space choose in the lists, as a click does.
 */
#include "TfrmBaseDataLeftManager.h"

#include "grid/TRefillCombo.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace {

// The list is sized to its items rather than scrolled. For example, with a row hint of 18, 12
// items and a frame width of 1, the height is 18 * 12 + 2 + 2 = 220.
QListWidget *PeriodList(const QString &name, const QStringList &items, QWidget *parent) {
    auto *list = new QListWidget(parent);
    list->setObjectName(name);
    list->addItems(items);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    // Every line visible without scrolling.
    const int line = list->sizeHintForRow(0) > 0 ? list->sizeHintForRow(0) : list->fontMetrics().height() + 4;
    // An empty list has no row 0, so sizeHintForRow gives -1 and the font height plus 4 is used;
    // the height is then only the frames plus 2.
    list->setFixedHeight(line * int(items.size()) + 2 * list->frameWidth() + 2);
    return list;
}

} // namespace

// The starting year, month and state are set before any signal is connected, so building the panel
// runs no search.
TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(const QString &billTable, TBillFormFactory createBillForm,
                                                 QWidget *parent)
    : TfrmBaseDataManager(billTable, std::move(createBillForm), parent) {
    FPanel = new QTabWidget(this);
    FPanel->setObjectName(QStringLiteral("PageControl1"));
    auto *page = new QWidget(FPanel);
    FPanel->addTab(page, QStringLiteral("查询信息"));
    auto *col = new QVBoxLayout(page);
    col->setContentsMargins(6, 6, 6, 6);
    col->setSpacing(6);

    lstYear = PeriodList(QStringLiteral("lstYear"), TBillSearch::YearItems(), page);
    lstMonth = PeriodList(QStringLiteral("lstMonth"), TBillSearch::MonthItems(), page);
    lstYear->setAccessibleName(QStringLiteral("年份"));
    lstMonth->setAccessibleName(QStringLiteral("月份"));
    col->addWidget(lstYear);
    col->addWidget(lstMonth);

    // BeforePopup rereads the bill type's search fields each time the list opens;
    // FillComboBoxField keeps the chosen index where it still exists.
    auto *field = new TRefillCombo(page);
    cbbField = field;
    cbbField->setObjectName(QStringLiteral("cbbField"));
    cbbField->setEditable(false);
    field->BeforePopup = [this] { FillComboBoxField(); };
    auto *lblField = new QLabel(QStringLiteral("查询字段 "), page);
    lblField->setBuddy(cbbField);
    col->addWidget(lblField);
    col->addWidget(cbbField);

    edtKey = new QLineEdit(page);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    auto *lblKey = new QLabel(QStringLiteral("查询内容"), page);
    lblKey->setBuddy(edtKey);
    col->addWidget(lblKey);
    col->addWidget(edtKey);

    cbxLike = new QCheckBox(QStringLiteral("确精查询"), page);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), page);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    auto *row = new QHBoxLayout;
    row->addWidget(cbxLike);
    row->addStretch();
    row->addWidget(btnSearch);
    col->addLayout(row);

    auto *options = new QGroupBox(QStringLiteral("选项"), page);
    options->setObjectName(QStringLiteral("GroupBox1"));
    auto *opt = new QVBoxLayout(options);
    rbAudited = new QRadioButton(QStringLiteral("查看已审核单据"), options);
    rbAudited->setObjectName(QStringLiteral("rbAudited"));
    rbDrafts = new QRadioButton(QStringLiteral("查看未审核单据"), options);
    rbDrafts->setObjectName(QStringLiteral("rbNotAudited"));
    rbAll = new QRadioButton(QStringLiteral("查看全部单据"), options);
    rbAll->setObjectName(QStringLiteral("rbAll"));
    rbAll->setChecked(true);
    for (QRadioButton *b : {rbAudited, rbDrafts, rbAll})
        opt->addWidget(b);
    col->addWidget(options);
    col->addStretch();

    FPanel->setFixedWidth(210);
    FBody->insertWidget(0, FPanel);

    // No field is chosen at first, so btnSearchClick refuses until the operator picks one.
    FillComboBoxField();
    cbbField->setCurrentIndex(-1);
    // If the item is not in the list, indexOf gives -1 and no row is selected.
    lstYear->setCurrentRow(int(TBillSearch::YearItems().indexOf(QStringLiteral("今年"))));
    lstMonth->setCurrentRow(int(TBillSearch::MonthItems().indexOf(TBillSearch::MonthItem(Today()))));

    // A click chooses even the item already chosen: "上一年" twice goes back two years.
    connect(lstYear, &QListWidget::itemClicked, this, [this](QListWidgetItem *i) { ChooseYear(i->text()); });
    connect(lstMonth, &QListWidget::itemClicked, this,
            [this](QListWidgetItem *i) { ChooseMonth(i->text()); });
    connect(rbAudited, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChooseState(TBillState::bsComfir);
    });
    connect(rbDrafts, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChooseState(TBillState::bsCancel);
    });
    connect(rbAll, &QRadioButton::toggled, this, [this](bool on) {
        if (on)
            ChooseState(TBillState::bsAll);
    });
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseDataLeftManager::btnSearchClick);
    connect(edtKey, &QLineEdit::returnPressed, this, &TfrmBaseDataLeftManager::btnSearchClick);
    // Key presses on these three widgets go through eventFilter.
    for (QWidget *w : {static_cast<QWidget *>(lstYear), static_cast<QWidget *>(lstMonth),
                       static_cast<QWidget *>(cbbField)})
        w->installEventFilter(this);
}

// Any state other than bsComfir and bsCancel, bsAll included, maps to rbAll.
QRadioButton *TfrmBaseDataLeftManager::StateButton(TBillState state) const {
    switch (state) {
    case TBillState::bsComfir:
        return rbAudited;
    case TBillState::bsCancel:
        return rbDrafts;
    default:
        return rbAll;
    }
}

// The signals are blocked so that checking rbAll does not run ChooseState(bsAll) and an extra
// OpenList before the base refresh. All three are blocked because the button losing its check also
// emits toggled. Only the button changes here.
void TfrmBaseDataLeftManager::RefreshRecord() {
    {
        const QSignalBlocker a(rbAudited), d(rbDrafts), all(rbAll);
        rbAll->setChecked(true);
    }
    TfrmBaseDataManager::RefreshRecord();
}

// The current index survives a refill only while it is still in range. For example, index 3 with
// two search fields becomes -1, and no field is chosen.
void TfrmBaseDataLeftManager::FillComboBoxField() {
    const int keep = cbbField->currentIndex();
    cbbField->clear();
    for (const TFieldObj &f : BillType().SearchFields)
        cbbField->addItem(f.FChName, f.FEnName);
    cbbField->setCurrentIndex(keep < cbbField->count() ? keep : -1);
}

// All six parts of FSearch are replaced before OpenList reads them, so the list always matches
// FSearch after this call.
void TfrmBaseDataLeftManager::SearchRecord(const QDate &ABeginDate, const QDate &AEndDate,
                                           const QString &AFieldName, const QString &AFieldValue, bool ALike,
                                           TBillState ABs) {
    FSearch.BeginDate = ABeginDate;
    FSearch.EndDate = AEndDate;
    FSearch.FieldName = AFieldName;
    FSearch.FieldValue = AFieldValue;
    FSearch.Like = ALike;
    FSearch.Bs = ABs;
    OpenList();
}

// TBillSearch::ChooseYear works from today's date on a copy. When it returns false, nothing is
// searched and FSearch keeps its old period.
void TfrmBaseDataLeftManager::ChooseYear(const QString &item) {
    TSearchObj s = FSearch;
    if (TBillSearch::ChooseYear(s, item, Today()))
        SearchRecord(s.BeginDate, s.EndDate, s.FieldName, s.FieldValue, s.Like, s.Bs);
}

void TfrmBaseDataLeftManager::ChooseMonth(const QString &item) {
    TSearchObj s = FSearch;
    if (TBillSearch::ChooseMonth(s, item))
        SearchRecord(s.BeginDate, s.EndDate, s.FieldName, s.FieldValue, s.Like, s.Bs);
}

// Only the state changes. The period, field and value of the last search are kept.
void TfrmBaseDataLeftManager::ChooseState(TBillState state) {
    SearchRecord(FSearch.BeginDate, FSearch.EndDate, FSearch.FieldName, FSearch.FieldValue, FSearch.Like,
                 state);
}

void TfrmBaseDataLeftManager::btnSearchClick() {
    const int i = cbbField->currentIndex();
    if (i < 0) {
        ShowInfo(TBillTexts::NoSearchField);
        cbbField->setFocus();
        cbbField->showPopup();
        return;
    }
    // Checked "确精查询" asks for the whole value; otherwise any bill containing the text.
    TSearchObj s = FSearch;
    s.FieldName = cbbField->itemData(i).toString();
    s.FieldValue = edtKey->text().trimmed();
    // Like is true when the box is unchecked, which asks for a containing match.
    s.Like = !cbxLike->isChecked();
    // A refused search shows its reason and returns the focus to the key box. FSearch keeps the
    // last accepted search.
    if (const TResult refused = TBillSearch::CheckSearch(BillType(), s); !refused.Ok) {
        ShowResult(refused);
        edtKey->setFocus();
        return;
    }
    SearchRecord(s.BeginDate, s.EndDate, s.FieldName, s.FieldValue, s.Like, s.Bs);
}

// Events other than key presses, and keys not handled here, go to the base filter.
bool TfrmBaseDataLeftManager::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return TfrmBaseDataManager::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // The field list is picked from, never typed into.
    if (watched == cbbField && !key->text().isEmpty() && key->text().at(0).isPrint())
        return true;
    // Space counts as Enter here.
    const bool enter =
        key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter || key->key() == Qt::Key_Space;
    // The key is consumed even when the list has no current item, so it never reaches the list
    // itself.
    if (enter && (watched == lstYear || watched == lstMonth)) {
        auto *list = static_cast<QListWidget *>(watched);
        if (QListWidgetItem *item = list->currentItem())
            watched == lstYear ? ChooseYear(item->text()) : ChooseMonth(item->text());
        return true;
    }
    return TfrmBaseDataManager::eventFilter(watched, event);
}
