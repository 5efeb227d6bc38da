#include "TDbCatalogue.h"
#include <QHash>
#include <optional>

#include "TDialect.h"
#include "TQuery.h"

namespace TDbCatalogue {

namespace {

struct TKept {
    int Scopes = 0;
    QHash<QString, QSet<QString>> Names;              // by statement
    std::optional<QHash<QString, QStringList>> Columns; // by lower-cased table
};

// By connection name; only the thread that owns a connection uses it.
QHash<QString, TKept> &Kept() {
    static QHash<QString, TKept> kept;
    return kept;
}

TKept *KeptOf(const QSqlDatabase &db) {
    const auto it = Kept().find(db.connectionName());
    return it == Kept().end() ? nullptr : &*it;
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

QSet<QString> LowerNames(const QSqlDatabase &db, const QString &sql) {
    TKept *kept = KeptOf(db);
    if (!kept)
        return ReadNames(db, sql);
    const auto it = kept->Names.constFind(sql);
    if (it != kept->Names.constEnd())
        return *it;
    return kept->Names[sql] = ReadNames(db, sql);
}

QStringList Columns(const QSqlDatabase &db, const TDialect &d, const QString &table) {
    QStringList names;
    if (TKept *kept = KeptOf(db)) {
        if (!kept->Columns) {
            const QString sql = d.IsServer() ? QStringLiteral("SELECT table_name, column_name FROM "
                                                              "information_schema.columns WHERE table_schema = "
                                                              "current_schema() ORDER BY table_name, ordinal_position")
                                             : QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m, "
                                                              "pragma_table_info(m.name) AS p WHERE m.type = 'table'");
            TQuery q(db, sql);
            q.Exec();
            QHash<QString, QStringList> all;
            while (q.Next())
                all[q.Value(0).toString().toLower()] << q.Value(1).toString().toLower();
            kept->Columns = all;
        }
        return kept->Columns->value(table.toLower());
    }
    if (d.IsServer()) {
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

TScope::TScope(const QSqlDatabase &db) : FConnection(db.connectionName()) { ++Kept()[FConnection].Scopes; }

TScope::~TScope() {
    const auto it = Kept().find(FConnection);
    if (it != Kept().end() && --it->Scopes <= 0)
        Kept().erase(it);
}

void Forget(const QSqlDatabase &db) {
    if (TKept *kept = KeptOf(db)) {
        kept->Names.clear();
        kept->Columns.reset();
    }
}

QSet<QString> IndexNames(const QSqlDatabase &db, const TDialect &d) {
    return d.IsServer()
               ? LowerNames(db, QStringLiteral(
                                    "SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"))
               : LowerNames(db, QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"));
}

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
