// The files of the program folder and the preparation of a server for the network set-up.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "shell/TAccountSets.h"
#include "shell/TAccountStore.h"
#include "tools/TDemoData.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Exercises TAccountStore on both storage kinds: building a program folder for the desktop
// database and preparing an account set on a server. Each is called twice to show that a second
// call keeps what the first one left.
class TestAccountStore : public QObject {
    Q_OBJECT
private slots:
    // Builds a program folder inside a temporary directory and checks what the build writes. It
    // then changes the company name in the default account set, removes the template file and
    // builds again. The name change must survive, and the template must be back.
    void assembleNeverOverwritesData() {
        QTemporaryDir dir;
        const QString prog = dir.path() + "/program";
        TResult r = TAccountStore::AssembleProgramDir(prog, TDemoData::Fill);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        // Each of the seven subfolders must exist after a single build.
        for (const char *sub : {"data", "Backup", "GridDB", "Reports", "nav", "Excel", "help"})
            QVERIFY(QDir(prog).exists(QLatin1String(sub)));
        // The build creates no settings file, so the desktop registry below must be found from the
        // folder alone.
        QVERIFY(!QFile::exists(prog + "/SysSet.ini"));
        const QString account = prog + QStringLiteral("/data/默认账套.MDB");
        // The default account set opens, holds the demo company and is registered.
        {
            // Globals and the session are reset before each Tdm is made, so state left by earlier
            // tests cannot change how the account file opens.
            ResetGlobals();
            ResetSession();
            Tdm dm(prog);
            QVERIFY(dm.OpenAccountFile(account).Ok);
            TQuery q(dm.ADOCon(), "SELECT COUNT(*) FROM ZlSpInfo");
            q.Exec();
            // More than five goods rows shows that the demo fill ran on the new file, not just the
            // empty tables.
            QVERIFY(q.Next() && q.Value(0).toInt() > 5);
            // A change of the user's data...
            TQuery::ExecText(dm.ADOCon(), "UPDATE ZlCompany SET CompanyName='我的公司'");
        }
        {
            // The desktop registry of the folder must list exactly one account set, the default
            // one, with its name in column 0.
            TAccountSets sets(prog + "/", DBTypeAccess);
            QVERIFY(sets.Connect().Ok);
            TAccountSets::TListing listing;
            QVERIFY(sets.List(listing).Ok);
            QCOMPARE(listing.Rows.size(), 1);
            QCOMPARE(listing.Rows[0].value(0), QStringLiteral("默认账套"));
        }
        // ...survives the next build, while the template is written anew.
        QFile::remove(prog + "/data/diVezi.MDB");
        // The template was removed just before this call, so its return proves the second build
        // writes it again. The account file opened next still carries the changed name.
        QVERIFY(TAccountStore::AssembleProgramDir(prog, TDemoData::Fill).Ok);
        QVERIFY(QFile::exists(prog + "/data/diVezi.MDB"));
        Tdm dm(prog);
        QVERIFY(dm.OpenAccountFile(account).Ok);
        TQuery q(dm.ADOCon(), "SELECT CompanyName FROM ZlCompany");
        q.Exec();
        QVERIFY(q.Next());
        QCOMPARE(q.Value(0).toString(), QStringLiteral("我的公司"));
    }

    // Skipped when no server is reachable. The account name carries the process id so that
    // repeated or parallel runs do not collide. The database is dropped at the end only when every
    // check before it passes.
    void prepareServer() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no PostgreSQL server for the tests");
        // The fifth member of the login is left empty.
        TAccountStore::TServerLogin login{
            TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(), TTestEngines::Password(), {}};
        const QString account = QStringLiteral("测试网络账套_%1").arg(QCoreApplication::applicationPid());
        TResult r = TAccountStore::PrepareServer(login, account, QStringLiteral("说明"), TDemoData::Fill);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        // A second run leaves the existing account set alone and says it is prepared.
        r = TAccountStore::PrepareServer(login, account, QString(), {});
        // The second call has an empty description and no fill function, so it can only succeed by
        // finding the set made by the first call.
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QVERIFY(r.Message.contains(QStringLiteral("已经准备好了")));
        ResetGlobals();
        ResetSession();
        {
            // Opens the new database directly and expects stock rows, which only the demo fill
            // writes.
            Tdm dm(QDir::tempPath());
            QVERIFY(dm.OpenServerDatabase(login.Host, login.Port, login.User, login.Password, account).Ok);
            TQuery q(dm.ADOCon(), "SELECT COUNT(*) FROM StockInfo");
            q.Exec();
            QVERIFY(q.Next() && q.Value(0).toInt() > 0);
        }
        // The registry on the server lists it.
        QTemporaryDir app;
        QFile ini(app.path() + "/SysSet.ini");
        QVERIFY(ini.open(QIODevice::WriteOnly));
        // The [Servercfg] keys point TAccountSets at the same server as the login. The two-string
        // arg fills %3 with the user and %4 with the password in one call.
        ini.write(QStringLiteral("[Servercfg]\nServerIP=%1\nServerPort=%2\nLoginNetName=%3\nPWD=%4\n")
                      .arg(login.Host)
                      .arg(login.Port)
                      .arg(login.User, login.Password)
                      .toUtf8());
        ini.close();
        {
            // With DBTypeServer the registry is read from the server named in SysSet.ini, and the
            // new set must appear among its names.
            TAccountSets sets(app.path() + "/", DBTypeServer);
            QVERIFY(sets.Connect().Ok);
            TAccountSets::TListing listing;
            QVERIFY(sets.List(listing).Ok);
            QStringList names;
            for (const QStringList &row : listing.Rows)
                names << row.value(0);
            QVERIFY(names.contains(account));
        }
        // Removes the test database so that the server keeps no trace of the run.
        TTestServer::DropDatabase(account);
    }
};

QTEST_GUILESS_MAIN(TestAccountStore)
#include "tst_AccountStore.moc"
