/*
 * Installs one application-wide event filter that turns a plain F1 into help for the window in
 * front. The filter takes the active modal widget if there is one, otherwise the top-level window
 * of the widget that received the key. ShowHelpFor then chooses where to show help. For the main
 * window, it runs entry N40 and points that page at the active page's topic. Any other window gets
 * a help window of its own as a child.
 */
#include "THelpKey.h"

#include "TfrmHelp.h"
#include "datastore/TGlobals.h"
#include "periphery/THelpTopics.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"

#include <QApplication>
#include <QKeyEvent>

void THelpKey::Install() {
    // The static pointer makes every later call return at once; the filter is parented to qApp,
    // which owns it from then on.
    static THelpKey *installed = nullptr;
    if (installed || !qApp)
        return;
    installed = new THelpKey(qApp);
    qApp->installEventFilter(installed);
}

bool THelpKey::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() == QEvent::KeyPress && watched->isWidgetType()) {
        const auto *key = static_cast<QKeyEvent *>(event);
        // Only F1 without modifiers is handled, and the event is consumed so the focused widget
        // never sees it.
        if (key->key() == Qt::Key_F1 && key->modifiers() == Qt::NoModifier) {
            QWidget *front = QApplication::activeModalWidget();
            if (!front)
                front = static_cast<QWidget *>(watched)->window();
            ShowHelpFor(front);
            return true;
        }
    }
    return QObject::eventFilter(watched, event);
}

void THelpKey::ShowHelpFor(QWidget *front) {
    if (!front || qobject_cast<TfrmHelp *>(front))
        return;
    if (auto *main = qobject_cast<TfrmMain *>(front)) {
        TfrmPage *page = main->ActivePage();
        // F1 pressed on the manual's own page, or with no active page, does nothing.
        if (!page || qobject_cast<TfrmHelp *>(page))
            return;
        const QString topic =
            THelpTopics::PageOfWindow(page->objectName(), page->property("MenuEntry").toString());
        main->RunEntry(QStringLiteral("N40"));
        if (auto *help = qobject_cast<TfrmHelp *>(main->ActivePage()))
            help->ShowTopic(topic);
        return;
    }
    // A dialog blocks the main window: the manual opens as a window of the dialog's own.
    auto *help = front->findChild<TfrmHelp *>(QString(), Qt::FindDirectChildrenOnly);
    if (!help) {
        help = new TfrmHelp(Glob().sHelpFile, front);
        help->setWindowFlag(Qt::Window);
        help->resize(900, 640);
    }
    help->ShowTopic(THelpTopics::PageOfWindow(front->objectName()));
    help->show();
    help->raise();
    help->activateWindow();
}
