// The account-set form and the new-account-set dialog, driven as a user would with scripted
// answers: entering, creating, deleting and changing passwords, and the failed connections.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "shell/TAccountStore.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TfrmAddDB.h"
#include "shell/TStartup.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmSelectDB.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace TUiTest;

namespace {

// Collects the column-0 text of every row, top to bottom, so tests can compare the listed account
// sets in display order; it expects every row to have an item in column 0.
QStringList Names(QTableWidget *grid) {
    QStringList names;
    for (int row = 0; row < grid->rowCount(); ++row)
        names << grid->item(row, 0)->text();
    return names;
}

// Selects each row whose column-0 text equals name; if no row matches, the selection is left as it
// was.
void SelectName(QTableWidget *grid, const QString &name) {
    for (int row = 0; row < grid->rowCount(); ++row)
        if (grid->item(row, 0)->text() == name)
            grid->selectRow(row);
}

} // namespace

// Each slot is one Qt test case, run between init and cleanup, against a fresh temporary
// application directory whose data folder holds a template, a registry and the default account-set
// file.
class TestSelectDB : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    // Records every message box the code under test raises (Shown, with Kind, Caption and Text)
    // and replies from the queued Answers, Inputs and InputCancels, so no real dialog blocks a
    // test.
    TScriptedMessages FMsg;

    // The trailing slash lets callers append a file or folder name straight on, as Data and the
    // SysSet.ini paths do.
    QString App() const { return FDir->path() + QLatin1Char('/'); }
    QString Data() const { return App() + QStringLiteral("data/"); }

private slots:
    // Runs before every test. The globals and the active session are reset first, so one test's
    // entered account set cannot leak into the next.
    void init() {
        ResetGlobals();
        ResetSession();
        FDir = std::make_unique<QTemporaryDir>();
        // The template, registry and default set all live under data/, so it must exist before the
        // next steps write there.
        QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("data")));
        QVERIFY(TAccountStore::WriteTemplate(Data() + TAccountStore::TemplateName).Ok);
        QVERIFY(
            TAccountStore::EnsureRegistry(Data() + TAccountStore::RegistryName, QDateTime::currentDateTime())
                .Ok);
        // The default account set starts as a plain copy of the template, giving the registry's
        // default row a file that can be entered.
        QVERIFY(QFile::copy(Data() + TAccountStore::TemplateName,
                            Data() + TAccountStore::DefaultAccountSet + ".MDB"));
        // Replies left over from the previous test are cleared before FMsg is installed as the
        // message sink.
        FMsg = TScriptedMessages();
        SetMessages(&FMsg);
    }
    void cleanup() {
        // The sink is removed before the directory goes, so nothing is reported into a test object
        // that has finished.
        SetMessages(nullptr);
        FDir.reset();
    }

    // Checks the static look of the form for a local (Access-type) set-up, then checks that a
    // server set-up hides everything except entering.
    void controls() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QCOMPARE(form.windowTitle(), QStringLiteral("账套文件管理"));
        QVERIFY(form.Prepare());
        const QList<QPair<const char *, QString>> buttons = {{"btnIn", "进入当前账套"},
                                                             {"btnNew", "建立新的账套"},
                                                             {"btnClose", "退出系统"},
                                                             {"btnDel", "删除选中账套"},
                                                             {"btnMod", "修改账套密码"}};
        for (const auto &[name, text] : buttons) {
            QCOMPARE(Child<QPushButton>(&form, name)->text(), text);
            QVERIFY(!Child<QPushButton>(&form, name)->isHidden());
        }
        auto *grid = Child<QTableWidget>(&form, "DBGridMain");
        QCOMPARE(grid->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(grid->selectionBehavior(), QAbstractItemView::SelectRows);
        QCOMPARE(grid->horizontalHeaderItem(0)->text(), QStringLiteral("账套名称"));
        QCOMPARE(grid->horizontalHeaderItem(1)->text(), QStringLiteral("建日时间"));
        QCOMPARE(grid->horizontalHeaderItem(2)->text(), QStringLiteral("账套说明"));
        // These are lower bounds, not exact widths, so a later column resize cannot break the
        // test.
        QVERIFY(grid->columnWidth(0) >= 80 && grid->columnWidth(1) >= 110 && grid->columnWidth(2) >= 260);
        QCOMPARE(grid->palette().color(QPalette::Inactive, QPalette::Highlight), QColor(0xF4, 0xF6, 0xFC));
        // A freshly ensured registry lists exactly one set, the default one, and that row is made
        // current.
        QCOMPARE(Names(grid), QStringList{QStringLiteral("默认账套")});
        QCOMPARE(grid->currentRow(), 0);
        QCOMPARE(Child<QLabel>(&form, "Label1")->text(), QStringLiteral("请在列表中选择一个账套进入系统"));
        // The network set-up only enters.
        TfrmSelectDB net(App(), DBTypeServer);
        // A server-type form hides the new, close, delete and password buttons; only btnIn stays
        // visible.
        for (const char *name : {"btnNew", "btnClose", "btnDel", "btnMod"})
            QVERIFY(Child<QPushButton>(&net, name)->isHidden());
        QVERIFY(!Child<QPushButton>(&net, "btnIn")->isHidden());
    }

    // Entering the default set raises exactly one warning, but the form still accepts and makes it
    // the active session.
    void enterTheDemo() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        // Before any entry the form cannot log in, so a later true result comes from the click
        // alone.
        QVERIFY(!form.CanLogin());
        Child<QPushButton>(&form, "btnIn")->click();
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("warning"));
        QCOMPARE(FMsg.Shown[0].Caption, QStringLiteral("系统警告"));
        QCOMPARE(
            FMsg.Shown[0].Text,
            QStringLiteral("当前账套为系统默认的演示账套，仅供学习演示使用，如要新开帐请新建一个公司账套。"));
        QVERIFY(form.CanLogin());
        QCOMPARE(form.result(), int(QDialog::Accepted));
        QCOMPARE(ActiveSession().sDBName, QStringLiteral("默认账套"));
        QVERIFY(!form.Sets().Connected()); // closing the form closes its registry
    }

    // The grid is loaded after 乙 is added through Sets and LoadList, so the test expects 乙 in row
    // 1, below the default set.
    void doubleClickEnters() {
        // 甲.MDB is only copied onto disk and gets no registry entry.
        QVERIFY(QFile::copy(Data() + TAccountStore::TemplateName, Data() + QStringLiteral("甲.MDB")));
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        QVERIFY(form.Sets().Create(QStringLiteral("乙"), QString(), QString()).Ok);
        QVERIFY(form.LoadList());
        auto *grid = Child<QTableWidget>(&form, "DBGridMain");
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The single click first makes row 1 current, so the double-click enters 乙 rather than the
        // default row 0.
        const QRect cell = grid->visualRect(grid->model()->index(1, 0));
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
        // A set other than the default one enters without the demo warning, so no message at all
        // is expected.
        QVERIFY(FMsg.Shown.isEmpty());
        QVERIFY(form.CanLogin());
        QCOMPARE(ActiveSession().sDBName, QStringLiteral("乙"));
    }

    // The file is removed after Prepare, so the row is still listed when btnIn is pressed. Entry
    // then fails with an error, and the registry connection is left open, unlike a successful
    // entry.
    void enterRefusedWithoutFile() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        QVERIFY(QFile::remove(Data() + QStringLiteral("默认账套.MDB")));
        Child<QPushButton>(&form, "btnIn")->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("当前选中的账套文件不存在。"));
        QCOMPARE(FMsg.Shown.last().Kind, QStringLiteral("error"));
        QVERIFY(!form.CanLogin());
        QVERIFY(form.Sets().Connected());
    }

    // Closing through btnClose rejects the dialog without logging in.
    void exitButton() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        Child<QPushButton>(&form, "btnClose")->click();
        QVERIFY(!form.CanLogin());
        QCOMPARE(form.result(), int(QDialog::Rejected));
    }

    // exec is used instead of Prepare so that the form's own start-up path meets the missing
    // registry. It must reject after a single warning and must not run the mmNetConn action.
    void missingRegistryEndsAtOnce() {
        QVERIFY(QFile::remove(Data() + TAccountStore::RegistryName));
        bool serverDialog = false;
        RegisterAllForms();
        // Registered after RegisterAllForms; the test relies on this later registration taking
        // effect, so that a call only sets a flag and opens no settings form.
        TFormRegistry::Instance().RegisterAction("mmNetConn", [&serverDialog] { serverDialog = true; });
        TfrmSelectDB form(App(), DBTypeAccess);
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QVERIFY(!form.CanLogin());
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("warning"));
        QCOMPARE(FMsg.Shown[0].Caption, QStringLiteral("系统警告"));
        QVERIFY(FMsg.Shown[0].Text.startsWith(QStringLiteral("账套管理文件不存在，不能启动应用程序！")));
        QVERIFY(!serverDialog);
    }

    // A start that fails to connect ends with a failure code whichever connection failed; a
    // user who leaves ends with 0.
    void startUpExitCode_data() {
        // setUp picks how the start is broken, exitCode is the code StartUp must return, and
        // serverSettings says whether the mmNetConn action must run.
        QTest::addColumn<QString>("setUp");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("serverSettings");
        QTest::newRow("registry server unreachable") << "server" << 1 << true;
        QTest::newRow("account file missing") << "no account file" << 1 << false;
        QTest::newRow("account file damaged") << "damaged account file" << 1 << false;
        QTest::newRow("user leaves at the login") << "" << 0 << false;
    }

    // Drives the whole start-up through StartUp with one broken piece per data row, and checks the
    // exit code and whether the server settings were offered.
    void startUpExitCode() {
        QFETCH(QString, setUp);
        QFETCH(int, exitCode);
        QFETCH(bool, serverSettings);
        // The default account set's file, which the no-file and damaged rows remove or overwrite.
        const QString account = Data() + TAccountStore::DefaultAccountSet + ".MDB";
        if (setUp == "server") {
            TIniFile ini(App() + "SysSet.ini");
            // Writes the DBType value 929 and a server address on port 1. The row name calls this
            // registry server unreachable, so the connection is expected to fail.
            ini.WriteString("SysSet", "DBType", "929");
            ini.WriteString("Servercfg", "ServerIP", "127.0.0.1");
            ini.WriteString("Servercfg", "ServerPort", "1");
        } else if (setUp == "no account file") {
            QVERIFY(QFile::remove(account));
        } else if (setUp == "damaged account file") {
            QFile f(account);
            QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
            // 4096 bytes of 'x' keep the file present but leave it not a usable database, which is
            // a different failure from a missing file.
            f.write(QByteArray(4096, 'x'));
        } else {
            // The only row where start-up reaches the login; the scripted exit there must give
            // code 0.
            WhenModal<TfrmLogin>([](TfrmLogin *login) { QVERIFY(Press(Child<QPushButton>(login, "btnExit"))); });
        }
        bool shownSettings = false;
        RegisterAllForms();
        TFormRegistry::Instance().RegisterAction("mmNetConn", [&shownSettings] { shownSettings = true; });
        Tdm dm(App());
        const std::optional<int> code = StartUp(App(), dm);
        // Every row is expected to end with a code, so StartUp must not return an empty optional
        // in any of these cases.
        QVERIFY(code.has_value());
        QCOMPARE(*code, exitCode);
        QCOMPARE(shownSettings, serverSettings);
        if (exitCode != 0) {
            QVERIFY(!FMsg.Shown.isEmpty());
            // A failed start must have left a last message long enough to say what failed; more
            // than 10 characters is the only check.
            QVERIFY(FMsg.Shown.last().Text.size() > 10); // says what failed
        }
    }

    // The form is built as a server type directly, so only the server address (port 1) is written
    // and no DBType.
    void serverFailureOpensTheServerSettings() {
        TIniFile ini(App() + "SysSet.ini");
        ini.WriteString("Servercfg", "ServerIP", "127.0.0.1");
        ini.WriteString("Servercfg", "ServerPort", "1");
        int shownBefore = -1;
        RegisterAllForms();
        // Stores how many messages had been shown when the action ran. A value of 1 proves the
        // warning came before the settings.
        TFormRegistry::Instance().RegisterAction("mmNetConn", [&] { shownBefore = int(FMsg.Shown.size()); });
        TfrmSelectDB form(App(), DBTypeServer);
        QCOMPARE(form.exec(), int(QDialog::Rejected));
        QVERIFY(!form.CanLogin());
        // The warning first, then the server settings.
        QCOMPARE(shownBefore, 1);
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("warning"));
        QVERIFY(
            FMsg.Shown[0].Text.startsWith(QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。")));
        // The busy indicator must be hidden once the failed connection has been reported.
        QVERIFY(!FMsg.BusyVisible);
    }

    // Needs a real database server, so the test is skipped where none is available.
    void networkListsAndEnters() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no server");
        // The process id in the database name keeps concurrent runs from sharing a registry.
        const QString registry =
            QStringLiteral("wmstest_uiregistry_%1").arg(QCoreApplication::applicationPid());
        QString error;
        QVERIFY2(TTestServer::CreateDatabase(registry, &error), qPrintable(error));
        // The guard drops the database even when a QVERIFY below returns early.
        const auto drop = qScopeGuard([&registry] { TTestServer::DropDatabase(registry); });
        const QString conn = QStringLiteral("mk_server_registry");
        {
            // Kept in its own block so the QSqlDatabase handle is destroyed before removeDatabase,
            // as Qt requires for a connection name.
            QSqlDatabase db = TTestServer::Connection(conn, registry);
            QVERIFY(db.open());
            // Builds the registry schema in PostgreSQL form and inserts one set with no password.
            TSchema::CreateRegistry(db, TDialect(TDBEngine::PostgreSQL));
            TQuery(db, "INSERT INTO MultiDBTable (DBName, DBData, DBNote, DBPwd) VALUES (:n, '2024-01-02 "
                       "03:04:05', '', '')")
                .Bind("n", QStringLiteral("总部账套"))
                .Exec();
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
        // Points the form's server settings at the test server and its login.
        TIniFile ini(App() + "SysSet.ini");
        ini.WriteString("Servercfg", "ServerIP", TTestEngines::Host());
        ini.WriteString("Servercfg", "ServerPort", QString::number(TTestEngines::Port()));
        ini.WriteString("Servercfg", "LoginNetName", TTestEngines::User());
        ini.WriteString("Servercfg", "PWD", TTestEngines::Password());
        {
            // The fourth argument selects the freshly made registry database instead of the form's
            // usual one.
            TfrmSelectDB form(App(), DBTypeServer, nullptr, registry);
            QVERIFY(form.Prepare());
            QCOMPARE(Names(Child<QTableWidget>(&form, "DBGridMain")),
                     QStringList{QStringLiteral("总部账套")});
            // No file is needed on the server.
            Child<QPushButton>(&form, "btnIn")->click();
            QVERIFY(FMsg.Shown.isEmpty());
            QVERIFY(form.CanLogin());
            QCOMPARE(ActiveSession().sDBName, QStringLiteral("总部账套"));
        }
    }

    // btnNew blocks inside the dialog's modal loop, so the scripted steps are queued with a zero
    // timer. They run once that loop processes events.
    void createThroughTheDialog() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        bool driven = false;
        QTimer::singleShot(0, [&driven] {
            auto *dlg = qobject_cast<TfrmAddDB *>(QApplication::activeModalWidget());
            // If some other modal widget is active, it is closed so the click returns. driven then
            // stays false and the test fails instead of hanging.
            if (!dlg) {
                if (QWidget *w = QApplication::activeModalWidget())
                    w->close();
                return;
            }
            driven = true;
            // The name is entered with a space on each side. The grid row and the file use 恒达五金
            // without them, so the dialog trims the name.
            Child<QLineEdit>(dlg, "edtName")->setText(QStringLiteral(" 恒达五金 "));
            Child<QPlainTextEdit>(dlg, "mmNote")->setPlainText(QStringLiteral("苏州店"));
            Child<QPushButton>(dlg, "btnOK")->click();
        });
        Child<QPushButton>(&form, "btnNew")->click();
        QVERIFY(driven);
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("info"));
        QCOMPARE(FMsg.Shown[0].Caption, QStringLiteral("友情提示"));
        QCOMPARE(FMsg.Shown[0].Text, QStringLiteral("建立账套成功。"));
        auto *grid = Child<QTableWidget>(&form, "DBGridMain");
        // The new set is appended after the default one, and its note lands in column 2.
        QCOMPARE(Names(grid), (QStringList{QStringLiteral("默认账套"), QStringLiteral("恒达五金")}));
        QCOMPARE(grid->item(1, 2)->text(), QStringLiteral("苏州店"));
        QVERIFY(QFile::exists(Data() + QStringLiteral("恒达五金.MDB")));
        // It can be entered at once.
        SelectName(grid, QStringLiteral("恒达五金"));
        Child<QPushButton>(&form, "btnIn")->click();
        QVERIFY(form.CanLogin());
        QCOMPARE(ActiveSession().sDBName, QStringLiteral("恒达五金"));
    }

    // Builds the add dialog directly on the form's Sets and exercises each refusal. All three must
    // be warnings and keep the dialog open, and Cancel must write nothing.
    void addDialogChecks() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        TfrmAddDB dlg(form.Sets(), &form);
        QCOMPARE(dlg.windowTitle(), QStringLiteral("新建账套"));
        QVERIFY(!dlg.findChildren<QLabel *>().isEmpty());
        bool hint = false;
        for (QLabel *l : dlg.findChildren<QLabel *>())
            hint = hint || l->text() == QStringLiteral("(默认密码：88888888)");
        QVERIFY(hint);
        QCOMPARE(Child<QPushButton>(&dlg, "btnOK")->text(), QStringLiteral("确定(&Y)"));
        QCOMPARE(Child<QPushButton>(&dlg, "btnCancel")->text(), QStringLiteral("取消(&C)"));
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        auto *name = Child<QLineEdit>(&dlg, "edtName");
        auto *ok = Child<QPushButton>(&dlg, "btnOK");
        // Enter moves from the name to the password.
        name->setFocus();
        // Return in the name field moves focus on to the password field.
        QTest::keyClick(name, Qt::Key_Return);
        QVERIFY(Child<QLineEdit>(&dlg, "edtPWD")->hasFocus());
        ok->click();
        // An empty name is refused, and focus returns to the name field.
        QCOMPARE(FMsg.LastText(), QStringLiteral("请输入账套名称！"));
        QVERIFY(name->hasFocus());
        name->setText(QStringLiteral("默认账套"));
        ok->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("该账套文件已存在，请重新输入。"));
        // A name that is already taken is refused, with the name left selected for retyping.
        QCOMPARE(name->selectedText(), QStringLiteral("默认账套"));
        name->setText(QStringLiteral("../外面"));
        ok->click();
        // A name starting with a dot is refused, which also covers the ../ form.
        QCOMPARE(FMsg.LastText(), QStringLiteral("账套名称不能以“.”开头，请重新输入。"));
        QVERIFY(dlg.isVisible());
        QCOMPARE(FMsg.Shown.size(), 3);
        for (const auto &shown : FMsg.Shown) {
            QCOMPARE(shown.Kind, QStringLiteral("warning"));
            QCOMPARE(shown.Caption, QStringLiteral("系统警告"));
        }
        // Checks that no file was written one level up, in the application folder.
        QVERIFY(!QFile::exists(App() + QStringLiteral("外面.MDB")));
        // Cancel creates nothing.
        const QStringList before = QDir(Data()).entryList(QDir::Files);
        name->setText(QStringLiteral("不建"));
        Child<QPushButton>(&dlg, "btnCancel")->click();
        QVERIFY(!dlg.isVisible());
        QCOMPARE(QDir(Data()).entryList(QDir::Files), before);
    }

    // Deleting first asks for confirmation and then for the set's password. Only the right
    // password removes both the file and the row.
    void deleteWithPassword() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        // 乙 is created with the password pw, so the delete prompts below have something to check
        // against.
        QVERIFY(form.Sets().Create(QStringLiteral("乙"), QStringLiteral("pw"), QString()).Ok);
        QVERIFY(form.LoadList());
        auto *grid = Child<QTableWidget>(&form, "DBGridMain");
        auto *del = Child<QPushButton>(&form, "btnDel");
        SelectName(grid, QStringLiteral("乙"));
        // No: nothing asked further.
        FMsg.Answers = {false};
        del->click();
        QCOMPARE(FMsg.Shown.size(), 1);
        QCOMPARE(FMsg.Shown[0].Kind, QStringLiteral("ask"));
        QCOMPARE(FMsg.Shown[0].Caption, QStringLiteral("系统询问"));
        QCOMPARE(FMsg.Shown[0].Text, QStringLiteral("是否真的要删除当前选中的账套文件：[ 乙 ]"));
        // A wrong password.
        FMsg.Shown.clear();
        FMsg.Answers = {true};
        FMsg.Inputs = {QStringLiteral("wrong")};
        del->click();
        // The three messages are the question, the password box and the refusal. The file and both
        // rows survive.
        QCOMPARE(FMsg.Shown.size(), 3);
        QCOMPARE(FMsg.Shown[1].Kind, QStringLiteral("input"));
        QCOMPARE(FMsg.Shown[1].Caption, QStringLiteral("账套密码"));
        QCOMPARE(FMsg.Shown[1].Text, QStringLiteral("输入账套密码:(默认为 88888888)"));
        QCOMPARE(FMsg.Shown[2].Kind, QStringLiteral("warning"));
        QCOMPARE(FMsg.Shown[2].Text, QStringLiteral("您提供的账套密码不正确，不能删除。"));
        QVERIFY(QFile::exists(Data() + QStringLiteral("乙.MDB")));
        QCOMPARE(Names(grid).size(), 2);
        // A cancelled password box is an empty password.
        FMsg.Shown.clear();
        FMsg.Answers = {true};
        // The password box is cancelled, and this is treated as an empty password, which does not
        // match pw.
        FMsg.InputCancels = {true};
        del->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("您提供的账套密码不正确，不能删除。"));
        // The right one.
        FMsg.Shown.clear();
        FMsg.Answers = {true};
        // pw with surrounding spaces is accepted, so the entered password is trimmed before it is
        // compared.
        FMsg.Inputs = {QStringLiteral(" pw ")};
        del->click();
        QCOMPARE(FMsg.Shown.last().Kind, QStringLiteral("info"));
        QCOMPARE(FMsg.Shown.last().Caption, QStringLiteral("友情提示"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("该账套已删除。"));
        QVERIFY(!QFile::exists(Data() + QStringLiteral("乙.MDB")));
        QCOMPARE(Names(grid), QStringList{QStringLiteral("默认账套")});
    }

    // Replaces the registry with one that has the schema but no rows, then checks that delete,
    // password change and entry each refuse.
    void deleteWithoutRows() {
        QVERIFY(QFile::remove(Data() + TAccountStore::RegistryName));
        // An empty registry.
        {
            const QString conn = "mk_empty_registry";
            {
                // The inner block ends the handle's life before removeDatabase, the same rule as
                // in the server test.
                QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", conn);
                db.setDatabaseName(Data() + TAccountStore::RegistryName);
                QVERIFY(db.open());
                TSchema::CreateRegistry(db, TDialect(TDBEngine::SQLite));
                db.close();
            }
            QSqlDatabase::removeDatabase(conn);
        }
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        Child<QPushButton>(&form, "btnDel")->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("当前没有账套信息。"));
        Child<QPushButton>(&form, "btnMod")->click();
        QCOMPARE(FMsg.LastText(), QStringLiteral("当前没有账套信息。"));
        Child<QPushButton>(&form, "btnIn")->click();
        // Entry with no rows is an error, not just a hint, and leaves the form unable to log in.
        QCOMPARE(FMsg.LastText(), QStringLiteral("当前没有账套信息，不能进入系统。"));
        QCOMPARE(FMsg.Shown.last().Kind, QStringLiteral("error"));
        QVERIFY(!form.CanLogin());
    }

    // 丙 is created with no password, and 88888888 is then accepted as its old password, matching
    // the default named in the prompt.
    void changePassword() {
        TfrmSelectDB form(App(), DBTypeAccess);
        QVERIFY(form.Prepare());
        QVERIFY(form.Sets().Create(QStringLiteral("丙"), QString(), QString()).Ok);
        QVERIFY(form.LoadList());
        SelectName(Child<QTableWidget>(&form, "DBGridMain"), QStringLiteral("丙"));
        auto *mod = Child<QPushButton>(&form, "btnMod");
        // Cancelling the second box changes nothing.
        FMsg.Inputs = {QStringLiteral("88888888"), QString()};
        FMsg.InputCancels = {false, true};
        mod->click();
        QCOMPARE(FMsg.Shown.size(), 2);
        QCOMPARE(FMsg.Shown[0].Text, QStringLiteral("请输入旧密码：(默认为 88888888)"));
        QCOMPARE(FMsg.Shown[1].Text, QStringLiteral("请输入新密码："));
        FMsg.Shown.clear();
        // Old password, new password, and the new password repeated; success adds an info message
        // as the fourth entry.
        FMsg.Inputs = {QStringLiteral("88888888"), QStringLiteral("neu"), QStringLiteral("neu")};
        mod->click();
        QCOMPARE(FMsg.Shown.size(), 4);
        QCOMPARE(FMsg.Shown[2].Text, QStringLiteral("请再次输入新密码："));
        for (int i = 0; i < 3; ++i)
            QCOMPARE(FMsg.Shown[i].Caption, QStringLiteral("账套密码"));
        QCOMPARE(FMsg.Shown[3].Kind, QStringLiteral("info"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("该账套的新密码修改成功，请记住新密码。"));
        // Delete is used to check the stored password. The old one is refused and neu is accepted,
        // which also removes 丙.
        QVERIFY(!form.Sets().Delete(QStringLiteral("丙"), QStringLiteral("88888888")).Ok);
        QVERIFY(form.Sets().Delete(QStringLiteral("丙"), QStringLiteral("neu")).Ok);
    }
};

// Creates the application object and runs every private slot as a test, with init before and
// cleanup after each one.
QTEST_MAIN(TestSelectDB)
#include "tst_SelectDB.moc"
