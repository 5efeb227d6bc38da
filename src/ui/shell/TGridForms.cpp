/*
 * Lists the grid windows by registering every form and walking the registry, finds a shown
 * window's grid whose rows are read, and builds the path of its layout file.
 */
#include "TGridForms.h"

#include "TFormRegistry.h"
#include "grid/TDBGrid.h"

#include <QSet>
#include <QWidget>

QList<TGridForm> GridForms() {
    // Calling it again adds no duplicates: pages are replaced by key and grid dialogs in place.
    RegisterAllForms();
    const TFormRegistry &registry = TFormRegistry::Instance();
    QList<TGridForm> forms;
    QSet<QString> classes;
    // PageEntries is sorted, so among entries sharing a form class the first lower-cased name in
    // order labels it.
    for (const QString &entry : registry.PageEntries()) {
        // Entries that share a form class share its page, and its layout.
        if (const QString cls = registry.FormClass(entry).toLower(); !classes.contains(cls)) {
            classes.insert(cls);
            forms.append({entry, [entry] { return TFormRegistry::Instance().CreatePage(entry); }});
        }
    }
    for (const TFormRegistry::TGridDialog &d : registry.GridDialogs())
        forms.append({d.FormClass, d.Create});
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
