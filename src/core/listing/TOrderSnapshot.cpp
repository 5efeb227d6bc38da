#include "TOrderSnapshot.h"
#include "../datastore/TRoundTrips.h"

#include "../datastore/TQuery.h"

#include <QRegularExpression>
#include <QSqlError>

namespace {

// The file database's column type for a key of the snapshot.
QString SnapshotColumnType(const QMetaType &type) {
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QStringLiteral("BIGINT");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("REAL");
    case QMetaType::QDate:
        return QStringLiteral("DATE");
    case QMetaType::QDateTime:
        return QStringLiteral("TEXT");
    case QMetaType::Bool:
        return QStringLiteral("BOOLEAN");
    default:
        return QStringLiteral("TEXT");
    }
}

} // namespace

std::shared_ptr<TOrderSnapshot> TOrderSnapshot::Make(const QSqlDatabase &db, const QStringList &key,
                                                     const QList<QMetaType> &fileTypes,
                                                     const QString &statement, const QString &order,
                                                     const TRun &run) {
    static int serial = 0;
    // Held before the table is begun: a failure below drops whatever was made.
    std::shared_ptr<TOrderSnapshot> snapshot(
        new TOrderSnapshot(db, QStringLiteral("wms_order_%1").arg(++serial)));
    const bool server = db.driverName() == QLatin1String("QPSQL");
    const QString numbered =
        QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY %1) AS wms_rn, %2 FROM (%3) AS wms_t")
            .arg(order, key.join(QStringLiteral(", ")), statement);
    QSqlQuery q(db);
    QSqlQuery fill(db);
    QStringList columns;
    if (server) {
        // The keys keep their columns' own types: a case-blind code compared as plain
        // text would miss its index.
        QStringList types;
        for (const QString &k : key)
            types << QStringLiteral("pg_typeof(%1)::text").arg(k);
        run(q, QStringLiteral("SELECT %1 FROM (%2) AS wms_t LIMIT 1")
                   .arg(types.join(QStringLiteral(", ")), statement));
        if (!q.next())
            throw TDbError(QStringLiteral("no rows"));
        static const QRegularExpression typeName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ .]*$"));
        for (int i = 0; i < key.size(); ++i) {
            const QString type = q.value(i).toString();
            columns << key[i] + QLatin1Char(' ') +
                           (typeName.match(type).hasMatch() ? type : QStringLiteral("TEXT"));
        }
        q.finish();
    } else {
        for (int i = 0; i < key.size(); ++i)
            columns << key[i] + QLatin1Char(' ') + SnapshotColumnType(fileTypes.value(i));
    }
    if (!TRoundTrips::Exec(q, db, QStringLiteral("CREATE TEMP TABLE %1 (wms_rn %2 PRIMARY KEY, %3)")
                                      .arg(snapshot->FTable, server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"),
                                           columns.join(QStringLiteral(", ")))))
        throw TDbError::From(q.lastError());
    run(fill, QStringLiteral("INSERT INTO %1 ").arg(snapshot->FTable) + numbered);
    // The planner learns the table's size: a page is then a few hundred look-ups along the
    // key's index rather than a pass over the whole list.
    if (server && !TRoundTrips::Exec(q, db, QStringLiteral("ANALYZE %1").arg(snapshot->FTable)))
        throw TDbError::From(q.lastError());
    return snapshot;
}

TOrderSnapshot::~TOrderSnapshot() {
    QSqlQuery q(FDb);
    TRoundTrips::Exec(q, FDb, QStringLiteral("DROP TABLE IF EXISTS ") + FTable);
}
