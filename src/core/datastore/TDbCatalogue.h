#pragma once

#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>

class TDialect;

// What the engine's own catalogue says a database holds, and DDL tried as a part of the running
// transaction that may fail alone (indexes are a matter of speed: a failure leaves the account
// set as it was).
namespace TDbCatalogue {

// The first column of every row of a catalogue statement, lower-cased.
QSet<QString> LowerNames(const QSqlDatabase &db, const QString &sql);
// The names of the database's indexes, lower-cased.
QSet<QString> IndexNames(const QSqlDatabase &db, const TDialect &dialect);
// Runs the statements under a savepoint of the running transaction; a failure undoes them alone
// and is reported as false (the lists and searches then go without the index). then: more work of
// the same part, under the same savepoint.
bool TryUnderSavepoint(const QSqlDatabase &db, const QStringList &statements,
                       const std::function<void()> &then = {});

} // namespace TDbCatalogue
