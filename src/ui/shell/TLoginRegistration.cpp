// Registrations of the login-related forms (question change from the main menu).
#include "TFormRegistry.h"
#include "TfrmModWenTi.h"

void RegisterLoginForms() {
    TFormRegistry::Instance().RegisterAction(QStringLiteral("mmModWen"), [] {
        TfrmModWenTi form;
        form.exec();
    });
}
