/*
 * Fill takes its argument and adds nothing; its body is empty.
 */
#include "TDemoData.h"

namespace TDemoData {
void Fill(Tdm &) {}
}
