#pragma once

#include <QString>

// A PostgreSQL cluster of the suite's own, by default reached only through a socket in its
// folder, so the suite can stop and start its server without touching the shared test server.
// Built by the project's cluster script; removed when the object goes.
class TTestCluster {
public:
    struct TOptions {
        // A TCP address to listen on (with Port); empty: only the socket in the folder.
        QString Listen;
        int Port = 5432;
        // A folder with server.crt and server.key: the server speaks TLS with them.
        QString SslDir;
    };
    TTestCluster() : TTestCluster(TOptions{}) {}
    explicit TTestCluster(const TOptions &options);
    ~TTestCluster();
    TTestCluster(const TTestCluster &) = delete;
    TTestCluster &operator=(const TTestCluster &) = delete;

    bool Ok() const { return FOk; }
    const QString &Error() const { return FError; }
    // Stops the server (sessions end as at a server restart) and starts it again; both wait
    // until the server has stopped or accepts connections. False, with Error(), on failure.
    bool Stop();
    bool Start();

    QString Host() const { return FOptions.Listen.isEmpty() ? FDir : FOptions.Listen; }
    int Port() const { return FOptions.Port; }
    QString User() const { return QStringLiteral("postgres"); }
    QString Password() const { return FPassword; }
    // The server's own files (postgresql.conf, pg_hba.conf), for a suite that changes them
    // before a restart.
    QString DataDir() const { return FDir + QStringLiteral("/data"); }

private:
    bool Script(const QString &command, QString *out = nullptr);

    TOptions FOptions;
    QString FDir;
    QString FPassword;
    bool FOk = false;
    QString FError;
};
