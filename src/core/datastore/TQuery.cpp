#include "TQuery.h"

#include <QSqlError>
#include <QSqlRecord>

bool TDbError::Retryable() const {
    // 40P01 deadlock detected, 40001 serialization failure.
    return FCode == QLatin1String("40P01") || FCode == QLatin1String("40001");
}

TQuery::TQuery(const QSqlDatabase &db, const QString &sql) : FQuery(db), FSql(sql) {
    FQuery.setForwardOnly(true);
    if (!FQuery.prepare(sql))
        throw TDbError(FQuery.lastError().text());
}

TQuery::TQuery(const QSqlDatabase &db, const TSqlText &sql) : TQuery(db, sql.Sql()) { sql.BindTo(FQuery); }

TQuery &TQuery::Bind(const QString &name, const QVariant &value) {
    FQuery.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name,
                     TSqlText::Bound(value));
    return *this;
}

TQuery &TQuery::BindNull(const QString &name) { return Bind(name, QVariant(QMetaType::fromType<QString>())); }

TQuery &TQuery::Exec() {
    if (const QString refused = TSqlText::RefusedValue(FQuery.boundValues()); !refused.isEmpty())
        throw TDbError(refused);
    if (!FQuery.exec())
        throw TDbError(FQuery.lastError().text(), FQuery.lastError().nativeErrorCode());
    return *this;
}

QVariant TQuery::Value(const QString &column) const {
    int i = FQuery.record().indexOf(column); // the record matches names without regard to case
    if (i < 0)
        throw TDbError(QStringLiteral("没有找到字段 %1").arg(column));
    return FQuery.value(i);
}

void TQuery::ExecText(const QSqlDatabase &db, const QString &sql) {
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw TDbError(q.lastError().text());
}
