#include "TConnectionKeeper.h"
#include "TRoundTrips.h"

#include "TDbError.h"
#include "TDbErrors.h"

#include <QHash>
#include <QMutex>

namespace TConnectionKeeper {

namespace {

// Workstations in the tests run data modules on several threads.
QMutex GLock;
QHash<QString, std::function<bool()>> &Kept() {
    static QHash<QString, std::function<bool()>> kept;
    return kept;
}

const QString LostCode = QStringLiteral("08006");

} // namespace

void Keep(const QString &connectionName, std::function<bool()> inTransaction) {
    QMutexLocker lock(&GLock);
    Kept().insert(connectionName, std::move(inTransaction));
}

void Forget(const QString &connectionName) {
    QMutexLocker lock(&GLock);
    Kept().remove(connectionName);
}

bool IsLost(const QSqlDatabase &db, const QSqlError &error) {
    // A file database is never lost this way; a closed one was closed on purpose.
    if (db.driverName() != QLatin1String("QPSQL"))
        return false;
    // The server driver counts a connection as open only while the session is alive.
    return !db.isOpen() ||
           TDbErrors::KindOf(error.nativeErrorCode(), TDbErrors::EngineText(error)) == TDbErrors::TKind::ConnectionLost;
}

bool Recover(QSqlDatabase &db, const QSqlError &error) {
    if (!IsLost(db, error))
        return false;
    const QString detail = TDbErrors::EngineText(error);
    std::function<bool()> inTransaction;
    {
        QMutexLocker lock(&GLock);
        inTransaction = Kept().value(db.connectionName());
    }
    if (!inTransaction)
        throw TDbError(TDbErrors::WithDetail(TDbErrors::ConnectionLostText, detail), LostCode);
    // A unit whose BEGIN has not gone has nothing on the lost session.
    if (inTransaction() && !TRoundTrips::BeginPending(db))
        throw TDbError(TDbErrors::WithDetail(TDbErrors::LostInTransactionText, detail), LostCode);
    db.close();
    if (!TRoundTrips::Open(db)) {
        const QSqlError reopen = db.lastError();
        db.close();
        throw TDbError(TDbErrors::WithDetail(TDbErrors::ConnectionLostText, TDbErrors::EngineText(reopen)), LostCode);
    }
    return true;
}

} // namespace TConnectionKeeper
