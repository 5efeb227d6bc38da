#pragma once

#include <QDeadlineTimer>
#include <QHash>
#include <QMutex>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <chrono>

// What read(...) gave for the same database and names, read again after a few minutes, or after a
// few seconds while it was empty (before the server's first gathering of statistics).
template <typename T, typename F> T KeptSample(const QSqlDatabase &db, const QStringList &names, F read) {
    struct TKept {
        T Value;
        QDeadlineTimer Fresh;
    };
    static QMutex lock;
    static QHash<QString, TKept> kept;
    const QString key =
        (QStringList{db.connectionName(), db.hostName(), QString::number(db.port()), db.databaseName()}
         << names)
            .join(QChar(0x1f))
            .toLower();
    {
        QMutexLocker hold(&lock);
        if (const auto it = kept.constFind(key); it != kept.constEnd() && !it->Fresh.hasExpired())
            return it->Value;
    }
    T value = read();
    QMutexLocker hold(&lock);
    const std::chrono::seconds fresh(value.IsEmpty() ? 10 : 300);
    kept.insert(key, TKept{value, QDeadlineTimer(fresh)});
    return value;
}
