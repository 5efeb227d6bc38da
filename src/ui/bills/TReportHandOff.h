#pragma once

#include <QString>

struct TBillTypeInfo;

// The way from a bill window or a register to the report window "报表输出": prints one stored
// bill with the layout of its type's report kind, the header read with the register's
// statement. False when nothing was shown (no such bill, no template for the kind).
bool ShowBillReport(const TBillTypeInfo &type, const QString &billCode);
