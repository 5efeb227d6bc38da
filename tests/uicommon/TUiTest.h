#pragma once

// What the widget suites share: acting on the windows as a user would (typing, pressing shown
// and enabled buttons, answering the next modal dialog) and finding their controls by name.

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QComboBox;
class QMenu;
class QTextBrowser;
class TTestAccount;

namespace TUiTest {

// The named control of a window; a missing one ends the suite with its name.
template <typename T> T *Child(QWidget *w, const char *name) {
    T *c = w->findChild<T *>(QString::fromLatin1(name));
    if (!c)
        qFatal("no control %s", name);
    return c;
}

// Runs work on the next modal dialog of type T once it is open; a watchdog closes any modal
// dialog left open so that a failing test cannot hang.
template <typename T> void WhenModal(std::function<void(T *)> work) {
    auto *poll = new QTimer;
    poll->setInterval(10);
    auto tries = std::make_shared<int>(0);
    QObject::connect(poll, &QTimer::timeout, [poll, work, tries] {
        if (auto *dlg = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            work(dlg);
        } else if (++*tries > 300) {
            poll->deleteLater();
            poll->stop();
            if (auto *w = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
                w->reject();
        }
    });
    poll->start();
}

// Types text into w as the keyboard would, one character at a time (Chinese included).
void Type(QWidget *w, const QString &text);

// A click on a button the user can press: false (and no click) when it is missing, hidden or
// disabled, so that a test never presses what the user cannot.
bool Press(QAbstractButton *b);

// Grids as the user sees and uses them: the text a cell shows, every row's texts, a click or a
// double click on a cell (scrolled into view first, as the user would), and typing into a cell:
// a click on it, then what it holds selected and replaced keystroke by keystroke (the cell's
// editor stays open; Enter or Tab commits it as the window decides).
QString CellText(const QAbstractItemView *grid, int row, int column);
// The text a cell is drawn with and its alignment, as the grid's delegate paints it (a delegate
// may show a number in the settings' patterns while the cell keeps what was typed).
QString ShownText(const QAbstractItemView *grid, int row, int column, Qt::Alignment *alignment = nullptr);
QList<QStringList> GridTexts(const QAbstractItemView *grid);
void ClickCell(QAbstractItemView *grid, int row, int column);
void DoubleClickCell(QAbstractItemView *grid, int row, int column);
void TypeInCell(QAbstractItemView *grid, int row, int column, const QString &text);

// The first item of a drop-down list whose text starts with prefix, chosen as the user does: the
// list dropped down with a click (lists that refill themselves refill) and the item chosen with
// the keys. False when the list is hidden or disabled, or has no such item.
bool ChooseItem(QComboBox *combo, const QString &prefix);

// The entry of the menu with this caption (the "&" of a mnemonic ignored); a missing one ends
// the suite with its caption.
QAction *MenuEntry(QMenu *menu, const QString &caption);

// Chooses a menu entry as a user would: false (and nothing chosen) when it is missing, hidden
// or disabled, so that a test never chooses what the user cannot.
bool Choose(QAction *entry);
// The same for the entry of the menu with this caption.
bool Choose(QMenu *menu, const QString &caption);

// Clicks the link with this href on the page a browser shows, as a user does: the page scrolled
// until the link is in view, then a mouse click on it. False when the page shows no such link
// or the browser is hidden.
bool ClickLink(QTextBrowser *browser, const QString &href);

// The home page's files of an installed program (the nav folder) in the test account's program
// folder, so that the home page shows its links.
void InstallHomePages(const TTestAccount &acc);

// The operator of the widget suites: admin signed in, the layout folder present.
void SignInAdmin(TTestAccount &acc);

} // namespace TUiTest
