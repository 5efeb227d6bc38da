#pragma once

#include "TReportMember.h"

#include <QList>

// The owner's figures as report pages: gross profit by goods, customer, salesperson and month,
// the stock value by goods class and warehouse, and receivables and payables by age.
namespace TOwnerReports {
void AddPages(QList<TReportMember> &out);

// The audited sales lines (deliveries, and returns with every figure negated) of :wms_from up to
// before :wms_to: UnitCode, TheUnit, SXMan, BillMonth ("yyyy-MM"), SpCode, SpName, SpKg, SpDw,
// Qty, Amount, Cost (the cost kept at the audit) and Guess (1 for an estimated cost).
QString SalesLinesSql(const TDialect &dialect);
} // namespace TOwnerReports
