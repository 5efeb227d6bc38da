#pragma once
#include <QList>
#include <QString>
struct TFunModuleRow { int MainKey; int UpKey; QString ModuleEnName; QString ModuleChName; int IfForm; };
// The fixed catalogue of menu entries and guarded controls, seeded into every account set.
const QList<TFunModuleRow> &FunModuleCatalogue();
