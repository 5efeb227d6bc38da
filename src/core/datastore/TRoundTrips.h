#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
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

// A unit of work on the server sends its BEGIN in one message with its first statement, not as a
// round trip of its own; a unit in which nothing ran sends neither BEGIN nor its end. On a file
// the BEGIN goes at once. Returns false when the engine refused it.
bool BeginWithFirst(QSqlDatabase &db);
// The unit's BEGIN has not gone yet: nothing of the unit has reached the server.
bool BeginPending(const QSqlDatabase &db);
// The end of a unit: COMMIT or ROLLBACK, or nothing when its BEGIN never went.
bool End(QSqlDatabase &db, bool commit);
// Runs text on q as one round trip, with the unit's BEGIN in front when it is still to go. On
// true the query stands on the text's own result.
bool Exec(QSqlQuery &q, const QSqlDatabase &db, const QString &text);

} // namespace TRoundTrips
