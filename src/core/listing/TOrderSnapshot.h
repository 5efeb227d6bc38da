#pragma once

#include <QList>
#include <QMetaType>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

// The keys of a list's current order, numbered, in a temporary table of the connection: a page
// far from both ends of a long list is then read by row number (a few hundred look-ups along the
// table's key) instead of sorting the list again or walking an offset. The table is dropped with
// its last holder.
class TOrderSnapshot {
public:
    // Runs a statement with the list's condition bound; throws TDbError.
    using TRun = std::function<void(QSqlQuery &q, const QString &sql)>;

    // Numbers the key columns (plain names) of the rows of statement in order (ORDER BY terms by
    // name) into a new table. fileTypes: the driver's types of the key columns, which the file
    // database's table takes (the server's keeps the columns' own types). Throws TDbError; a
    // table begun is dropped again.
    static std::shared_ptr<TOrderSnapshot> Make(const QSqlDatabase &db, const QStringList &key,
                                                const QList<QMetaType> &fileTypes, const QString &statement,
                                                const QString &order, const TRun &run);
    ~TOrderSnapshot();
    Q_DISABLE_COPY(TOrderSnapshot)

    const QString &Table() const { return FTable; }

private:
    TOrderSnapshot(const QSqlDatabase &db, const QString &table) : FDb(db), FTable(table) {}

    QSqlDatabase FDb;
    QString FTable;
};
