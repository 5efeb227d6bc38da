/*
 * Drives widgets as a user would, so tests can check forms through their visible controls. Typing
 * sends one key press and release per character, clicks land on cells, links and combo lists, and
 * menu entries are found by caption with '&' ignored. The grid readers return either the model's
 * text or what the item delegate would draw. Before clicking, the cell, link and cell-typing
 * helpers make the target's window active. Press, ChooseItem, ClickLink and Choose return false
 * instead of acting on a target that is missing, hidden or disabled, so a test can QVERIFY them.
 * SignInAdmin prepares the session a signed-in form expects.
 */
#include "TUiTest.h"
#include "shell/Tdm.h"

#include "TTestAccount.h"
#include "datastore/TGlobals.h"

#include <QAbstractItemView>
#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

namespace TUiTest {

// Each character goes as a press and release with Key_unknown and the character as its text.
// Widgets therefore get text input, and validators see each character: typing "-5x" into a
// digits-only edit leaves "5".
void Type(QWidget *w, const QString &text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Returns false without clicking when the button is null, hidden (a button in an unshown window
// counts as hidden) or disabled. Otherwise it clicks the button's centre.
bool Press(QAbstractButton *b) {
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

// The model's display text, before any formatting the delegate applies.
QString CellText(const QAbstractItemView *grid, int row, int column) {
    return grid->model()->index(row, column).data().toString();
}

namespace {
// Opens the delegate's own style option to the test: what paint() would draw.
struct TPeekDelegate : QStyledItemDelegate {
    using QStyledItemDelegate::initStyleOption;
};
} // namespace

// Fills the style option the way paint() would, so the result is the formatted text on screen. The
// static_cast to TPeekDelegate only reaches the protected initStyleOption, since the type adds no
// members. A view without a QStyledItemDelegate falls back to the model's text and leaves
// *alignment unset.
QString ShownText(const QAbstractItemView *grid, int row, int column, Qt::Alignment *alignment) {
    const QModelIndex index = grid->model()->index(row, column);
    QStyleOptionViewItem option;
    option.initFrom(grid);
    auto *styled = qobject_cast<QStyledItemDelegate *>(grid->itemDelegateForIndex(index));
    if (!styled)
        return index.data().toString();
    static_cast<TPeekDelegate *>(styled)->initStyleOption(&option, index);
    if (alignment)
        *alignment = option.displayAlignment;
    return option.text;
}

// Walks the model rather than the view, so hidden columns are included, as model rows in model
// order.
QList<QStringList> GridTexts(const QAbstractItemView *grid) {
    QList<QStringList> rows;
    const QAbstractItemModel *m = grid->model();
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList row;
        for (int c = 0; c < m->columnCount(); ++c)
            row << CellText(grid, r, c);
        rows << row;
    }
    return rows;
}

namespace {
// A click into a window makes it the active one (a closed drop-down list may have left another
// one active).
void Activate(QWidget *w) {
    // Does nothing if the window is already active. Otherwise it asks for activation and waits. If
    // that times out it only warns, so the click still happens.
    if (QApplication::activeWindow() == w->window())
        return;
    w->window()->activateWindow();
    if (!QTest::qWaitFor([w] { return QApplication::activeWindow() == w->window(); }))
        qWarning("window %s not active", qPrintable(w->window()->objectName()));
}

// Scrolls the cell into view first, so the centre returned, in viewport coordinates, lies on the
// visible cell.
QPoint CellCentre(QAbstractItemView *grid, int row, int column) {
    Activate(grid);
    const QModelIndex index = grid->model()->index(row, column);
    grid->scrollTo(index);
    return grid->visualRect(index).center();
}
} // namespace

void ClickCell(QAbstractItemView *grid, int row, int column) {
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, CellCentre(grid, row, column));
}

// Looks for the first text fragment whose anchor equals href and aims at its middle character. If
// that point lies outside the viewport, the view is scrolled so the point lands near the middle,
// and the point is measured again. It clicks only when anchorAt confirms the link is under the
// point, and returns false otherwise or when no such link exists.
bool ClickLink(QTextBrowser *browser, const QString &href) {
    if (!browser || !browser->isVisible())
        return false;
    for (QTextBlock block = browser->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (!f.charFormat().isAnchor() || f.charFormat().anchorHref() != href)
                continue;
            QTextCursor c(browser->document());
            c.setPosition(f.position() + f.length() / 2);
            QRect r = browser->cursorRect(c);
            QScrollBar *bar = browser->verticalScrollBar();
            if (!browser->viewport()->rect().contains(r.center())) {
                bar->setValue(bar->value() + r.center().y() - browser->viewport()->height() / 2);
                r = browser->cursorRect(c);
            }
            const QPoint at = r.center();
            if (browser->anchorAt(at) != href)
                return false;
            Activate(browser);
            QTest::mouseClick(browser->viewport(), Qt::LeftButton, {}, at);
            return true;
        }
    }
    return false;
}

// A click comes before the double click, matching the press and release a real double click starts
// with.
void DoubleClickCell(QAbstractItemView *grid, int row, int column) {
    const QPoint at = CellCentre(grid, row, column);
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
}

// Afterwards, the widget with focus must be a line edit inside the grid; otherwise it warns and
// types nothing. Ctrl+A selects the old text so the typed characters replace it. Empty text is
// handled by Delete alone, since Type sends nothing.
void TypeInCell(QAbstractItemView *grid, int row, int column, const QString &text) {
    // A cell whose editor is open already is typed into with a click into the editor.
    Activate(grid);
    if (QWidget *open = grid->indexWidget(grid->model()->index(row, column))) {
        if (!open->hasFocus())
            QTest::mouseClick(open, Qt::LeftButton);
    } else {
        ClickCell(grid, row, column);
    }
    QWidget *editor = QApplication::focusWidget();
    if (!qobject_cast<QLineEdit *>(editor) || !grid->isAncestorOf(editor)) {
        qWarning("no cell editor open at %d, %d", row, column);
        return;
    }
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(editor, Qt::Key_Delete);
    Type(editor, text);
}

// The click lands 6 pixels inside the right edge, on the arrow. The list must then be open, or it
// returns false. The first item starting with prefix is chosen, and an empty prefix matches item
// 0. The result is true only if the combo's current index ends on that item. With no match, the
// list is closed and it returns false.
bool ChooseItem(QComboBox *combo, const QString &prefix) {
    if (!combo || !combo->isVisible() || !combo->isEnabled())
        return false;
    // On the arrow: an editable list takes a click in its text for typing.
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
    QAbstractItemView *list = combo->view();
    if (!list->isVisible())
        return false;
    for (int i = 0; i < combo->count(); ++i) {
        if (!combo->itemText(i).startsWith(prefix))
            continue;
        // The keys of the open list (it takes no click at once after opening): to the first
        // item, down to the one wanted, Enter.
        QTest::keyClick(list, Qt::Key_Home);
        for (int k = 0; k < i; ++k)
            QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Return);
        return combo->currentIndex() == i;
    }
    combo->hidePopup();
    return false;
}


namespace {

// '&' is removed from both captions, so "保存(&S)" matches "保存(S)". Only the menu's own entries are
// searched, separators skipped. A null menu or no match gives nullptr.
QAction *FindEntry(QMenu *menu, const QString &caption) {
    const QString wanted = QString(caption).remove(QLatin1Char('&'));
    if (menu)
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && QString(a->text()).remove(QLatin1Char('&')) == wanted)
                return a;
    return nullptr;
}

} // namespace

// A missing entry ends the whole test run through qFatal, instead of returning null.
QAction *MenuEntry(QMenu *menu, const QString &caption) {
    QAction *a = FindEntry(menu, caption);
    if (!a)
        qFatal("no menu entry %s", qPrintable(caption));
    return a;
}

// Triggers the action directly, with no need for its menu to be open. Hidden or disabled entries
// are refused.
bool Choose(QAction *entry) {
    if (!entry || !entry->isVisible() || !entry->isEnabled())
        return false;
    entry->trigger();
    return true;
}

bool Choose(QMenu *menu, const QString &caption) {
    return Choose(FindEntry(menu, caption));
}

// Links the source tree's nav folder into the account's program folder. The link's result is not
// checked.
void InstallHomePages(const TTestAccount &acc) {
    QFile::link(QStringLiteral(WMS_SOURCE_DIR "/programdir/nav"), acc.AppPath() + QStringLiteral("nav"));
}

// Creates the GridDB folder, where grid layouts are kept (the warning test expects
// GridDB/TfrmShowStockWarning.db), and sets the session's user code and name. No database login
// takes place.
void SignInAdmin(TTestAccount &acc) {
    QDir(acc.AppPath()).mkpath(QStringLiteral("GridDB"));
    ActiveSession().sUserCode = QStringLiteral("admin");
    ActiveSession().sUserName = QStringLiteral("超级管理员");
}

} // namespace TUiTest
