// Registrations of the bill registers.
#include "TfrmCKJH.h"
#include "TfrmCKTH.h"
#include "TfrmSXCH.h"
#include "TfrmSXTH.h"
#include "shell/TFormRegistry.h"

void RegisterBillForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterPage(QStringLiteral("mmCKJH"), QStringLiteral("TfrmCKJH"), [] { return new TfrmCKJH; });
    registry.RegisterPage(QStringLiteral("mmCKTH"), QStringLiteral("TfrmCKTH"), [] { return new TfrmCKTH; });
    registry.RegisterPage(QStringLiteral("mmSXCH"), QStringLiteral("TfrmSXCH"), [] { return new TfrmSXCH; });
    registry.RegisterPage(QStringLiteral("mmSXTH"), QStringLiteral("TfrmSXTH"), [] { return new TfrmSXTH; });
}
