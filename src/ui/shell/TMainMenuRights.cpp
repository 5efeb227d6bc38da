#include "TMainMenuRights.h"

#include "admin/TRights.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/Tdm.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>

namespace {

// An entry with a sub-menu passes the rights on to its own entries and keeps its state.
void ApplyToEntry(QAction *entry, const TMenuRights &rights) {
    if (entry->isSeparator())
        return;
    if (QMenu *sub = entry->menu()) {
        for (QAction *a : sub->actions())
            ApplyToEntry(a, rights);
        return;
    }
    if (const std::optional<bool> enabled = rights.Enabled(entry->objectName()))
        entry->setEnabled(*enabled);
}

} // namespace

void MenuPop(QMenuBar *menuBar) {
    Tdm *dm = Tdm::Instance();
    if (!menuBar || !dm)
        return;
    TMenuRights rights;
    try {
        rights = TRights::MenuRights(*dm, ActiveSession().sUserCode);
    } catch (const TDbError &e) {
        ShowError(QStringLiteral("错误：") + e.Text());
        return;
    }
    // Headings themselves are never disabled; hidden headings are walked too, since their
    // entries can be reached from the home page.
    for (QAction *heading : menuBar->actions())
        if (QMenu *menu = heading->menu())
            for (QAction *entry : menu->actions())
                ApplyToEntry(entry, rights);
}
