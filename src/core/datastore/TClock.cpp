/*
 * Now returns the time from the installed function, or the system time when none is set. Set
 * installs a function and Reset removes it.
 */
#include "TClock.h"

namespace {
std::function<QDateTime()> &Clock() {
    static std::function<QDateTime()> clock;
    return clock;
}
} // namespace

namespace TClock {

QDateTime Now() {
    const auto &clock = Clock();
    return clock ? clock() : QDateTime::currentDateTime();
}

void Set(std::function<QDateTime()> clock) { Clock() = std::move(clock); }

void Reset() { Clock() = nullptr; }

} // namespace TClock
