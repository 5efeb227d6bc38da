#pragma once

#include <QList>
#include <QString>

// How a server connection is protected: libpq's sslmode, and the file of the certificate
// authority that signed the server's certificate. Both go to the driver as connect options.
struct TServerTls {
    // What libpq does when nothing is said: encrypted when the server offers it, unverified.
    static inline const QString DefaultMode = QStringLiteral("prefer");

    QString Mode = DefaultMode; // as written; empty is the default, letter case does not matter
    QString RootCert;           // absolute path; empty: libpq's own (~/.postgresql/root.crt)

    struct TModeInfo {
        QString Value;
        QString Label; // what the server settings dialog shows
    };
    // The modes the program offers, from none to the full check of the server.
    static const QList<TModeInfo> &Modes();
    // The mode as libpq spells it; empty when it is none of Modes().
    static QString KnownMode(const QString &mode);
    // The refusal of a mode that is none of Modes(), naming it.
    static QString UnknownModeText(const QString &mode);
    // The refusal of a CA file the driver cannot be given; empty when it can.
    static QString RootCertProblem(const QString &path);

    // Why these settings cannot be used, in the user's words; empty when they can.
    QString Problem() const;
    // "sslmode=…;sslrootcert='…'" for the driver's connect options. Only when Problem() is empty.
    QString ConnectOptions() const;
};
