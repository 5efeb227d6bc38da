#pragma once

#include "TReportMember.h"

#include <QList>
#include <QString>

class TDialect;

// Receivables and payables by age, and the statement of account (对账单), as report pages. A
// page's period ends at its as-of day: the audited sales (purchase) bills dated up to it, less
// what audited receipts (payments) dated up to it have settled of each, are what the partner
// owes; the days open run from the bill's day to the as-of day. Returns count negative.
namespace TAgingReports {

enum class TSide { Receivable, Payable };

// The age bands' upper borders in days (0–30, 31–60, 61–90); anything older is over 90.
inline constexpr int BandBorders[] = {30, 60, 90};

// The partner's open bills up to before :wms_to: UnitCode, TheUnit, BillCode, BillKind, dDate,
// Amount, Settled, OpenMoney (Amount − Settled), Days and AgeBand; a union of one arm per bill
// table, read through "SELECT * FROM (...) s".
QString OpenBillsSql(const TDialect &dialect, TSide side);

// The statement of every partner with a balance or a move: per partner an opening row (RowKind 0,
// the balance before :wms_from), each audited bill and receipt (payment) from :wms_from up to
// before :wms_to (RowKind 1) with Debit (bills; returns negative), Credit (receipts) and the
// running Balance, and a closing row (RowKind 2); columns UnitCode, TheUnit, RowKind, dDate,
// BillCode, BillKind, Debit, Credit, Balance. Filtered through the alias s.
QString StatementSql(const TDialect &dialect, TSide side);

void AddPages(QList<TReportMember> &out);

} // namespace TAgingReports
