#pragma once

#include <QString>

class QWidget;

// Disables the controls of a module form that the current operator may not use.
void ModuleIfTrue(QWidget *form, const QString &moduleName);
