// Registrations of the stock pages and dialogs.
#include "TfrmShowStockWarning.h"
#include "shell/TFormRegistry.h"

void RegisterStockForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterAction(QStringLiteral("mmStockWarning"), [] { TfrmShowStockWarning::ShowFromMenu(); });
    registry.RegisterAction(QStringLiteral("StockWarningOnStart"), [] { TfrmShowStockWarning::ShowOnStart(); });
}
