/*
 * Times a user's title click on a sorted list and the reads that follow it, then records each
 * figure against its goal. Measure resets the list to its own order, times the click plus the
 * first screen, the middle page and two later reads, and takes the median of every step over the
 * runs.
 */
#include "TBenchSort.h"

#include "TBenchData.h"
#include "listing/TGridSource.h"

#include <QList>
#include <algorithm>

namespace {

// For an even count this takes the upper of the two middle values: {3,1,4,2} sorts to {1,2,3,4}
// and index 2 gives 3. An empty list gives 0.
double MedianOf(QList<double> v) {
    std::sort(v.begin(), v.end());
    return v.isEmpty() ? 0 : v[v.size() / 2];
}

} // namespace

namespace TBenchSort {

double FirstGoalMs(int rows) {
    // The bound is inclusive: 100,000 rows give 50 ms, while 100,001 rows give 300 ms.
    return rows <= 100000 ? 50 : 300;
}

void Measure(TBenchGoals &goals, const QString &engine, const QString &list, TGridSource &src,
             const QStringList &columns, int runs) {
    const int n = src.RowCount();
    const double firstGoal = FirstGoalMs(n);
    for (const QString &column : columns) {
        double worst[3] = {0, 0, 0};
        for (const bool desc : {false, true}) {
            QList<double> first, middle, later;
            for (int run = 0; run < runs; ++run) {
                // Back to the list's own order first: the click below starts afresh.
                src.SetOrder(QString(), false);
                // The first screen in the list's own order is read outside the timing, so the
                // reset is not counted in the click's figure.
                src.Rows(0, ScreenRows);
                first << TimeMs([&] {
                    src.SetOrder(column, desc);
                    src.Rows(0, ScreenRows);
                });
                middle << TimeMs([&] { src.Rows(n / 2, ScreenRows); });
                // Scrolling on from the middle, and a jump further along.
                const int at = n / 2 + TGridSource::PageRows * (run + 1);
                // qMin keeps the page from starting past the last full screen once the step has
                // gone beyond the end.
                later << TimeMs([&] { src.Rows(qMin(at, n - ScreenRows), ScreenRows); });
                // The offset is taken modulo half the rows, so this jump starts somewhere between
                // n/4 and 3n/4.
                later << TimeMs([&] { src.Rows(n / 4 + 7919 * (run + 1) % qMax(1, n / 2), ScreenRows); });
            }
            // Each step keeps the slower direction's median.
            worst[0] = qMax(worst[0], MedianOf(first));
            worst[1] = qMax(worst[1], MedianOf(middle));
            worst[2] = qMax(worst[2], MedianOf(later));
        }
        const QString steps[3] = {QStringLiteral("first screen"), QStringLiteral("middle page"),
                                  QStringLiteral("later pages")};
        // The server's goals are twice the file's.
        const double engineFactor = engine == QLatin1String("sqlite") ? 1 : 2;
        // Later pages always use 20 ms. For example, 1,000,000 rows on the server give a 600 ms
        // goal for the first screen.
        for (int s = 0; s < 3; ++s)
            goals.AddBelow(engine, QStringLiteral("%1 sorted by %2: %3").arg(list, column, steps[s]),
                           worst[s], (s < 2 ? firstGoal : 20) * engineFactor);
    }
    src.SetOrder(QString(), false);
}

} // namespace TBenchSort
