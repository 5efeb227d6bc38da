// The network set-up as a workstation meets it: server errors in the program's words, and a
// server restart that the program rides out without being restarted itself.
#include "TTestAccount.h"
#include "TTestCluster.h"
#include "datastore/TDbErrors.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "listing/TGridSource.h"
#include "shell/TAccountStore.h"
#include "shell/TSysSetIni.h"
#include "shell/TTransactionGuard.h"

#include <QDir>
#include <QSet>
#include <QSqlError>
#include <QTest>
#include <memory>

using TDbErrors::TKind;

// Registers TKind with Qt's meta-type system, so the data tables below can hold it as a column and
// QFETCH can read it back.
Q_DECLARE_METATYPE(TDbErrors::TKind)

namespace {

// Separates the program's sentence from the detail that follows it. An expected message is built
// as sentence, line break, DetailPrefix, then the engine's words or the driver's label.
const QString Detail = QStringLiteral("\n") + TDbErrors::DetailPrefix;

// Returns -1 when the count query yields no row. The restart test expects a run without a server
// to throw TDbError out of this helper rather than return.
int CountRows(Tdm &dm, const QString &table) {
    TQuery q(dm.ADOCon(), QStringLiteral("SELECT COUNT(*) FROM ") + table);
    q.Exec();
    return q.Next() ? q.Value(0).toInt() : -1;
}

// Binds the name as a parameter, not spliced into the SQL, and adds exactly one row. The tests use
// this to check that counts move by one.
void InsertWarehouse(Tdm &dm, const QString &name) {
    TQuery q(dm.ADOCon(), QStringLiteral("INSERT INTO ZlCKInfo (CKName) VALUES (:n)"));
    q.Bind("n", name).Exec();
}

} // namespace

class TestServerConnection : public QObject {
    Q_OBJECT

    std::unique_ptr<TTestCluster> FCluster;
    // The account set that initTestCase prepares on the suite's cluster. Workstation opens every
    // data module on it.
    const QString FAccount = QStringLiteral("重启账套");

    // A data module of a workstation on the suite's own server.
    std::unique_ptr<Tdm> Workstation() {
        // Logs the failure message and returns nullptr when opening fails, so a caller's
        // QVERIFY(dm) fails with the reason already in the log.
        auto dm = std::make_unique<Tdm>(QDir::tempPath());
        const TResult r =
            dm->OpenServerDatabase(FCluster->Host(), FCluster->Port(), FCluster->User(), FCluster->Password(), FAccount);
        if (!r)
            qWarning("%s", qPrintable(r.Message));
        return r ? std::move(dm) : nullptr;
    }

    // The && short-circuits: if Stop fails, Start is never tried. The result is true only when
    // both succeed. Data modules opened before keep existing across the restart.
    bool Restart() {
        return FCluster->Stop() && FCluster->Start();
    }

private slots:
    // Each row pairs a native error code, which may be empty, with the engine's text and the kind
    // expected. Rows with an empty code require the kind to come from the text alone; "wrong
    // password" and "wrong password, coded" reach Login both ways.
    void errorTexts_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("engineText");
        QTest::addColumn<TKind>("kind");
        QTest::newRow("session gone") << "" << "server closed the connection unexpectedly\n\tThis probably means the "
                                             "server terminated abnormally" << TKind::ConnectionLost;
        QTest::newRow("server restarted") << "57P01" << "FATAL:  terminating connection due to administrator command"
                                          << TKind::ConnectionLost;
        QTest::newRow("driver: not open") << "" << "database not open" << TKind::ConnectionLost;
        QTest::newRow("wrong password") << "" << "connection to server at \"10.0.0.5\", port 5432 failed: FATAL:  "
                                                "password authentication failed for user \"wms\"" << TKind::Login;
        QTest::newRow("wrong password, coded") << "28P01" << "FATAL: password authentication failed" << TKind::Login;
        QTest::newRow("no such login") << "" << "FATAL:  role \"sa\" does not exist" << TKind::Login;
        QTest::newRow("workstation not allowed")
            << "" << "FATAL:  no pg_hba.conf entry for host \"10.0.0.7\", user \"wms\", database \"MutilDB\", no encryption"
            << TKind::NotAllowedHere;
        QTest::newRow("nothing listens") << "" << "connection to server at \"127.0.0.1\", port 1 failed: Connection "
                                                 "refused\n\tIs the server running on that host and accepting TCP/IP "
                                                 "connections?" << TKind::Unreachable;
        QTest::newRow("unknown server name") << "" << "could not translate host name \"srv\" to address: Name or "
                                                     "service not known" << TKind::Unreachable;
        QTest::newRow("no server on the socket")
            << "" << "connection to server on socket \"/run/postgresql/.s.PGSQL.5432\" failed: No such file or directory"
            << TKind::Unreachable;
        QTest::newRow("no answer") << "" << "connection to server at \"10.1.1.1\", port 5432 failed: timeout expired"
                                   << TKind::Unreachable;
        QTest::newRow("TLS session gone") << "" << "SSL connection has been closed unexpectedly"
                                          << TKind::ConnectionLost;
        QTest::newRow("TLS session gone, end of file") << "" << "SSL SYSCALL error: EOF detected"
                                                       << TKind::ConnectionLost;
        QTest::newRow("certificate names another host")
            << "" << "connection to server at \"192.168.1.10\", port 5432 failed: server certificate for "
                     "\"db.example.cn\" does not match host name \"192.168.1.10\"" << TKind::TlsHostName;
        // A refusal comes first in this text, yet the row expects TlsUntrusted rather than
        // Unreachable, so the certificate failure on the later address must decide the kind.
        QTest::newRow("certificate of another CA, after a refused address")
            << "" << "connection to server at \"localhost\" (::1), port 5432 failed: Connection refused\n\tIs the "
                     "server running on that host and accepting TCP/IP connections?\nconnection to server at "
                     "\"localhost\" (127.0.0.1), port 5432 failed: SSL error: certificate verify failed"
            << TKind::TlsUntrusted;
        QTest::newRow("server without TLS")
            << "" << "connection to server at \"10.0.0.5\", port 5432 failed: server does not support SSL, but SSL "
                     "was required" << TKind::TlsNotOffered;
        QTest::newRow("CA file missing")
            << "" << "root certificate file \"/home/u/.postgresql/root.crt\" does not exist\nEither provide the "
                     "file or change sslmode to disable server certificate verification." << TKind::TlsNoRootCert;
        QTest::newRow("CA file unreadable") << "" << "could not read root certificate file \"/opt/wms/ca.crt\": no "
                                                    "certificate or crl found" << TKind::TlsNoRootCert;
        QTest::newRow("other TLS failure") << "" << "connection to server at \"10.0.0.5\", port 5432 failed: SSL "
                                                   "error: unsupported protocol" << TKind::Tls;
        QTest::newRow("database missing") << "" << "FATAL:  database \"账套\" does not exist" << TKind::DatabaseMissing;
        QTest::newRow("too many connections") << "53300" << "FATAL:  sorry, too many clients already"
                                              << TKind::TooManyConnections;
        QTest::newRow("reserved slots") << "" << "FATAL:  remaining connection slots are reserved for roles with the "
                                                "SUPERUSER attribute" << TKind::TooManyConnections;
        QTest::newRow("shutting down") << "" << "FATAL:  the database system is shutting down" << TKind::ServerStopping;
        QTest::newRow("starting up") << "57P03" << "FATAL:  the database system is starting up" << TKind::ServerStopping;
        QTest::newRow("disk full") << "53100" << "ERROR:  could not extend file \"base/16384/16385\": No space left on "
                                                 "device" << TKind::DiskFull;
        QTest::newRow("file disk full") << "13" << "database or disk is full" << TKind::DiskFull;
        QTest::newRow("lock wait") << "55P03" << "ERROR:  canceling statement due to lock timeout" << TKind::LockWait;
        QTest::newRow("serialization") << "40001" << "ERROR:  could not serialize access due to concurrent update"
                                       << TKind::Conflict;
        QTest::newRow("deadlock") << "40P01" << "ERROR:  deadlock detected" << TKind::Conflict;
        QTest::newRow("statement timeout") << "57014" << "ERROR:  canceling statement due to statement timeout"
                                           << TKind::Timeout;
        QTest::newRow("no right") << "42501" << "ERROR:  permission denied for table zlspinfo" << TKind::NoPermission;
        QTest::newRow("file locked") << "5" << "database is locked" << TKind::FileLocked;
        // A unique-key violation has no kind of its own. It stays None, and Describe then gives
        // back the engine text alone.
        QTest::newRow("anything else") << "23505" << "ERROR:  duplicate key value violates unique constraint" << TKind::None;
        QTest::newRow("nothing said") << "" << "" << TKind::None;
    }

    // Checks two things: the kind found from code and text, then the whole message Describe
    // builds. Example: the "deadlock" row must read SentenceOf(Conflict), line break,
    // DetailPrefix, "ERROR:  deadlock detected".
    void errorTexts() {
        QFETCH(QString, code);
        QFETCH(QString, engineText);
        QFETCH(TKind, kind);
        QCOMPARE(TDbErrors::KindOf(code, engineText), kind);
        // The engine's words come on one detail line; the driver's label only when the engine
        // said nothing, and then under a sentence of the program's.
        const QString label = QStringLiteral("无法连接");
        // The label goes in as the driver text and engineText as the database text, so Describe
        // can tell the two apart.
        const QSqlError error(label, engineText, QSqlError::StatementError, code);
        const QString text = TDbErrors::Describe(error);
        // simplified() turns each whitespace run into one space and trims the ends. The two lines
        // of "session gone" are therefore expected joined by a single space on the detail line.
        const QString oneLine = engineText.simplified();
        // Three expected shapes. Empty engine text gives a sentence plus the label, using
        // NoReasonText for None. A known kind gives its sentence plus the engine text. Otherwise
        // the engine text stands alone.
        if (oneLine.isEmpty())
            QCOMPARE(text, (kind == TKind::None ? TDbErrors::NoReasonText : TDbErrors::SentenceOf(kind)) + Detail + label);
        else if (kind != TKind::None)
            QCOMPARE(text, TDbErrors::SentenceOf(kind) + Detail + oneLine);
        else
            QCOMPARE(text, oneLine);
    }

    // Every sentence says something of its own.
    void sentencesDistinct() {
        // Fails on the first sentence seen twice and prints that sentence. The QVERIFY before it
        // rejects an empty one.
        QSet<QString> seen;
        for (const TDbErrors::TCase &c : TDbErrors::Cases()) {
            QVERIFY(!c.Sentence.isEmpty());
            QVERIFY2(!seen.contains(c.Sentence), qPrintable(c.Sentence));
            seen.insert(c.Sentence);
        }
    }

    // What the real client library says, through the program's own connection.
    void connectFailuresInTheProgramsWords_data() {
        // Runs against the general test server from TTestEngines, not the suite's own cluster.
        // Only the port, password and database differ from row to row.
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("database");
        QTest::addColumn<TKind>("kind");
        const int port = TTestEngines::Port();
        QTest::newRow("wrong password") << port << "not-the-password" << "postgres" << TKind::Login;
        QTest::newRow("database missing") << port << TTestEngines::Password() << "没有这个账套" << TKind::DatabaseMissing;
        // Port 1 is expected to have nothing listening, so the client library reports a refusal,
        // which maps to Unreachable.
        QTest::newRow("nothing listens") << 1 << TTestEngines::Password() << "postgres" << TKind::Unreachable;
    }

    void connectFailuresInTheProgramsWords() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no test server");
        QFETCH(int, port);
        QFETCH(QString, password);
        QFETCH(QString, database);
        QFETCH(TKind, kind);
        Tdm dm(QDir::tempPath());
        const TResult r = dm.OpenServerDatabase(TTestEngines::Host(), port, TTestEngines::User(), password, database);
        QVERIFY(!r.Ok);
        // Only the start of the message is compared: the program's connect-failed line, a line
        // break, the kind's sentence and the detail prefix. What follows is the client library's
        // own wording.
        QVERIFY2(r.Message.startsWith(TSysSetIni::ServerConnectFailed + QLatin1Char('\n') +
                                      TDbErrors::SentenceOf(kind) + Detail),
                 qPrintable(r.Message));
    }

    // Without a server, FCluster stays empty and each restart test skips itself. A failed QVERIFY
    // here ends the whole run before any test function.
    void initTestCase() {
        if (!TTestEngines::ServerAvailable())
            return;
        FCluster = std::make_unique<TTestCluster>();
        QVERIFY2(FCluster->Ok(), qPrintable(FCluster->Error()));
        TAccountStore::TServerLogin login;
        login.Host = FCluster->Host();
        login.Port = FCluster->Port();
        login.User = FCluster->User();
        login.Password = FCluster->Password();
        // Prepares FAccount on the cluster with its administrator login. Workstation opens on the
        // same host, port and user.
        const TResult r = TAccountStore::PrepareServer(login, FAccount, QString(), {});
        QVERIFY2(r.Ok, qPrintable(r.Message));
    }

    void cleanupTestCase() { FCluster.reset(); }

    // While the server is away every statement says so; once it is back the same data module
    // reads current data, lists included.
    void statementsAfterServerRestart() {
        // FCluster is null only when initTestCase returned early for lack of a server.
        if (!FCluster)
            QSKIP("no test server");
        std::unique_ptr<Tdm> dm = Workstation();
        QVERIFY(dm);
        // Later counts are compared to this baseline, so rows already in the table do not matter.
        const int before = CountRows(*dm, QStringLiteral("ZlCKInfo"));

        QVERIFY2(FCluster->Stop(), qPrintable(FCluster->Error()));
        // Two rounds: after the first failure, the next statement must also report the lost
        // connection and not some other error.
        for (int i = 0; i < 2; ++i) {
            try {
                CountRows(*dm, QStringLiteral("ZlCKInfo"));
                QFAIL("a statement succeeded without a server");
            } catch (const TDbError &e) {
                // The text must begin with ConnectionLostText and the detail prefix, whatever the
                // engine or driver added after it.
                QVERIFY2(e.Text().startsWith(TDbErrors::ConnectionLostText + Detail), qPrintable(e.Text()));
            }
        }
        QVERIFY2(FCluster->Start(), qPrintable(FCluster->Error()));

        // Another workstation wrote meanwhile: the first one sees it.
        {
            // The other module sits in its own scope, so it is destroyed before the first module
            // reads. The write comes from a separate session.
            std::unique_ptr<Tdm> other = Workstation();
            QVERIFY(other);
            InsertWarehouse(*other, QStringLiteral("重启后"));
        }
        // The first module's session died with the stop; it must still read the new row, giving
        // before + 1.
        QCOMPARE(CountRows(*dm, QStringLiteral("ZlCKInfo")), before + 1);

        // A list being read when the server restarts.
        QVERIFY(Restart());
        // The list is created and opened only after the second restart, on the same connection the
        // module had before it.
        TGridSource list(dm->ADOCon(), QStringLiteral("SELECT * FROM ZlCKInfo"));
        list.Open();
        QCOMPARE(list.RowCount(), before + 1);
        // A unit of work begun after a restart starts on the new session.
        QVERIFY(Restart());
        {
            // The guard is begun after the third restart; its insert and commit must land,
            // bringing the count to before + 2.
            TTransactionGuard guard(*dm);
            InsertWarehouse(*dm, QStringLiteral("事务"));
            guard.Commit();
        }
        QCOMPARE(CountRows(*dm, QStringLiteral("ZlCKInfo")), before + 2);
    }

    // A write inside a unit of work is never run again on a new session: the unit fails with
    // the program's text and nothing of it is saved.
    void writeInTransactionAcrossLostConnection() {
        if (!FCluster)
            QSKIP("no test server");
        std::unique_ptr<Tdm> dm = Workstation();
        QVERIFY(dm);
        const int before = CountRows(*dm, QStringLiteral("ZlCKInfo"));
        // The restart falls between the two inserts. Either the second insert or the commit must
        // throw LostInTransactionText; reaching QFAIL means the unit went on.
        try {
            TTransactionGuard guard(*dm);
            InsertWarehouse(*dm, QStringLiteral("第一行"));
            QVERIFY(Restart());
            InsertWarehouse(*dm, QStringLiteral("第二行"));
            guard.Commit();
            QFAIL("the unit of work went on after its session was lost");
        } catch (const TDbError &e) {
            QVERIFY2(e.Text().startsWith(TDbErrors::LostInTransactionText), qPrintable(e.Text()));
        }
        // Once the exception has left the guard's scope, the module must not report an open
        // transaction. The count shows the first row went with the lost session.
        QVERIFY(!dm->InTransaction());
        QCOMPARE(CountRows(*dm, QStringLiteral("ZlCKInfo")), before);

        // A caller that swallows the failure still cannot commit the rest.
        try {
            TTransactionGuard guard(*dm);
            InsertWarehouse(*dm, QStringLiteral("第一行"));
            QVERIFY(Restart());
            try {
                InsertWarehouse(*dm, QStringLiteral("第二行"));
            } catch (const TDbError &) {
            }
            guard.Commit();
            QFAIL("a unit of work committed after its session was lost");
        } catch (const TDbError &e) {
            QVERIFY2(e.Text().startsWith(TDbErrors::LostInTransactionText), qPrintable(e.Text()));
        }
        QCOMPARE(CountRows(*dm, QStringLiteral("ZlCKInfo")), before);
    }
};

// Builds main on a QCoreApplication with no GUI and runs every private slot as a test.
QTEST_GUILESS_MAIN(TestServerConnection)
#include "tst_ServerConnection.moc"
