#pragma once

#include <QSqlDatabase>
#include <QtGlobal>

// A count per connection of the statements that may have changed what the catalogue holds (DDL
// and the like, run through TQuery::ExecText): what was kept from the catalogue under an older
// count is read again.
namespace TCatalogueChanges {

quint64 Count(const QSqlDatabase &db);
void Note(const QSqlDatabase &db);

} // namespace TCatalogueChanges
