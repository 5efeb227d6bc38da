/*
 * Reads the operator's denied controls for a module and disables each widget and action on the
 * form whose object name is in that list. A missing form or data module gives an empty list. So
 * does a database error, whose text is shown first.
 */
#include "TRightsUi.h"

#include "admin/TRights.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QAction>
#include <QWidget>

QStringList ModuleIfTrue(QWidget *form, const QString &moduleName) {
    Tdm *dm = Tdm::Instance();
    if (!form || !dm)
        return {};
    QStringList denied;
    try {
        denied = TRights::DeniedControls(*dm, ActiveSession().sUserCode, moduleName);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
        return {};
    }
    // With no denials the form's children are not searched at all.
    if (denied.isEmpty())
        return denied;
    // Names match exactly; this only ever disables.
    for (QWidget *w : form->findChildren<QWidget *>())
        if (!w->objectName().isEmpty() && denied.contains(w->objectName()))
            w->setEnabled(false);
    for (QAction *a : form->findChildren<QAction *>())
        if (!a->objectName().isEmpty() && denied.contains(a->objectName()))
            a->setEnabled(false);
    return denied;
}
