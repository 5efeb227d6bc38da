// The operators' secrets on the server, as the workstations' shared login meets them: the hash
// columns refused to it, login, password change, recovery and question change through the
// server's functions, the wrong-password wait, and an account set an older version prepared,
// refused with the administrator's command until that command has upgraded it.
#include "TTestAccount.h"
#include "admin/TUsers.h"
#include "catalogue/TServerSecrets.h"
#include "datastore/TClock.h"
#include "datastore/TDbErrors.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TPasswordHash.h"
#include "datastore/TQuery.h"
#include "shell/TAccountStore.h"
#include "shell/TLogin.h"
#include "shell/Tdm.h"

#include <QCoreApplication>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString StationPassword = QStringLiteral("站点-pw");
const QString Birthday = QStringLiteral("我的生日是多少");

// An account set prepared by the server preparation with a workstation login, and a data module
// open on it as that login (a workstation's run). Dropped with the login at the end.
class TStationAccount {
public:
    TStationAccount() {
        static int counter = 0;
        const qint64 pid = QCoreApplication::applicationPid();
        FName = QStringLiteral("密钥账套_%1_%2").arg(pid).arg(counter);
        FRole = QStringLiteral("wms_sec_%1_%2").arg(pid).arg(counter++);
        TAccountStore::TPrepareOptions options;
        options.Role = FRole;
        options.RolePassword = StationPassword;
        const TResult r = TAccountStore::PrepareServer(Admin(), FName, QStringLiteral("测试"), {}, options);
        FError = r.Message;
        FOk = r.Ok && Open();
    }
    ~TStationAccount() {
        if (FDm)
            FDm->Close();
        FDm.reset();
        TTestServer::DropDatabase(FName);
        TTestServer::DropRole(FRole);
    }
    static TAccountStore::TServerLogin Admin() {
        TAccountStore::TServerLogin login;
        login.Host = TTestEngines::Host();
        login.Port = TTestEngines::Port();
        login.User = TTestEngines::User();
        login.Password = TTestEngines::Password();
        return login;
    }
    // (Re)opens the workstation's data module.
    bool Open() {
        if (FDm)
            FDm->Close();
        ResetGlobals();
        ResetSession();
        Glob().iDBType = DBTypeServer;
        FDm = std::make_unique<Tdm>(FDir.path() + QLatin1Char('/'));
        FDm->Session().sDBName = FName;
        const TResult r =
            FDm->OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(), FRole, StationPassword, FName, {});
        FError = r.Message;
        return r.Ok;
    }
    // Runs statements on the account set as the administrator.
    void AsAdmin(const QStringList &sql) {
        {
            QSqlDatabase db = TTestServer::Connection(QStringLiteral("secrets_admin"), FName);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            for (const QString &s : sql) {
                QSqlQuery q(db);
                QVERIFY2(q.exec(s), qPrintable(q.lastError().text()));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("secrets_admin"));
    }
    bool Ok() const { return FOk; }
    const QString &Error() const { return FError; }
    Tdm &Dm() { return *FDm; }
    const QString &Name() const { return FName; }
    const QString &Role() const { return FRole; }

private:
    QTemporaryDir FDir;
    QString FName;
    QString FRole;
    std::unique_ptr<Tdm> FDm;
    bool FOk = false;
    QString FError;
};

TUserInput Operator(const QString &code, const QString &password, const QString &answer) {
    TUserInput in;
    in.Code = code;
    in.Name = QStringLiteral("张三");
    in.Password1 = in.Password2 = password;
    in.State = TUsers::StateInUse;
    in.WenTi = Birthday;
    in.Daan = answer;
    return in;
}

// The engine's error kind of a statement run on the connection, or None when it succeeded.
TDbErrors::TKind KindOf(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    if (q.exec(sql))
        return TDbErrors::TKind::None;
    return TDbErrors::KindOf(q.lastError().nativeErrorCode(), TDbErrors::EngineText(q.lastError()));
}

} // namespace

class TestServerSecrets : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no test server");
        TPasswordHash::SetIterations(TPasswordHash::MinIterations);
    }

    void workstationReads_data() {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("password") << "SELECT UserPassWord FROM ZlUserInfo" << false;
        QTest::newRow("answer") << "SELECT UserDaan FROM ZlUserInfo" << false;
        QTest::newRow("every column") << "SELECT * FROM ZlUserInfo" << false;
        QTest::newRow("in a condition") << "SELECT UserCode FROM ZlUserInfo WHERE UserPassWord LIKE 'p%'" << false;
        QTest::newRow("the verification helper")
            << "SELECT wms_secrets.matches('pbkdf2-sha256$1000$x$y', 'x')" << false;
        QTest::newRow("take the table over") << "ALTER TABLE ZlUserInfo OWNER TO CURRENT_USER" << false;
        QTest::newRow("the other columns")
            << "SELECT UserCode, UserName, UserNote, UseState, UserWenTi, LoginFails, LastLoginFail FROM ZlUserInfo"
            << true;
        QTest::newRow("the counters written") << "UPDATE ZlUserInfo SET LoginFails=0 WHERE UserCode='admin'" << true;
    }
    // What the shared login may read of the operators, straight on its connection.
    void workstationReads() {
        QFETCH(QString, sql);
        QFETCH(bool, allowed);
        TStationAccount acc;
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TDbErrors::TKind kind = KindOf(acc.Dm().ADOCon(), sql);
        QCOMPARE(kind, allowed ? TDbErrors::TKind::None : TDbErrors::TKind::NoPermission);
    }

    // The account sets' passwords in the registry are no workstation's business either.
    void registryPasswordsRefused() {
        TStationAccount acc;
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("station_registry"));
            db.setHostName(TTestEngines::Host());
            db.setPort(TTestEngines::Port());
            db.setUserName(acc.Role());
            db.setPassword(StationPassword);
            db.setDatabaseName(TAccountStore::RegistryServerDb);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QCOMPARE(KindOf(db, "SELECT DBPwd FROM MultiDBTable"), TDbErrors::TKind::NoPermission);
            QCOMPARE(KindOf(db, "SELECT DBName, DBData, DBNote FROM MultiDBTable"), TDbErrors::TKind::None);
        }
        QSqlDatabase::removeDatabase(QStringLiteral("station_registry"));
    }

    // Everything the login dialog, the recovery, the question change, the password change and the
    // operator dialog do, done by the workstation's login.
    void operatorsLifeAsWorkstation() {
        TStationAccount acc;
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        TLogin login(dm);
        QVERIFY(login.Login("admin", QStringLiteral("超级管理员"), "").Result.Ok);
        QVERIFY2(TUsers::Add(dm, Operator("u1", "Secret", "Mayday")).Ok, "add");
        QCOMPARE(TUsers::List(dm).size(), 2);
        QCOMPARE(TUsers::Find(dm, "U1")->WenTi, Birthday);
        QCOMPARE(login.Operators().size(), 2);

        QVERIFY(login.Login("U1", QStringLiteral("张三"), " Secret ").Result.Ok);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "secret").Result.Message, TLoginText::WrongPassword);

        // The password change: the old one is checked by the server as well.
        QCOMPARE(TUsers::ChangeCurrentPassword(dm, "u1", "Secret", "Secret", "n3w", "n3w").Message,
                 QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
        TPasswordField field = TPasswordField::None;
        const TResult stale = TUsers::ChangeCurrentPassword(dm, "u1", "Secret", "Secret", "x", "x", &field);
        QCOMPARE(stale.Message, QStringLiteral("旧密码不正确。"));
        QCOMPARE(field, TPasswordField::OldPassword);
        QCOMPARE(TUsers::ChangeCurrentPassword(dm, "nobody", "", "", "x", "x").Message,
                 QStringLiteral("修改失败，错误信息：没有此用户信息。"));
        QVERIFY(login.Login("u1", QStringLiteral("张三"), "n3w").Result.Ok);

        // The recovery: question in any case, answer exactly.
        QCOMPARE(login.FindPassword("u1", Birthday, "mayday", "r3c", "r3c").Result.Message, TLoginText::FindFailed);
        QCOMPARE(login.FindPassword("u1", QStringLiteral("我的家乡在那里"), "Mayday", "r3c", "r3c").Result.Message,
                 TLoginText::FindFailed);
        QCOMPARE(login.FindPassword("u1", Birthday, "Mayday", "r3c", "r3c").Result.Message, TLoginText::FindOk);
        QVERIFY(!login.Login("u1", QStringLiteral("张三"), "n3w").Result.Ok);
        QVERIFY(login.Login("u1", QStringLiteral("张三"), "r3c").Result.Ok);

        // The question change needs password, old question and old answer.
        const QString home = QStringLiteral("我的家乡在那里");
        QCOMPARE(login.ChangeQuestion(QStringLiteral("u1)张三"), "n3w", Birthday, "Mayday", home, "Suzhou").Result.Message,
                 TLoginText::QuestionWrong);
        QCOMPARE(login.ChangeQuestion(QStringLiteral("u1)张三"), "r3c", Birthday, "Mayday", home, "Suzhou").Result.Message,
                 TLoginText::QuestionChanged);
        QCOMPARE(login.QuestionOf("u1").value_or(QString()), home);
        QVERIFY(login.FindPassword("u1", home, "Suzhou", "r4", "r4").Result.Ok);

        // The operator dialog: a blank password keeps the stored one, a new one replaces it.
        TUserInput keep = Operator("u1", QString(), QString());
        keep.Name = QStringLiteral("张三丰");
        QVERIFY(TUsers::Change(dm, keep).Ok);
        QVERIFY(login.Login("u1", QStringLiteral("张三丰"), "r4").Result.Ok);
        QVERIFY(TUsers::Change(dm, Operator("u1", "r5", QString())).Ok);
        QVERIFY(login.Login("u1", QStringLiteral("张三"), "r5").Result.Ok);
        QVERIFY(TUsers::Delete(dm, "u1").Ok);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "r5").Result.Message, TLoginText::UnknownCode);
    }

    // The wait after five wrong passwords in a row holds on the server, counted on its rows.
    void wrongPasswordsWaitOnServer() {
        TStationAccount acc;
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QVERIFY(TUsers::Add(acc.Dm(), Operator("u1", "Secret", "Mayday")).Ok);
        QDateTime now(QDate(2026, 5, 6), QTime(9, 0));
        TClock::Set([&now] { return now; });
        TLogin login(acc.Dm());
        for (int i = 0; i < TLoginText::FailsBeforeWait; ++i)
            QCOMPARE(login.Login("u1", QStringLiteral("张三"), "wrong").Result.Message, TLoginText::WrongPassword);
        now = now.addSecs(10);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "Secret").Result.Message,
                 TLoginText::TooManyFails.arg(5).arg(20));
        now = now.addSecs(20);
        QVERIFY(login.Login("u1", QStringLiteral("张三"), "Secret").Result.Ok);
        TQuery q(acc.Dm().ADOCon(), "SELECT LoginFails FROM ZlUserInfo WHERE UserCode='u1'");
        q.Exec();
        QVERIFY(q.Next());
        QCOMPARE(q.Value(0).toInt(), 0);
        TClock::Reset();
    }

    // An account set as an older version prepared it: the workstation's login owns every table,
    // no functions, a password still in plain text. The program names the administrator's
    // command; wmsdb server run by the administrator upgrades it, and the login works.
    void olderAccountSetUpgradedByAdministrator() {
        TStationAccount acc;
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        acc.AsAdmin({"DROP SCHEMA wms_secrets CASCADE",
                     QStringLiteral("ALTER TABLE ZlUserInfo OWNER TO \"%1\"").arg(acc.Role()),
                     "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
                     "VALUES ('u1', 'Zhang', 'Secret', 1, 'q', 'Mayday')"});
        QVERIFY2(acc.Open(), qPrintable(acc.Error()));
        QCOMPARE(KindOf(acc.Dm().ADOCon(), "SELECT UserPassWord FROM ZlUserInfo"), TDbErrors::TKind::None);
        TLogin login(acc.Dm());
        const QString upgrade = TServerSecrets::NotUpgradedText(acc.Name());
        QVERIFY(upgrade.contains(QStringLiteral("wmsdb server --user postgres --account ") + acc.Name()));
        for (const TLoginReply &r : {login.Login("admin", QStringLiteral("超级管理员"), ""),
                                     login.FindPassword("u1", "q", "Mayday", "n", "n"),
                                     login.ChangeQuestion("u1)Zhang", "Secret", "q", "Mayday", "q2", "a2")}) {
            QVERIFY(!r.Result.Ok);
            QCOMPARE(r.Result.Message, upgrade);
            QCOMPARE(r.Caption, TMsgCaption::Error);
        }

        // The workstation's login cannot do the upgrade.
        const QStringList server{"server", "--account", acc.Name(), "--host", TTestEngines::Host(), "--port",
                                 QString::number(TTestEngines::Port())};
        QProcess wmsdb;
        wmsdb.start(QStringLiteral(WMSDB), server + QStringList{"--user", acc.Role(), "--password", StationPassword});
        QVERIFY(wmsdb.waitForFinished(60000));
        QCOMPARE(wmsdb.exitCode(), 1);
        wmsdb.start(QStringLiteral(WMSDB), server + QStringList{"--user", TTestEngines::User(), "--password",
                                                                 TTestEngines::Password()});
        QVERIFY(wmsdb.waitForFinished(60000));
        QVERIFY2(wmsdb.exitCode() == 0, wmsdb.readAllStandardError().constData());

        QVERIFY2(acc.Open(), qPrintable(acc.Error()));
        QCOMPARE(KindOf(acc.Dm().ADOCon(), "SELECT UserPassWord FROM ZlUserInfo"), TDbErrors::TKind::NoPermission);
        TLogin upgraded(acc.Dm());
        QVERIFY(upgraded.Login("admin", QStringLiteral("超级管理员"), "").Result.Ok);
        QVERIFY(upgraded.Login("u1", "Zhang", "Secret").Result.Ok);
        QVERIFY(!upgraded.Login("u1", "Zhang", "secret").Result.Ok);
        QVERIFY(upgraded.FindPassword("u1", "Q", "Mayday", "n3w", "n3w").Result.Ok);
        QVERIFY(upgraded.Login("u1", "Zhang", "n3w").Result.Ok);
    }
};

QTEST_GUILESS_MAIN(TestServerSecrets)
#include "tst_ServerSecrets.moc"
