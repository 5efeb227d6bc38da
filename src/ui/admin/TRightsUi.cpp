#include "TRightsUi.h"

void MenuPop(QMenuBar *) {}
void ModuleIfTrue(QWidget *, const QString &) {}
