// Registrations of the master-data list pages.
#include "TfrmZlBank.h"
#include "TfrmZlCKInfo.h"
#include "TfrmZlCustom.h"
#include "TfrmZlEmployee.h"
#include "TfrmZlFeeClass.h"
#include "TfrmZlSp.h"
#include "shell/TFormRegistry.h"

// Adds the six master-data list pages to the shared registry; each entry pairs a menu action name
// with a page class name and a factory that builds a new page each time the registry calls it.
void RegisterBaseInfoForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    // The pattern for every entry: the menu name first, the class name second.
    registry.RegisterPage(QStringLiteral("mmSpInfo"), QStringLiteral("TfrmZlSp"),
                          [] { return new TfrmZlSp; });
    registry.RegisterPage(QStringLiteral("mmCustom"), QStringLiteral("TfrmZlCustom"),
                          [] { return new TfrmZlCustom; });
    registry.RegisterPage(QStringLiteral("mmEmp"), QStringLiteral("TfrmZlEmployee"),
                          [] { return new TfrmZlEmployee; });
    registry.RegisterPage(QStringLiteral("mmCkInfo"), QStringLiteral("TfrmZlCKInfo"),
                          [] { return new TfrmZlCKInfo; });
    registry.RegisterPage(QStringLiteral("mmBank"), QStringLiteral("TfrmZlBank"),
                          [] { return new TfrmZlBank; });
    registry.RegisterPage(QStringLiteral("mmFeeClass"), QStringLiteral("TfrmZlFeeClass"),
                          [] { return new TfrmZlFeeClass; });
}
