#pragma once

#include <QDateTime>
#include <functional>

// The one clock of the program: bill numbering, bookkeeping times, report dates and the default
// periods read it here, so that a test can set the time once for everything.
namespace TClock {
QDateTime Now();
inline QDate Today() { return Now().date(); }
// A test's fixed time (or any other clock); an empty function goes back to the system clock.
void Set(std::function<QDateTime()> clock);
void Reset();
} // namespace TClock
