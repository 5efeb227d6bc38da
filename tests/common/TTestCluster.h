#pragma once

#include <QString>

// A PostgreSQL cluster of the suite's own, reached only through a socket in its folder, so the
// suite can stop and start its server without touching the shared test server. Built by the
// project's cluster script; removed when the object goes.
class TTestCluster {
public:
    TTestCluster();
    ~TTestCluster();
    TTestCluster(const TTestCluster &) = delete;
    TTestCluster &operator=(const TTestCluster &) = delete;

    bool Ok() const { return FOk; }
    const QString &Error() const { return FError; }
    // Stops the server (sessions end as at a server restart) and starts it again; both wait
    // until the server has stopped or accepts connections. False, with Error(), on failure.
    bool Stop();
    bool Start();

    QString Host() const { return FDir; }
    int Port() const { return 5432; }
    QString User() const { return QStringLiteral("postgres"); }
    QString Password() const { return FPassword; }

private:
    bool Script(const QString &command, QString *out = nullptr);

    QString FDir;
    QString FPassword;
    bool FOk = false;
    QString FError;
};
