#pragma once

#include "../datastore/TSqlText.h"
#include "TColumnSample.h"
#include "TSearchIndexDef.h"

#include <QSqlDatabase>
#include <QString>

class TDialect;

// What the database holds of the search indexes (see TSearchIndexDef).
struct TSearchIndexState {
    bool ShortKeys = false; // keys of one or two characters
    bool LongKeys = false;  // keys of three or more
    bool Starts = false;    // the table of starts
};

// The containing-search indexes of the goods: made, looked up, and how a search uses them.
namespace TSearchIndex {

// The busy window's text while an older account set gets its indexes.
inline const QString BusyText = QStringLiteral("正在为商品查询建立索引，请稍候……");

// What the database holds of the indexes.
TSearchIndexState State(const QSqlDatabase &db, const TDialect &dialect);
// Every index the database lacks is added and filled from the rows already there, in the running
// transaction. A part the engine cannot make (no FTS5 in the file engine, pg_trgm neither
// installed nor allowed on the server) is left out, and those searches stay plain LIKE.
// Throws TDbError.
void Add(const QSqlDatabase &db, const TDialect &dialect);
// Removes every part of the indexes, leaving the database as an account set made before them.
// Throws TDbError.
void Drop(const QSqlDatabase &db, const TDialect &dialect);
// Nothing left that Add could add.
bool Complete(const QSqlDatabase &db, const TDialect &dialect);
// The condition that narrows a containing search of the key in table.column to the rows the
// index names, to be joined by AND to the exact LIKE (the index may name a few rows more, never
// fewer). Empty when no index serves that column and key length, or the exact LIKE is served by
// the index as it stands. caseFree: the key has no letters with case. exact is set when the
// condition decides alone, its own exact test included, and no LIKE is to follow. piece: on the
// server, a part of the key (of three characters or more) for the index to look up in its stead
// (Piece); empty or the key itself: the whole key.
TSqlText Filter(const TDialect &dialect, const QString &table, const QString &column, const QString &key,
                bool caseFree, bool *exact, const QString &piece = {});
// The server's test that column holds the key, by strpos: the rows LIKE '%key%' finds (lowered on
// both sides unless caseFree: the key has no letters with case), where the planner can hand
// neither to an index.
TSqlText ContainsTest(const QString &column, const QString &key, bool caseFree);
// The part of a search key the server's trigram index should look up: the key without its
// leading and trailing characters whose runs of three the sample of the column shows in a
// quarter of the rows or more (a code's prefix shared by every goods). Such a run costs the index
// a list of nearly every row to read, and narrows nothing. At least three characters are kept;
// the key itself when nothing is known or nothing is common.
QString Piece(const TColumnSample &sample, const QString &key);
// How many rows of table the file's search index finds for a containing search of the key in
// column, counted up to cap (the index stops there: counting every hit of a common key would
// cost more than the search it decides). -1 on the server, where no index serves the column or
// key, or on an error.
qint64 Hits(const QSqlDatabase &db, const TDialect &dialect, const QString &table, const QString &column,
            const QString &key, qint64 cap);
// How many rows an index must find for a condition to count as common among rows rows, for a
// list read a page at a time along the order of its key's index: where testing a screen of rows
// along the order (screen × rows / hits tests) costs what fetching and sorting the hits does (a
// few times more per hit than a test), about the square root of 9 × rows.
int CommonKeyHits(qint64 rows);
// The same for a table of the file database, its largest row number standing for its size (a
// lookup, where a count would read the table). Throws TDbError.
int CommonRows(const QSqlDatabase &db, const QString &table);

} // namespace TSearchIndex
