/*
 * Builds the SQLite template, registry and demo account-set files, and prepares a PostgreSQL
 * server with a registry database, an account-set database, an optional workstation role and its
 * grants. Each file writer builds into a ".tmp" file beside its target through WithSQLiteFile and
 * moves it into place with RenameOver only on success; the Ensure functions do nothing when the
 * target already exists. PrepareServer opens a series of short-lived connections through
 * WithConnection: first "postgres" to check rights and create databases and the role, then the
 * account set to check or create its schema, then the registry database, and finally the account
 * set again in one transaction for ownership and secrets. Any failing step returns its result at
 * once, so the later steps do not run.
 */
#include "TAccountStore.h"
#include "../datastore/TRoundTrips.h"

#include "../datastore/TPasswordHash.h"
#include "../datastore/TGlobals.h"
#include "TSysSetIni.h"
#include "Tdm.h"
#include "../datastore/TDbErrors.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../catalogue/TServerSecrets.h"
#include "../datastore/TOpLog.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <functional>
#include "../datastore/TClock.h"

namespace {

// Shared by every connection helper; the atomic increment keeps names distinct even when threads
// open connections at the same time.
QAtomicInt GCounter;

// Gives names such as wms_store_0 and then wms_store_1, so one helper's connection never replaces
// another's in Qt's connection registry, which addDatabase would do for a name already in use.
QString NewConnName() { return QStringLiteral("wms_store_%1").arg(GCounter.fetchAndAddOrdered(1)); }

// Runs work on a connection that exists only for this call.
TResult WithConnection(const std::function<void(QSqlDatabase &)> &setup,
                       const std::function<void(QSqlDatabase &)> &work) {
    const QString name = NewConnName();
    // Stays default-constructed when the work finishes without throwing, and that is what is
    // returned.
    TResult r;
    {
        // Declared inside the block so the handle is destroyed before removeDatabase, which
        // otherwise reports the connection as still in use.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
        setup(db);
        // Numeric columns come back without conversion to double, so amounts keep all their
        // digits.
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        // On a failed open the work is never called and the driver's error text becomes the
        // result.
        if (!TRoundTrips::Open(db)) {
            r = TResult::Fail(TDbErrors::Describe(db.lastError()));
        } else {
            try {
                // Only TDbError is turned into a failed result; the connection is closed either
                // way, so an unfinished transaction is not committed.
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

// The SQLite counterpart of WithConnection: no setup callback and no precision policy, and opening
// a file name that does not exist creates the file.
TResult WithSQLiteFile(const QString &fileName, const std::function<void(QSqlDatabase &)> &work) {
    const QString name = NewConnName();
    TResult r;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(fileName);
        if (!TRoundTrips::Open(db)) {
            r = TResult::Fail(TDbErrors::Describe(db.lastError()));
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

// For example data/MultiDB.MDB is built as data/MultiDB.MDB.tmp.
QString TempBeside(const QString &fileName) { return fileName + QStringLiteral(".tmp"); }

TResult RenameOver(const QString &from, const QString &to) {
    // QFile::rename refuses to move onto an existing file, so the target is removed first.
    QFile::remove(to);
    if (!QFile::rename(from, to)) {
        // The temporary file is deleted so no stray ".tmp" is left behind.
        QFile::remove(from);
        return TResult::Fail(QStringLiteral("不能写入文件 %1").arg(to));
    }
    return TResult::Success();
}

void InsertRegistryRow(QSqlDatabase &db, const QString &name, const QString &note, const QDateTime &now) {
    // The creation time is stored as text, and the row's password is the hash of DefaultPassword.
    TQuery q(db, QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBNote, DBPwd) VALUES (:n, :d, :note, :p)"));
    q.Bind("n", name)
        .Bind("d", now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
        .Bind("note", note)
        .Bind("p", TPasswordHash::Make(TAccountStore::DefaultPassword))
        .Exec();
}

// Doubles embedded quotes, so my"db becomes "my""db"; CREATE and DROP DATABASE take no bound
// parameters, so names go into the text this way.
QString QuoteIdent(const QString &name) {
    QString s = name;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

// The open callback chooses what dm opens; if that fails, the result is returned without Close. A
// TDbError from fill becomes a failure prefixed with the demo-data message, and dm is closed on
// both of those paths.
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


// CREATE DATABASE that takes another preparation creating the same database meanwhile as done.
void CreateDatabaseUnlessThere(QSqlDatabase &db, const QString &name) {
    try {
        // template0 is used so the new database can take UTF8 whatever encoding template1 has.
        TQuery::ExecText(db, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0").arg(QuoteIdent(name)));
    } catch (const TDbError &e) {
        // 42P04 is PostgreSQL's SQLSTATE for a database that already exists; any other error goes
        // on to WithConnection.
        if (e.Code() != QLatin1String("42P04")) // duplicate_database
            throw;
    }
}

// A new role always gets LOGIN and the given password without superuser, create-database or
// create-role rights; an existing role's password is changed only when one is given.
void SetUpRole(QSqlDatabase &db, const QString &role, const QString &password, bool exists) {
    if (!exists)
        TQuery::ExecFormatted(db, QStringLiteral("CREATE ROLE %I LOGIN PASSWORD %L NOSUPERUSER NOCREATEDB NOCREATEROLE"), role,
                      password);
    else if (!password.isEmpty())
        TQuery::ExecFormatted(db, QStringLiteral("ALTER ROLE %I LOGIN PASSWORD %L"), role, password);
}

// Workstations read the registry; the account sets are created and removed on the server.
void GrantRegistry(QSqlDatabase &db, const QString &role) {
    TQuery::ExecFormatted(db, QStringLiteral("GRANT CONNECT ON DATABASE %I TO %I"), TAccountStore::RegistryServerDb, role);
    // Not the account sets' passwords: the workstations never check them on the server.
    TQuery::ExecFormatted(db, QStringLiteral("REVOKE ALL ON MultiDBTable FROM %I"), role);
    // DBPwd is left out of the granted columns, so the role can list account sets but not read
    // their passwords.
    TQuery::ExecFormatted(db, QStringLiteral("GRANT SELECT (DBName, DBData, DBNote) ON MultiDBTable TO %I"), role);
}

// The role owns every table of the account set (with their counters) and may create tables
// there, so a workstation may do all the program does, a later program's schema upgrade
// included; the database itself stays the administrator's, so the role cannot drop it. The
// operation log is the exception: it stays the administrator's, and the role may only add
// entries and read them, never change or remove one (a log made by a workstation's first open
// is taken back from it).
void GiveAccountSet(QSqlDatabase &db, const QString &account, const QString &role) {
    // TEMPORARY lets the role create temporary tables in the account set.
    TQuery::ExecFormatted(db, QStringLiteral("GRANT CONNECT, TEMPORARY ON DATABASE %I TO %I"), account, role);
    TQuery::ExecFormatted(db, QStringLiteral("GRANT USAGE, CREATE ON SCHEMA public TO %I"), role);
    // Names read from pg_tables are the lower-case forms of unquoted identifiers, hence the
    // lower-cased log table name for the comparison.
    TQuery t(db, QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = 'public'"));
    t.Exec();
    QStringList tables;
    while (t.Next())
        tables << t.Value(0).toString();
    const QString log = TOpLog::Table.toLower();
    for (const QString &table : tables)
        if (table != log)
            TQuery::ExecFormatted(db, QStringLiteral("ALTER TABLE %I OWNER TO %I"), table, role);
    // Without an operation log table there is nothing more to adjust.
    if (!tables.contains(log))
        return;
    // CURRENT_USER is the administrator running the preparation, who takes the log back from the
    // role.
    TQuery::ExecFormatted(db, QStringLiteral("ALTER TABLE %I OWNER TO CURRENT_USER"), log);
    TQuery::ExecFormatted(db, QStringLiteral("REVOKE ALL ON %I FROM %I"), log, role);
    TQuery::ExecFormatted(db, QStringLiteral("GRANT SELECT, INSERT ON %I TO %I"), log, role);
}

} // namespace

namespace TAccountStore {

TResult WriteTemplate(const QString &fileName) {
    const QString tmp = TempBeside(fileName);
    // A leftover ".tmp" from an earlier failed run is removed so SQLite starts from an empty file.
    QFile::remove(tmp);
    TResult r = WithSQLiteFile(tmp, [](QSqlDatabase &db) {
        TSchema::CreateAccountSet(db, TDialect(TDBEngine::SQLite));
        // VACUUM compacts the new file before it replaces the template.
        TQuery::ExecText(db, QStringLiteral("VACUUM"));
    });
    if (!r) {
        QFile::remove(tmp);
        return r;
    }
    return RenameOver(tmp, fileName);
}

TResult EnsureRegistry(const QString &fileName, const QDateTime &now) {
    // An existing registry is kept as it is; its content is not checked.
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
    // QFile::copy fails when the destination exists, which the removal just before rules out.
    if (!QFile::copy(templateFile, tmp))
        return TResult::Fail(QStringLiteral("不能复制模板文件 %1").arg(templateFile));
    // The copy may keep the template's read-only permission; owner write is added so the demo data
    // can be written.
    QFile(tmp).setPermissions(QFile(tmp).permissions() | QFile::WriteOwner);
    // dm is based in the target's folder but opens the temporary copy.
    TResult r =
        FillDemo(QFileInfo(fileName).absolutePath(), [&tmp](Tdm &dm) { return dm.OpenAccountFile(tmp); }, demo);
    if (!r) {
        QFile::remove(tmp);
        return r;
    }
    return RenameOver(tmp, fileName);
}

const QStringList &ProgramFolders() {
    // Built once on first call and shared by every later call.
    static const QStringList folders = {QStringLiteral("data"),    QStringLiteral("Backup"), QStringLiteral("GridDB"),
                                        QStringLiteral("Reports"), QStringLiteral("nav"),    QStringLiteral("Excel"),
                                        QStringLiteral("help")};
    return folders;
}

// Order matters: folders first, then the template, which the default account set is copied from;
// the first failure stops the rest.
TResult AssembleProgramDir(const QString &programDir, const TFill &demo) {
    const QDir dir(programDir);
    for (const QString &sub : ProgramFolders())
        if (!dir.mkpath(sub))
            return TResult::Fail(QStringLiteral("不能建立文件夹 %1").arg(dir.filePath(sub)));
    const QString data = dir.filePath(QStringLiteral("data"));
    const QString tpl = data + QLatin1Char('/') + TemplateName;
    TResult r = WriteTemplate(tpl);
    if (r)
        r = EnsureRegistry(data + QLatin1Char('/') + RegistryName, TClock::Now());
    if (r)
        r = EnsureDemoAccountSet(tpl, data + QLatin1Char('/') + DefaultAccountSet + QStringLiteral(".MDB"), demo);
    return r;
}

QString RoleProblem(const QString &role) {
    const QString r = role.trimmed();
    if (r.isEmpty())
        return QStringLiteral("请给出工作站登录的名称（--create-role 名称）。");
    // 63 is PostgreSQL's longest identifier; a longer name would be cut short by the server.
    if (r.size() > 63)
        return QStringLiteral("登录名称“%1”太长：最多 63 个字符。").arg(r);
    // Compared without regard to case, so "Postgres" or "PG_x" is refused too.
    if (r.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0 || r.startsWith(QLatin1String("pg_"), Qt::CaseInsensitive) ||
        r.compare(QLatin1String("public"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("“%1”是数据库服务器自己的名称，不能作为工作站的登录，请换一个名称（例如 wms）。").arg(r);
    return {};
}

TResult PrepareServer(const TServerLogin &login, const QString &accountSet, const QString &note, const TFill &demo,
                      const TPrepareOptions &options) {
    const QString account = accountSet.trimmed();
    if (account.isEmpty())
        return TResult::Fail(QStringLiteral("账套名称不能为空。"));
    const QString role = options.Role.trimmed();
    // A null Role skips the role steps; a Role of blanks only, such as "  ", trims to empty and
    // RoleProblem refuses it.
    if (!options.Role.isNull())
        if (const QString problem = RoleProblem(role); !problem.isEmpty())
            return TResult::Fail(problem);
    if (const QString problem = login.Tls.Problem(); !problem.isEmpty())
        return TResult::Fail(problem);
    // Returns a setup callback for one database name; login is captured by reference, which holds
    // because each WithConnection call finishes before PrepareServer returns.
    auto server = [&login](const QString &dbName) {
        return [&login, dbName](QSqlDatabase &db) {
            db.setHostName(login.Host);
            db.setPort(login.Port);
            db.setUserName(login.User);
            db.setPassword(login.Password);
            db.setDatabaseName(dbName);
            db.setConnectOptions(TDialect::ServerConnectOptions(login.Tls));
        };
    };
    bool accountExists = false;
    bool roleExists = false;
    TResult r = WithConnection(server(QStringLiteral("postgres")), [&](QSqlDatabase &db) {
        // A workstation's login prepares nothing: refused before anything is looked at.
        TQuery who(db, QStringLiteral("SELECT rolsuper OR rolcreatedb FROM pg_roles WHERE rolname = current_user"));
        who.Exec();
        // No row, or a login that is neither superuser nor allowed to create databases, is
        // refused; the throw becomes the failed result.
        if (!who.Next() || !who.Value(0).toBool())
            throw TDbError(QStringLiteral("登录“%1”没有建立数据库的权限，不能准备服务器。请用数据库管理员的登录"
                                          "（例如 --user postgres）运行。")
                               .arg(login.User));
        bool registryExists = false;
        // One query tells whether the account set and the registry database exist.
        TQuery q(db, QStringLiteral("SELECT datname FROM pg_database WHERE datname IN (:a, :r)"));
        q.Bind("a", account).Bind("r", RegistryServerDb).Exec();
        while (q.Next()) {
            const QString n = q.Value(0).toString();
            accountExists = accountExists || n == account;
            registryExists = registryExists || n == RegistryServerDb;
        }
        if (!role.isEmpty()) {
            TQuery rq(db, QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname=:n"));
            rq.Bind("n", role).Exec();
            // An existing role must not be a superuser; a role still to be created needs a
            // password.
            if (rq.Next()) {
                roleExists = true;
                if (rq.Value(0).toBool())
                    throw TDbError(QStringLiteral("“%1”是超级用户，不能作为工作站的登录（它的密码会写在每台工作站的 "
                                                  "SysSet.ini 中），请换一个名称。")
                                       .arg(role));
            } else if (options.RolePassword.isEmpty()) {
                throw TDbError(QStringLiteral("新建工作站登录“%1”需要密码，请加 --role-password 密码。").arg(role));
            }
        }
        if (!registryExists)
            CreateDatabaseUnlessThere(db, RegistryServerDb);
        if (accountExists && options.Replace) {
            // Counts other sessions on the account set, leaving out this connection's own.
            TQuery s(db, QStringLiteral("SELECT COUNT(*) FROM pg_stat_activity WHERE datname=:a AND pid<>pg_backend_pid()"));
            s.Bind("a", account).Exec();
            const int sessions = s.Next() ? s.Value(0).toInt() : 0;
            if (sessions > 0 && !options.Force)
                throw TDbError(QStringLiteral("账套“%1”正在使用中：服务器上有 %2 个连接（工作站正在使用本软件），没有重建它。"
                                              "请先让各工作站退出本软件再重建，或加 --force 断开这些连接后重建。")
                                   .arg(account)
                                   .arg(sessions));
            // WITH (FORCE) ends the sessions of workstations that connected meanwhile as well.
            TQuery::ExecText(db, QStringLiteral("DROP DATABASE %1%2")
                                     .arg(QuoteIdent(account), options.Force ? QStringLiteral(" WITH (FORCE)") : QString()));
            // After the drop the account set counts as new, so it is created and filled below.
            accountExists = false;
        }
        // Unlike the registry, a duplicate here is not tolerated and fails the preparation.
        if (!accountExists)
            TQuery::ExecText(db, QStringLiteral("CREATE DATABASE %1 ENCODING 'UTF8' TEMPLATE template0")
                                     .arg(QuoteIdent(account)));
        if (!role.isEmpty())
            SetUpRole(db, role, options.RolePassword, roleExists);
        TServerSecrets::EnsureKeeper(db);
    });
    if (!r)
        return r;

    const TDialect pg(TDBEngine::PostgreSQL);
    bool prepared = false;
    if (accountExists) {
        // Left alone: an account set already is prepared; anything else is not ours to touch.
        QStringList missing;
        r = WithConnection(server(account), [&](QSqlDatabase &db) {
            // The upgrade runs only on a complete account set; a database missing tables is left
            // untouched.
            missing = TSchema::MissingAccountTables(db, pg);
            // What later versions added (the operation log among them) comes from here, made by
            // the administrator's login, before the workstations' login is given the account set.
            if (missing.isEmpty())
                TSchema::UpgradeAccountSet(db, pg);
        });
        if (!r)
            return r;
        // Refused before the registry or any grant is touched.
        if (!missing.isEmpty())
            return TResult::Fail(QStringLiteral("服务器上已有数据库“%1”，但它不是本软件的账套（缺少数据表：%2），没有改动它。"
                                                "要重建请加 --replace。")
                                     .arg(account, missing.join(QStringLiteral("、"))));
        prepared = true;
    } else {
        // The account set is complete before the registry lists it.
        r = WithConnection(server(account), [&](QSqlDatabase &db) { TSchema::CreateAccountSet(db, pg); });
        if (!r)
            return r;
        // An empty demo callback leaves the new account set with the schema's own rows only.
        if (demo) {
            r = FillDemo(
                QDir::tempPath(),
                [&](Tdm &dm) {
                    return dm.OpenServerDatabase(login.Host, login.Port, login.User, login.Password, account,
                                                 login.Tls);
                },
                demo);
            if (!r)
                return r;
        }
    }
    r = WithConnection(server(RegistryServerDb), [&](QSqlDatabase &db) {
        // Checked in lower case, as the server catalogue reports unquoted names.
        if (!TSchema::ExistingTables(db, pg).contains(QStringLiteral("multidbtable")))
            TSchema::CreateRegistry(db, pg);
        else
            TSchema::UpgradeRegistry(db, pg);
        TQuery q(db, QStringLiteral("SELECT DBName FROM MultiDBTable WHERE DBName=:n"));
        q.Bind("n", account).Exec();
        // An account set already registered keeps its row and its note.
        if (!q.Next())
            InsertRegistryRow(db, account, note, TClock::Now());
        if (!role.isEmpty())
            GrantRegistry(db, role);
    });
    if (!r)
        return r;
    // Every time, for a new account set and for one an older version prepared: the operators'
    // hashes go to the keeper, readable by no workstation login, in one unit with the tables
    // given to the role.
    r = WithConnection(server(account), [&](QSqlDatabase &db) {
        if (prepared)
            TSchema::UpgradeSecrets(db, pg);
        // If anything below throws, the connection closes without a commit and the server rolls
        // the transaction back.
        if (!TRoundTrips::Begin(db))
            throw TDbError(QStringLiteral("无法开始事务"));
        if (!role.isEmpty())
            GiveAccountSet(db, account, role);
        // Without a login named, the tables an upgrade just made (the administrator owns them)
        // go to the workstations' login that owns the others, when there is one.
        else if (const QStringList stations = TServerSecrets::StationRoles(db); prepared && stations.size() == 1)
            GiveAccountSet(db, account, stations.first());
        // StationRoles is read again so that a role just given the account set is included.
        TServerSecrets::Secure(db, TServerSecrets::StationRoles(db));
        if (!TRoundTrips::Commit(db))
            throw TDbError(QStringLiteral("无法提交事务"));
    });
    if (!r)
        return r;
    // A prepared account set is reported as left unchanged, with the hint about --replace.
    QString text =
        prepared ? QStringLiteral("账套“%1”在服务器上已经准备好了（登记库 %2），没有改动它。"
                                  "要删掉它重新建立，请加 --replace（账套中的数据全部删除）。")
                       .arg(account, RegistryServerDb)
                 : QStringLiteral("服务器已准备好：登记库 %1，账套“%2”。").arg(RegistryServerDb, account);
    if (!role.isEmpty())
        text += QLatin1Char('\n') +
                QStringLiteral("工作站的登录“%1”可以使用登记库和账套“%2”（它不是超级用户，不能建立或删除数据库）。请在各工作站的 "
                               "SysSet.ini [Servercfg] 中填写 LoginNetName=%1 和它的密码。")
                    .arg(role, account);
    // Success carries the text as an informational message rather than an empty success.
    return TResult{true, text, TMsgKind::Info};
}

} // namespace TAccountStore
