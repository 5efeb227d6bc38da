/*
 * Holds the run's one TGlobals; ResetGlobals also resets TClock.
 */
#include "TGlobals.h"
#include "TClock.h"

namespace {
TGlobals GGlobals;
}

TGlobals &Glob() { return GGlobals; }

void ResetGlobals() {
    GGlobals = TGlobals();
    TClock::Reset();
}
