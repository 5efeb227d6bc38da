// The login dialog, the recovery dialog and the question change driven as an operator would,
// by keyboard where the dialogs promise keyboard flows.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TfrmFindPwd.h"
#include "datastore/TPasswordHash.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmModWenTi.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

// menuEntryRegistered calls this and then expects the mmModWen action to be registered.
void RegisterLoginForms();

using namespace TUiTest;

namespace {
// The recovery question stored for every operator added here. The recovery and question dialogs
// are expected to show it.
const QString Birthday = QStringLiteral("我的生日是多少");

// Inserts an active operator (UseState 1) with the password text bound as given, the Birthday
// question, and the answer 'Mayday'.
void AddOperator(TTestAccount &acc, const QString &code, const QString &name, const QString &password) {
    TQuery(acc.Dm().ADOCon(),
           "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
           "VALUES (:c, :n, :p, 1, :q, 'Mayday')")
        .Bind("c", code)
        .Bind("n", name)
        .Bind("p", password)
        .Bind("q", Birthday)
        .Exec();
}

} // namespace

class TestLoginDialog : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestAccount> FAcc;
    // Replaced by a fresh object in each init, so Shown starts empty for every test.
    TScriptedMessages FMsg;

private slots:
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        // Two operators share one name, so anything that maps a name to an operator must tell them
        // apart by code.
        AddOperator(*FAcc, "u1", QStringLiteral("张三"), "Secret");
        AddOperator(*FAcc, "u4", QStringLiteral("张三"), "other"); // a second operator of the same name
        // The start-up's read, as the program makes it before its login dialog: with the operators.
        FAcc->Dm().StartupSettingsRead();
        FMsg = TScriptedMessages();
        SetMessages(&FMsg);
    }
    void cleanup() {
        // The messages are unset before the account is dropped, leaving no pointer to a member of
        // this test after it.
        SetMessages(nullptr);
        FAcc.reset();
    }

    void controls() {
        TfrmLogin dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("系统登陆"));
        auto *code = Child<QLineEdit>(&dlg, "edtCode");
        auto *pwd = Child<QLineEdit>(&dlg, "edtPassWord");
        QCOMPARE(code->maxLength(), 20);
        QCOMPARE(pwd->maxLength(), 20);
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);
        QCOMPARE(code->placeholderText(), QStringLiteral("请输入您的用户编码"));
        QCOMPARE(pwd->toolTip(), QStringLiteral("请正确键入您的验证密码"));
        QCOMPARE(Child<QComboBox>(&dlg, "cbbName")->toolTip(), QStringLiteral("请选择您的用户名称"));
        QCOMPARE(code->accessibleName(), QStringLiteral("登陆用户"));
        QCOMPARE(pwd->accessibleName(), QStringLiteral("验证密码"));
        QCOMPARE(Child<QLabel>(&dlg, "Label2")->text(), QStringLiteral("默认密码空"));
        QVERIFY(Child<QLabel>(&dlg, "Label3")->text().contains(QStringLiteral("找回密码 ")));
        QCOMPARE(Child<QPushButton>(&dlg, "btnLogin")->text(), QStringLiteral("登陆(&L)"));
        QCOMPARE(Child<QPushButton>(&dlg, "btnExit")->text(), QStringLiteral("退出(&E)"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Equal minimum and maximum sizes, read after show, mean the window cannot be resized.
        QCOMPARE(dlg.minimumSize(), dlg.maximumSize()); // fixed size
    }

    void keyboardLogin() {
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *code = Child<QLineEdit>(&dlg, "edtCode");
        auto *name = Child<QComboBox>(&dlg, "cbbName");
        auto *pwd = Child<QLineEdit>(&dlg, "edtPassWord");
        // Not remembering the last operator: admin, looked up, the password edit ready.
        QCOMPARE(code->text(), QStringLiteral("admin"));
        QCOMPARE(name->currentText(), QStringLiteral("超级管理员"));
        QCOMPARE(QApplication::focusWidget(), pwd);

        code->setFocus();
        code->selectAll();
        // The spaces and upper case are typed on purpose. After Return the code reads "u1", so it
        // is trimmed and lower-cased before the name is looked up.
        QTest::keyClicks(code, " U1 ");
        QTest::keyClick(code, Qt::Key_Return);
        QCOMPARE(QApplication::focusWidget(), pwd);
        QCOMPARE(code->text(), QStringLiteral("u1"));
        QCOMPARE(name->currentText(), QStringLiteral("张三"));
        QTest::keyClicks(pwd, "Secret");
        // Return in the password edit submits the dialog, with no click needed.
        QTest::keyClick(pwd, Qt::Key_Return);

        QVERIFY(dlg.CanLogin());
        QVERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(FMsg.Shown.isEmpty());
        QCOMPARE(ActiveSession().sUserCode, QStringLiteral("u1"));
        QCOMPARE(ActiveSession().sUserName, QStringLiteral("张三"));
        // The signed-in code is written to SysSet.ini as the last login user.
        QCOMPARE(TIniFile(FAcc->AppPath() + "SysSet.ini").ReadString("SysSet", "LastLoginUser", ""),
                 QStringLiteral("u1"));
    }

    void wrongPasswordStaysOpen() {
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *code = Child<QLineEdit>(&dlg, "edtCode");
        auto *pwd = Child<QLineEdit>(&dlg, "edtPassWord");
        code->setFocus();
        code->selectAll();
        QTest::keyClicks(code, "u1");
        // Key_Enter, the keypad key, moves on from the code just as Return does.
        QTest::keyClick(code, Qt::Key_Enter);
        QTest::keyClicks(pwd, "secret"); // letter case counts
        QTest::keyClick(pwd, Qt::Key_Return);

        QVERIFY(!dlg.CanLogin());
        QVERIFY(dlg.isVisible());
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("warning"));
        QCOMPARE(FMsg.Shown[0].Caption, QStringLiteral("提示"));
        QCOMPARE(FMsg.Shown[0].Text, TLoginText::WrongPassword);
        QCOMPARE(QApplication::focusWidget(), pwd);
        // The whole wrong password, 6 characters from position 0, is selected, so the next typing
        // replaces it.
        QCOMPARE(pwd->selectionStart(), 0);
        QCOMPARE(pwd->selectionLength(), 6);
        // A failed attempt leaves the session's user code empty.
        QVERIFY(ActiveSession().sUserCode.isEmpty());

        // Typing over the selection retries.
        QTest::keyClicks(pwd, "Secret");
        QTest::keyClick(pwd, Qt::Key_Return);
        QVERIFY(dlg.CanLogin());
    }

    void exitLeavesNoLogin() {
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        Child<QPushButton>(&dlg, "btnExit")->click();
        QVERIFY(!dlg.isVisible());
        QVERIFY(!dlg.CanLogin());
        QVERIFY(FMsg.Shown.isEmpty());
    }

    void nameListFillsCode() {
        // Remembering an empty last operator: no code and no name, the list not read yet.
        ActiveSession().iIfLogin = 1;
        ActiveSession().sLastLoginUser = QString();
        TfrmLogin dlg;
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *code = Child<QLineEdit>(&dlg, "edtCode");
        auto *name = Child<QComboBox>(&dlg, "cbbName");
        QVERIFY(code->text().isEmpty());
        QVERIFY(name->currentText().isEmpty());
        QCOMPARE(name->count(), 0);

        // Typing does not pick a name: it drops the list down, read from the database.
        name->setFocus();
        // A key in the empty list drops it down and fills it from the database. The 3 entries are
        // the two added operators and admin.
        QTest::keyClick(name, Qt::Key_Z);
        QTRY_VERIFY(name->view()->isVisible());
        QCOMPARE(name->count(), 3);
        QVERIFY(name->currentText().isEmpty());

        // The second 张三 is u4, not the first operator of that name.
        int second = -1;
        // The entry is found by its item data, the code, because both 张三 entries show the same
        // text.
        for (int i = 0; i < name->count(); ++i)
            if (name->itemData(i).toString() == QLatin1String("u4"))
                second = i;
        QVERIFY(second >= 0);
        name->view()->setCurrentIndex(name->model()->index(second, 0));
        // Choosing in the popup with Return is the keyboard path. The code edit then takes u4's
        // code, not the first 张三.
        QTest::keyClick(name->view(), Qt::Key_Return);
        QTRY_VERIFY(!name->view()->isVisible());
        QCOMPARE(code->text(), QStringLiteral("u4"));
        QCOMPARE(name->currentText(), QStringLiteral("张三"));
        // QTRY waits for the focus to reach the password edit, which happens only after the popup
        // has closed.
        QTRY_COMPARE(QApplication::focusWidget(), Child<QLineEdit>(&dlg, "edtPassWord"));
    }

    void remembersLastOperator() {
        ActiveSession().iIfLogin = 1;
        ActiveSession().sLastLoginUser = QStringLiteral("U1");
        TfrmLogin dlg;
        // Read straight after construction, without show. The stored "U1" comes out lower-cased as
        // "u1", and the name is looked up from it.
        QCOMPARE(Child<QLineEdit>(&dlg, "edtCode")->text(), QStringLiteral("u1"));
        QCOMPARE(Child<QComboBox>(&dlg, "cbbName")->currentText(), QStringLiteral("张三"));
    }

    void findPassword() {
        TfrmFindPwd dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("找回密码"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        auto *code = Child<QLineEdit>(&dlg, "edtUserCode");
        auto *answer = Child<QLineEdit>(&dlg, "edtTi");
        code->setFocus();
        QTest::keyClicks(code, "u1");
        QTest::keyClick(code, Qt::Key_Return); // to the answer; the question comes with leaving the code
        QCOMPARE(QApplication::focusWidget(), answer);
        QCOMPARE(Child<QLineEdit>(&dlg, "edtWen")->text(), Birthday);

        // Enter walks on through the two entries of the new password, then submits.
        auto *new1 = Child<QLineEdit>(&dlg, "edtNewPwd1");
        auto *new2 = Child<QLineEdit>(&dlg, "edtNewPwd2");
        QCOMPARE(new1->echoMode(), QLineEdit::Password);
        // Clears the three edits, then types each one and presses Return. It checks that focus
        // walks from the answer to the first and then the second new password.
        const auto submit = [&](const QString &a, const QString &n1, const QString &n2) {
            for (QLineEdit *e : {answer, new1, new2})
                e->clear();
            answer->setFocus();
            QTest::keyClicks(answer, a);
            QTest::keyClick(answer, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), new1);
            QTest::keyClicks(new1, n1);
            QTest::keyClick(new1, Qt::Key_Return);
            QCOMPARE(QApplication::focusWidget(), new2);
            QTest::keyClicks(new2, n2);
            QTest::keyClick(new2, Qt::Key_Return);
        };
        // The answer differs from the stored 'Mayday' only in letter case, and recovery fails with
        // FindFailed.
        submit("mayday", "N3w", "N3w");
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("warning"));
        QCOMPARE(FMsg.Shown[0].Text, TLoginText::FindFailed);
        QVERIFY(dlg.isVisible());

        // A right answer with two different new passwords gives a mismatch message. Focus returns
        // to the second entry so it can be typed again.
        submit("Mayday", "N3w", "N3x");
        QCOMPARE(FMsg.Shown.size(), 2);
        QCOMPARE(FMsg.Shown[1].Text, QStringLiteral("两次输入的新密码不一致，请重新输入。"));
        QCOMPARE(QApplication::focusWidget(), new2);
        QVERIFY(dlg.isVisible());

        submit("Mayday", "N3w", "N3w");
        QCOMPARE(FMsg.Shown.size(), 3);
        QCOMPARE(FMsg.Shown[2].Kind, QStringLiteral("info"));
        QCOMPARE(FMsg.Shown[2].Caption, QStringLiteral("友情提示"));
        QCOMPARE(FMsg.Shown[2].Text, TLoginText::FindOk);
        QVERIFY(!dlg.isVisible());
        // Success closes the dialog, and the new password then signs u1 in through TLogin.
        QVERIFY(TLogin(FAcc->Dm()).Login("u1", QStringLiteral("张三"), "N3w").Result.Ok);
    }

    void changeQuestion() {
        // The session user is set before the dialog is constructed. The dialog shows it as
        // "code)name", here "u1)张三".
        ActiveSession().sUserCode = "u1";
        ActiveSession().sUserName = QStringLiteral("张三");
        TfrmModWenTi dlg;
        QCOMPARE(dlg.windowTitle(), QStringLiteral("修改当前操作员的密码提示问题"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(Child<QLineEdit>(&dlg, "edtCode")->text(), QStringLiteral("u1)张三"));
        auto *oldQ = Child<QComboBox>(&dlg, "cbbOldWenTi");
        auto *newQ = Child<QComboBox>(&dlg, "cbbNewWenTi");
        QCOMPARE(oldQ->currentText(), Birthday);
        // Ten preset questions. The box is editable, so a question outside the list can be typed.
        QCOMPARE(newQ->count(), 10);
        QCOMPARE(newQ->itemText(0), QStringLiteral("我最爱的人是谁"));
        QCOMPARE(newQ->itemText(9), QStringLiteral("我的中学老师是谁"));
        QVERIFY(newQ->isEditable());

        auto *pwd = Child<QLineEdit>(&dlg, "edtPassword");
        QCOMPARE(pwd->echoMode(), QLineEdit::Password);
        // The password differs from "Secret" only in letter case, and the change is refused with
        // QuestionWrong.
        QTest::keyClicks(pwd, "SECRET");
        QTest::keyClicks(Child<QLineEdit>(&dlg, "edtOldDaan"), "Mayday");
        newQ->setEditText(QStringLiteral("我的第一辆车"));
        QTest::keyClicks(Child<QLineEdit>(&dlg, "edtNewDaan"), "Jetta");
        auto *ok = Child<QPushButton>(&dlg, "btnOK");
        ok->click();
        QCOMPARE(FMsg.LastText(), TLoginText::QuestionWrong);
        QVERIFY(dlg.isVisible());

        pwd->clear();
        QTest::keyClicks(pwd, "Secret");
        ok->click();
        QCOMPARE(FMsg.LastText(), TLoginText::QuestionChanged);
        QVERIFY(!dlg.isVisible());
        QCOMPARE(FAcc->Scalar("SELECT UserWenTi FROM ZlUserInfo WHERE UserCode='u1'").toString(),
                 QStringLiteral("我的第一辆车"));
        // The new question is stored as text. The new answer is checked with TPasswordHash::Verify
        // rather than compared as text.
        QVERIFY(TPasswordHash::Verify(FAcc->Scalar("SELECT UserDaan FROM ZlUserInfo WHERE UserCode='u1'").toString(),
                                      QStringLiteral("Jetta")));
    }

    void menuEntryRegistered() {
        RegisterLoginForms();
        QVERIFY(TFormRegistry::Instance().HasAction("mmModWen"));
    }
};

QTEST_MAIN(TestLoginDialog)
#include "tst_LoginDialog.moc"
