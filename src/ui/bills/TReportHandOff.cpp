#include "TReportHandOff.h"

#include "bills/TBillSearch.h"
#include "reports/TfrmReport.h"

bool ShowBillReport(const TBillTypeInfo &type, const QString &billCode) {
    return TfrmReport::ShowReport(type.ReportKind, TBillSearch::BaseStatement(type), billCode);
}
