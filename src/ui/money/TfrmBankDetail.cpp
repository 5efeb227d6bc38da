/*
 * Builds the account movement page on the base info manager by putting a bar between the toolbar
 * and the grid, with two date boxes, an account box and a search button. The constructor sets the
 * period from today and fills the account box. TRefillCombo refills that box through FillBanks
 * just before each drop-down. btnSearchClick turns the chosen account into a condition for
 * RefreshRecord. RefreshRecord saves the user's sort, rebuilds the base SQL for the dates in the
 * bar, lets the base class requery, and then either fits the columns or detaches the grid. The
 * ApplyColumns override restores the saved sort or orders by date.
 */
#include "TfrmBankDetail.h"

#include "grid/TRefillCombo.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "money/TBankViews.h"
#include "shell/Tdm.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>
#include "datastore/TClock.h"

namespace {

// Makes a date box with a calendar popup and ISO display, at least as wide as a sample one
// character longer than the format plus 40 pixels.
QDateEdit *DateBox(const char *name, QWidget *parent) {
    auto *d = new QDateEdit(parent);
    d->setObjectName(QString::fromLatin1(name));
    d->setCalendarPopup(true);
    d->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    d->setMinimumWidth(d->fontMetrics().horizontalAdvance(QStringLiteral("0000-00-000")) + 40);
    return d;
}

} // namespace

TfrmBankDetail::TfrmBankDetail(QWidget *parent) : TfrmBaseBaseInfoNotLeftManager(nullptr, parent) {
    setObjectName(QStringLiteral("TfrmBankDetail"));
    setWindowTitle(TBankViews::DetailCaption);
    // The page only lists, so the four editing buttons are both hidden and disabled.
    for (QToolButton *b : {btnAdd, btnMod, btnDel, btnView}) {
        b->hide();
        b->setEnabled(false);
    }
    btnRefresh->setText(QStringLiteral("    刷新    "));
    btnRefresh->show();

    dDate1 = DateBox("dDate1", this);
    dDate2 = DateBox("dDate2", this);
    // The account list is refilled right before each drop-down, so accounts added elsewhere show
    // up without reopening the page.
    auto *bank = new TRefillCombo(this);
    bank->BeforePopup = [this] { FillBanks(); };
    cbbBank = bank;
    cbbBank->setObjectName(QStringLiteral("cbbBank"));
    cbbBank->setMinimumContentsLength(30);
    cbbBank->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), this);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);

    auto *bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("Panel1"));
    auto *conditions = new QHBoxLayout(bar);
    conditions->setContentsMargins(4, 2, 4, 2);
    conditions->setSpacing(6);
    // Each caption is set as the buddy label of its box and followed by 10 pixels of space; the
    // search button and a stretch end the row.
    const QList<QPair<const char *, QWidget *>> labelled{
        {"开始日期 ", dDate1}, {"结束日期 ", dDate2}, {"银行帐户 ", cbbBank}};
    for (const auto &[caption, box] : labelled) {
        auto *label = new QLabel(QString::fromUtf8(caption), bar);
        label->setBuddy(box);
        conditions->addWidget(label);
        conditions->addWidget(box);
        conditions->addSpacing(10);
    }
    conditions->addWidget(btnSearch);
    conditions->addStretch(1);
    FLayout->insertWidget(1, bar); // between the toolbar and the grid

    connect(btnSearch, &QPushButton::clicked, this, &TfrmBankDetail::btnSearchClick);

    Tdm *dm = Tdm::Instance();
    const QDate today = TClock::Today();
    dDate1->setDate(TBankViews::PeriodFirst(today));
    // The last day is taken from the first date as it was just set, not from today, so both ends
    // belong to one period.
    dDate2->setDate(TBankViews::PeriodLast(dDate1->date()));
    // A database error here only shows a message, and the page still opens with an empty account
    // box.
    try {
        FillBanks();
    } catch (const TDbError &e) {
        ShowError(TBankViews::InitFailText + e.Text());
    }
    // The page starts with no account chosen, so the first search lists every account.
    cbbBank->setCurrentIndex(-1);
}

void TfrmBankDetail::FillBanks() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    // The text is read before clear() and looked up again afterwards; if that account is gone,
    // findText gives -1 and the box shows no choice, which stands for every account.
    const QString current = cbbBank->currentText();
    const QStringList texts = TBankViews::AccountTexts(*dm);
    cbbBank->clear();
    cbbBank->addItems(texts);
    cbbBank->setCurrentIndex(cbbBank->findText(current));
}

void TfrmBankDetail::showEvent(QShowEvent *event) {
    TfrmBaseBaseInfoNotLeftManager::showEvent(event);
    // The columns fit the rows at every refresh, also after a saved layout was put back.
    if (!FFitted) {
        // FFitted limits this to the first show; later shows keep whatever widths the user has set
        // since.
        FFitted = true;
        if (Source() && Source()->IsOpen())
            DBGrid->FitColumns();
    }
}

void TfrmBankDetail::btnSearchClick() {
    RefreshRecord(TBankViews::AccountCondition(cbbBank->currentText()));
}

QString TfrmBankDetail::RefreshFailPrefix() const {
    return TBankViews::MovementFailText;
}

void TfrmBankDetail::ApplyColumns() {
    // A statement reads best in date order until the user sorts otherwise.
    if (TGridSource *source = Source())
        source->SetOrder(FOrder.isEmpty() ? QStringLiteral("业务日期") : FOrder, FOrder.isEmpty() ? false : FOrderDesc);
    DBGrid->SetColumnKind(QStringLiteral("业务日期"), TDBGrid::DateTime);
    DBGrid->SetColumnKind(QStringLiteral("帐户编号"), TDBGrid::Integer);
    DBGrid->SetColumnKind(QStringLiteral("收支金额"), TDBGrid::Money);
    // The footer sums 收支金额 over the listed rows, which gives the period's net sum.
    DBGrid->SetFooterSums(QStringLiteral("收支金额"));
}

void TfrmBankDetail::RefreshRecord(const TSqlText &AWhere) {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    // 刷新 lists every account: the account box says so too.
    if (AWhere.isEmpty())
        cbbBank->setCurrentIndex(-1);
    // The period's statement is new at each refresh; the order the user chose carries over.
    if (TGridSource *source = Source()) {
        // The sort is read from the old source before the requery replaces it, so ApplyColumns can
        // put it back on the new statement.
        FOrder = source->OrderColumn();
        FOrderDesc = source->OrderDescending();
    }
    // The base SQL is rebuilt from the dates on every refresh, so a changed date only takes effect
    // at the next refresh or search.
    SetBaseSql(TBankViews::MovementSql(dm->Dialect(), dDate1->date(), dDate2->date()));
    TfrmBaseBaseInfoNotLeftManager::RefreshRecord(AWhere);
    if (Source() && Source()->IsOpen())
        DBGrid->FitColumns();
    else
        DBGrid->SetSource(nullptr); // closed rather than showing another period's rows
}
