#pragma once

#include <QList>
#include <QString>
#include <QStringList>

class QSqlDatabase;

// Where the server is: one address, or several (a primary and its standby) tried in turn, of
// which the connection takes the one that accepts writes. The settings write them as
// "ServerIP=host1,host2" with one port for all ("5432") or a port each ("5432,5433").
struct TServerAddress {
    QStringList Hosts;
    QList<int> Ports; // one for all hosts, or one per host

    // The settings' texts: an empty address is this machine, a port that is not 1..65535 the
    // server's usual 5432 (and a list of ports whose count fits no host list, the first one).
    static TServerAddress FromSettings(const QString &hosts, const QString &ports);
    static TServerAddress One(const QString &host, int port);
    // Why the texts typed into the server settings cannot be used, naming the mistake; empty
    // when they can. inHosts: whether the mistake is in the addresses (else in the ports).
    static QString Problem(const QString &hosts, const QString &ports, bool *inHosts = nullptr);

    bool Several() const { return Hosts.size() > 1; }
    // Sets the host and port of a connection not yet opened; ConnectOptions() adds what the
    // driver's own fields cannot hold (a list of ports, the choice of the server that writes).
    void ApplyTo(QSqlDatabase &db) const;
    QString ConnectOptions() const;
    // "host:port, host:port" for messages.
    QString Text() const;
};
