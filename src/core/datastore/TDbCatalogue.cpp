/*
 * Answers what tables, indexes, triggers and columns a database holds, from the PostgreSQL
 * catalogues on a server dialect and from sqlite_master on a file. Without a TScope every question
 * runs its own statement. While a scope lives, KeptOf hands back a record per connection name, in
 * which one combined statement fills a snapshot on first use and any other catalogue statement is
 * kept by its text. The scope records and the separately locked shape cache are emptied whenever
 * TCatalogueChanges' count for the connection has moved. TryUnderSavepoint lets DDL fail without
 * spoiling the running transaction.
 */
#include "TDbCatalogue.h"
#include <QHash>
#include <QMutex>
#include <optional>

#include "TCatalogueChanges.h"
#include "TDialect.h"
#include "TQuery.h"

namespace TDbCatalogue {

namespace {

// Everything the combined catalogue statement returns, every name lower-cased so that lookups by
// table.toLower() find it.
struct TSnapshot {
    QSet<QString> Tables, Indexes, Triggers;
    QHash<QString, QStringList> Columns; // by lower-cased table
    QHash<QString, QSet<QString>> Unreadable; // by lower-cased table
};

// Scopes counts the TScope objects alive on one connection; Names and Snapshot are filled lazily,
// only once a question is asked.
struct TKept {
    int Scopes = 0;
    quint64 Changes = 0; // TCatalogueChanges' count when what is kept was read
    QHash<QString, QSet<QString>> Names; // by statement
    std::optional<TSnapshot> Snapshot;
};

const QString &TablesSql(const TDialect &d) {
    static const QString server = QStringLiteral("SELECT tablename FROM pg_tables WHERE schemaname = current_schema()");
    static const QString file = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table'");
    return d.IsServer() ? server : file;
}
const QString &IndexesSql(const TDialect &d) {
    static const QString server =
        QStringLiteral("SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()");
    static const QString file = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'");
    return d.IsServer() ? server : file;
}
const QString &TriggersSql(const TDialect &d) {
    static const QString server =
        QStringLiteral("SELECT t.tgname FROM pg_trigger t JOIN pg_class c ON c.oid = t.tgrelid JOIN "
                       "pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema()");
    static const QString file = QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'trigger'");
    return d.IsServer() ? server : file;
}
const QString &ColumnsSql(const TDialect &d) {
    static const QString server =
        QStringLiteral("SELECT table_name, column_name FROM information_schema.columns WHERE table_schema = "
                       "current_schema()");
    static const QString file = QStringLiteral(
        "SELECT m.name, p.name FROM sqlite_master AS m, pragma_table_info(m.name) AS p WHERE m.type = 'table'");
    return d.IsServer() ? server : file;
}

// The server's columns (table, column) that the connected login may not read; a file has none.
// The privilege is asked of every column, but only the few refused come back.
const QString UnreadableSql =
    QStringLiteral("SELECT c.relname, a.attname FROM pg_attribute a JOIN pg_class c ON c.oid = a.attrelid "
                   "JOIN pg_namespace n ON n.oid = c.relnamespace WHERE n.nspname = current_schema() AND "
                   "c.relkind = 'r' AND a.attnum > 0 AND NOT a.attisdropped AND "
                   "NOT has_column_privilege(c.oid, a.attnum, 'SELECT')");

// The questions as one statement: a kind, a name and (for columns) the column.
TSnapshot ReadSnapshot(const QSqlDatabase &db, const TDialect &d) {
    // UNION ALL needs the same column count in every branch, so each row is padded to three: kind
    // letter, name, and the column name or NULL. For example, a file table orders with a column id
    // yields the row ('c', 'orders', 'id').
    QString sql = QStringLiteral("SELECT 't', x.*, NULL FROM (%1) AS x UNION ALL "
                                 "SELECT 'i', x.*, NULL FROM (%2) AS x UNION ALL "
                                 "SELECT 'g', x.*, NULL FROM (%3) AS x UNION ALL "
                                 "SELECT 'c', x.* FROM (%4) AS x")
                      .arg(TablesSql(d), IndexesSql(d), TriggersSql(d), ColumnsSql(d));
    if (d.IsServer())
        sql += QStringLiteral(" UNION ALL SELECT 'x', x.* FROM (%1) AS x").arg(UnreadableSql);
    TQuery q(db, sql);
    q.Exec();
    TSnapshot s;
    // The kind letter sorts each row; any letter other than t, i, g and x is taken as a column
    // row.
    while (q.Next()) {
        const QString kind = q.Value(0).toString();
        const QString name = q.Value(1).toString().toLower();
        if (kind == QLatin1String("t"))
            s.Tables.insert(name);
        else if (kind == QLatin1String("i"))
            s.Indexes.insert(name);
        else if (kind == QLatin1String("g"))
            s.Triggers.insert(name);
        else if (kind == QLatin1String("x"))
            s.Unreadable[name].insert(q.Value(2).toString().toLower());
        else
            s.Columns[name] << q.Value(2).toString().toLower();
    }
    return s;
}

// Null without a scope, so the caller asks the database directly; inside a scope the first
// question reads the snapshot and later ones reuse it until KeptOf drops it.
const TSnapshot *SnapshotOf(TKept *kept, const QSqlDatabase &db, const TDialect &d) {
    if (!kept)
        return nullptr;
    if (!kept->Snapshot)
        kept->Snapshot = ReadSnapshot(db, d);
    return &*kept->Snapshot;
}

// By connection name; only the thread that owns a connection uses it.
QHash<QString, TKept> &Kept() {
    static QHash<QString, TKept> kept;
    return kept;
}

// Null when no TScope is open on this connection name; otherwise the record, emptied first when
// the catalogue changed since it was filled.
TKept *KeptOf(const QSqlDatabase &db) {
    const auto it = Kept().find(db.connectionName());
    if (it == Kept().end())
        return nullptr;
    // A statement since may have changed the catalogue: read it again.
    if (const quint64 changes = TCatalogueChanges::Count(db); it->Changes != changes) {
        it->Names.clear();
        it->Snapshot.reset();
        // Recording the new count keeps the next call from clearing again until another change.
        it->Changes = changes;
    }
    return &*it;
}

QSet<QString> ReadNames(const QSqlDatabase &db, const QString &sql) {
    TQuery q(db, sql);
    q.Exec();
    QSet<QString> names;
    while (q.Next())
        names.insert(q.Value(0).toString().toLower());
    return names;
}

} // namespace

// Outside a scope each call runs the statement; inside, the result is kept under the exact
// statement text, so two texts that differ only in spacing are read separately.
QSet<QString> LowerNames(const QSqlDatabase &db, const QString &sql) {
    TKept *kept = KeptOf(db);
    if (!kept)
        return ReadNames(db, sql);
    const auto it = kept->Names.constFind(sql);
    if (it != kept->Names.constEnd())
        return *it;
    return kept->Names[sql] = ReadNames(db, sql);
}

QSet<QString> TableNames(const QSqlDatabase &db, const TDialect &d) {
    const TSnapshot *s = SnapshotOf(KeptOf(db), db, d);
    return s ? s->Tables : ReadNames(db, TablesSql(d));
}

QSet<QString> IndexNames(const QSqlDatabase &db, const TDialect &d) {
    const TSnapshot *s = SnapshotOf(KeptOf(db), db, d);
    return s ? s->Indexes : ReadNames(db, IndexesSql(d));
}

QSet<QString> TriggerNames(const QSqlDatabase &db, const TDialect &d) {
    const TSnapshot *s = SnapshotOf(KeptOf(db), db, d);
    return s ? s->Triggers : ReadNames(db, TriggersSql(d));
}

// The snapshot answers for a table it does not know with an empty list.
QStringList Columns(const QSqlDatabase &db, const TDialect &d, const QString &table) {
    QStringList names;
    if (const TSnapshot *s = SnapshotOf(KeptOf(db), db, d))
        return s->Columns.value(table.toLower());
    if (d.IsServer()) {
        // Binds the lower-cased name, the form in which PostgreSQL stores unquoted table names.
        TQuery q(db, QStringLiteral("SELECT column_name FROM information_schema.columns WHERE table_schema = "
                                    "current_schema() AND table_name = :t"));
        q.Bind(QStringLiteral("t"), table.toLower()).Exec();
        while (q.Next())
            names << q.Value(0).toString().toLower();
    } else {
        TQuery q(db, QStringLiteral("SELECT name FROM pragma_table_info(:t)"));
        q.Bind(QStringLiteral("t"), table).Exec();
        while (q.Next())
            names << q.Value(0).toString().toLower();
    }
    return names;
}

// A file has no column privileges, so it answers with an empty set before any scope or statement.
QSet<QString> UnreadableColumns(const QSqlDatabase &db, const TDialect &d, const QString &table) {
    if (!d.IsServer())
        return {};
    if (const TSnapshot *s = SnapshotOf(KeptOf(db), db, d))
        return s->Unreadable.value(table.toLower());
    // Wraps the shared unreadable-columns statement and keeps only the rows of the asked table.
    TQuery q(db, QStringLiteral("SELECT x.attname FROM (%1) AS x WHERE x.relname = :t").arg(UnreadableSql));
    q.Bind(QStringLiteral("t"), table.toLower()).Exec();
    QSet<QString> names;
    while (q.Next())
        names.insert(q.Value(0).toString().toLower());
    return names;
}

// Creates the connection's record on first use and counts one more scope, so nested scopes share
// one cache.
TScope::TScope(const QSqlDatabase &db) : FConnection(db.connectionName()) { ++Kept()[FConnection].Scopes; }

// The last scope to end erases the record, and its snapshot and kept names go with it.
TScope::~TScope() {
    const auto it = Kept().find(FConnection);
    if (it != Kept().end() && --it->Scopes <= 0)
        Kept().erase(it);
}

namespace {
QMutex GShapeLock;
struct TShapes {
    quint64 Changes = 0;
    QHash<QString, TShape> ByStatement;
};
// By connection name.
QHash<QString, TShapes> &Shapes() {
    static QHash<QString, TShapes> shapes;
    return shapes;
}
} // namespace

// Gives nothing when the connection has no shapes or its change count moved since they were kept;
// stale shapes stay stored until KeepShape clears them.
std::optional<TShape> KeptShape(const QSqlDatabase &db, const QString &statement) {
    QMutexLocker lock(&GShapeLock);
    const auto conn = Shapes().constFind(db.connectionName());
    if (conn == Shapes().constEnd() || conn->Changes != TCatalogueChanges::Count(db))
        return std::nullopt;
    const auto it = conn->ByStatement.constFind(statement);
    if (it == conn->ByStatement.constEnd())
        return std::nullopt;
    return *it;
}

void KeepShape(const QSqlDatabase &db, const QString &statement, const TShape &shape) {
    QMutexLocker lock(&GShapeLock);
    TShapes &kept = Shapes()[db.connectionName()];
    // A change count different from the kept one clears all of the connection's shapes before this
    // one is added, so one record never mixes two catalogue states.
    if (const quint64 changes = TCatalogueChanges::Count(db); kept.Changes != changes) {
        kept.ByStatement.clear();
        kept.Changes = changes;
    }
    kept.ByStatement.insert(statement, shape);
}

// Drops the shapes outright but only empties the scope's record, so an open scope keeps counting
// and reads everything again on its next question.
void Forget(const QSqlDatabase &db) {
    {
        QMutexLocker lock(&GShapeLock);
        Shapes().remove(db.connectionName());
    }
    if (TKept *kept = KeptOf(db)) {
        kept->Names.clear();
        kept->Snapshot.reset();
    }
}


// Runs the statements, then then, under the savepoint wms_search. A TDbError from any of them
// rolls back to the savepoint and releases it, so the transaction goes on as before and false
// comes back.
bool TryUnderSavepoint(const QSqlDatabase &db, const QStringList &statements,
                       const std::function<void()> &then) {
    TQuery::ExecText(db, QStringLiteral("SAVEPOINT wms_search"));
    try {
        for (const QString &sql : statements)
            TQuery::ExecText(db, sql);
        if (then)
            then();
    } catch (const TDbError &) {
        TQuery::ExecText(db, QStringLiteral("ROLLBACK TO SAVEPOINT wms_search"));
        TQuery::ExecText(db, QStringLiteral("RELEASE SAVEPOINT wms_search"));
        return false;
    }
    TQuery::ExecText(db, QStringLiteral("RELEASE SAVEPOINT wms_search"));
    return true;
}

} // namespace TDbCatalogue
