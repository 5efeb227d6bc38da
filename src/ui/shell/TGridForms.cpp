#include "TGridForms.h"

#include "TFormRegistry.h"
#include "basedata/TfrmSelectCustom.h"
#include "basedata/TfrmSelectEmp.h"
#include "basedata/TfrmSelectSp.h"
#include "grid/TDBGrid.h"
#include "money/TfrmSelectFee.h"
#include "stock/TfrmShowStockWarning.h"

#include <QSet>
#include <QWidget>

QList<TGridForm> GridForms() {
    RegisterAllForms();
    const TFormRegistry &registry = TFormRegistry::Instance();
    QList<TGridForm> forms;
    QSet<QString> classes;
    for (const QString &entry : registry.PageEntries()) {
        // Entries that share a form class share its page, and its layout.
        if (const QString cls = registry.FormClass(entry).toLower(); !classes.contains(cls)) {
            classes.insert(cls);
            forms.append({entry, [entry] { return TFormRegistry::Instance().CreatePage(entry); }});
        }
    }
    forms.append({QStringLiteral("TfrmSelectSp"), [] { return new TfrmSelectSp; }});
    forms.append({QStringLiteral("TfrmSelectCustom"), [] { return new TfrmSelectCustom; }});
    forms.append({QStringLiteral("TfrmSelectEmp"), [] { return new TfrmSelectEmp; }});
    forms.append({QStringLiteral("TfrmSelectFee"), [] { return new TfrmSelectFee; }});
    forms.append({QStringLiteral("TfrmShowStockWarning"), [] {
                      auto *w = new TfrmShowStockWarning;
                      w->Open();
                      return w;
                  }});
    return forms;
}

TDBGrid *OpenGrid(QWidget *form) {
    if (!form)
        return nullptr;
    for (TDBGrid *grid : form->findChildren<TDBGrid *>())
        if (grid->Source() && grid->Source()->IsOpen())
            return grid;
    return nullptr;
}

QString GridLayoutFile(const QString &appPath, const QWidget *form) {
    return appPath + QStringLiteral("GridDB/") + form->objectName() + QStringLiteral(".db");
}
