// The encrypted connection to the server: SysSet.ini's SSLMode and SSLRootCert as the driver's
// connect options, and a server of the suite's own with a certificate made here, reached through
// the program's own connections (the data module, the account-set registry).
#include "TTestAccount.h"
#include "TTestCluster.h"
#include "datastore/TDbErrors.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "datastore/TQuery.h"
#include "shell/TAccountSets.h"
#include "shell/TAccountStore.h"
#include "shell/TSysSetIni.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using TDbErrors::TKind;

// Registers TKind with Qt's metatype system so that QTest can hold it as a column type in
// connections_data and read it back with QFETCH.
Q_DECLARE_METATYPE(TDbErrors::TKind)

namespace {

// The suite's TLS server runs on this port. initTestCase starts the cluster on it, and
// WriteSettings, Admin and commandLine all point at it.
constexpr int TlsPort = 55515;
// Failure messages put a sentence first, then a newline and this prefix, then the driver's own
// detail. The tests check the front with startsWith and take the driver's words with
// section(Detail, 1).
const QString Detail = QStringLiteral("\n") + TDbErrors::DetailPrefix;
// The registry database's name. connectOptions gives it to ApplyTo, and connections uses it to
// find the registry's sessions in pg_stat_activity.
const QString Registry = TAccountStore::RegistryServerDb;

// A [Servercfg] section of the given lines, in a fresh SysSet.ini of the program folder.
void WriteServerSection(const QString &appPath, const QStringList &lines) {
    // The file is opened with Truncate, so each call replaces the whole SysSet.ini, [SysSet]
    // section included, instead of adding to it. Lines are joined with CRLF.
    QFile f(TSysSetIni::PathIn(appPath));
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(("[SysSet]\r\nDBType=929\r\nMultiDB=929\r\n\r\n[Servercfg]\r\n" + lines.join("\r\n") + "\r\n")
                .toUtf8());
}

// Runs openssl in dir and waits up to 60 seconds. It succeeds only on a normal exit with code 0.
// Otherwise it writes the command line and openssl's stderr into *error. If openssl fails to
// start, waitForFinished returns false, so that case also ends here.
bool Openssl(const QString &dir, const QStringList &args, QString *error) {
    QProcess p;
    p.setWorkingDirectory(dir);
    p.start(QStringLiteral("openssl"), args);
    if (p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
        return true;
    *error =
        QStringLiteral("openssl %1: %2").arg(args.join(' '), QString::fromUtf8(p.readAllStandardError()));
    return false;
}

// A certificate authority, another one of the same name that signed nothing, and the server's
// certificate for "localhost" only (no address in it), signed by the first.
bool MakeCertificates(const QString &dir, QString *error) {
    // Makes a self-signed CA that is marked CA:TRUE with keyCertSign, so it can sign. It is called
    // twice with the same subject, so the two CAs differ only in their keys and a chain check
    // against the second must fail.
    auto ca = [&](const QString &name) {
        return Openssl(dir,
                       {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "30", "-subj",
                        "/CN=WMS Test CA", "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
                        "keyUsage=critical,keyCertSign,cRLSign", "-keyout", name + ".key", "-out",
                        name + ".crt"},
                       error);
    };
    QFile ext(dir + "/server.ext");
    if (!ext.open(QIODevice::WriteOnly) || ext.write("subjectAltName=DNS:localhost\n") < 0) {
        *error = ext.errorString();
        return false;
    }
    ext.close();
    // The order matters: ca.crt and ca.key must exist before the signing step, and server.csr
    // before x509 -req. The && chain stops at the first failure and leaves that step's message in
    // *error.
    return ca("ca") && ca("wrong-ca") &&
           Openssl(dir,
                   {"req", "-new", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout",
                    "server.key", "-out", "server.csr"},
                   error) &&
           Openssl(dir,
                   {"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                    "-CAcreateserial", "-days", "30", "-extfile", "server.ext", "-out", "server.crt"},
                   error);
}

// The kinds that count as encryption failures. connections checks that each failing row's expected
// kind is one of these.
bool IsTlsKind(TKind kind) {
    return kind == TKind::TlsHostName || kind == TKind::TlsUntrusted || kind == TKind::TlsNotOffered ||
           kind == TKind::TlsNoRootCert || kind == TKind::Tls;
}

} // namespace

class TestServerTls : public QObject {
    Q_OBJECT

    QTemporaryDir FProgram; // the workstation's program folder, with its SysSet.ini
    // Created only when openssl is found in initTestCase. Cert() dereferences it, so only tests
    // that first check FSkip may use certificates.
    std::unique_ptr<QTemporaryDir> FCerts;
    std::unique_ptr<TTestCluster> FCluster;
    // While this is non-empty, the server tests skip with it as the reason. initTestCase clears it
    // only as its last step, so any earlier return leaves them skipped.
    QString FSkip = QStringLiteral("no test server");
    // The account set prepared on the suite's server. Every data-module connection here asks for
    // it, and it must be the registry's first listed row.
    const QString FAccount = QStringLiteral("加密账套");

    QString App() const { return FProgram.path() + QLatin1Char('/'); }
    QString Cert(const QString &name) const { return FCerts->path() + QLatin1Char('/') + name; }
    // A folder name the connect string has to quote: a space, a quote and a backslash.
    QString OddCaFile() const { return Cert(QStringLiteral("my certs/o'neil \\ 证书/ca.crt")); }

    // The workstation's settings for the suite's server.
    void WriteSettings(const QString &host, const QString &mode, const QString &rootCert) {
        // Rewrites SysSet.ini with the cluster's login and the given host, mode and CA file. Each
        // Tdm or TAccountSets built afterwards reads these settings.
        WriteServerSection(App(), {"LinkFlag=2", "ServerIP=" + host, "ServerPort=" + QString::number(TlsPort),
                                   "LoginNetName=" + FCluster->User(), "PWD=" + FCluster->Password(),
                                   "SSLMode=" + mode, "SSLRootCert=" + rootCert});
    }

    // A statement on the server's own side, as its administrator: the first column of the first row.
    QVariant Admin(const QString &sql) {
        // A connection name of its own, so the default connection and the program's connections
        // are left alone. removeDatabase needs every QSqlDatabase copy gone, hence the enclosing
        // block.
        const QString name = QStringLiteral("tls_admin");
        QVariant value;
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name);
            db.setHostName(QStringLiteral("127.0.0.1"));
            db.setPort(TlsPort);
            db.setUserName(FCluster->User());
            db.setPassword(FCluster->Password());
            db.setDatabaseName(QStringLiteral("postgres"));
            db.setConnectOptions(QStringLiteral("sslmode=require"));
            if (db.open()) {
                {
                    // The inner scope destroys the query before db.close().
                    TQuery q(db, sql);
                    q.Exec();
                    if (q.Next())
                        value = q.Value(0);
                }
                db.close();
            } else {
                // On failure, value stays an invalid QVariant, whose toBool() is false. The
                // caller's QVERIFY or QCOMPARE then fails, and this warning gives the reason.
                qWarning("%s", qPrintable(TDbErrors::Describe(db.lastError())));
            }
        }
        QSqlDatabase::removeDatabase(name);
        return value;
    }

    // Returns -1 when no row comes back; the callers' > 0 checks reject that.
    static int BackendPid(Tdm &dm) {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT pg_backend_pid()"));
        q.Exec();
        return q.Next() ? q.Value(0).toInt() : -1;
    }

    // Asks the server whether this session's own backend uses SSL. A missing row also gives false.
    // reconnectStaysEncrypted runs this right after the backend was terminated and expects true,
    // so by then the session must be a new, encrypted one.
    static bool Encrypted(Tdm &dm) {
        TQuery q(dm.ADOCon(), QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()"));
        q.Exec();
        return q.Next() && q.Value(0).toBool();
    }

private slots:
    void initTestCase() {
        // Checked before the server check, because connectOptions uses the program folder even
        // when there is no server.
        QVERIFY(FProgram.isValid());
        // Without a server, this returns with FSkip still set to "no test server". connectOptions
        // still runs, because it needs no server.
        if (!TTestEngines::ServerAvailable())
            return;
        if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
            FSkip = QStringLiteral("openssl is missing");
            return;
        }
        FCerts = std::make_unique<QTemporaryDir>();
        QVERIFY(FCerts->isValid());
        QString error;
        // The certificates are made before the cluster, which is given their folder.
        QVERIFY2(MakeCertificates(FCerts->path(), &error), qPrintable(error));
        // The CA file where the settings name it relatively, and under a name hard to quote.
        QVERIFY(QDir(App()).mkpath(QStringLiteral("certs")));
        QVERIFY(QFile::copy(Cert("ca.crt"), App() + QStringLiteral("certs/ca.crt")));
        // The CA under a path with a space, a quote, a backslash and non-ASCII characters, for the
        // quoting row in connections.
        QVERIFY(QDir().mkpath(QFileInfo(OddCaFile()).path()));
        QVERIFY(QFile::copy(Cert("ca.crt"), OddCaFile()));

        FCluster = std::make_unique<TTestCluster>(
            TTestCluster::TOptions{QStringLiteral("127.0.0.1"), TlsPort, FCerts->path()});
        QVERIFY2(FCluster->Ok(), qPrintable(FCluster->Error()));
        TAccountStore::TServerLogin login;
        login.Host = FCluster->Host();
        login.Port = FCluster->Port();
        login.User = FCluster->User();
        login.Password = FCluster->Password();
        login.Tls.Mode = QStringLiteral("verify-full");
        login.Tls.RootCert = Cert("ca.crt");
        // The preparation reaches the server by the name in its certificate as well.
        login.Host = QStringLiteral("localhost");
        // Prepares the account set FAccount on the server. Every connection test logs into it.
        const TResult r = TAccountStore::PrepareServer(login, FAccount, QString(), {});
        QVERIFY2(r.Ok, qPrintable(r.Message));
        FSkip.clear();
    }

    // Destroys the cluster at the end of the run, before the object's temporary folders are
    // removed.
    void cleanupTestCase() { FCluster.reset(); }

    // What SysSet.ini says, as the driver is given it. %APP% is the program folder.
    void connectOptions_data() {
        // Columns: the [Servercfg] lines, the expected driver options, and the expected problem
        // text. An empty problem means the settings are accepted.
        QTest::addColumn<QStringList>("lines");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("problem");
        const QString onlyModes =
            QStringLiteral("，只能是 disable（不加密）、prefer（尽量加密）、require（必须加密）或 "
                           "verify-full（加密并验证服务器）。");
        // With no SSL keys at all, the mode falls back to prefer and no sslrootcert part is
        // written.
        QTest::newRow("no keys: libpq's default") << QStringList{"ServerIP=db"} << "sslmode=prefer"
                                                  << "";
        QTest::newRow("empty mode") << QStringList{"SSLMode=", "SSLRootCert="} << "sslmode=prefer"
                                    << "";
        QTest::newRow("disable") << QStringList{"SSLMode=disable"} << "sslmode=disable"
                                 << "";
        QTest::newRow("require") << QStringList{"SSLMode=require"} << "sslmode=require"
                                 << "";
        QTest::newRow("verify-full, absolute CA file")
            << QStringList{"SSLMode=verify-full", "SSLRootCert=/etc/wms/ca.crt"}
            << "sslmode=verify-full;sslrootcert='/etc/wms/ca.crt'"
            << "";
        // Keys match whatever their letter case. Values are trimmed, and the mode is lowercased.
        QTest::newRow("letter case and spaces")
            << QStringList{"sslmode= Verify-Full ", "sslrootcert= /etc/wms/ca.crt "}
            << "sslmode=verify-full;sslrootcert='/etc/wms/ca.crt'"
            << "";
        // A relative CA path is resolved against the program folder. connectOptions replaces %APP%
        // before comparing.
        QTest::newRow("CA file in the program folder")
            << QStringList{"SSLMode=verify-full", "SSLRootCert=certs/ca.crt"}
            << "sslmode=verify-full;sslrootcert='%APP%certs/ca.crt'"
            << "";
        // Inside the single quotes, the quote becomes \' and the backslash becomes \\.
        QTest::newRow("space, quote and backslash")
            << QStringList{"SSLMode=require", "SSLRootCert=/srv/my certs/o'neil\\ca.crt"}
            << "sslmode=require;sslrootcert='/srv/my certs/o\\'neil\\\\ca.crt'"
            << "";
        // verify-ca is not one of the accepted modes. The problem text quotes the value and lists
        // the four modes that are allowed.
        QTest::newRow("unknown mode") << QStringList{"SSLMode=verify-ca"} << ""
                                      << QStringLiteral("加密方式 SSLMode=“verify-ca”无效") + onlyModes;
        // The value is trimmed before it is quoted in the message.
        QTest::newRow("a yes is no mode")
            << QStringList{"SSLMode= yes "} << "" << QStringLiteral("加密方式 SSLMode=“yes”无效") + onlyModes;
        // Refused because the driver's options are joined with semicolons, as the endsWith(';' +
        // options) check in connectOptions shows.
        QTest::newRow("semicolon in the CA file")
            << QStringList{"SSLMode=verify-full", "SSLRootCert=/srv/a;b/ca.crt"} << ""
            << QStringLiteral("CA证书文件“/srv/a;b/ca.crt”的路径中有分号（;），数据库驱动不能使用这样的路径。"
                              "请把证书文件放到路径中没有分号的文件夹中。");
    }

    void connectOptions() {
        QFETCH(QStringList, lines);
        QFETCH(QString, options);
        QFETCH(QString, problem);
        // App() ends in a slash, so the relative path follows it directly.
        options.replace(QStringLiteral("%APP%"), App());
        WriteServerSection(App(), lines);
        const TSysSetIni::TServerCfg cfg = TSysSetIni::ReadServerCfg(App());
        // Tls is given the program folder so that it can resolve a relative CA path.
        const TServerTls tls = cfg.Tls(App());
        QCOMPARE(tls.Problem(), problem);
        {
            QSqlDatabase db =
                QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("tls_options"));
            // For a problem row, ApplyTo must fail with exactly the problem text.
            const TResult applied = cfg.ApplyTo(db, Registry, App());
            QCOMPARE(applied.Ok, problem.isEmpty());
            if (applied.Ok) {
                QCOMPARE(tls.ConnectOptions(), options);
                // After the settings every server connection pins.
                QVERIFY2(db.connectOptions().endsWith(';' + options), qPrintable(db.connectOptions()));
                QVERIFY(db.connectOptions().contains(QStringLiteral("standard_conforming_strings=on")));
            } else {
                QCOMPARE(applied.Message, problem);
            }
        }
        // Called only after db has left its scope.
        QSqlDatabase::removeDatabase(QStringLiteral("tls_options"));
        // Accepted rows stop here. Problem rows go on to check that both program connections
        // refuse before reaching any server, so this part runs even with no server.
        if (problem.isEmpty())
            return;
        // Refused before any server is asked: the workstation's data module and the registry.
        Tdm dm(App());
        dm.Session().sDBName = FAccount;
        TResult r = dm.ConnToMSSQL2000();
        QVERIFY(!r.Ok);
        // The data module puts a newline between the lead text and the problem; the registry
        // message at the next check has none.
        QCOMPARE(r.Message, TSysSetIni::ServerConnectFailed + QLatin1Char('\n') + problem);
        TAccountSets sets(App(), DBTypeServer);
        r = sets.Connect();
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, TSysSetIni::ServerConnectFailed + problem);
        QVERIFY(!sets.Connected());
    }

    // Through the program's own connections, to a server with TLS on. libpq: a piece of the
    // client library's own words that the detail line must carry.
    void connections_data() {
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("mode");
        // connections maps ca, wrong, none and odd to files. Any other value is written to the
        // settings as it stands.
        QTest::addColumn<QString>("rootCert"); // ca, wrong, none, odd, or as written
        QTest::addColumn<bool>("encrypted");
        QTest::addColumn<TKind>("kind");
        QTest::addColumn<QString>("libpq");
        QTest::newRow("verify-full, the right CA") << "localhost"
                                                   << "verify-full"
                                                   << "ca" << true << TKind::None << "";
        QTest::newRow("verify-full, CA file in the program folder")
            << "localhost"
            << "verify-full"
            << "certs/ca.crt" << true << TKind::None << "";
        QTest::newRow("verify-full, CA file under a name to quote") << "localhost"
                                                                    << "verify-full"
                                                                    << "odd" << true << TKind::None << "";
        QTest::newRow("verify-full, a name not in the certificate")
            << "127.0.0.1"
            << "verify-full"
            << "ca" << false << TKind::TlsHostName << "does not match host name";
        QTest::newRow("verify-full, another CA")
            << "localhost"
            << "verify-full"
            << "wrong" << false << TKind::TlsUntrusted << "certificate verify failed";
        // none.crt is never created.
        QTest::newRow("verify-full, the CA file missing")
            << "localhost"
            << "verify-full"
            << "none" << false << TKind::TlsNoRootCert << "does not exist";
        // require encrypts without verifying the certificate, so the address works.
        QTest::newRow("require: encrypted, not checked") << "127.0.0.1"
                                                         << "require"
                                                         << "" << true << TKind::None << "";
        QTest::newRow("prefer") << "127.0.0.1"
                                << "prefer"
                                << "" << true << TKind::None << "";
        // This relies on hostsslOnly running later, since it rewrites pg_hba.conf for the rest of
        // the run and turns unencrypted TCP logins away.
        QTest::newRow("disable: the server allows it") << "127.0.0.1"
                                                       << "disable"
                                                       << "" << false << TKind::None << "";
    }

    void connections() {
        if (!FSkip.isEmpty())
            QSKIP(qPrintable(FSkip));
        QFETCH(QString, host);
        QFETCH(QString, mode);
        QFETCH(QString, rootCert);
        QFETCH(bool, encrypted);
        QFETCH(TKind, kind);
        QFETCH(QString, libpq);
        // Lookups fall back to the key itself (files.value(rootCert, rootCert)), so a path such as
        // certs/ca.crt passes through unchanged.
        const QMap<QString, QString> files = {{"ca", Cert("ca.crt")},
                                              {"wrong", Cert("wrong-ca.crt")},
                                              {"none", Cert("none.crt")},
                                              {"odd", OddCaFile()}};
        WriteSettings(host, mode, files.value(rootCert, rootCert));

        Tdm dm(App());
        dm.Session().sDBName = FAccount;
        // Both connections are attempted before either is checked, so both messages are available
        // to the failure branch.
        const TResult r = dm.ConnToMSSQL2000();
        TAccountSets sets(App(), DBTypeServer);
        const TResult listed = sets.Connect();
        if (kind == TKind::None) {
            QVERIFY2(r.Ok, qPrintable(r.Message));
            QCOMPARE(Encrypted(dm), encrypted);
            QVERIFY2(listed.Ok, qPrintable(listed.Message));
            TAccountSets::TListing listing;
            QVERIFY2(sets.List(listing).Ok, "registry not read");
            // The first listed row must be FAccount. Then bool_and over every registry session
            // must equal encrypted, so a single unencrypted session makes it false.
            QCOMPARE(listing.Rows.value(0).value(0), FAccount);
            // The registry's session, as the server sees it.
            QCOMPARE(Admin(QStringLiteral("SELECT bool_and(s.ssl) FROM pg_stat_ssl s JOIN pg_stat_activity a "
                                          "USING (pid) WHERE a.datname = '%1'")
                               .arg(Registry))
                         .toBool(),
                     encrypted);
            return;
        }
        // Guards the data table: a failing row must carry a TLS kind.
        QVERIFY(IsTlsKind(kind));
        QVERIFY(!r.Ok);
        // The first check is the fixed opening words of every encryption failure. The next check
        // is the kind's own sentence, followed by Detail.
        QVERIFY2(r.Message.startsWith(TSysSetIni::ServerConnectFailed + QLatin1Char('\n') +
                                      QStringLiteral("加密连接失败：")),
                 qPrintable(r.Message));
        QVERIFY2(r.Message.startsWith(TSysSetIni::ServerConnectFailed + QLatin1Char('\n') +
                                      TDbErrors::SentenceOf(kind) + Detail),
                 qPrintable(r.Message));
        // The driver's detail follows Detail and must carry the libpq fragment.
        QVERIFY2(r.Message.section(Detail, 1).contains(libpq), qPrintable(r.Message));
        // A failed connect must leave the data module unconnected.
        QVERIFY(!dm.Connected());
        QVERIFY(!listed.Ok);
        QVERIFY2(
            listed.Message.startsWith(TSysSetIni::ServerConnectFailed + TDbErrors::SentenceOf(kind) + Detail),
            qPrintable(listed.Message));
        QVERIFY(!sets.Connected());
    }

    // A session the server ends is taken up again with the same settings: still verified, still
    // encrypted.
    void reconnectStaysEncrypted() {
        if (!FSkip.isEmpty())
            QSKIP(qPrintable(FSkip));
        // The verified settings: localhost and the right CA.
        WriteSettings(QStringLiteral("localhost"), QStringLiteral("verify-full"), Cert("ca.crt"));
        Tdm dm(App());
        dm.Session().sDBName = FAccount;
        const TResult r = dm.ConnToMSSQL2000();
        QVERIFY2(r.Ok, qPrintable(r.Message));
        // The current backend's pid, to compare with the pid after the server ends the session.
        const int before = BackendPid(dm);
        QVERIFY(before > 0);
        // The second argument makes pg_terminate_backend wait up to 10000 ms for the backend to
        // exit. Admin returns an invalid value on failure, and its toBool() is then false.
        QVERIFY(Admin(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(before)).toBool());
        QVERIFY(Encrypted(dm));
        const int after = BackendPid(dm);
        // A different pid shows that a new backend is serving the data module.
        QVERIFY(after > 0 && after != before);
    }

    // The command-line tool on the same server: its own options, the CA file named relative to
    // the folder it runs in.
    void commandLine_data() {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<QString>("host");
        QTest::addColumn<QString>("out"); // the start of stdout, or of stderr after "wmsdb: " on a refusal
        QTest::newRow("server, verified")
            << QStringList{"server"} << "localhost" << QStringLiteral("账套“加密账套”在服务器上已经准备好了");
        QTest::newRow("account set, verified") << QStringList{"recount", "--server"} << "localhost"
                                               << QStringLiteral("库存数量已按已审核的单据重新核算。");
        // The server command's refusal has no connection-failed lead. The account-set command's
        // refusal has one, followed by a newline.
        QTest::newRow("server, a name not in the certificate")
            << QStringList{"server"} << "127.0.0.1" << TDbErrors::SentenceOf(TKind::TlsHostName) + Detail;
        QTest::newRow("account set, a name not in the certificate")
            << QStringList{"recount", "--server"} << "127.0.0.1"
            << TSysSetIni::ServerConnectFailed + QLatin1Char('\n') +
                   TDbErrors::SentenceOf(TKind::TlsHostName) + Detail;
    }

    void commandLine() {
        if (!FSkip.isEmpty())
            QSKIP(qPrintable(FSkip));
        QFETCH(QStringList, args);
        QFETCH(QString, host);
        QFETCH(QString, out);
        QProcess p;
        // The working folder is the certificate folder, so the relative ca.crt resolves there and
        // not in the program folder.
        p.setWorkingDirectory(FCerts->path());
        p.start(QStringLiteral(WMSDB),
                args + QStringList{"--program", App(), "--account", FAccount, "--host", host, "--port",
                                   QString::number(TlsPort), "--user", FCluster->User(), "--password",
                                   FCluster->Password(), "--sslmode", "verify-full", "--sslrootcert",
                                   "ca.crt"});
        QVERIFY(p.waitForFinished(60000));
        const QString stdOut = QString::fromUtf8(p.readAllStandardOutput());
        const QString stdErr = QString::fromUtf8(p.readAllStandardError());
        const bool refused = host == QLatin1String("127.0.0.1");
        // The tool exits with 1 on a refusal and 0 on success.
        QCOMPARE(p.exitCode(), refused ? 1 : 0);
        if (refused)
            QVERIFY2(stdErr.startsWith(QStringLiteral("wmsdb: ") + out), qPrintable(stdErr));
        else
            QVERIFY2(stdOut.startsWith(out), qPrintable(stdOut + stdErr));
    }

    // Encryption required of a server that has none: the shared test server, started without it.
    void requireOfAServerWithoutTls() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no test server");
        // A host beginning with a slash is a socket directory.
        if (TTestEngines::Host().startsWith(QLatin1Char('/')))
            QSKIP("the test server is reached through a socket, where libpq never encrypts");
        Tdm dm(App());
        TServerTls tls;
        tls.Mode = QStringLiteral("require");
        const TResult r =
            dm.OpenServerDatabase(TTestEngines::Host(), TTestEngines::Port(), TTestEngines::User(),
                                  TTestEngines::Password(), QStringLiteral("postgres"), tls);
        // If the shared server does offer TLS, there is nothing to check here.
        if (r.Ok && Encrypted(dm))
            QSKIP("the test server speaks TLS");
        QVERIFY(!r.Ok);
        QVERIFY2(r.Message.startsWith(TSysSetIni::ServerConnectFailed + QLatin1Char('\n') +
                                      TDbErrors::SentenceOf(TKind::TlsNotOffered) + Detail),
                 qPrintable(r.Message));
        // libpq's own words for a server without SSL.
        QVERIFY2(r.Message.contains(QStringLiteral("server does not support SSL")), qPrintable(r.Message));
    }

    // The server of the administrator's guide: pg_hba.conf with hostssl lines only. A workstation
    // that does not encrypt is turned away; one that verifies the server gets in. Last: the
    // server keeps these lines.
    void hostsslOnly() {
        if (!FSkip.isEmpty())
            QSKIP(qPrintable(FSkip));
        {
            // Replaces the cluster's pg_hba.conf. Local socket logins stay allowed, and TCP is
            // accepted only over SSL, for IPv4 and IPv6 loopback.
            QFile hba(FCluster->DataDir() + QStringLiteral("/pg_hba.conf"));
            QVERIFY(hba.open(QIODevice::WriteOnly | QIODevice::Truncate));
            hba.write("local all all scram-sha-256\n"
                      "hostssl all all 127.0.0.1/32 scram-sha-256\n"
                      "hostssl all all ::1/128 scram-sha-256\n");
        }
        // A restart makes the server read the new file. Start is not tried if Stop fails.
        QVERIFY2(FCluster->Stop() && FCluster->Start(), qPrintable(FCluster->Error()));

        // An unencrypted TCP login now matches no line, so the server turns it away.
        WriteSettings(QStringLiteral("127.0.0.1"), QStringLiteral("disable"), QString());
        Tdm plain(App());
        plain.Session().sDBName = FAccount;
        const TResult refused = plain.ConnToMSSQL2000();
        QVERIFY(!refused.Ok);
        QVERIFY2(refused.Message.startsWith(TSysSetIni::ServerConnectFailed + QLatin1Char('\n') +
                                            TDbErrors::SentenceOf(TKind::NotAllowedHere) + Detail),
                 qPrintable(refused.Message));

        // The relative CA path, resolved against the program folder copy made in initTestCase.
        WriteSettings(QStringLiteral("localhost"), QStringLiteral("verify-full"),
                      QStringLiteral("certs/ca.crt"));
        Tdm verified(App());
        verified.Session().sDBName = FAccount;
        const TResult r = verified.ConnToMSSQL2000();
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QVERIFY(Encrypted(verified));
    }
};

// The suite needs no GUI, so it uses the QCoreApplication-based main.
QTEST_GUILESS_MAIN(TestServerTls)
#include "tst_ServerTls.moc"
