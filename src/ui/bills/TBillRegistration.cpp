// Registrations of the bill registers: one page per goods bill type of the catalogue, opened by
// the type's menu entry, each creating its own type's entry windows.
#include "TfrmBaseBillInput.h"
#include "TfrmBaseDataLeftManager.h"
#include "TfrmCKJH.h"
#include "TfrmCKTH.h"
#include "TfrmSXCH.h"
#include "TfrmSXTH.h"
#include "catalogue/TBillTypes.h"
#include "shell/TFormRegistry.h"

void RegisterBillForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    for (const TBillTypeInfo &t : BillTypes()) {
        if (!t.HasStockEffect() || t.ModuleName.isEmpty())
            continue;
        const QString table = t.Table;
        registry.RegisterPage(t.ModuleName, QStringLiteral("Tfrm") + table, [table] {
            return new TfrmBaseDataLeftManager(table, [table](QWidget *p) { return new TfrmBaseBillInput(table, p); });
        });
    }
    // The purchase and sales registers have classes of their own.
    registry.RegisterPage(QStringLiteral("mmCKJH"), QStringLiteral("TfrmCKJH"), [] { return new TfrmCKJH; });
    registry.RegisterPage(QStringLiteral("mmCKTH"), QStringLiteral("TfrmCKTH"), [] { return new TfrmCKTH; });
    registry.RegisterPage(QStringLiteral("mmSXCH"), QStringLiteral("TfrmSXCH"), [] { return new TfrmSXCH; });
    registry.RegisterPage(QStringLiteral("mmSXTH"), QStringLiteral("TfrmSXTH"), [] { return new TfrmSXTH; });
}
