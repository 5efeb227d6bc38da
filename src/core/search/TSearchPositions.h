#pragma once

#include <QString>
#include <QStringList>

// The file's table of character positions, 1 up to the widest indexed column: the file's search
// triggers and look-ups cut a text into its characters by joining it with these.
namespace TSearchPositions {

inline const QString Table = QStringLiteral("ZlSearchSeq");
// Makes and fills the table.
QStringList DDL();

} // namespace TSearchPositions
