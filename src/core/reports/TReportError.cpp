/*
 * Throws TReportError, putting the template line in front of the text when one is known.
 */
#include "TReportError.h"

void TReportError::AtLine(int line, const QString &text) {
    if (line > 0)
        throw TReportError(QStringLiteral("报表模板第 %1 行：%2").arg(line).arg(text));
    throw TReportError(text);
}
