/*
 * Keeps the account set's one index definition, over four text columns of ZlSpInfo keyed by
 * SpCode, and looks a definition up by table and column without regard to case, reporting the
 * column as spelled there.
 */
#include "TSearchIndexDef.h"

const QList<TSearchIndexDef> &TSearchIndexDef::All() {
    static const QList<TSearchIndexDef> list{
        {QStringLiteral("ZlSpInfo"), QStringLiteral("ZlSpSearch"),
         {QStringLiteral("SpCode"), QStringLiteral("SpName"), QStringLiteral("SpKg"), QStringLiteral("SpDw")},
         QStringLiteral("SpCode"), TColType::Text, 255}};
    return list;
}

const TSearchIndexDef *TSearchIndexDef::Find(const QString &table, const QString &column, QString *spelling) {
    for (const TSearchIndexDef &s : All()) {
        if (s.Table.compare(table, Qt::CaseInsensitive) != 0)
            continue;
        for (const QString &c : s.Columns)
            if (c.compare(column, Qt::CaseInsensitive) == 0) {
                if (spelling)
                    *spelling = c;
                // The pointer is into the function-local static list, so it stays valid for the
                // rest of the program.
                return &s;
            }
    }
    return nullptr;
}
