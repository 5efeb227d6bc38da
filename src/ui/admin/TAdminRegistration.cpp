// Registrations of the operator and rights forms.
#include "TfrmModPwd.h"
#include "TfrmUserManager.h"
#include "shell/TFormRegistry.h"

// Registers the operator manager as a page built on demand, and the password change as an action
// that runs at once.
void RegisterAdminForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterPage(QStringLiteral("mmOperMan"), QStringLiteral("TfrmUserManager"),
                          [] { return new TfrmUserManager; });
    registry.RegisterAction(QStringLiteral("mmModPas"), [] { TfrmModPWD::Execute(); });
}
