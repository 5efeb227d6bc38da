#include "TReportHandOff.h"

#include "datastore/TMessages.h"

bool ShowBillReport(const QString &reportKind, const QString &billCode) {
    Q_UNUSED(reportKind);
    Q_UNUSED(billCode);
    // The report window does not exist yet, so no template can be rendered: every request ends
    // as one for a missing template.
    ShowError(QStringLiteral("报表文件不存在，请联系软件开发商。"));
    return false;
}
