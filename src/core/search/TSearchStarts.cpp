#include "TSearchStarts.h"

#include "TSearchPositions.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"

#include <QHash>
#include <QSet>
#include <tuple>

namespace TSearchStarts {

namespace {

// The longest runs a column's starts are kept for: one more for the key itself, whose fragments
// are what a search along the key's own order is most often for (a run of four of a code's
// characters tells where "P099" starts where those of three only tell where "P09" does).
int RunWidth(const TSearchIndexDef &s, const QString &column) {
    return column.compare(s.Key, Qt::CaseInsensitive) == 0 ? 4 : 3;
}

// The server's trigger functions: one for a statement's inserted rows, one for a changed row.
QString Function(const TSearchIndexDef &s, const char *what) {
    return Table(s) + QLatin1Char('_') + QLatin1String(what);
}

// The runs of one, two and three characters (four of the key) of each column's lower-case text,
// each with its row's key: Col, Gram, FirstKey. Server: of the rows of from, a FROM item whose
// columns are the table's; file: of a trigger's new row.
QString StartRuns(const TSearchIndexDef &s, const TDialect &d, const QString &from) {
    QStringList arms;
    for (const QString &c : s.Columns) {
        if (d.IsServer())
            arms << QStringLiteral("SELECT '%1' AS Col, substr(t.l, p, w) AS Gram, t.k AS FirstKey FROM "
                                   "(SELECT lower(r.%1::text) AS l, r.%2 AS k FROM %3) AS t, generate_series(1, %4) "
                                   "AS w, generate_series(1, length(t.l) - w + 1) AS p")
                        .arg(c, s.Key, from)
                        .arg(RunWidth(s, c));
        else
            arms << QStringLiteral("SELECT '%1' AS Col, substr(lower(new.%1), p.n, w.n) AS Gram, new.%2 AS FirstKey "
                                   "FROM %3 AS p, %3 AS w WHERE w.n <= %4 AND p.n <= length(new.%1) - w.n + 1")
                        .arg(c, s.Key, TSearchPositions::Table)
                        .arg(RunWidth(s, c));
    }
    return arms.join(QStringLiteral(" UNION ALL "));
}

// Records the starts of the rows' runs where the table has none as low. The server's statement
// takes each run's least key among the rows once (a run may not be written twice by one
// statement) and leaves alone the runs the table already starts as low, so that adding rows
// along the key's order locks none of the table's rows; the rest are written in one order, the
// table's key's. (Each run is looked up through the table's key: as NOT EXISTS the planner would
// join the whole table, guessing the texts a thousand characters long.) The file writes its one
// row's runs as they come: it has no other writers.
QString AddStarts(const TSearchIndexDef &s, const TDialect &d, const QString &from = {}) {
    const QString t = Table(s);
    const QString rows =
        d.IsServer() ? QStringLiteral("SELECT g.Col, g.Gram, g.FirstKey FROM (SELECT Col, Gram, min(FirstKey) AS "
                                      "FirstKey FROM (%1) AS x GROUP BY Col, Gram) AS g WHERE NOT COALESCE((SELECT "
                                      "o.FirstKey <= g.FirstKey FROM %2 AS o WHERE o.Col = g.Col AND o.Gram = g.Gram), "
                                      "false) ORDER BY g.Col, g.Gram")
                           .arg(StartRuns(s, d, from), t)
                     : QStringLiteral("SELECT Col, Gram, FirstKey FROM (%1) AS x WHERE true").arg(StartRuns(s, d, from));
    return QStringLiteral("INSERT INTO %1 (Col, Gram, FirstKey) %2 ON CONFLICT (Col, Gram) DO UPDATE SET FirstKey = "
                          "excluded.FirstKey WHERE excluded.FirstKey < %1.FirstKey")
        .arg(t, rows);
}

// A row of the server's trigger as a FROM item: its key and indexed columns.
QString TriggerRow(const TSearchIndexDef &s) {
    QStringList row;
    QStringList columns = s.Columns;
    if (!columns.contains(s.Key, Qt::CaseInsensitive))
        columns.prepend(s.Key);
    for (const QString &c : columns)
        row << QStringLiteral("new.%1 AS %1").arg(c);
    return QStringLiteral("(SELECT %1) AS r").arg(row.join(QStringLiteral(", ")));
}

} // namespace

QString Table(const TSearchIndexDef &s) { return s.Name + QStringLiteral("Start"); }
QString Trigger(const TSearchIndexDef &s, const char *event) {
    return Table(s) + QLatin1Char('_') + QLatin1String(event);
}

QStringList DDL(const TSearchIndexDef &s, const TDialect &d) {
    const QString t = Table(s);
    const QString text = d.IsServer() ? QStringLiteral("text") : QStringLiteral("TEXT");
    QStringList out;
    out << QStringLiteral("CREATE TABLE %1 (Col %2 NOT NULL, Gram %2 NOT NULL, FirstKey %3 NOT NULL, "
                          "PRIMARY KEY (Col, Gram))%4")
               .arg(t, text, d.ColumnType(s.KeyType, 0), d.IsServer() ? QString() : QStringLiteral(" WITHOUT ROWID"));
    // A change of a row only where an indexed column changed.
    QStringList changed;
    for (const QString &c : s.Columns)
        changed << QString::fromLatin1(d.IsServer() ? "old.%1 IS DISTINCT FROM new.%1" : "old.%1 IS NOT new.%1").arg(c);
    const QString update = QStringLiteral("CREATE TRIGGER %1 AFTER UPDATE OF %2 ON %3 FOR EACH ROW WHEN (%4) ")
                               .arg(Trigger(s, "Update"), s.Columns.join(QStringLiteral(", ")), s.Table,
                                    changed.join(QStringLiteral(" OR ")));
    if (d.IsServer()) {
        // Without the just-in-time compiler: the planner takes each text for a thousand characters
        // and the statement for one costly enough to compile, some tens of milliseconds for work
        // of a few.
        const QString body = QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql SET jit = off AS "
                                            "$wms$ BEGIN %2; RETURN NULL; END $wms$");
        out << body.arg(Function(s, "Rows"), AddStarts(s, d, QStringLiteral("wms_rows AS r")));
        out << body.arg(Function(s, "Row"), AddStarts(s, d, TriggerRow(s)));
        // A statement's inserted rows at once: a copy of many goods is one pass.
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 REFERENCING NEW TABLE AS wms_rows FOR EACH "
                              "STATEMENT EXECUTE PROCEDURE %3()")
                   .arg(Trigger(s, "Insert"), s.Table, Function(s, "Rows"));
        out << update + QStringLiteral("EXECUTE PROCEDURE %1()").arg(Function(s, "Row"));
    } else {
        const QString add = AddStarts(s, d);
        out << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON %2 BEGIN %3; END")
                   .arg(Trigger(s, "Insert"), s.Table, add);
        out << update + QStringLiteral("BEGIN %1; END").arg(add);
    }
    return out;
}

// Fills the table of starts from the rows already there, read once in the order of the key: a
// run's start is the key of the first row that has it. The engine lowers the texts, so that they
// are cut as its triggers cut them; the cutting is by characters, as substr counts them. (One
// statement grouping every run of every row would sort them all: a minute for a million goods.)
void Fill(const QSqlDatabase &db, const TDialect &d, const TSearchIndexDef &s) {
    QStringList lowered;
    for (const QString &c : s.Columns)
        lowered << (d.IsServer() ? QStringLiteral("lower(%1::text)") : QStringLiteral("lower(%1)")).arg(c);
    TQuery rows(db, QStringLiteral("SELECT %1, %2 FROM %3 ORDER BY %1").arg(s.Key, lowered.join(QStringLiteral(", ")), s.Table));
    rows.Exec();
    const int columns = int(s.Columns.size());
    QList<QHash<QString, QString>> first(columns);
    // A text met before, in a row earlier in the order, has nothing to add.
    QList<QSet<QString>> seen(columns);
    QList<qsizetype> at; // where each character starts, and the end
    while (rows.Next()) {
        const QString key = rows.Value(0).toString();
        for (int c = 0; c < columns; ++c) {
            const QString text = rows.Value(c + 1).toString();
            if (text.isEmpty() || seen[c].contains(text))
                continue;
            if (s.Columns[c] != s.Key)
                seen[c].insert(text);
            at.clear();
            for (qsizetype i = 0; i < text.size(); i += text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1)
                at << i;
            at << text.size();
            const qsizetype n = at.size() - 1;
            for (qsizetype w = 1, widest = RunWidth(s, s.Columns[c]); w <= widest; ++w)
                for (qsizetype p = 0; p + w <= n; ++p) {
                    const QString run = text.mid(at[p], at[p + w] - at[p]);
                    if (!first[c].contains(run))
                        first[c].insert(run, key);
                }
        }
    }
    // Written some hundreds at a time.
    constexpr int Batch = 300;
    QList<std::tuple<QString, QString, QString>> pending;
    const auto flush = [&] {
        if (pending.isEmpty())
            return;
        QStringList values;
        for (int i = 0; i < pending.size(); ++i)
            values << QStringLiteral("(:c%1, :g%1, :k%1)").arg(i);
        TQuery insert(db, QStringLiteral("INSERT INTO %1 (Col, Gram, FirstKey) VALUES %2")
                              .arg(Table(s), values.join(QStringLiteral(", "))));
        for (int i = 0; i < pending.size(); ++i) {
            const auto &[col, gram, key] = pending[i];
            insert.Bind(QStringLiteral("c%1").arg(i), col)
                .Bind(QStringLiteral("g%1").arg(i), gram)
                .Bind(QStringLiteral("k%1").arg(i), key);
        }
        insert.Exec();
        pending.clear();
    };
    for (int c = 0; c < columns; ++c)
        for (auto it = first[c].cbegin(); it != first[c].cend(); ++it) {
            pending.append({s.Columns[c], it.key(), it.value()});
            if (pending.size() == Batch)
                flush();
        }
    flush();
}

QStringList DropDDL(const TDialect &d) {
    QStringList ddl;
    for (const TSearchIndexDef &s : TSearchIndexDef::All()) {
        for (const char *event : {"Insert", "Update"})
            ddl << (d.IsServer() ? QStringLiteral("DROP TRIGGER IF EXISTS %1 ON %2").arg(Trigger(s, event), s.Table)
                                 : QStringLiteral("DROP TRIGGER IF EXISTS %1").arg(Trigger(s, event)));
        if (d.IsServer())
            for (const char *what : {"Rows", "Row"})
                ddl << QStringLiteral("DROP FUNCTION IF EXISTS %1()").arg(Function(s, what));
        ddl << QStringLiteral("DROP TABLE IF EXISTS %1").arg(Table(s));
    }
    return ddl;
}

QVariant Start(const QSqlDatabase &db, const TDialect &d, const QString &table, const QString &column,
               const QString &key) {
    QString col;
    const TSearchIndexDef *s = TSearchIndexDef::Find(table, column, &col);
    if (!s || !d.SearchStarts() || key.isEmpty())
        return {};
    // The key's runs as the triggers cut the texts: lowered by the engine itself, as long as
    // the column's longest runs (the whole key when shorter).
    const QString positions = d.IsServer() ? QStringLiteral("generate_series(1, length(k.l) - k.w + 1) AS p(n)")
                                           : TSearchPositions::Table + QStringLiteral(" AS p");
    const QString sql = QStringLiteral("SELECT max(s.FirstKey) FROM (SELECT l, %1(%2, length(l)) AS w FROM (SELECT "
                                       "lower(CAST(:k AS TEXT)) AS l) AS x) AS k, %3, %4 AS s WHERE p.n <= length(k.l) "
                                       "- k.w + 1 AND s.Col = :c AND s.Gram = substr(k.l, p.n, k.w)")
                            .arg(d.IsServer() ? QStringLiteral("least") : QStringLiteral("min"))
                            .arg(RunWidth(*s, col))
                            .arg(positions, Table(*s));
    try {
        TQuery q(db, sql);
        q.Bind(QStringLiteral("k"), key).Bind(QStringLiteral("c"), col).Exec();
        return q.Next() ? q.Value(0) : QVariant();
    } catch (const TDbError &) {
        return {};
    }
}

} // namespace TSearchStarts
