#include "TRoundTrips.h"

#include <QAtomicInteger>

namespace {
QAtomicInteger<quint64> GTurns;
}

namespace TRoundTrips {

quint64 Count() { return GTurns.loadRelaxed(); }

bool IsServer(const QSqlDatabase &db) { return db.driverName() == QLatin1String("QPSQL"); }

void Add(const QSqlDatabase &db, int turns) {
    if (IsServer(db))
        GTurns.fetchAndAddRelaxed(quint64(turns));
}

bool Open(QSqlDatabase &db) {
    // Asking for encryption, the log-in's three exchanges, then the driver's six statements
    // (version, backslash check, encoding, date style, bytea output, time zone).
    constexpr int OpenTurns = 10;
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

} // namespace TRoundTrips
