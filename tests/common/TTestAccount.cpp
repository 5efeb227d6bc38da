/*
 * Sets up the fixtures the core suites share: which engines to test, taken from the environment,
 * and throwaway account sets on the file database or on a test PostgreSQL server. TTestAccount
 * creates its database, builds the tables, opens the set through a Tdm and can fill it with demo
 * data. Its destructor closes the module before it drops the server database. The TTestServer
 * helpers open short-lived named connections and remove each one once its handle is gone. Queued
 * lines up workstation threads behind a row lock that a separate session holds.
 */
#include "TTestAccount.h"
#include "datastore/TPasswordHash.h"
#include <vector>
#include <thread>
#include <QThread>

#include "shell/TAccountStore.h"
#include "tools/TDemoData.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"

#include <QAtomicInt>
#include <QCryptographicHash>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include "shell/Tdm.h"

namespace TTestEngines {

QString Host() { return qEnvironmentVariable("WMS_TEST_PGHOST", QStringLiteral("127.0.0.1")); }
// qEnvironmentVariableIntValue gives 0 when the variable is unset or not a number, so a missing
// port means no server, which ServerAvailable relies on.
int Port() { return qEnvironmentVariableIntValue("WMS_TEST_PGPORT"); }
QString User() { return qEnvironmentVariable("WMS_TEST_PGUSER", QStringLiteral("postgres")); }
QString Password() { return qEnvironmentVariable("WMS_TEST_PGPASSWORD"); }
bool ServerAvailable() { return Port() > 0; }

// The file engine always comes first, and the server is added only when a port was given; e.g.
// WMS_TEST_PGPORT=5433 yields {"sqlite","pg"}.
QStringList Available() {
    QStringList e{QStringLiteral("sqlite")};
    if (ServerAvailable())
        e << QStringLiteral("pg");
    return e;
}

void AddRows() {
    QTest::addColumn<QString>("engine");
    for (const QString &e : Available())
        QTest::newRow(qPrintable(e)) << e;
}

} // namespace TTestEngines

namespace TTestServer {

// addDatabase registers the name process-wide; every copy of the handle must be gone before
// removeDatabase on that name, which is why callers here keep handles in inner blocks.
QSqlDatabase Connection(const QString &connectionName, const QString &database) {
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.setHostName(TTestEngines::Host());
    db.setPort(TTestEngines::Port());
    db.setUserName(TTestEngines::User());
    db.setPassword(TTestEngines::Password());
    db.setDatabaseName(database);
    return db;
}

namespace {
// Connects to the "postgres" database, since PostgreSQL neither creates nor drops a database from
// a session connected to it. The counter makes names unique (wms_test_admin_0, then _1), so
// overlapping calls do not replace each other's connection. On a failed open, error gets the
// driver's text and work never runs.
template <typename F> bool WithAdmin(F work, QString *error) {
    static QAtomicInt n;
    const QString conn = QStringLiteral("wms_test_admin_%1").arg(n.fetchAndAddOrdered(1));
    bool ok = true;
    {
        QSqlDatabase db = Connection(conn, QStringLiteral("postgres"));
        if (!db.open()) {
            ok = false;
            if (error)
                *error = db.lastError().text();
        } else {
            ok = work(db, error);
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return ok;
}
} // namespace

bool CreateDatabase(const QString &name, QString *error) {
    return WithAdmin(
        [&name](QSqlDatabase &db, QString *err) {
            QSqlQuery q(db);
            // template0 lets the new database take UTF8 whatever the encoding of the usual
            // template.
            if (!q.exec(QStringLiteral("CREATE DATABASE \"%1\" ENCODING 'UTF8' TEMPLATE template0").arg(name))) {
                if (err)
                    *err = q.lastError().text();
                return false;
            }
            return true;
        },
        error);
}

void DropDatabase(const QString &name) {
    WithAdmin(
        [&name](QSqlDatabase &db, QString *) {
            QSqlQuery q(db);
            // FORCE ends sessions still connected, so leftover workstations do not block the drop;
            // IF EXISTS keeps a drop after a failed creation quiet, and the result is not checked.
            return q.exec(QStringLiteral("DROP DATABASE IF EXISTS \"%1\" WITH (FORCE)").arg(name));
        },
        nullptr);
}

void DropRole(const QString &role) {
    // Its rights on the registry go before the role itself.
    for (const char *db : {"MutilDB", "postgres"}) {
        // DROP OWNED BY acts only in the connected database, so it runs in each; the role goes on
        // the second pass, after both, and failures are ignored.
        const QString conn = QStringLiteral("drop_role_%1").arg(QLatin1String(db));
        {
            QSqlDatabase admin = Connection(conn, QLatin1String(db));
            if (admin.open()) {
                QSqlQuery(admin).exec(QStringLiteral("DROP OWNED BY \"%1\"").arg(role));
                if (QLatin1String(db) == QLatin1String("postgres"))
                    QSqlQuery(admin).exec(QStringLiteral("DROP ROLE \"%1\"").arg(role));
            }
        }
        QSqlDatabase::removeDatabase(conn);
    }
}

QList<TResult> Queued(TTestAccount &acc, const QString &lockSql, const QList<TStationJob> &jobs, int *waited) {
    const QString lockName = "queue_lock";
    {
        // The handle dies at the block's end, but the named connection keeps its open transaction
        // and lock until the release below; if the lock cannot be taken the process stops.
        QSqlDatabase lock = Connection(lockName, acc.DbName());
        if (!lock.open() || !lock.transaction() || !QSqlQuery(lock).exec(lockSql))
            qFatal("cannot take the lock: %s", qPrintable(lock.lastError().text()));
    }
    // Counts every session of this database waiting on a lock, the queued jobs included.
    auto waiting = [&] {
        return acc.Scalar("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=current_database() AND "
                        "wait_event_type='Lock'")
            .toInt();
    };
    // Sized before any thread starts, so each thread writes only its own slot and nothing resizes
    // meanwhile.
    QList<TResult> results(jobs.size());
    std::vector<std::unique_ptr<Tdm>> dms;
    std::vector<std::thread> threads;
    *waited = 0;
    for (int j = 0; j < jobs.size(); ++j) {
        // dms owns each job's Tdm, so the pointer handed to the thread stays valid until the
        // joins.
        dms.push_back(std::make_unique<Tdm>(acc.AppPath()));
        threads.emplace_back([&, j, dm = dms.back().get()] {
            // The connection belongs to the thread that opens it.
            const TResult open = dm->OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(),
                                                        TTestEngines::User(), TTestEngines::Password(),
                                                        acc.DbName());
            // A failed open becomes the job's result and the job is not run.
            results[j] = open ? jobs[j](*dm) : open;
            dm->Close();
        });
        // Starts the next job only once j+1 sessions wait, so job j queues ahead of job j+1; it
        // gives up after 500 polls of 20 ms (about ten seconds), and waited keeps the last count
        // seen.
        for (int i = 0; i < 500 && (*waited = waiting()) < j + 1; ++i)
            QThread::msleep(20);
    }
    {
        // false fetches the registered connection without reopening it; the commit lets the server
        // grant the lock to the jobs in turn.
        QSqlDatabase lock = QSqlDatabase::database(lockName, false);
        lock.commit();
        lock.close();
    }
    QSqlDatabase::removeDatabase(lockName);
    // Joining before the release would leave the jobs waiting on the lock forever.
    for (std::thread &t : threads)
        t.join();
    return results;
}

} // namespace TTestServer

// Every early return leaves FOk false with the reason in FError; only a run to the end sets it.
TTestAccount::TTestAccount(const QString &engine, bool demo) : FEngine(engine) {
    ResetGlobals();
    ResetSession();
    // Operators the suites add are hashed with the least count, to keep the suites quick.
    TPasswordHash::SetIterations(TPasswordHash::MinIterations);
    static QAtomicInt counter;
    QDir(FDir.path()).mkpath(QStringLiteral("data"));
    TGlobals &g = Glob();
    if (IsServer()) {
        // Process id plus counter give distinct names, e.g. wmstest_4211_0 then wmstest_4211_1,
        // across parallel test processes and several accounts in one suite.
        FDbName = QStringLiteral("wmstest_%1_%2").arg(QCoreApplication::applicationPid()).arg(counter.fetchAndAddOrdered(1));
        if (!TTestServer::CreateDatabase(FDbName, &FError))
            return;
        // The ini in the program folder carries the server's address and login, so a data module
        // started on AppPath() finds this server.
        TIniFile ini(AppPath() + QStringLiteral("SysSet.ini"));
        ini.WriteString("SysSet", "DBType", "929");
        ini.WriteString("Servercfg", "ServerIP", TTestEngines::Host());
        ini.WriteString("Servercfg", "ServerPort", QString::number(TTestEngines::Port()));
        ini.WriteString("Servercfg", "LoginNetName", TTestEngines::User());
        ini.WriteString("Servercfg", "PWD", TTestEngines::Password());
        g.iDBType = DBTypeServer;
        Tdm creator(AppPath());
        // A raw connection makes the tables; the data module then opens the finished account set.
        {
            const QString conn = QStringLiteral("wms_test_create");
            {
                QSqlDatabase db = TTestServer::Connection(conn, FDbName);
                if (!db.open()) {
                    FError = db.lastError().text();
                } else {
                    try {
                        TSchema::CreateAccountSet(db, TDialect(TDBEngine::PostgreSQL));
                    } catch (const TDbError &e) {
                        FError = e.Text();
                    }
                    db.close();
                }
            }
            QSqlDatabase::removeDatabase(conn);
        }
        if (!FError.isEmpty())
            return;
    } else {
        FDbName = QStringLiteral("测试账套");
        g.iDBType = DBTypeAccess;
        TResult r = TAccountStore::WriteTemplate(AppPath() + QStringLiteral("data/") + FDbName + QStringLiteral(".MDB"));
        if (!r) {
            FError = r.Message;
            return;
        }
    }
    FDm = std::make_unique<Tdm>(AppPath());
    // The session's database name must be set before DataModuleCreate opens that account set.
    FDm->Session().sDBName = FDbName;
    TResult r = FDm->DataModuleCreate();
    if (!r) {
        FError = r.Message;
        return;
    }
    if (demo) {
        try {
            TDemoData::Fill(*FDm);
        } catch (const TDbError &e) {
            FError = e.Text();
            return;
        }
    }
    FOk = true;
}

TTestAccount::~TTestAccount() {
    if (FDm)
        FDm->Close();
    FDm.reset();
    // FDbName is set before creation is tried, so a failed creation also gets a DROP ... IF
    // EXISTS.
    if (IsServer() && !FDbName.isEmpty())
        TTestServer::DropDatabase(FDbName);
}

void TTestAccount::RefuseWrites(const QString &table) {
    const QSqlDatabase db = FDm->ADOCon();
    if (IsServer()) {
        TQuery::ExecText(db, QStringLiteral("CREATE OR REPLACE FUNCTION wms_refuse() RETURNS trigger AS "
                                            "'BEGIN RAISE EXCEPTION ''writes refused by the test''; END' "
                                            "LANGUAGE plpgsql"));
        TQuery::ExecText(db, QStringLiteral("CREATE TRIGGER wms_refuse_%1 BEFORE INSERT OR UPDATE ON %1 "
                                            "FOR EACH ROW EXECUTE FUNCTION wms_refuse()")
                                 .arg(table));
    } else {
        // One trigger per operation (wms_refuse_<table>_INSERT and _UPDATE), each aborting the
        // statement; deletes still go through.
        for (const char *op : {"INSERT", "UPDATE"})
            TQuery::ExecText(db, QStringLiteral("CREATE TRIGGER wms_refuse_%1_%2 BEFORE %2 ON %1 BEGIN "
                                                "SELECT RAISE(ABORT, 'writes refused by the test'); END")
                                     .arg(table, QLatin1String(op)));
    }
}

QVariant TTestAccount::Scalar(const QString &sql) {
    TQuery q(FDm->ADOCon(), sql);
    q.Exec();
    // No row gives an invalid QVariant.
    return q.Next() ? q.Value(0) : QVariant();
}

// Reads the whole file at once; an unreadable file gives an empty array, which no real hash
// equals.
QByteArray FileHash(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}
