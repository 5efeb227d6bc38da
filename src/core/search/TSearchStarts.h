#pragma once

#include "TSearchIndexDef.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

class TDialect;

// The table of starts beside a search index (see TSearchIndexDef): for every short run of
// characters of each indexed column, the least key of a row that holds it, kept in step by
// triggers of both engines.
namespace TSearchStarts {

QString Table(const TSearchIndexDef &s);
QString Trigger(const TSearchIndexDef &s, const char *event);
// The table with its triggers (and the server's trigger functions).
QStringList DDL(const TSearchIndexDef &s, const TDialect &d);
// Fills the table from the rows already there. Throws TDbError.
void Fill(const QSqlDatabase &db, const TDialect &d, const TSearchIndexDef &s);
// Removes the table of starts with its triggers (and the server's functions), where there are any.
QStringList DropDDL(const TDialect &d);
// The least key a row of table can have whose column holds the search key (a containing
// search, as the pickers make it): the greatest start among the key's runs of three characters
// (of one or two for a shorter key). Null when the account set keeps no starts, no start is
// known for the key, or on an error.
QVariant Start(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column,
               const QString &key);

} // namespace TSearchStarts
