#include "TKeyWindow.h"

#include <algorithm>

QVariantList TKeyWindow::Keys(int first, int count, const TRun &run) {
    first = qBound(0, first, FRows);
    count = qBound(0, count, FRows - first);
    if (first < FFirst || first + count > FFirst + FHeld.size()) {
        // Centred on the rows wanted, within the list.
        int begin = qMax(0, first + count / 2 - Span / 2);
        const int end = qMin(FRows, qMax(begin + Span, first + count));
        begin = qMax(0, qMin(begin, end - Span));
        const bool fromEnd = FRows - end < begin;
        QSqlQuery q;
        run(q,
            QStringLiteral("SELECT %1 FROM (%2) AS wms_k ORDER BY %3 LIMIT :wms_n OFFSET :wms_o")
                .arg(FKey, FStatement, fromEnd ? FReversed : FOrder),
            {{QStringLiteral(":wms_n"), end - begin},
             {QStringLiteral(":wms_o"), fromEnd ? FRows - end : begin}});
        QVariantList keys;
        keys.reserve(end - begin);
        while (q.next())
            keys << q.value(0);
        if (fromEnd)
            std::reverse(keys.begin(), keys.end());
        // Rows deleted elsewhere since the count shift the stretch read from the end: it is kept
        // only when whole.
        if (keys.size() != end - begin)
            return {};
        FFirst = begin;
        FHeld = keys;
    }
    return FHeld.mid(first - FFirst, count);
}
