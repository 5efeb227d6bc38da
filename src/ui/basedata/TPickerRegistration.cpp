// Registrations of the word lists and the bank account views.
#include "TfrmPickList.h"
#include "basedata/TPickLists.h"
#include "money/TfrmBankDetail.h"
#include "money/TfrmViewBankMoney.h"
#include "shell/TFormRegistry.h"

void RegisterPickerForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterAction(QStringLiteral("mmPinPai"), [] { TfrmPickList::Choose(TPickLists::Brands); });
    registry.RegisterAction(QStringLiteral("mmkg"), [] { TfrmPickList::Choose(TPickLists::Specs); });
    registry.RegisterAction(QStringLiteral("mmColor"), [] { TfrmPickList::Choose(TPickLists::Colours); });
    registry.RegisterPage(QStringLiteral("mmBankView"), QStringLiteral("TfrmViewBankMoney"),
                          [] { return new TfrmViewBankMoney; });
    registry.RegisterPage(QStringLiteral("mmBankDetail"), QStringLiteral("TfrmBankDetail"),
                          [] { return new TfrmBankDetail; });
}
