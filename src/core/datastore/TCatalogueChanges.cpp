/*
 * Keeps a per-connection counter behind one mutex. Note increments the counter for the
 * connection's name, and Count returns it, or 0 for a connection never noted.
 */
#include "TCatalogueChanges.h"

#include <QHash>
#include <QMutex>

namespace {
QMutex GLock;
QHash<QString, quint64> GCounts; // by connection name
} // namespace

namespace TCatalogueChanges {

quint64 Count(const QSqlDatabase &db) {
    QMutexLocker lock(&GLock);
    return GCounts.value(db.connectionName());
}

void Note(const QSqlDatabase &db) {
    QMutexLocker lock(&GLock);
    ++GCounts[db.connectionName()];
}

} // namespace TCatalogueChanges
