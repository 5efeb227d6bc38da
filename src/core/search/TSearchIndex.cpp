#include "TSearchIndex.h"

#include "TSearchPositions.h"
#include "TSearchStarts.h"
#include "../datastore/TDbCatalogue.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"

#include <QSet>
#include <cmath>

namespace TSearchIndex {

namespace {

QString CharsColumn(const QString &column) { return column + QStringLiteral("Chars"); }

// The FTS5 string of a containing search: the key as one phrase in double quotes, its own double
// quotes doubled; a key of one or two characters in the spaced spelling of the Chars columns,
// where every character stands between spaces. There one trigram says it all: " X " for one
// character, "X Y" for two (only X followed by Y in the text gives it), so the index reads one
// list of rows instead of matching three in a row.
QString FtsPhrase(const QString &key, const QList<uint> &chars) {
    QString phrase = key;
    if (chars.size() < 3) {
        QStringList each;
        for (const uint u : chars)
            each << QString::fromUcs4(reinterpret_cast<const char32_t *>(&u), 1);
        phrase = each.size() == 1 ? QLatin1Char(' ') + each.first() + QLatin1Char(' ') : each.join(QLatin1Char(' '));
    }
    phrase.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + phrase + QLatin1Char('"');
}

QString ViewName(const TSearchIndexDef &s) { return s.Name + QStringLiteral("Text"); }
QString TriggerName(const TSearchIndexDef &s, const char *event) { return s.Name + QLatin1Char('_') + QLatin1String(event); }
QString PgIndexName(const TSearchIndexDef &s, const QString &column, const char *kind) {
    return QStringLiteral("IX_%1_%2_%3").arg(s.Table, column, QLatin1String(kind));
}

// A text's characters each between spaces (" a b c "). Its trigrams hold every character and
// every pair of neighbours, so that keys of one or two characters are answered by the same
// index: " a " is one trigram, " a b " three in a row. No common table expressions here: a
// trigger cannot hold one.
QString SpacedExpr(const QString &value) {
    return QStringLiteral("(SELECT ' ' || group_concat(ch, ' ') || ' ' FROM (SELECT substr(%1, n, 1) AS ch "
                          "FROM %2 WHERE n <= length(%1) ORDER BY n))")
        .arg(value, TSearchPositions::Table);
}

// The columns of the full-text table in order, and what goes into them for a row named by
// prefix ("new.", "old.", or "" in the view).
QStringList FtsColumns(const TSearchIndexDef &s) {
    QStringList cols = s.Columns;
    for (const QString &c : s.Columns)
        cols << CharsColumn(c);
    return cols;
}
QStringList FtsValues(const TSearchIndexDef &s, const QString &prefix) {
    QStringList values;
    for (const QString &c : s.Columns)
        values << prefix + c;
    for (const QString &c : s.Columns)
        values << SpacedExpr(prefix + c);
    return values;
}

// The file: an FTS5 trigram table whose content is the master table itself (through a view that
// adds the spaced spelling), kept in step by triggers, then filled from the rows already there.
QStringList FileSearchDDL(const TSearchIndexDef &s) {
    QStringList out;
    const QStringList cols = FtsColumns(s);
    QStringList viewCols{QStringLiteral("rowid AS RowNo")};
    const QStringList viewValues = FtsValues(s, QString());
    for (int i = 0; i < cols.size(); ++i)
        viewCols << viewValues[i] + QStringLiteral(" AS ") + cols[i];
    out << QStringLiteral("CREATE VIEW %1 AS SELECT %2 FROM %3")
               .arg(ViewName(s), viewCols.join(QStringLiteral(", ")), s.Table);
    // No column sizes: they serve ranking only, and the searches do not rank.
    out << QStringLiteral("CREATE VIRTUAL TABLE %1 USING fts5(%2, content='%3', content_rowid='RowNo', "
                          "tokenize='trigram', columnsize=0)")
               .arg(s.Name, cols.join(QStringLiteral(", ")), ViewName(s));
    const QString colList = cols.join(QStringLiteral(", "));
    const QString add = QStringLiteral("INSERT INTO %1 (rowid, %2) VALUES (new.rowid, %3);")
                            .arg(s.Name, colList, FtsValues(s, QStringLiteral("new.")).join(QStringLiteral(", ")));
    const QString remove = QStringLiteral("INSERT INTO %1 (%1, rowid, %2) VALUES ('delete', old.rowid, %3);")
                               .arg(s.Name, colList, FtsValues(s, QStringLiteral("old.")).join(QStringLiteral(", ")));
    out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3 END")
               .arg(TriggerName(s, "Insert"), s.Table, add);
    out << QStringLiteral("CREATE TRIGGER %1 AFTER DELETE ON %2 BEGIN %3 END")
               .arg(TriggerName(s, "Delete"), s.Table, remove);
    // Only changes of the indexed columns: stock counts and prices change far more often.
    out << QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 BEGIN %4 %5 END")
               .arg(TriggerName(s, "Update"), s.Columns.join(QStringLiteral(", ")), s.Table, remove, add);
    out << QStringLiteral("INSERT INTO %1 (%1) VALUES ('rebuild')").arg(s.Name);
    return out;
}

// The server: per column a GIN index of its characters (keys of one or two characters) and,
// with pg_trgm, a trigram GIN index that LIKE and ILIKE use for longer keys.
QString PgCharsIndex(const TSearchIndexDef &s, const QString &c) {
    return QStringLiteral("CREATE INDEX %1 ON %2 USING gin (regexp_split_to_array(lower(%3::text), ''))")
        .arg(PgIndexName(s, c, "Chars"), s.Table, c);
}
QString PgTrigramIndex(const TSearchIndexDef &s, const QString &c) {
    return QStringLiteral("CREATE INDEX %1 ON %2 USING gin ((%3::text) gin_trgm_ops)")
        .arg(PgIndexName(s, c, "Trgm"), s.Table, c);
}

// Whether pg_trgm is installed in the database, and whether this login may add it (a trusted
// extension: the database's CREATE right is enough).
struct TPgTrigrams {
    bool Installed = false;
    bool Possible = false;
};
TPgTrigrams PgTrigrams(const QSqlDatabase &db) {
    TQuery q(db, QStringLiteral("SELECT EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm'), "
                                "EXISTS (SELECT 1 FROM pg_available_extensions WHERE name = 'pg_trgm') AND "
                                "has_database_privilege(current_database(), 'CREATE')"));
    q.Exec();
    TPgTrigrams t;
    if (q.Next()) {
        t.Installed = q.Value(0).toBool();
        t.Possible = t.Installed || q.Value(1).toBool();
    }
    return t;
}

// The file database's tables, lower-cased.
QSet<QString> FileTables(const QSqlDatabase &db) {
    return TDbCatalogue::LowerNames(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'"));
}

// A table of the file database's size, its largest row number standing for it (a lookup, where a
// count would read the table).
qint64 FileTableSize(const QSqlDatabase &db, const QString &table) {
    TQuery size(db, QStringLiteral("SELECT max(rowid) FROM %1").arg(table));
    size.Exec();
    return size.Next() ? size.Value(0).toLongLong() : 0;
}

} // namespace

TSearchIndexState State(const QSqlDatabase &db, const TDialect &d) {
    TSearchIndexState state{true, true, true};
    const QSet<QString> tables = TDbCatalogue::TableNames(db, d);
    const QSet<QString> triggers = TDbCatalogue::TriggerNames(db, d);
    for (const TSearchIndexDef &s : TSearchIndexDef::All())
        state.Starts = state.Starts && tables.contains(TSearchStarts::Table(s).toLower()) &&
                       triggers.contains(TSearchStarts::Trigger(s, "Insert").toLower()) &&
                       triggers.contains(TSearchStarts::Trigger(s, "Update").toLower());
    if (d.IsServer()) {
        const QSet<QString> have = TDbCatalogue::IndexNames(db, d);
        for (const TSearchIndexDef &s : TSearchIndexDef::All())
            for (const QString &c : s.Columns) {
                state.ShortKeys = state.ShortKeys && have.contains(PgIndexName(s, c, "Chars").toLower());
                state.LongKeys = state.LongKeys && have.contains(PgIndexName(s, c, "Trgm").toLower());
            }
        return state;
    }
    for (const TSearchIndexDef &s : TSearchIndexDef::All()) {
        const bool whole = tables.contains(s.Name.toLower()) && triggers.contains(TriggerName(s, "Insert").toLower()) &&
                           triggers.contains(TriggerName(s, "Delete").toLower()) &&
                           triggers.contains(TriggerName(s, "Update").toLower());
        state.ShortKeys = state.ShortKeys && whole;
        state.LongKeys = state.LongKeys && whole;
    }
    return state;
}

void Add(const QSqlDatabase &db, const TDialect &d) {
    const TSearchIndexState have = State(db, d);
    if (!have.Starts) {
        // Whatever is left of an earlier attempt goes first.
        QStringList ddl = TSearchStarts::DropDDL(d);
        if (!d.IsServer() && !FileTables(db).contains(TSearchPositions::Table.toLower()))
            ddl << TSearchPositions::DDL();
        for (const TSearchIndexDef &s : TSearchIndexDef::All())
            ddl << TSearchStarts::DDL(s, d);
        TDbCatalogue::TryUnderSavepoint(db, ddl, [&] {
            for (const TSearchIndexDef &s : TSearchIndexDef::All())
                TSearchStarts::Fill(db, d, s);
        });
    }
    if (!d.IsServer()) {
        if (have.ShortKeys)
            return;
        QStringList ddl;
        if (!FileTables(db).contains(TSearchPositions::Table.toLower()))
            ddl << TSearchPositions::DDL();
        for (const TSearchIndexDef &s : TSearchIndexDef::All())
            ddl << FileSearchDDL(s);
        TDbCatalogue::TryUnderSavepoint(db, ddl);
        return;
    }
    const QSet<QString> names = TDbCatalogue::IndexNames(db, d);
    QStringList chars, trigrams;
    for (const TSearchIndexDef &s : TSearchIndexDef::All())
        for (const QString &c : s.Columns) {
            if (!names.contains(PgIndexName(s, c, "Chars").toLower()))
                chars << PgCharsIndex(s, c);
            if (!names.contains(PgIndexName(s, c, "Trgm").toLower()))
                trigrams << PgTrigramIndex(s, c);
        }
    bool added = !chars.isEmpty() && TDbCatalogue::TryUnderSavepoint(db, chars);
    if (!trigrams.isEmpty()) {
        const TPgTrigrams t = PgTrigrams(db);
        if (!t.Installed && t.Possible)
            trigrams.prepend(QStringLiteral("CREATE EXTENSION IF NOT EXISTS pg_trgm"));
        if (t.Possible && TDbCatalogue::TryUnderSavepoint(db, trigrams))
            added = true;
    }
    // The planner knows how many rows a key's characters name only from statistics of the new
    // index expressions; without them it takes every key for a rare one until the table has
    // changed enough for the autovacuum to look again.
    if (added)
        for (const TSearchIndexDef &s : TSearchIndexDef::All())
            TQuery::ExecText(db, QStringLiteral("ANALYZE %1").arg(s.Table));
}

void Drop(const QSqlDatabase &db, const TDialect &d) {
    QStringList ddl = TSearchStarts::DropDDL(d);
    for (const TSearchIndexDef &s : TSearchIndexDef::All()) {
        if (d.IsServer()) {
            for (const QString &c : s.Columns)
                for (const char *kind : {"Chars", "Trgm"})
                    ddl << QStringLiteral("DROP INDEX IF EXISTS %1").arg(PgIndexName(s, c, kind));
            continue;
        }
        for (const char *event : {"Insert", "Delete", "Update"})
            ddl << QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(TriggerName(s, event));
        ddl << QStringLiteral("DROP TABLE IF EXISTS %1").arg(s.Name)
            << QStringLiteral("DROP VIEW IF EXISTS %1").arg(ViewName(s));
    }
    if (!d.IsServer())
        ddl << QStringLiteral("DROP TABLE IF EXISTS %1").arg(TSearchPositions::Table);
    for (const QString &sql : ddl)
        TQuery::ExecText(db, sql);
}

bool Complete(const QSqlDatabase &db, const TDialect &d) {
    const TSearchIndexState have = State(db, d);
    if (!have.Starts)
        return false;
    if (!d.IsServer())
        return have.ShortKeys;
    return have.ShortKeys && (have.LongKeys || !PgTrigrams(db).Possible);
}

int CommonKeyHits(qint64 rows) {
    return qMax(200, int(std::sqrt(9.0 * double(qMax<qint64>(rows, 0)))));
}

qint64 Hits(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column,
            const QString &key, qint64 cap) {
    QString col;
    const TSearchIndexDef *s = TSearchIndexDef::Find(table, column, &col);
    const QList<uint> chars = key.toUcs4();
    if (d.IsServer() || !s || chars.isEmpty() || !(chars.size() < 3 ? d.ShortKeyIndex() : d.LongKeyIndex()))
        return -1;
    try {
        // The index stops at the cap.
        TQuery q(db, QStringLiteral("SELECT count(*) FROM (SELECT 1 FROM %1 WHERE %2 MATCH :p LIMIT :n)")
                         .arg(s->Name, chars.size() < 3 ? CharsColumn(col) : col));
        q.Bind(QStringLiteral("p"), FtsPhrase(key, chars)).Bind(QStringLiteral("n"), QVariant(cap)).Exec();
        return q.Next() ? q.Value(0).toLongLong() : -1;
    } catch (const TDbError &) {
        return -1;
    }
}

int CommonRows(const QSqlDatabase &db, const QString &table) {
    return CommonKeyHits(FileTableSize(db, table));
}

TSqlText ContainsTest(const QString &column, const QString &key, bool caseFree) {
    TSqlText t;
    const QString k = t.Param(key);
    t += caseFree ? QStringLiteral("strpos(%1::text, %2) > 0").arg(column, k)
                  : QStringLiteral("strpos(lower(%1::text), lower(%2)) > 0").arg(column, k);
    return t;
}

TSqlText Filter(const TDialect &d, const QString &table, const QString &column, const QString &key,
                bool caseFree, bool *exact, const QString &piece) {
    *exact = false;
    QString col;
    const TSearchIndexDef *s = TSearchIndexDef::Find(table, column, &col);
    const QList<uint> chars = key.toUcs4();
    if (!s || chars.isEmpty())
        return {};
    const bool shortKey = chars.size() < 3;
    if (shortKey ? !d.ShortKeyIndex() : !d.LongKeyIndex())
        return {};
    TSqlText t;
    if (!d.IsServer()) {
        const QString ftsColumn = shortKey ? CharsColumn(col) : col;
        const QString p = t.Param(FtsPhrase(key, chars));
        t += QStringLiteral("%1.rowid IN (SELECT rowid FROM %2 WHERE %3 MATCH %4)").arg(s->Table, s->Name, ftsColumn, p);
        return t;
    }
    if (shortKey) {
        // Rows holding every character of the key, then the key itself in them. The exact test
        // is strpos, which finds what LIKE '%key%' finds (lowered on both sides for a key with
        // case): a LIKE here would tempt the planner into the trigram index as well, which has no
        // trigram of such a key to look up and reads the whole of itself.
        const QString p = t.Param(key);
        t += QStringLiteral("regexp_split_to_array(lower(%1::text), '') @> regexp_split_to_array(lower(%2), '') AND ")
                 .arg(col, p);
        t += ContainsTest(col, key, caseFree);
        *exact = true;
        return t;
    }
    // A key with letters of either case: ILIKE lowers both sides as the exact match does, and
    // unlike lower(...) it is served by the trigram index. A key without case is matched
    // against the column's plain text, which the index serves as it stands.
    const bool whole = piece.isEmpty() || piece == key || piece.toUcs4().size() < 3;
    if (caseFree && whole)
        return {};
    const QString looked = whole ? key : piece;
    const QString p = t.Param(QLatin1Char('%') + TDialect::LikeEscape(looked) + QLatin1Char('%'));
    t += QStringLiteral("%1::text ILIKE %2 ESCAPE '%3'").arg(col, p, QString(TDialect::LikeEscapeChar));
    if (!whole) {
        // The whole key by strpos, which the planner cannot hand to the index as well (a LIKE
        // would have it look up the common runs after all).
        t += QStringLiteral(" AND ");
        t += ContainsTest(col, key, caseFree);
        *exact = true;
    }
    return t;
}

QString Piece(const TColumnSample &sample, const QString &key) {
    const QList<uint> chars = key.toUcs4();
    if (sample.IsEmpty() || chars.size() <= 3)
        return key;
    const auto common = [&](qsizetype at) {
        const QString run = QString::fromUcs4(chars.constData() + at, 3).toLower();
        return sample.Share([&](const QString &v) { return v.toLower().contains(run); }) >= 0.25;
    };
    qsizetype from = 0, to = chars.size();
    while (to - from > 3 && common(from))
        ++from;
    while (to - from > 3 && common(to - 3))
        --to;
    return QString::fromUcs4(chars.constData() + from, to - from);
}

} // namespace TSearchIndex
