#pragma once

#include "TReportMember.h"

#include <QList>
#include <QString>

namespace TReportMembers {
// The purchase, sales, requisition and production report pages.
const QList<TReportMember> &All();
// By form name or by menu entry (case ignored); nullptr when none.
const TReportMember *Find(const QString &formName);
const TReportMember *OfEntry(const QString &menuName);
// The pages a register's toolbar offers (those whose CompanionOf is its menu entry).
QList<const TReportMember *> CompanionsOf(const QString &registerEntry);
} // namespace TReportMembers
