// Registrations of the word lists and the pickers: the windows the master-data dialogs open for a
// field, and the pickers' grids.
#include "TBaseInfoPickers.h"
#include "TfrmClassSelect.h"
#include "TfrmPickList.h"
#include "TfrmSelectCustom.h"
#include "TfrmSelectEmp.h"
#include "TfrmSelectSp.h"
#include "basedata/TPickLists.h"
#include "shell/TFormRegistry.h"

// Points the three picker hooks at the real selection dialogs, so the dialog fields' >> buttons
// and word drop-downs open them; until this runs the hooks are empty, and those buttons leave a
// field unchanged or, for a class, clear it.
void RegisterPickerForms() {
    TBaseInfoPickers::ClassChoice() = [](const QString &table, QWidget *parent) {
        return TfrmClassSelect::Choose(table, parent);
    };
    TBaseInfoPickers::WordChoice() = [](int kind, QWidget *parent) { return TfrmPickList::Choose(kind, parent); };
    TBaseInfoPickers::EmployeeChoice() = [](QWidget *parent) { return TfrmSelectEmp::Pick(parent); };

    TFormRegistry &registry = TFormRegistry::Instance();
    // These menu actions open a word list without a parent and drop the chosen word.
    registry.RegisterAction(QStringLiteral("mmPinPai"), [] { TfrmPickList::Choose(TPickLists::Brands); });
    registry.RegisterAction(QStringLiteral("mmkg"), [] { TfrmPickList::Choose(TPickLists::Specs); });
    registry.RegisterAction(QStringLiteral("mmColor"), [] { TfrmPickList::Choose(TPickLists::Colours); });
    // The pickers' grids are registered by class name; each factory builds a new dialog per call.
    registry.RegisterGridDialog(QStringLiteral("TfrmSelectSp"), [] { return new TfrmSelectSp; });
    registry.RegisterGridDialog(QStringLiteral("TfrmSelectCustom"), [] { return new TfrmSelectCustom; });
    registry.RegisterGridDialog(QStringLiteral("TfrmSelectEmp"), [] { return new TfrmSelectEmp; });
}
