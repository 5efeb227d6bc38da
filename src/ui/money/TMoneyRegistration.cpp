// Registrations of the money bills' registers, the bank account views, and the pickers their
// entry windows open for a line: the bill selector of payments and receipts, the fee picker of
// income and expense.
#include "TfrmBankDetail.h"
#include "TfrmJHFK.h"
#include "TfrmSRDJ.h"
#include "TfrmSXSK.h"
#include "TfrmSelectBill.h"
#include "TfrmSelectFee.h"
#include "TfrmViewBankMoney.h"
#include "TfrmZCDJ.h"
#include "shell/TFormRegistry.h"

void RegisterMoneyForms() {
    TBillPickers &pickers = TfrmBaseBillInput::DefaultPickers();
    pickers.Bill = [](QWidget *parent, const QString &type, const QString &partner) {
        return TfrmSelectBill::Pick(parent, type, partner);
    };
    pickers.Fee = [](QWidget *parent) { return TfrmSelectFee::Pick(parent); };

    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterPage(QStringLiteral("mmCKFK"), QStringLiteral("TfrmJHFK"), [] { return new TfrmJHFK; });
    registry.RegisterPage(QStringLiteral("mmSXSK"), QStringLiteral("TfrmSXSK"), [] { return new TfrmSXSK; });
    registry.RegisterPage(QStringLiteral("mmSRDJ"), QStringLiteral("TfrmSRDJ"), [] { return new TfrmSRDJ; });
    registry.RegisterPage(QStringLiteral("mmZCDJ"), QStringLiteral("TfrmZCDJ"), [] { return new TfrmZCDJ; });
    registry.RegisterPage(QStringLiteral("mmBankView"), QStringLiteral("TfrmViewBankMoney"),
                          [] { return new TfrmViewBankMoney; });
    registry.RegisterPage(QStringLiteral("mmBankDetail"), QStringLiteral("TfrmBankDetail"),
                          [] { return new TfrmBankDetail; });
    registry.RegisterGridDialog(QStringLiteral("TfrmSelectFee"), [] { return new TfrmSelectFee; });
}
