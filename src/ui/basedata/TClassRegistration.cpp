// Registrations of the class maintenance pages.
#include "TfrmBaseInfoClass.h"
#include "shell/TFormRegistry.h"

// Adds the three class maintenance pages to the shared registry under their menu and class names;
// each factory returns a new page each time the registry calls it.
void RegisterClassForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterPage(QStringLiteral("mmSpClass"), QStringLiteral("TfrmZlSpInfoClass"),
                          [] { return new TfrmZlSpInfoClass; });
    registry.RegisterPage(QStringLiteral("mmCustomClass"), QStringLiteral("TfrmZlCustomClass"),
                          [] { return new TfrmZlCustomClass; });
    registry.RegisterPage(QStringLiteral("mmEmpClass"), QStringLiteral("TfrmZlEmployeeClass"),
                          [] { return new TfrmZlEmployeeClass; });
}
