#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QList>
#include <QMetaType>
#include <optional>
#include <functional>

class TDialect;

// What the engine's own catalogue says a database holds, and DDL tried as a part of the running
// transaction that may fail alone (indexes are a matter of speed: a failure leaves the account
// set as it was).
namespace TDbCatalogue {

// The first column of every row of a catalogue statement, lower-cased.
QSet<QString> LowerNames(const QSqlDatabase &db, const QString &sql);
// The columns of a table, lower-cased.
QStringList Columns(const QSqlDatabase &db, const TDialect &dialect, const QString &table);

// Opening an account set asks the catalogue the same questions many times over (the check, the
// upgrade, the search index): while a scope lives on a connection, the tables, indexes, triggers,
// every table's columns and the columns the login may not read come from one statement, and any
// other catalogue statement is read once. Any statement run through TQuery::ExecText (DDL above
// all) makes the scope read afresh.
class TScope {
public:
    explicit TScope(const QSqlDatabase &db);
    ~TScope();
    TScope(const TScope &) = delete;
    TScope &operator=(const TScope &) = delete;

private:
    QString FConnection;
};
// What the scopes keep of the connection is read again on its next question, and the kept
// shapes are dropped.
void Forget(const QSqlDatabase &db);

// The columns (names as the engine gives them, and types) of a list's statement, kept for the
// connection: the same list opened again needs no statement to learn them. Dropped by Forget.
struct TShape {
    QStringList Names;
    QList<QMetaType> Types;
};
std::optional<TShape> KeptShape(const QSqlDatabase &db, const QString &statement);
void KeepShape(const QSqlDatabase &db, const QString &statement, const TShape &shape);
// The columns of a table the connected login may not read, lower-cased (none on a file).
QSet<QString> UnreadableColumns(const QSqlDatabase &db, const TDialect &dialect, const QString &table);
// The names of the database's tables, indexes and triggers, lower-cased.
QSet<QString> TableNames(const QSqlDatabase &db, const TDialect &dialect);
QSet<QString> IndexNames(const QSqlDatabase &db, const TDialect &dialect);
QSet<QString> TriggerNames(const QSqlDatabase &db, const TDialect &dialect);
// Runs the statements under a savepoint of the running transaction; a failure undoes them alone
// and is reported as false (the lists and searches then go without the index). then: more work of
// the same part, under the same savepoint.
bool TryUnderSavepoint(const QSqlDatabase &db, const QStringList &statements,
                       const std::function<void()> &then = {});

} // namespace TDbCatalogue
