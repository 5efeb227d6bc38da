#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

// Requests to the database server that wait for its answer, counted over the run: every
// statement, every prepare and the release of a prepared statement (Qt's QPSQL driver sends each
// as a message of its own), BEGIN, COMMIT and ROLLBACK, and the exchanges of opening a
// connection. A workstation behind a VPN pays one network delay for each, so this is the figure
// a user action is held to. File account sets count nothing.
namespace TRoundTrips {

quint64 Count();
// Counts turns on db when it is a server connection.
void Add(const QSqlDatabase &db, int turns = 1);
bool IsServer(const QSqlDatabase &db);
// Opens db, counting the exchanges of the server's greeting and log-in and the driver's own
// set-up statements.
bool Open(QSqlDatabase &db);
// BEGIN, COMMIT and ROLLBACK on db, counted.
bool Begin(QSqlDatabase &db);
bool Commit(QSqlDatabase &db);
bool Rollback(QSqlDatabase &db);

} // namespace TRoundTrips
