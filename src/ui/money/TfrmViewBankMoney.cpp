/*
 * Shows the account balance list on the base info manager, with the balance SQL set once in the
 * constructor and the editing buttons hidden. ApplyColumns titles the fields, marks the three
 * amounts as money, hides five fields and sums the balance in the footer. FirstShow calls
 * ModuleIfTrue with mmBankView and lists every account. On the first show, fixed widths go to the
 * name, card, address and holder columns, but only when no saved layout exists.
 */
#include "TfrmViewBankMoney.h"

#include "admin/TRightsUi.h"
#include "listing/TGridSource.h"
#include "grid/TDBGrid.h"
#include "money/TBankViews.h"

#include <QFileInfo>
#include <QTableView>
#include <QToolButton>

TfrmViewBankMoney::TfrmViewBankMoney(QWidget *parent) : TfrmBaseBaseInfoNotLeftManager(nullptr, parent) {
    setObjectName(QStringLiteral("TfrmViewBankMoney"));
    setWindowTitle(TBankViews::BalanceCaption);
    SetBaseSql(TBankViews::BalanceSql());
    for (QToolButton *b : {btnAdd, btnMod, btnDel, btnView}) {
        b->hide();
        b->setEnabled(false);
    }
    btnRefresh->setText(QStringLiteral("     刷新    "));
    btnRefresh->show();
}

void TfrmViewBankMoney::ApplyColumns() {
    const QList<QPair<const char *, const char *>> titles{
        {"BankName", "帐户名称"}, {"BankCode", "卡号"},      {"BankAddr", "开户地址"},
        {"BankMan", "开户人"},    {"BankMoney", "流动金额"}, {"BankInitMoney", "期初金额"},
        {"BMoney", "本帐户余额"}};
    for (const auto &[field, title] : titles)
        DBGrid->SetColumnTitle(QString::fromLatin1(field), QString::fromUtf8(title));
    for (const char *field : {"BankMoney", "BankInitMoney", "BMoney"})
        DBGrid->SetColumnKind(QString::fromLatin1(field), TDBGrid::Money);
    for (const char *field : {"iID", "BankNote", "OperMan", "InputDate", "LastDate"})
        DBGrid->SetColumnHidden(QString::fromLatin1(field), true);
    // The footer is addressed by the title 本帐户余额 given to BMoney above, so the titles must be set
    // before this call.
    DBGrid->SetFooterSums(QStringLiteral("本帐户余额"));
}

void TfrmViewBankMoney::FirstShow() {
    ModuleIfTrue(this, QStringLiteral("mmBankView"));
    RefreshRecord(QString());
}

void TfrmViewBankMoney::showEvent(QShowEvent *event) {
    TfrmBaseBaseInfoNotLeftManager::showEvent(event);
    // Until the user arranges the columns, widths that show names and numbers whole.
    if (!FFitted) {
        FFitted = true;
        // A saved layout or a closed source leaves the widths alone; FFitted is set first, so this
        // check runs only once.
        if (QFileInfo::exists(LayoutFileName()) || !Source() || !Source()->IsOpen())
            return;
        const QList<QPair<const char *, int>> widths{
            {"BankName", 170}, {"BankCode", 170}, {"BankAddr", 190}, {"BankMan", 170}};
        for (const auto &[field, width] : widths)
            DBGrid->View()->setColumnWidth(Source()->FieldIndex(QString::fromLatin1(field)), width);
    }
}
