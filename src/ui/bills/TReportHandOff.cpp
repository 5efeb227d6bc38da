/*
 * Hands the type's report kind, register statement and bill code to the report window.
 */
#include "TReportHandOff.h"

#include "bills/TBillSearch.h"
#include "printing/TfrmReport.h"

bool ShowBillReport(const TBillTypeInfo &type, const QString &billCode) {
    return TfrmReport::ShowReport(type.ReportKind, TBillSearch::BaseStatement(type), billCode);
}
