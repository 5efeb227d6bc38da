// Registrations of the stock pages and dialogs.
#include "TfrmReorder.h"
#include "TfrmShowStockWarning.h"
#include "TfrmViewStock.h"
#include "shell/TFormRegistry.h"

// Registers by menu name: two pages built anew on each open, the two stock-warning actions, and
// one grid dialog.
void RegisterStockForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    registry.RegisterPage(QStringLiteral("mmViewStock"), QStringLiteral("TfrmViewStock"), [] { return new TfrmViewStock; });
    registry.RegisterPage(QStringLiteral("mmReorder"), QStringLiteral("TfrmReorder"), [] { return new TfrmReorder; });
    registry.RegisterAction(QStringLiteral("mmStockWarning"), [] { TfrmShowStockWarning::ShowFromMenu(); });
    registry.RegisterAction(QStringLiteral("StockWarningOnStart"), [] { TfrmShowStockWarning::ShowOnStart(); });
    registry.RegisterGridDialog(QStringLiteral("TfrmShowStockWarning"), [] {
        // The factory lists the rows before it hands the dialog back.
        auto *w = new TfrmShowStockWarning;
        w->Open();
        return w;
    });
}
