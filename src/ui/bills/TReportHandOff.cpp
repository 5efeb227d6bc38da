#include "TReportHandOff.h"

#include "bills/TBillTypes.h"
#include "reports/TfrmReport.h"

bool ShowBillReport(const QString &reportKind, const QString &billCode) {
    // The bill's header is read with its register's statement: the table whose bills print
    // with this kind.
    QString registerSql;
    for (const TBillTypeInfo &t : BillTypes())
        if (t.ReportKind.compare(reportKind, Qt::CaseInsensitive) == 0) {
            registerSql = QStringLiteral("SELECT * FROM ") + t.Table;
            break;
        }
    return TfrmReport::ShowReport(reportKind, registerSql, billCode);
}
