/*
 * Wraps QSqlQuery so statements run with bound values and counted round trips, and can be retried
 * once after a lost connection. On a server connection nothing is prepared: values are written
 * into FInline, and the text goes out through TRoundTrips::Exec, which can carry a pending BEGIN.
 * On other drivers the text is prepared and the values are bound on FQuery. Prepare, Exec and
 * ExecText pass a failure to TConnectionKeeper::Recover, try once more only when it returns true,
 * and otherwise throw TDbError.
 */
#include "TQuery.h"

#include "TConnectionKeeper.h"
#include "TCatalogueChanges.h"
#include "TRoundTrips.h"

#include <QSqlError>
#include <QSqlRecord>

TQuery::TQuery(const QSqlDatabase &db, const QString &sql)
    : FDb(db), FQuery(db), FSql(sql), FServer(TRoundTrips::IsServer(db)), FInline(FServer ? sql : QString()) {
    Prepare();
}

// The delegating constructor prepares first, so the given values are then bound onto the prepared
// query or into FInline.
TQuery::TQuery(const QSqlDatabase &db, const TSqlText &sql) : TQuery(db, sql.Sql()) {
    for (const auto &[name, value] : sql.Values())
        Bind(name, value);
}

void TQuery::Prepare() {
    // A session known to be gone is taken up before the prepare, which would only fail.
    if (!FDb.isOpen())
        TConnectionKeeper::Recover(FDb, QSqlError());
    // The loop runs at most twice: a second failure, or a failed Recover, throws.
    for (int attempt = 0;; ++attempt) {
        // A fresh QSqlQuery is built on every pass, so a retry does not reuse the query that
        // failed.
        FQuery = QSqlQuery(FDb);
        FQuery.setForwardOnly(true);
        if (FServer)
            return; // nothing goes to the server before the statement itself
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
    if (FServer)
        FInline.Bind(name, TSqlText::Bound(value));
    else
        FQuery.bindValue(name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, TSqlText::Bound(value));
    return *this;
}

TQuery &TQuery::Bind(int index, const QVariant &value) {
    if (FServer)
        FInline.Bind(index, value);
    else
        FQuery.bindValue(index, value);
    return *this;
}

bool TQuery::Run() {
    if (FServer)
        return TRoundTrips::Exec(FQuery, FDb, FInline.Text(FDb.driver()));
    TRoundTrips::Add(FDb);
    return FQuery.exec();
}

TQuery &TQuery::BindNull(const QString &name) { return Bind(name, QVariant(QMetaType::fromType<QString>())); }

TQuery &TQuery::Exec() {
    // Values are checked before anything is sent; a refusal is thrown with its text, and no round
    // trip is made.
    if (const QString refused = TSqlText::RefusedValue(FServer ? FInline.Values() : FQuery.boundValues());
        !refused.isEmpty())
        throw TDbError(refused);
    if (Run())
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
    // On a server FInline keeps its values across Prepare; only the file path rebinds, by
    // position, in the order boundValues returned them.
    if (!FServer)
        for (int i = 0; i < values.size(); ++i)
            FQuery.bindValue(i, values[i]);
    // A second failure is thrown without another Recover.
    if (!Run())
        throw TDbError::From(FQuery.lastError());
    return *this;
}

QVariant TQuery::Value(const QString &column) const {
    // An unknown column throws a TDbError that names it, instead of returning an invalid value.
    int i = FQuery.record().indexOf(column); // the record matches names without regard to case
    if (i < 0)
        throw TDbError(QStringLiteral("没有找到字段 %1").arg(column));
    return FQuery.value(i);
}

void TQuery::ExecText(const QSqlDatabase &db, const QString &sql) {
    // The change is noted before the run, whether or not the statement succeeds.
    TCatalogueChanges::Note(db); // the statement may change what the catalogue holds
    // A local handle is used so that Recover can reopen it for the second attempt.
    QSqlDatabase conn = db;
    for (int attempt = 0;; ++attempt) {
        QSqlQuery q(conn);
        if (TRoundTrips::Exec(q, conn, sql))
            return;
        const QSqlError error = q.lastError();
        if (attempt > 0 || !TConnectionKeeper::Recover(conn, error))
            throw TDbError::From(error);
    }
}

void TQuery::ExecFormatted(const QSqlDatabase &db, const QString &format, const QString &name, const QString &value) {
    // Each parameter is cast to text, so the server can resolve a type for all three placeholders.
    TQuery q(db, QStringLiteral("SELECT format(CAST(:f AS text), CAST(:n AS text), CAST(:v AS text))"));
    q.Bind("f", format).Bind("n", name).Bind("v", value).Exec();
    // If no row comes back, nothing runs, and the error is thrown.
    if (!q.Next())
        throw TDbError(QStringLiteral("不能生成语句。"));
    ExecText(db, q.Value(0).toString());
}
