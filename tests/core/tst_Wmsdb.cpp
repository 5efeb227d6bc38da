// The admin command line on a file account set and on the server: its bills move stock exactly
// as the window's store does, and its maintenance commands keep their promises.
#include "TTestAccount.h"
#include "bills/TBillJson.h"
#include "bills/TBillStore.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"

#include "datastore/TDbErrors.h"
#include "shell/TAccountSets.h"

#include <QCoreApplication>
#include <QDir>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTest>

namespace {

struct TRun {
    int Exit = -1;
    QString Out;
    QString Err;
};

TRun Run(const QStringList &args) {
    QProcess p;
    p.start(QStringLiteral(WMSDB), args);
    p.waitForFinished(60000);
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()).trimmed(),
            QString::fromUtf8(p.readAllStandardError()).trimmed()};
}

QStringList ServerArgs(const QString &user = TTestEngines::User(), const QString &password = TTestEngines::Password()) {
    return {"--host", TTestEngines::Host(), "--port", QString::number(TTestEngines::Port()), "--user", user,
            "--password", password};
}

// wmsdb on the test's account set, with the given arguments.
TRun Wmsdb(TTestAccount &acc, QStringList args) {
    args << "--program" << acc.AppPath() << "--account" << acc.DbName();
    if (acc.IsServer())
        args << "--server" << ServerArgs();
    return Run(args);
}

// An account set that wmsdb itself prepares on the test server, dropped at the end, with the
// workstations' role when one is named.
struct TServerAccount {
    QString Name = QStringLiteral("脚本账套_%1_%2").arg(QCoreApplication::applicationPid()).arg(Counter()++);
    QString Role;
    QTemporaryDir Program;
    static int &Counter() {
        static int n = 0;
        return n;
    }
    TRun Server(QStringList args, const QStringList &login = ServerArgs()) const {
        return Run(QStringList{"server", "--account", Name} + login + args);
    }
    // A bill command through the server account set as the given login.
    TRun Bill(const QStringList &args, const QStringList &login) const {
        return Run(QStringList{"bill"} + args + QStringList{"--program", Program.path(), "--account", Name, "--server"} + login);
    }
    ~TServerAccount() {
        TTestServer::DropDatabase(Name);
        if (Role.isEmpty())
            return;
        TTestServer::DropRole(Role);
    }
};

// Every stock row as "warehouse|goods|count|cost quantity|money".
QStringList Stock(TTestAccount &acc) {
    QStringList rows;
    TQuery q(acc.Dm().ADOCon(), "SELECT StockID, SpCode, SpCount, SpCosQty, SpMoney FROM StockInfo ORDER BY StockID, SpCode");
    q.Exec();
    while (q.Next())
        rows << QStringList{q.Text("StockID"), q.Text("SpCode"), q.Dec("SpCount").ToSqlText(), q.Dec("SpCosQty").ToSqlText(),
                            q.Dec("SpMoney").ToSqlText()}
                    .join('|');
    return rows;
}

const QByteArray BillJson = R"({"type": "CKJH", "handler": "张伟", "partner": "GY001", "warehouse": "2", "note": "命令行",
    "lines": [{"SpCode": "DD001", "SpQty": "3", "SpPrice": "12.35"}, {"SpCode": "JG001", "数量": 2.5}]})";

} // namespace

class TestWmsdb : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    void billLifeMovesStockAsTheWindowDoes() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount window(engine, true);
        QVERIFY2(window.Ok(), qPrintable(window.Error()));
        // The window's way: the store saves the same draft and audits it.
        const QJsonObject bill = QJsonDocument::fromJson(BillJson).object();
        const TBillTypeInfo *type = TBillJson::TypeOf(bill, nullptr);
        QVERIFY(type);
        TBillDraft draft;
        QVERIFY(TBillJson::ToDraft(window.Dm(), *type, bill, draft));
        TBillStore store(window.Dm(), *type);
        const TSaveResult saved = store.SaveNew(draft);
        QVERIFY2(saved, qPrintable(saved.Result.Message));
        QVERIFY(store.Audit(saved.Code, TAuditSource::Register));
        const QStringList windowStock = Stock(window);

        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QStringList before = Stock(acc);
        QFile json(acc.AppPath() + "bill.json");
        QVERIFY(json.open(QIODevice::WriteOnly) && json.write(BillJson) > 0);
        json.close();
        TRun r = Wmsdb(acc, {"bill", "save", json.fileName()});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        const QString code = r.Out;
        QVERIFY(code.startsWith("JH."));
        QCOMPARE(Stock(acc), before); // a draft moves nothing

        r = Wmsdb(acc, {"bill", "audit", code});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(r.Out, QStringLiteral("单据审核成功。"));
        QCOMPARE(Stock(acc), windowStock);

        r = Wmsdb(acc, {"bill", "delete", code});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Err, QStringLiteral("wmsdb: ") + type->Msg.DeleteAudited);
        r = Wmsdb(acc, {"bill", "show", code});
        QCOMPARE(r.Exit, 0);
        const QJsonObject shown = QJsonDocument::fromJson(r.Out.toUtf8()).object();
        QCOMPARE(shown.value("audited").toBool(), true);
        // 3 x 12.35 as given, 2.5 at the goods' purchase price 15 as the goods pick fills it.
        QCOMPARE(shown.value("total").toString(), TDecimal::Parse("74.55")->ToSqlText());

        QCOMPARE(Wmsdb(acc, {"bill", "unaudit", code}).Exit, 0);
        QCOMPARE(Stock(acc), before);
        r = Wmsdb(acc, {"bill", "delete", code});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + code + "'").toInt(), 0);
        r = Wmsdb(acc, {"bill", "audit", code});
        QCOMPARE(r.Exit, 1);
    }

    // What a script that sets up the server relies on: a second run is no failure, a rebuild
    // never pulls the account set from under working workstations unless told to.
    void serverForScripts() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no test server");
        TServerAccount acc;
        TRun r = acc.Server({"--demo"});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        r = acc.Server({});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QVERIFY2(r.Out.contains(QStringLiteral("已经准备好了")) && r.Out.contains("--replace"),
                 qPrintable(r.Out));
        QCOMPARE(acc.Server({"--force"}).Exit, 2);

        // A workstation is working on it.
        Tdm station(acc.Program.path());
        QVERIFY(station.OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(),
                                           TTestEngines::Password(), acc.Name));
        auto goods = [&station] {
            TQuery q(station.ADOCon(), "SELECT COUNT(*) FROM ZlSpInfo");
            q.Exec();
            return q.Next() ? q.Value(0).toInt() : -1;
        };
        const int demoGoods = goods();
        QVERIFY(demoGoods > 0);
        r = acc.Server({"--replace"});
        QCOMPARE(r.Exit, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("正在使用中")) && r.Err.contains("--force"), qPrintable(r.Err));
        QCOMPARE(goods(), demoGoods);
        // Forced: the workstation's session ends, and its next statement finds the new account set.
        r = acc.Server({"--replace", "--force"});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QCOMPARE(goods(), 0);
        station.Close();

        // A database of that name that is no account set is not taken for one.
        TServerAccount other;
        QString error;
        QVERIFY2(TTestServer::CreateDatabase(other.Name, &error), qPrintable(error));
        r = other.Server({});
        QCOMPARE(r.Exit, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("不是本软件的账套")), qPrintable(r.Err));
    }

    // The workstations' own login: it uses everything a workstation needs and prepares nothing.
    void workstationRole() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no test server");
        TServerAccount acc;
        acc.Role = QStringLiteral("wms_station_%1").arg(QCoreApplication::applicationPid());
        const QString password = QStringLiteral("站'点\\密码");
        QCOMPARE(acc.Server({"--create-role", acc.Role}).Exit, 1); // a new login needs a password
        TRun r = acc.Server({"--demo", "--create-role", acc.Role, "--role-password", password});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        QVERIFY(r.Out.contains(acc.Role));
        // Once more with the role: still prepared, nothing changed.
        r = acc.Server({"--create-role", acc.Role});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        // Prepared before goods kept units: the administrator's run without a login named makes
        // the units' and partner prices' tables and gives them to the workstations' login.
        {
            QSqlDatabase admin = TTestServer::Connection("older_admin", acc.Name);
            QVERIFY(admin.open());
            QSqlQuery q(admin);
            QVERIFY(q.exec("DROP TABLE ZlSpUnit") && q.exec("DROP TABLE ZlCusPrice"));
            admin.close();
        }
        QSqlDatabase::removeDatabase("older_admin");
        r = acc.Server({});
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "station_units");
            db.setHostName(TTestEngines::Host());
            db.setPort(TTestEngines::Port());
            db.setUserName(acc.Role);
            db.setPassword(password);
            db.setDatabaseName(acc.Name);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY2(q.exec("INSERT INTO ZlSpUnit (SpCode, UnitName, UnitRate) VALUES ('X1', '箱', 24)"),
                     qPrintable(q.lastError().text()));
            QVERIFY2(q.exec("DELETE FROM ZlCusPrice"), qPrintable(q.lastError().text()));
            db.close();
        }
        QSqlDatabase::removeDatabase("station_units");

        const QStringList station = ServerArgs(acc.Role, password);
        QFile json(acc.Program.path() + "/bill.json");
        QVERIFY(json.open(QIODevice::WriteOnly) && json.write(BillJson) > 0);
        json.close();
        r = acc.Bill({"save", json.fileName()}, station);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        r = acc.Bill({"audit", r.Out}, station);
        QVERIFY2(r.Exit == 0, qPrintable(r.Err));
        // The operation log of those changes: the workstations' login adds entries and reads them,
        // but can neither change nor remove one.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "station_log");
            db.setHostName(TTestEngines::Host());
            db.setPort(TTestEngines::Port());
            db.setUserName(acc.Role);
            db.setPassword(password);
            db.setDatabaseName(acc.Name);
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(q.exec(QStringLiteral("SELECT COUNT(*) FROM ZlOpLog WHERE LogKind IN ('新增', '审核') AND "
                                          "TableName = 'CKJH'")) &&
                    q.next());
            QCOMPARE(q.value(0).toInt(), 2);
            QVERIFY2(q.exec(QStringLiteral("INSERT INTO ZlOpLog (LogTime, UserCode, LogKind) VALUES (CURRENT_TIMESTAMP, "
                                           "'admin', '登录')")),
                     qPrintable(q.lastError().text()));
            for (const char *sql : {"UPDATE ZlOpLog SET LogText = 'x'", "DELETE FROM ZlOpLog", "TRUNCATE ZlOpLog",
                                    "DROP TABLE ZlOpLog"}) {
                QVERIFY2(!q.exec(QString::fromLatin1(sql)), sql);
                QCOMPARE(TDbErrors::KindOf(q.lastError().nativeErrorCode(), TDbErrors::EngineText(q.lastError())),
                         TDbErrors::TKind::NoPermission);
            }
            db.close();
        }
        QSqlDatabase::removeDatabase("station_log");

        // The registry, as the account-set form reads it with the workstation's SysSet.ini.
        TIniFile ini(acc.Program.path() + "/SysSet.ini");
        ini.WriteString("Servercfg", "ServerIP", TTestEngines::Host());
        ini.WriteString("Servercfg", "ServerPort", QString::number(TTestEngines::Port()));
        ini.WriteString("Servercfg", "LoginNetName", acc.Role);
        ini.WriteString("Servercfg", "PWD", password);
        {
            TAccountSets sets(acc.Program.path(), DBTypeServer);
            const TResult c = sets.Connect();
            QVERIFY2(c.Ok, qPrintable(c.Message));
            TAccountSets::TListing listing;
            QVERIFY(sets.List(listing).Ok);
            bool listed = false;
            for (const QStringList &row : listing.Rows)
                listed = listed || row.value(0) == acc.Name;
            QVERIFY(listed);
        }

        // Prepares nothing: no new account set, no rebuild, no superuser by another name.
        TServerAccount second;
        r = second.Server({}, station);
        QCOMPARE(r.Exit, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("没有建立数据库的权限")), qPrintable(r.Err));
        r = acc.Server({"--replace"}, station);
        QCOMPARE(r.Exit, 1);
        r = acc.Bill({"show", "JH.none"}, station); // the account set is still there
        QVERIFY2(r.Err.contains(QStringLiteral("找不到单据“JH.none”")), qPrintable(r.Err));
        // Nor can it drop the account set by hand.
        {
            QSqlDatabase db = QSqlDatabase::addDatabase("QPSQL", "as_station");
            db.setHostName(TTestEngines::Host());
            db.setPort(TTestEngines::Port());
            db.setUserName(acc.Role);
            db.setPassword(password);
            db.setDatabaseName("postgres");
            QVERIFY(db.open());
            QSqlQuery q(db);
            QVERIFY(!q.exec(QStringLiteral("DROP DATABASE \"%1\"").arg(acc.Name)));
            QCOMPARE(TDbErrors::KindOf(q.lastError().nativeErrorCode(), TDbErrors::EngineText(q.lastError())),
                     TDbErrors::TKind::NoPermission);
            db.close();
        }
        QSqlDatabase::removeDatabase("as_station");
        r = acc.Server({"--create-role", TTestEngines::User()});
        QCOMPARE(r.Exit, 1);
        QVERIFY2(r.Err.contains(QStringLiteral("不能作为工作站的登录")), qPrintable(r.Err));
    }

    // Encryption settings the connection cannot use are refused by name before any server is asked.
    void encryptionRefused_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("err");
        const QString unknown =
            QStringLiteral("加密方式 SSLMode=“verify-ca”无效，只能是 disable（不加密）、prefer（尽量加密）、"
                           "require（必须加密）或 verify-full（加密并验证服务器）。");
        const QString semicolon =
            QStringLiteral("CA证书文件“/srv/a;b/ca.crt”的路径中有分号（;），数据库驱动不能使用这样的"
                           "路径。请把证书文件放到路径中没有分号的文件夹中。");
        const QString failed = QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。\n");
        QTest::newRow("server, unknown mode") << QStringList{"server", "--sslmode", "verify-ca"} << unknown;
        QTest::newRow("server, semicolon in the CA file")
            << QStringList{"server", "--sslmode", "verify-full", "--sslrootcert", "/srv/a;b/ca.crt"}
            << semicolon;
        QTest::newRow("account set, unknown mode")
            << QStringList{"recount", "--server", "--sslmode", "verify-ca"} << failed + unknown;
    }
    void encryptionRefused() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != QLatin1String("sqlite"))
            QSKIP("no server is asked: once is enough");
        QFETCH(QStringList, args);
        QFETCH(QString, err);
        QTemporaryDir program;
        const TRun r = Run(args + QStringList{"--program", program.path(), "--host", "127.0.0.1", "--port",
                                              "1", "--user", "postgres", "--password", "pw"});
        QCOMPARE(r.Exit, 1);
        QCOMPARE(r.Err, QStringLiteral("wmsdb: ") + err);
    }

    // A refusal names what it refers to: the mistaken word (before the usage), the account set's
    // file, the bill's code, the backup's file; a backup made names its file.
    void messagesNameTheirSubject_data() {
        QTest::addColumn<QStringList>("args"); // "<dir>" is the program folder
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("said"); // in stderr, or in stdout on success
        QTest::addColumn<bool>("fileOnly");
        QTest::newRow("unknown command") << QStringList{"frobnicate"} << 2 << "没有命令“frobnicate”" << false;
        QTest::newRow("words missing") << QStringList{"backup"} << 2 << "命令 backup 的参数个数不对" << false;
        QTest::newRow("unknown bill command")
            << QStringList{"bill", "post", "JH.1"} << 2 << "没有单据命令“post”" << false;
        QTest::newRow("bill not found") << QStringList{"bill", "show", "JH.20250101-99999"} << 1
                                        << "找不到单据“JH.20250101-99999”" << false;
        QTest::newRow("audit of no bill") << QStringList{"bill", "audit", "JH.20250101-99999"} << 1
                                          << "找不到单据“JH.20250101-99999”" << false;
        QTest::newRow("backup made") << QStringList{"backup", "<dir>Backup/made"} << 0
                                     << "备份文件：<dir>Backup/made.mdb" << true;
        QTest::newRow("backup over a file") << QStringList{"backup", "<dir>Backup/kept.mdb"} << 1
                                            << "文件 <dir>Backup/kept.mdb 已经存在" << true;
        QTest::newRow("backup into no folder")
            << QStringList{"backup", "<dir>nowhere/x"} << 1 << "文件夹 <dir>nowhere 不存在" << true;
        QTest::newRow("no such account set") << QStringList{"recount", "--account", "没有的账套"} << 1
                                             << "账套文件 <dir>data/没有的账套.MDB 不存在" << true;
    }
    void messagesNameTheirSubject() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QStringList, args);
        QFETCH(int, exit);
        QFETCH(QString, said);
        QFETCH(bool, fileOnly);
        if (fileOnly && engine != QLatin1String("sqlite"))
            QSKIP("the account-set file only");
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QDir(acc.AppPath()).mkpath("Backup");
        QFile kept(acc.AppPath() + "Backup/kept.mdb");
        QVERIFY(kept.open(QIODevice::WriteOnly));
        kept.close();
        const QString dir = QDir(acc.AppPath()).absolutePath() + '/';
        args.replaceInStrings("<dir>", dir);
        said.replace("<dir>", dir);
        // The account named last wins: the test's own unless the row names another.
        TRun r = args.contains("--account") ? Run(args + QStringList{"--program", acc.AppPath()})
                                            : Wmsdb(acc, args);
        QCOMPARE(r.Exit, exit);
        QVERIFY2((exit == 0 ? r.Out : r.Err).contains(said), qPrintable(r.Out + " | " + r.Err));
        if (exit == 2)
            QVERIFY2(r.Out.contains("bill save"), qPrintable(r.Out)); // the usage follows the mistake
    }

    void refusalsAndUse() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        QDir(acc.AppPath()).mkpath("Backup");
        const QString target = acc.AppPath() + "Backup/cli";
        TRun r = Wmsdb(acc, {"backup", target});
        if (acc.IsServer()) {
            QCOMPARE(r.Exit, 1);
            QCOMPARE(r.Err, QStringLiteral("wmsdb: 提示：网络版请联系管理员在服务器端的帐套管理程序中备份帐套信息。"));
        } else {
            QCOMPARE(r.Exit, 0);
            QVERIFY(QFile::exists(target + ".mdb"));
            QCOMPARE(Wmsdb(acc, {"backup", target}).Exit, 1); // never over an existing file
            r = Wmsdb(acc, {"restore", target + ".mdb"});
            QCOMPARE(r.Exit, 1); // not without --yes
        }
        QCOMPARE(Wmsdb(acc, {"bill", "save", acc.AppPath() + "none.json"}).Exit, 1);
        QCOMPARE(Wmsdb(acc, {"frobnicate"}).Exit, 2);
        r = Wmsdb(acc, {"--help"});
        QCOMPARE(r.Exit, 0);
        QVERIFY(r.Out.contains("bill save"));
    }
};

QTEST_GUILESS_MAIN(TestWmsdb)
#include "tst_Wmsdb.moc"
