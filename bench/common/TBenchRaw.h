#pragma once

#include "datastore/TDecimal.h"

#include <QDate>
#include <QList>
#include <QSqlDatabase>
#include <QString>

struct TBillTypeInfo;

// What the program's work is measured against: the best SQL a careful hand could write for the
// same result, bound values throughout, with none of the program's own code in between.
namespace TBenchRaw {

// The audit (sign +1) or un-audit (-1) of a stored bill of a goods type with one warehouse, in
// one transaction: the state change (an un-audit also refused when a receipt or payment settles
// the bill), one read of the lines with their warehouse (and, auditing a sale, their goods'
// purchase totals), one set statement for the stock rows grouped by goods in code order (with
// the rules: the counts handed back and checked), the sale's line costs written or cleared in
// one statement, the operation-log row. False, rolled back, when refused. Throws TDbError.
bool Audit(const QSqlDatabase &db, const TBillTypeInfo &type, const QString &code, int sign, bool rules = false);

// Qty and Price in the base unit; Unit, Rate, UnitQty and UnitPrice as the line was entered.
struct TLine {
    QString Code, Name, Kg, Dw, Colour;
    TDecimal Qty, Price, Money;
    QString Unit;
    TDecimal Rate, UnitQty, UnitPrice;
};
// A new bill of a trade type (partner, one warehouse) saved by hand in one transaction: the
// day's next code read, the header, every line in one statement, the operation-log row.
// Returns the code. Throws TDbError.
QString Save(const QSqlDatabase &db, const TBillTypeInfo &type, const QDate &date, const QString &partnerKey,
             const QString &partnerName, int warehouse, const QString &handler, const QList<TLine> &lines);

} // namespace TBenchRaw
