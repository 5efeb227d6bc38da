#pragma once

#include <QString>
#include <QStringList>

class QWidget;

// Disables the controls of a module form that the current operator may not use, and returns
// their names, so that a form that enables buttons later keeps them in force without asking the
// server again. Empty when the rights could not be read (the error has been shown).
QStringList ModuleIfTrue(QWidget *form, const QString &moduleName);
