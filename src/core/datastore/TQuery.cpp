#include "TQuery.h"

#include "TConnectionKeeper.h"
#include "TRoundTrips.h"

#include <QSqlError>
#include <QSqlRecord>

TQuery::TQuery(const QSqlDatabase &db, const QString &sql) : FDb(db), FQuery(db), FSql(sql) { Prepare(); }

TQuery::TQuery(const QSqlDatabase &db, const TSqlText &sql) : TQuery(db, sql.Sql()) { sql.BindTo(FQuery); }

void TQuery::Prepare() {
    // A session known to be gone is taken up before the prepare, which would only fail.
    if (!FDb.isOpen())
        TConnectionKeeper::Recover(FDb, QSqlError());
    for (int attempt = 0;; ++attempt) {
        FQuery = QSqlQuery(FDb);
        FQuery.setForwardOnly(true);
        const bool prepared = FQuery.prepare(FSql);
        // The driver's PREPARE, and the DEALLOCATE it sends when the query goes.
        TRoundTrips::Add(FDb, prepared ? 2 : 1);
        if (prepared)
            return;
        const QSqlError error = FQuery.lastError();
        if (attempt > 0 || !TConnectionKeeper::Recover(FDb, error))
            throw TDbError::From(error);
    }
}

TQuery &TQuery::Bind(const QString &name, const QVariant &value) {
    FQuery.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name,
                     TSqlText::Bound(value));
    return *this;
}

TQuery &TQuery::BindNull(const QString &name) { return Bind(name, QVariant(QMetaType::fromType<QString>())); }

TQuery &TQuery::Exec() {
    if (const QString refused = TSqlText::RefusedValue(FQuery.boundValues()); !refused.isEmpty())
        throw TDbError(refused);
    TRoundTrips::Add(FDb);
    if (FQuery.exec())
        return *this;
    const QSqlError error = FQuery.lastError();
    if (!TConnectionKeeper::Recover(FDb, error))
        throw TDbError::From(error);
    // Once more on the reopened connection, with the same values and reading settings.
    const QVariantList values = FQuery.boundValues();
    const QSql::NumericalPrecisionPolicy precision = FQuery.numericalPrecisionPolicy();
    const bool forwardOnly = FQuery.isForwardOnly();
    Prepare();
    FQuery.setForwardOnly(forwardOnly);
    FQuery.setNumericalPrecisionPolicy(precision);
    for (int i = 0; i < values.size(); ++i)
        FQuery.bindValue(i, values[i]);
    TRoundTrips::Add(FDb);
    if (!FQuery.exec())
        throw TDbError::From(FQuery.lastError());
    return *this;
}

QVariant TQuery::Value(const QString &column) const {
    int i = FQuery.record().indexOf(column); // the record matches names without regard to case
    if (i < 0)
        throw TDbError(QStringLiteral("没有找到字段 %1").arg(column));
    return FQuery.value(i);
}

void TQuery::ExecText(const QSqlDatabase &db, const QString &sql) {
    QSqlDatabase conn = db;
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(conn);
        TRoundTrips::Add(conn);
        if (q.exec(sql))
            return;
        const QSqlError error = q.lastError();
        if (attempt > 0 || !TConnectionKeeper::Recover(conn, error))
            throw TDbError::From(error);
    }
}

void TQuery::ExecFormatted(const QSqlDatabase &db, const QString &format, const QString &name, const QString &value) {
    TQuery q(db, QStringLiteral("SELECT format(CAST(:f AS text), CAST(:n AS text), CAST(:v AS text))"));
    q.Bind("f", format).Bind("n", name).Bind("v", value).Exec();
    if (!q.Next())
        throw TDbError(QStringLiteral("不能生成语句。"));
    ExecText(db, q.Value(0).toString());
}
