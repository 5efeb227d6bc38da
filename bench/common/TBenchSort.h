#pragma once

#include <QString>
#include <QStringList>

class TBenchGoals;
class TGridSource;

// A title click on every column a user can sort by, in both directions, on an open list: the
// first screen after the click, the first page in the middle (row N/2) read next, and the pages
// after it, each against its goal (under 50 ms among 100,000 rows, under 300 ms among 1,000,000,
// later pages under 20 ms; the server's goals twice the file's). Every run starts from a
// click, so nothing of the order is kept from the run before. A column's figure is its slower
// direction's median.
namespace TBenchSort {
constexpr int ScreenRows = 40;

// The file's goal of a first screen or a first middle page among rows rows.
double FirstGoalMs(int rows);

void Measure(TBenchGoals &goals, const QString &engine, const QString &list, TGridSource &src,
             const QStringList &columns, int runs);
} // namespace TBenchSort
