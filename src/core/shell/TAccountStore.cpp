#include "TAccountStore.h"

#include "TAccountSets.h"
#include "../datastore/TGlobals.h"
#include "TSysSetIni.h"
#include "Tdm.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <functional>

namespace {

QAtomicInt GCounter;

QString NewConnName() { return QStringLiteral("wms_store_%1").arg(GCounter.fetchAndAddOrdered(1)); }

// Runs work on a connection that exists only for this call.
TResult WithConnection(const std::function<void(QSqlDatabase &)> &setup,
                       const std::function<void(QSqlDatabase &)> &work) {
    const QString name = NewConnName();
    TResult r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        setup(db);
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!db.open()) {
            r = TResult::Fail(db.lastError().text());
        } else {
            try {
                work(db);
            } catch (const TDbError &e) {
                r = TResult::Fail(e.Text());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return r;
}

TResult WithSQLiteFile(const QString &fileName, const std::function<void(QSqlDatabase &)> &work) {
    const QString name = NewConnName();
    TResult r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!db.open()) {
            r = TResult::Fail(db.lastError().text());
        } else {
            try {
                work(db);
            } catch (const TDbError &e) {
                r = TResult::Fail(e.Text());
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return r;
}

QString TempBeside(const QString &fileName) { return fileName + QStringLiteral(".tmp"); }

TResult RenameOver(const QString &from, const QString &to) {
    QFile::remove(to);
    if (!QFile::rename(from, to)) {
        QFile::remove(from);
        return TResult::Fail(QStringLiteral("不能写入文件 %1").arg(to));
    }
    return TResult::Success();
}

void InsertRegistryRow(QSqlDatabase &db, const QString &name, const QString &note, const QDateTime &now) {
    TQuery q(db, QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBNote, DBPwd) VALUES (:n, :d, :note, :p)"));
    q.Bind("n", name)
        .Bind("d", now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .Bind("note", note)
        .Bind("p", TAccountSets::DefaultPassword)
        .Exec();
}

QString QuoteIdent(const QString &name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

TResult FillDemo(const QString &appDir, const std::function<TResult(Tdm &)> &open, const TAccountStore::TFill &fill) {
    Tdm dm(appDir);
    TResult r = open(dm);
    if (!r)
        return r;
    try {
        fill(dm);
    } catch (const TDbError &e) {
        r = TResult::Fail(QStringLiteral("演示数据写入失败：") + e.Text());
    }
    dm.Close();
    return r;
}

} // namespace

namespace TAccountStore {

TResult WriteTemplate(const QString &fileName) {
    const QString tmp = TempBeside(fileName);
    QFile::remove(tmp);
    TResult r = WithSQLiteFile(tmp, [](QSqlDatabase &db) {
        TSchema::CreateAccountSet(db, TDialect(TDBEngine::SQLite));
        TQuery::ExecText(db, QStringLiteral("VACUUM"));
    });
    if (!r) {
        QFile::remove(tmp);
        return r;
    }
    return RenameOver(tmp, fileName);
}

TResult EnsureRegistry(const QString &fileName, const QDateTime &now) {
    if (QFileInfo::exists(fileName))
        return TResult::Success();
    const QString tmp = TempBeside(fileName);
    QFile::remove(tmp);
    TResult r = WithSQLiteFile(tmp, [&](QSqlDatabase &db) {
        TSchema::CreateRegistry(db, TDialect(TDBEngine::SQLite));
        InsertRegistryRow(db, DefaultAccountSet, QStringLiteral("演示公司账套"), now);
    });
    if (!r) {
        QFile::remove(tmp);
        return r;
    }
    return RenameOver(tmp, fileName);
}

TResult EnsureDemoAccountSet(const QString &templateFile, const QString &fileName, const TFill &demo) {
    if (QFileInfo::exists(fileName))
        return TResult::Success();
    const QString tmp = TempBeside(fileName);
    QFile::remove(tmp);
    if (!QFile::copy(templateFile, tmp))
        return TResult::Fail(QStringLiteral("不能复制模板文件 %1").arg(templateFile));
    QFile(tmp).setPermissions(QFile(tmp).permissions() | QFile::WriteOwner);
    TResult r =
        FillDemo(QFileInfo(fileName).absolutePath(), [&tmp](Tdm &dm) { return dm.OpenAccountFile(tmp); }, demo);
    if (!r) {
        QFile::remove(tmp);
        return r;
    }
    return RenameOver(tmp, fileName);
}

TResult AssembleProgramDir(const QString &programDir, const TFill &demo) {
    const QDir dir(programDir);
    for (const char *sub : {"data", "Backup", "GridDB", "Reports", "nav", "Excel", "help"})
        if (!dir.mkpath(QLatin1String(sub)))
            return TResult::Fail(QStringLiteral("不能建立文件夹 %1").arg(dir.filePath(QLatin1String(sub))));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString tpl = data + QLatin1Char('/') + TemplateName;
    TResult r = WriteTemplate(tpl);
    if (r)
        r = EnsureRegistry(data + QLatin1Char('/') + RegistryName, QDateTime::currentDateTime());
    if (r)
        r = EnsureDemoAccountSet(tpl, data + QLatin1Char('/') + DefaultAccountSet + QStringLiteral(".MDB"), demo);
    return r;
}

TResult PrepareServer(const TServerLogin &login, const QString &accountSet, const QString &note, const TFill &demo,
                      bool replace) {
    const QString account = accountSet.trimmed();
    if (account.isEmpty())
        return TResult::Fail(QStringLiteral("账套名称不能为空。"));
    auto server = [&login](const QString &dbName) {
        return [&login, dbName](QSqlDatabase &db) {
            db.setHostName(login.Host);
            db.setPort(login.Port);
            db.setUserName(login.User);
            db.setPassword(login.Password);
            db.setDatabaseName(dbName);
            db.setConnectOptions(TDialect::ServerConnectOptions());
        };
    };
    bool accountExists = false;
    bool registryExists = false;
    TResult r = WithConnection(server(QStringLiteral("postgres")), [&](QSqlDatabase &db) {
        TQuery q(db, QStringLiteral("SELECT datname FROM pg_database WHERE datname IN (:a, :r)"));
        q.Bind("a", account).Bind("r", RegistryServerDb).Exec();
        while (q.Next()) {
            const QString n = q.Value(0).toString();
            accountExists = accountExists || n == account;
            registryExists = registryExists || n == RegistryServerDb;
        }
        if (!registryExists)
            TQuery::ExecText(db, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                     .arg(QuoteIdent(RegistryServerDb)));
        if (accountExists && replace) {
            TQuery::ExecText(db, QStringLiteral("DROP DATABASE %1").arg(QuoteIdent(account)));
            accountExists = false;
        }
        if (!accountExists)
            TQuery::ExecText(db, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                     .arg(QuoteIdent(account)));
    });
    if (!r)
        return r;
    if (accountExists)
        return TResult::Fail(QStringLiteral("服务器上已有账套数据库“%1”，没有改动它（要重建请加 --replace）。").arg(account));

    const TDialect pg(TDBEngine::PostgreSQL);
    // The account set is complete before the registry lists it.
    r = WithConnection(server(account), [&](QSqlDatabase &db) { TSchema::CreateAccountSet(db, pg); });
    if (!r)
        return r;
    if (demo) {
        r = FillDemo(
            QDir::tempPath(),
            [&](Tdm &dm) { return dm.OpenServerDatabase(login.Host, login.Port, login.User, login.Password, account); },
            demo);
        if (!r)
            return r;
    }
    r = WithConnection(server(RegistryServerDb), [&](QSqlDatabase &db) {
        if (!TSchema::ExistingTables(db, pg).contains(QStringLiteral("multidbtable")))
            TSchema::CreateRegistry(db, pg);
        TQuery q(db, QStringLiteral("SELECT DBName FROM MultiDBTable WHERE DBName=:n"));
        q.Bind("n", account).Exec();
        if (!q.Next())
            InsertRegistryRow(db, account, note, QDateTime::currentDateTime());
    });
    if (!r)
        return r;
    return TResult{true, QStringLiteral("服务器已准备好：登记库 %1，账套“%2”。").arg(RegistryServerDb, account), TMsgKind::Info};
}


} // namespace TAccountStore
