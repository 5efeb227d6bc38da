// Registrations of the report pages: every menu entry of a member opens that member's page, so
// entries that share a page share its tab.
#include "TfrmQueryReport.h"
#include "shell/TFormRegistry.h"

void RegisterReportForms() {
    TFormRegistry &registry = TFormRegistry::Instance();
    for (const TReportMember &m : TReportMembers::All()) {
        const TReportMember *member = &m;
        for (const QString &entry : m.MenuEntries)
            registry.RegisterPage(entry, m.FormName, [member] { return new TfrmQueryReport(*member); });
    }
}
