#include "TDbCatalogue.h"

#include "TDialect.h"
#include "TQuery.h"

namespace TDbCatalogue {

QSet<QString> LowerNames(const QSqlDatabase &db, const QString &sql) {
    TQuery q(db, sql);
    q.Exec();
    QSet<QString> names;
    while (q.Next())
        names.insert(q.Value(0).toString().toLower());
    return names;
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
