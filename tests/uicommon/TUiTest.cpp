#include "TUiTest.h"

#include "TTestAccount.h"
#include "datastore/TGlobals.h"

#include <QAction>
#include <QDir>
#include <QMenu>
#include <QTest>
#include "shell/Tdm.h"

namespace TUiTest {

void Type(QWidget *w, const QString &text) {
    for (QChar c : text) {
        QTest::sendKeyEvent(QTest::Press, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
        QTest::sendKeyEvent(QTest::Release, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

bool Press(QAbstractButton *b) {
    if (!b || !b->isVisible() || !b->isEnabled())
        return false;
    QTest::mouseClick(b, Qt::LeftButton);
    return true;
}

namespace {

QAction *FindEntry(QMenu *menu, const QString &caption) {
    const QString wanted = QString(caption).remove(QLatin1Char('&'));
    if (menu)
        for (QAction *a : menu->actions())
            if (!a->isSeparator() && QString(a->text()).remove(QLatin1Char('&')) == wanted)
                return a;
    return nullptr;
}

} // namespace

QAction *MenuEntry(QMenu *menu, const QString &caption) {
    QAction *a = FindEntry(menu, caption);
    if (!a)
        qFatal("no menu entry %s", qPrintable(caption));
    return a;
}

bool Choose(QAction *entry) {
    if (!entry || !entry->isVisible() || !entry->isEnabled())
        return false;
    entry->trigger();
    return true;
}

bool Choose(QMenu *menu, const QString &caption) {
    return Choose(FindEntry(menu, caption));
}

void SignInAdmin(TTestAccount &acc) {
    QDir(acc.AppPath()).mkpath(QStringLiteral("GridDB"));
    ActiveSession().sUserCode = QStringLiteral("admin");
    ActiveSession().sUserName = QStringLiteral("超级管理员");
}

} // namespace TUiTest
