#pragma once

#include <QString>

// The way from a bill window or a register to the report window "报表输出": prints one stored
// bill with the layout of its report kind ("btCKJH", ...). False when nothing was shown (no
// such bill, no template for the kind).
bool ShowBillReport(const QString &reportKind, const QString &billCode);
