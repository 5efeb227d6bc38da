#include "TSearchPositions.h"

#include "TSearchIndexDef.h"

namespace TSearchPositions {

namespace {

// The widest indexed column: the table covers every character of it.
int WidestColumn() {
    int widest = 1;
    for (const TSearchIndexDef &s : TSearchIndexDef::All())
        widest = qMax(widest, s.Widest);
    return widest;
}

} // namespace

QStringList DDL() {
    return {QStringLiteral("CREATE TABLE %1 (n INTEGER PRIMARY KEY)").arg(Table),
            QStringLiteral("WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < %1) "
                           "INSERT INTO %2 (n) SELECT n FROM s")
                .arg(WidestColumn())
                .arg(Table)};
}

} // namespace TSearchPositions
