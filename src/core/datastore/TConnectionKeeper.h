#pragma once

#include <QSqlDatabase>
#include <QSqlError>
#include <QString>
#include <functional>

// A server connection found lost (the server restarted, the network dropped) is opened again,
// so a workstation goes on with current data once the server is back instead of staying mute
// until the program restarts. Only a connection whose owner keeps it here is reopened, and only
// while no unit of work runs on it: the statements before the failed one went with the old
// session, so running the rest on a new one would save half an operation. Such a statement
// fails instead, and its unit rolls back.
namespace TConnectionKeeper {

// inTransaction tells whether a unit of work is running on the connection of that name.
void Keep(const QString &connectionName, std::function<bool()> inTransaction);
void Forget(const QString &connectionName);

// The connection is gone: the error says so, or the driver no longer has it open.
bool IsLost(const QSqlDatabase &db, const QSqlError &error);

// After a failed statement (or prepare, or begin). Returns true when the connection was lost and
// is open again: the caller runs the statement once more, on a query made anew. Returns false
// when the failure was something else (the caller reports it). Throws TDbError when the
// connection was lost and cannot be taken up again (a unit of work is running, or the server is
// still unreachable), with the text the user sees.
bool Recover(QSqlDatabase &db, const QSqlError &error);

} // namespace TConnectionKeeper
