#pragma once

#include "shell/Tdm.h"

#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The engines the core suites run on: the file database always, the server when the test
// script has started a throwaway cluster (WMS_TEST_PGPORT and friends in the environment).
namespace TTestEngines {
QStringList Available();
bool ServerAvailable();
// For initTestCase_data(): a global column "engine" with one row per available engine.
void AddRows();
QString Host();
int Port();
QString User();
QString Password();
} // namespace TTestEngines

// A fresh account set in a temporary program folder, open through a data module, on the engine
// named ("sqlite" or "pg"). Globals are reset and set for it. The server database is dropped
// when the object goes.
class TTestAccount {
public:
    explicit TTestAccount(const QString &engine, bool demo = false);
    ~TTestAccount();

    bool Ok() const { return FOk; }
    const QString &Error() const { return FError; }
    Tdm &Dm() { return *FDm; }
    QString AppPath() const { return FDir.path() + QLatin1Char('/'); }
    QString DbName() const { return FDbName; }
    bool IsServer() const { return FEngine == QLatin1String("pg"); }

    // Runs SQL and returns the first column of the first row (tests' quick reads).
    QVariant Scalar(const QString &sql);
    // From now on the database itself refuses every insert and update of the table: the way to
    // reach a form's database-error path once the program refuses bad input before the engine.
    void RefuseWrites(const QString &table);

private:
    QString FEngine;
    QTemporaryDir FDir;
    QString FDbName;
    std::unique_ptr<Tdm> FDm;
    bool FOk = false;
    QString FError;
};

// The SHA-256 of a file's bytes (empty when it cannot be read): "this file is unchanged".
QByteArray FileHash(const QString &file);

// Creates and drops server databases for tests.
namespace TTestServer {
// A connection of the given name to a database of the test server, not yet opened.
QSqlDatabase Connection(const QString &connectionName, const QString &database);
bool CreateDatabase(const QString &name, QString *error);
// Workstations on the test server queued behind a row lock: a third session holds what lockSql
// selects FOR UPDATE (or locks); each job runs on its own connection and thread, started once
// the jobs before it wait on a lock, so the server grants the lock in the order of the jobs;
// then the lock is released. Returns the jobs' results and how many sessions were seen waiting.
using TStationJob = std::function<TResult(Tdm &)>;
QList<TResult> Queued(TTestAccount &acc, const QString &lockSql, const QList<TStationJob> &jobs, int *waited);
void DropDatabase(const QString &name);
// Drops a login made by a test, with its rights on the registry.
void DropRole(const QString &role);
} // namespace TTestServer
