#pragma once

#include "../datastore/TDialect.h"

#include <QList>
#include <QString>
#include <QStringList>

// A containing-search index over text columns of a master table. The file keeps an FTS5 trigram
// table (Name) whose content is the table itself, with each column also spelled character by
// character between spaces so that keys of one or two characters are served as well; the
// server keeps GIN indexes: the column's characters, and pg_trgm trigrams where the extension
// can be had. Triggers (file) and the indexes themselves (server) keep them in step.
// Beside it a table of starts (Name + "Start") holds, for every run of one, two or three
// characters of each column's lower-case text, the least Key of a row that has it: no row before
// it in the order of the key can hold a search key made of such runs. Triggers of both engines
// keep it in step; a row deleted or changed may leave a start lower than it need be, never higher.
// What the index needs of its table's definition is stated here (the schema builds on the
// indexes); the search index suite holds it against the schema.
struct TSearchIndexDef {
    QString Table;
    QString Name;
    QStringList Columns;
    QString Key;                       // the table's key, the order its lists are read in
    TColType KeyType = TColType::Text; // the key column's type, which the table of starts keeps
    int Widest = 0;                    // the most characters any of the columns holds

    // Every index of an account set.
    static const QList<TSearchIndexDef> &All();
    // The index over that column of that table (without regard to case), nullptr when none;
    // spelling gets the column as the index spells it.
    static const TSearchIndexDef *Find(const QString &table, const QString &column,
                                       QString *spelling = nullptr);
};
