#include "TUiTest.h"

#include "TTestAccount.h"
#include "datastore/TGlobals.h"

#include <QDir>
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

void SignInAdmin(TTestAccount &acc) {
    QDir(acc.AppPath()).mkpath(QStringLiteral("GridDB"));
    ActiveSession().sUserCode = QStringLiteral("admin");
    ActiveSession().sUserName = QStringLiteral("超级管理员");
}

} // namespace TUiTest
