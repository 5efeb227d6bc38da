// The operation log page: opened from 【系统管理】 as the user finds it, filtered with its own
// controls, and out of reach of an operator without the right.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "admin/TUsers.h"
#include "datastore/TClock.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TOpLog.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace {

using TUiTest::Child;

// Returns the menu of the first menu-bar heading whose caption matches exactly, or nullptr when no
// heading has that caption.
QMenu *Heading(TfrmMain &main, const QString &caption) {
    for (QAction *a : main.menuBar()->actions())
        if (a->text() == caption)
            return a->menu();
    return nullptr;
}

// The log page that 操作日志 opened; nullptr when it did not open.
QWidget *ChooseLog(TfrmMain &main) {
    // Returns nullptr when the heading is missing or 操作日志 cannot be chosen from it. For an
    // operator without the right, this is how the page counts as out of reach.
    QMenu *system = Heading(main, QStringLiteral("【系统管理】"));
    if (!system || !TUiTest::Choose(system, QStringLiteral("操作日志")))
        return nullptr;
    // The active page is either the log form itself or a container holding it. findChild searches
    // all descendants for the object named TfrmOpLog.
    QWidget *page = main.ActivePage();
    if (page && page->objectName() != QLatin1String("TfrmOpLog"))
        page = page->findChild<QWidget *>(QStringLiteral("TfrmOpLog"));
    return page;
}

// A click on the box itself, where a user ticks it.
void Tick(QCheckBox *box) {
    // Clicks near the left edge, at x 6 and half the height, so the click lands on the tick box
    // rather than on the caption. The QVERIFY that follows returns from Tick on failure and does
    // not stop the calling test.
    QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
    QVERIFY(box->isChecked());
}

} // namespace

class TestOpLogForms : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestAccount> FAcc;
    TScriptedMessages FMsgs;

private slots:
    // Registers the forms once for the whole class, so the menu entries can open their pages in
    // every test.
    void initTestCase() { RegisterAllForms(); }
    void init() {
        // Pins the clock to one fixed moment, so every log entry written in a test carries the
        // same stamp.
        TClock::Set([] { return QDateTime(QDate(2024, 3, 5), QTime(10, 0)); });
        // Each test gets its own fresh sqlite account. The log counts below start from an empty
        // log plus whatever the test writes.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUiTest::SignInAdmin(*FAcc);
        // Replaces the scripted messages with a fresh object, so messages and answers from an
        // earlier test do not carry over.
        FMsgs = TScriptedMessages();
        SetMessages(&FMsgs);
    }
    // Unhooks the messages before the account is freed, and restores the real clock last.
    void cleanup() {
        SetMessages(nullptr);
        FAcc.reset();
        TClock::Reset();
    }

    void adminOpensAndFilters() {
        Tdm &dm = FAcc->Dm();
        // Adding bob is logged under the session's user code. Setting it to admin is what makes
        // the first of the three rows admin's.
        dm.Session().sUserCode = QStringLiteral("admin");
        QVERIFY(TUsers::Add(dm, {"bob", QStringLiteral("老王"), "pw1", "pw1", TUsers::StateInUse, {}, TUsers::RecoveryQuestions().first(), "x"}).Ok);
        // Two entries under bob, one failed login and one successful login. With the add, the log
        // holds three rows.
        TOpLog::Write(dm.ADOCon(), dm.Dialect(), "bob", {TOpLog::LoginFailed, "ZlUserInfo", "bob", QStringLiteral("密码错误")});
        TOpLog::Write(dm.ADOCon(), dm.Dialect(), "bob", {TOpLog::Login, "ZlUserInfo", "bob", QStringLiteral("登录成功：老王")});

        TfrmMain main;
        main.show();
        QWidget *page = ChooseLog(main);
        QVERIFY(page);
        TDBGrid *grid = Child<TDBGrid>(page, "DBGrid");
        QCOMPARE(grid->RowCount(), 3); // admin's adding of bob, bob's two tries
        QVERIFY(FMsgs.Shown.isEmpty());

        // Ticking the box is what enables the operator filter. Choosing bob alone would not narrow
        // the list until the box is checked.
        Tick(Child<QCheckBox>(page, "btnOper"));
        QVERIFY(TUiTest::ChooseItem(Child<QComboBox>(page, "cbbOper"), "bob"));
        QVERIFY(TUiTest::Press(Child<QPushButton>(page, "btnCount")));
        // Only bob's two tries remain; admin's entry is filtered out.
        QCOMPARE(grid->RowCount(), 2);
        // The kind filter adds to the operator filter. Both ticked leaves bob's single failed
        // login, the row whose text holds 密码错误.
        Tick(Child<QCheckBox>(page, "btnLogKind"));
        QVERIFY(TUiTest::ChooseItem(Child<QComboBox>(page, "cbbLogKind"), TOpLog::LoginFailed));
        QVERIFY(TUiTest::Press(Child<QPushButton>(page, "btnCount")));
        const QList<QStringList> rows = TUiTest::GridTexts(grid->View());
        QCOMPARE(rows.size(), 1);
        QVERIFY2(rows[0].contains(QStringLiteral("密码错误")), qPrintable(rows[0].join('|')));
        // A list that only reads: nothing on the page changes or removes an entry.
        for (const char *name : {"btnAdd", "btnMod", "btnDel"}) {
            // A button counts as acceptable when it is absent from the page or present but hidden.
            auto *b = page->findChild<QAbstractButton *>(name);
            QVERIFY2(!b || !b->isVisible(), name);
        }
        // Closes the pages while main still exists, before it is destroyed at the end of the
        // scope.
        main.CloseAllPages();
    }

    void operatorWithoutTheRight() {
        Tdm &dm = FAcc->Dm();
        QVERIFY(TUsers::Add(dm, {"bob", QStringLiteral("老王"), "pw1", "pw1", TUsers::StateInUse, {}, TUsers::RecoveryQuestions().first(), "x"}).Ok);
        // The account is created and signed in as admin, then the session is switched to bob
        // before the main window is built. The window's menus therefore reflect bob's rights.
        ActiveSession().sUserCode = QStringLiteral("bob");
        ActiveSession().sUserName = QStringLiteral("老王");
        TfrmMain main;
        main.show();
        QVERIFY(!ChooseLog(main));
        // A count of one proves that no log page opened, not even a failed or empty one.
        QCOMPARE(main.Tabs()->count(), 1); // the home page alone
    }
};

QTEST_MAIN(TestOpLogForms)
#include "tst_OpLogForms.moc"
