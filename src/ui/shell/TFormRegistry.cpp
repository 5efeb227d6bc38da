/*
 * Keeps the registrations RegisterAllForms makes: pages and actions in hashes keyed by the
 * lower-cased menu name, so lookups ignore case, and grid dialogs in a list kept in registration
 * order. Unknown names give an empty class, nullptr or false rather than failing.
 */
#include "TFormRegistry.h"

TFormRegistry &TFormRegistry::Instance() {
    // A function-local static, created on first use and shared by every caller.
    static TFormRegistry registry;
    return registry;
}

void TFormRegistry::RegisterPage(const QString &menuName, const QString &formClass, std::function<QWidget *()> create) {
    // insert replaces an earlier registration under the same lower-cased name.
    FPages.insert(Key(menuName), {formClass, std::move(create)});
}

void TFormRegistry::RegisterAction(const QString &menuName, std::function<void()> run) {
    FActions.insert(Key(menuName), std::move(run));
}

void TFormRegistry::RegisterGridDialog(const QString &formClass, std::function<QWidget *()> create) {
    // Form classes are compared case-insensitively, so "TfrmX" and "tfrmx" are the same dialog.
    for (TGridDialog &d : FGridDialogs)
        if (d.FormClass.compare(formClass, Qt::CaseInsensitive) == 0) {
            d.Create = std::move(create);
            return;
        }
    FGridDialogs.append({formClass, std::move(create)});
}

bool TFormRegistry::HasPage(const QString &menuName) const { return FPages.contains(Key(menuName)); }
bool TFormRegistry::HasAction(const QString &menuName) const { return FActions.contains(Key(menuName)); }

QStringList TFormRegistry::PageEntries() const {
    QStringList entries = FPages.keys();
    entries.sort();
    return entries;
}

QString TFormRegistry::FormClass(const QString &menuName) const {
    auto it = FPages.constFind(Key(menuName));
    return it == FPages.constEnd() ? QString() : it->FormClass;
}

QWidget *TFormRegistry::CreatePage(const QString &menuName) const {
    auto it = FPages.constFind(Key(menuName));
    return it == FPages.constEnd() || !it->Create ? nullptr : it->Create();
}

bool TFormRegistry::Run(const QString &menuName) const {
    auto it = FActions.constFind(Key(menuName));
    // An empty std::function counts as no action and is never called.
    if (it == FActions.constEnd() || !*it)
        return false;
    (*it)();
    return true;
}
