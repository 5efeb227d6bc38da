#include "TGlobals.h"

namespace {
TGlobals GGlobals;
}

TGlobals &Glob() { return GGlobals; }

void ResetGlobals() { GGlobals = TGlobals(); }
