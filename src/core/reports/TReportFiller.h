#pragma once

#include "TReportData.h"
#include "TReportNode.h"

#include <QList>
#include <QString>

// A parsed template filled in with one report's data: every expression evaluated, every band
// repeated per detail row, padding line or detail column.
namespace TReportFiller {

// Appends the HTML of the nodes to out. Throws TReportError (a field or variable the data does
// not have, a value that cannot be computed).
void Fill(const QList<TReportNode> &nodes, const TReportInput &input, QString &out);

} // namespace TReportFiller
