#pragma once

#include <QString>

class QMenuBar;
class QWidget;

// Enables the main menu's entries from the current operator's rights (sUserCode).
void MenuPop(QMenuBar *menuBar);
// Disables the controls of a module form that the current operator may not use.
void ModuleIfTrue(QWidget *form, const QString &moduleName);
