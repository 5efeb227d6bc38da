#include "TRoundTrips.h"

#include <QAtomicInteger>
#include <QMutex>
#include <QSet>

namespace {
QAtomicInteger<quint64> GTurns;
QMutex GLock;
QSet<QString> GPending; // connections whose unit's BEGIN is still to go

void SetPending(const QSqlDatabase &db, bool on) {
    QMutexLocker lock(&GLock);
    if (on)
        GPending.insert(db.connectionName());
    else
        GPending.remove(db.connectionName());
}
} // namespace

namespace TRoundTrips {

quint64 Count() { return GTurns.loadRelaxed(); }

bool IsServer(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

void Add(const QSqlDatabase &db, int turns) {
    if (IsServer(db))
        GTurns.fetchAndAddRelaxed(quint64(turns));
}

bool Open(QSqlDatabase &db) {
    // Asking for encryption, the log-in's three exchanges, then the driver's five statements
    // (version, backslash check, encoding, date style, bytea output).
    constexpr int OpenTurns = 9;
    const bool ok = db.open();
    Add(db, OpenTurns);
    return ok;
}

bool Begin(QSqlDatabase &db) {
    Add(db);
    return db.transaction();
}

bool Commit(QSqlDatabase &db) {
    Add(db);
    return db.commit();
}

bool Rollback(QSqlDatabase &db) {
    Add(db);
    return db.rollback();
}

bool BeginWithFirst(QSqlDatabase &db) {
    if (!IsServer(db))
        return Begin(db);
    SetPending(db, true);
    return true;
}

bool BeginPending(const QSqlDatabase &db) {
    QMutexLocker lock(&GLock);
    return GPending.contains(db.connectionName());
}

bool End(QSqlDatabase &db, bool commit) {
    if (BeginPending(db)) {
        SetPending(db, false);
        return true;
    }
    return commit ? Commit(db) : Rollback(db);
}

bool Exec(QSqlQuery &q, const QSqlDatabase &db, const QString &text) {
    Add(db);
    if (!BeginPending(db))
        return q.exec(text);
    SetPending(db, false);
    if (!q.exec(QStringLiteral("BEGIN; ") + text)) {
        // The BEGIN itself did not take: the unit has not started.
        SetPending(db, true);
        return false;
    }
    return q.nextResult();
}

} // namespace TRoundTrips
