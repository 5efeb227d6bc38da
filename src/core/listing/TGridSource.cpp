#include "TGridSource.h"

#include "TKeyWindow.h"
#include "TOrderSnapshot.h"
#include "TStatementText.h"
#include "../datastore/TConnectionKeeper.h"
#include "../datastore/TDbCatalogue.h"
#include "../datastore/TQuery.h"
#include "../datastore/TInlineSql.h"
#include "../datastore/TRoundTrips.h"
#include "../catalogue/TSchema.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QSet>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <charconv>
#include <memory>
#include <optional>

namespace {

// A statement that yields the columns of stmt and no row, at little cost. Under the constant
// false the server does not plan how it would read the rows (of a union of many arms, some
// milliseconds); under a condition that is merely never true, such as 1=0, it does. The false
// alone may still leave a parallel scan below it whose workers start, some milliseconds on every
// open of a search over a large table: under LIMIT 0 nothing below is ever asked for a row.
QString ColumnsOnly(const QString &stmt) {
    return QStringLiteral("SELECT * FROM (") + stmt + QStringLiteral(") AS wms_t WHERE false LIMIT 0");
}

// What the described key tells of the result's rows.
struct TRowKey {
    // How many result columns, from the first on, tell every row apart: up to the last column
    // of the key; 0 when unknown (a key column missing from the result).
    int Prefix = 0;
    // The result column that is the key on its own: never alike in two rows.
    QSet<int> Unique;
};

TRowKey RowKeyOf(const QStringList &key, const QStringList &fields) {
    TRowKey found;
    if (key.isEmpty())
        return found;
    int last = -1;
    for (const QString &k : key) {
        const int at = TGridSource::FieldIndexIn(fields, k);
        if (at < 0)
            return {};
        last = qMax(last, at);
    }
    found.Prefix = last + 1;
    if (key.size() == 1)
        found.Unique.insert(last);
    return found;
}

bool IsServer(const QSqlDatabase &db) {
    return db.driverName() == QLatin1String("QPSQL");
}

// SQLite names the second column of a name in a sub-select "name:1"; the statement itself
// calls it by the name, and so does the grid.
QString WithoutDuplicateMark(const QString &name, const QStringList &before) {
    const qsizetype colon = name.lastIndexOf(QLatin1Char(':'));
    if (colon <= 0)
        return name;
    bool number = false;
    name.mid(colon + 1).toInt(&number);
    const QString base = name.left(colon);
    return number && before.contains(base, Qt::CaseInsensitive) ? base : name;
}

// The server hands exact decimals over as text; rows carry numbers as numbers on both engines,
// as the file database gives them (sums and exports go through TDecimal and stay exact).
// The text is the server's plain decimal ("-1234.5600"): read from its ASCII characters at once,
// which QString::toDouble (through the locale's rules, a third of a whole list's reading on the
// server) is not. Both give the nearest double; anything else goes the long way.
QVariant Normalized(const QVariant &v, const QMetaType &type) {
    if (type.id() != QMetaType::Double || v.typeId() != QMetaType::QString || v.isNull())
        return v;
    const QString text = v.toString();
    char ascii[64];
    const qsizetype n = text.size();
    bool plain = n > 0 && n <= qsizetype(sizeof ascii);
    for (qsizetype i = 0; plain && i < n; ++i) {
        const char16_t c = text.at(i).unicode();
        plain = (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
        ascii[i] = char(c);
    }
    if (plain) {
        double d = 0;
        const auto [end, error] = std::from_chars(ascii, ascii + n, d);
        if (error == std::errc() && end == ascii + n)
            return QVariant(d);
    }
    bool ok = false;
    const double d = text.toDouble(&ok);
    return ok ? QVariant(d) : v;
}


} // namespace

TGridSource::TGridSource(const QSqlDatabase &db, const TRowQuery &query)
    : FDb(db), FBaseSql(query.Sql), FKey(query.Key), FWholeSql(query.WholeSql), FWholeSums(query.WholeSums) {}

QString TGridSource::StatementWithout() const {
    return TStatementText::CutBeforeWhere(FBaseSql);
}

void TGridSource::SetWhere(const TSqlText &where) {
    FWhere = where;
    FWhereSet = true;
    FEitherWay = false;
    FReadsAlong = false;
}

void TGridSource::SetWhereEitherWay(const TSqlText &indexed, const TSqlText &along, const TSqlText &bound) {
    SetWhere(indexed);
    FEitherWay = true;
    FIndexed = indexed;
    FAlong = along;
    FBound = bound;
}

void TGridSource::SetWhere(const QString &where, const QList<QPair<QString, QVariant>> &binds) {
    SetWhere(TSqlText(where, binds));
}

void TGridSource::Run(QSqlQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &extra) const {
    const QList<QPair<QString, QVariant>> &values = FWhereSet ? FWhere.Values() : QList<QPair<QString, QVariant>>();
    // The last guard for every statement: a text the server would cut at NUL is refused.
    QList<QVariant> texts;
    for (const auto &v : values)
        texts << v.second;
    if (const QString refused = TSqlText::RefusedValue(texts); !refused.isEmpty())
        throw TDbError(refused);
    const bool forwardOnly = q.isForwardOnly();
    const QSql::NumericalPrecisionPolicy precision = q.numericalPrecisionPolicy();
    QSqlDatabase db = FDb;
    // A list read after the server came back finds its connection lost: reopened, read again.
    for (int attempt = 0;; ++attempt) {
        bool ok;
        if (values.isEmpty() && extra.isEmpty()) {
            ok = TRoundTrips::Exec(q, db, sql);
        } else if (TRoundTrips::IsServer(db)) {
            // One message with the values written in, rather than prepare, execute and release.
            TInlineSql text(sql);
            for (const auto &[name, value] : values)
                text.Bind(name, TSqlText::Bound(value));
            for (const auto &[name, value] : extra)
                text.Bind(name, TSqlText::Bound(value));
            ok = TRoundTrips::Exec(q, db, text.Text(db.driver()));
        } else {
            ok = q.prepare(sql);
            if (ok) {
                FWhere.BindTo(q);
                for (const auto &[name, value] : extra)
                    q.bindValue(name, TSqlText::Bound(value));
                ok = q.exec();
            }
        }
        if (ok)
            return;
        const QSqlError error = q.lastError();
        if (attempt > 0 || !TConnectionKeeper::Recover(db, error))
            throw TDbError::From(error);
        q = QSqlQuery(db);
        q.setForwardOnly(forwardOnly);
        q.setNumericalPrecisionPolicy(precision);
    }
}

QString TGridSource::WithCondition(const QString &base) const {
    QString s = FWhereSet ? TStatementText::CutBeforeWhere(base) + FWhere.Sql() : base;
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    return s;
}

bool TGridSource::ArmsNamedAlike(const QStringList &names) const {
    // The arms without the condition: named as the whole is, the condition that holds for the
    // whole means the same in each. Only the statement's text decides, so the answer is kept
    // for the database: a page opened again, or under another condition, asks no more.
    const QStringList arms = TStatementText::UnionArms(StatementWithout(), QString());
    const QString key = QStringList{FDb.driverName(), FDb.hostName(), QString::number(FDb.port()), FDb.databaseName(),
                                    names.join(QLatin1Char('\n')), arms.join(QStringLiteral(" UNION ALL "))}
                            .join(QLatin1Char('\n'));
    static QMutex mutex;
    static QHash<QString, bool> known;
    {
        QMutexLocker lock(&mutex);
        if (const auto it = known.constFind(key); it != known.constEnd())
            return *it;
    }
    bool alike = !arms.isEmpty();
    for (const QString &arm : arms) {
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        try {
            Run(q, ColumnsOnly(arm));
        } catch (const TDbError &) {
            return false; // read as a whole this time; an error tells nothing of the text
        }
        const QSqlRecord rec = q.record();
        alike = rec.count() == names.size();
        for (int i = 0; alike && i < rec.count(); ++i)
            alike = rec.fieldName(i).compare(names[i], Qt::CaseInsensitive) == 0;
        if (!alike)
            break;
    }
    QMutexLocker lock(&mutex);
    known.insert(key, alike);
    return alike;
}

QString TGridSource::Statement() const {
    return FUnion ? Arms().join(QStringLiteral(" UNION ALL ")) : WithCondition(FBaseSql);
}

QStringList TGridSource::Arms() const {
    const QString head = StatementWithout();
    return TStatementText::UnionArms(head, WithCondition(FBaseSql).mid(head.trimmed().size()).trimmed());
}

void TGridSource::SetOrder(const QString &column, bool descending) {
    const QString name = column.trimmed();
    if (name.isEmpty()) {
        FOrderColumn.clear();
        FOrderDesc = false;
    } else if (!FOpen) {
        FOrderColumn = name; // checked by Open
        FOrderDesc = descending;
    } else {
        const int k = FieldIndex(name);
        if (k < 0)
            return;
        FOrderColumn = FFields[k];
        FOrderDesc = descending;
    }
    DropPages();
}

void TGridSource::Open() {
    FOpen = false;
    // The along form is tried first (see SetWhereEitherWay); both select the same columns.
    // The bound holds for a stretch of the list's own order: a sort chosen reads with indexed (so
    // does a union read as its arms, whose pages are not read within a bound).
    FReadsAlong = FEitherWay && FOnDemand && !FReadWhole && FSumFields.isEmpty() && FOrderColumn.isEmpty();
    if (FEitherWay)
        FWhere = FReadsAlong ? FAlong : FIndexed;
    FFields.clear();
    FTypes.clear();
    FRowCount = 0;
    DropPages();
    FUnion = false;
    QStringList names; // as the engine gives them
    // A condition never changes the columns: on the server a list opened again learns them from
    // the shape kept for its statement, a round trip saved.
    const bool server = TRoundTrips::IsServer(FDb);
    std::optional<TDbCatalogue::TShape> shape = server ? TDbCatalogue::KeptShape(FDb, FBaseSql) : std::nullopt;
    if (!shape) {
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        Run(q, ColumnsOnly(Statement()));
        const QSqlRecord rec = q.record();
        shape.emplace();
        for (int i = 0; i < rec.count(); ++i) {
            shape->Names << rec.fieldName(i);
            shape->Types << rec.field(i).metaType();
        }
        if (server)
            TDbCatalogue::KeepShape(FDb, FBaseSql, *shape);
    }
    for (int i = 0; i < shape->Names.size(); ++i) {
        names << shape->Names[i];
        FFields << TSchema::ColumnSpelling(WithoutDuplicateMark(shape->Names[i], FFields));
        FTypes << shape->Types[i];
    }
    FUnion = !Arms().isEmpty() && ArmsNamedAlike(names);
    const QString stmt = Statement();
    FOwnOrder = TStatementText::HasTopLevelOrderBy(stmt);
    FOpenSums.clear();
    const bool onDemand = FOnDemand && !FReadWhole && FSumFields.isEmpty();
    FPageRows = onDemand ? ScreenRows : PageRows;
    FCountKnown = !onDemand;
    if (!FReadWhole && !onDemand) {
        // The footer's sums ride along with the count: one run of the statement instead of two.
        QList<int> sumColumns;
        QStringList exprs{QStringLiteral("COUNT(*)")};
        for (const QString &f : FSumFields)
            if (const int c = FieldIndex(f); c >= 0 && !sumColumns.contains(c)) {
                sumColumns << c;
                exprs << SumExpression(c);
            }
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        q.setNumericalPrecisionPolicy(QSql::HighPrecision);
        bool counted = false;
        if (!sumColumns.isEmpty()) {
            try {
                Run(q, Aggregate(exprs, SumsReadWhole(sumColumns)));
                counted = q.next();
            } catch (const TDbError &) {
                // A column the engine cannot sum: count alone, and the footer finds out on its own.
            }
            if (counted)
                for (int j = 0; j < sumColumns.size(); ++j)
                    FOpenSums.insert(sumColumns[j], TDecimal::FromRaw(RawSum(q.value(j + 1))));
        }
        FRowCount = counted ? q.value(0).toInt() : CountRows();
    }
    const TRowKey key = RowKeyOf(FKey, FFields);
    FKeyPrefix = key.Prefix;
    FUniqueColumns = key.Unique;
    if (!FOrderColumn.isEmpty()) {
        const int k = FieldIndex(FOrderColumn);
        if (k < 0) {
            FOrderColumn.clear();
            FOrderDesc = false;
        } else {
            FOrderColumn = FFields[k];
        }
    }
    if (FReadWhole)
        FRowCount = int(Whole().size()); // the one run of the statement
    FOpen = true;
    if (onDemand) {
        try {
            if (FReadsAlong && (FUnion || !FirstPageWithinBound())) {
                FReadsAlong = false;
                FWhere = FIndexed;
                DropPages();
            }
            if (FRowCount == 0)
                FetchMore();
        } catch (const TDbError &) {
            FOpen = false;
            throw;
        }
    }
}

bool TGridSource::FirstPageWithinBound() {
    TSqlText bounded(Wrapped() + QStringLiteral(" WHERE "));
    bounded += FBound;
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    QList<QPair<QString, QVariant>> extra = FBound.Values();
    extra.append({QStringLiteral(":wms_n"), FPageRows});
    Run(q, bounded.Sql() + OrderClause() + QStringLiteral(" LIMIT :wms_n"), extra);
    QList<QVariantList> rows = Fetch(q);
    if (rows.size() < FPageRows)
        return false;
    // The first page of the whole list: every later row lies beyond the bound.
    FPages.insert(0, rows);
    FPageUse << 0;
    FRowCount = FPageRows;
    return true;
}

int TGridSource::CountRows() const {
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    if (FReadsAlong) {
        // The same rows, counted through the index.
        TGridSource indexed(FDb, TRowQuery{FBaseSql, FKey});
        indexed.FWhere = FIndexed;
        indexed.FWhereSet = true;
        return indexed.CountRows();
    }
    Run(q, QStringLiteral("SELECT COUNT(*) FROM (") + Statement() + QStringLiteral(") AS wms_t"));
    if (!q.next())
        throw TDbError::From(q.lastError());
    return q.value(0).toInt();
}

void TGridSource::FetchMore() {
    if (!FOpen || FCountKnown)
        return;
    if (FRowCount >= OnDemandPages * FPageRows) {
        CountAll();
        return;
    }
    // Rows known so far fill whole pages: the next page starts where they end.
    const int got = int(Page(FRowCount / FPageRows, 0).size());
    FRowCount += got;
    FCountKnown = got < FPageRows;
}

void TGridSource::CountAll() {
    if (!FOpen || FCountKnown)
        return;
    FRowCount = CountRows();
    FCountKnown = true;
}

QList<QVariantList> TGridSource::Fetch(QSqlQuery &q) const {
    QList<QVariantList> rows;
    const int n = int(FFields.size());
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << Normalized(q.value(i), FTypes.value(i));
        rows << row;
    }
    return rows;
}

const QList<QVariantList> &TGridSource::Whole() const {
    if (!FWhole) {
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        Run(q, CurrentSql());
        QList<QVariantList> rows = Fetch(q);
        if (q.lastError().isValid())
            throw TDbError::From(q.lastError());
        FWhole = std::move(rows);
    }
    return *FWhole;
}

int TGridSource::FieldIndex(const QString &name) const { return FieldIndexIn(FFields, name); }

int TGridSource::FieldIndexIn(const QStringList &fields, const QString &name) {
    const QString n = name.trimmed();
    for (int i = 0; i < fields.size(); ++i)
        if (fields[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QMetaType TGridSource::FieldType(int column) const {
    return column >= 0 && column < FTypes.size() ? FTypes[column] : QMetaType();
}

QString TGridSource::OrderTerm(int column) const {
    // A result read whole is sorted whole. The server compares a case-blind text (citext) by
    // lowering both sides at every comparison: sorting a summary of 19,000 goods by code took
    // 150 ms of its 370. The lowered text in byte order is the same order where the database
    // collates as C does (and the file's order elsewhere), at a fraction of the cost. A page
    // read along an index keeps the column's own order.
    if (FReadWhole && !FUnion && IsServer(FDb) && FieldType(column).id() == QMetaType::QString) {
        const QString name = FFields.value(column);
        int named = 0;
        for (const QString &f : FFields)
            named += f.compare(name, Qt::CaseInsensitive) == 0 ? 1 : 0;
        if (named == 1 && TStatementText::PlainName(name))
            return QStringLiteral("lower(wms_t.%1::text) COLLATE \"C\"").arg(name);
    }
    return QString::number(column + 1);
}

QString TGridSource::OrderClause(bool reversed) const {
    QStringList terms;
    const int k = FOrderColumn.isEmpty() ? -1 : FieldIndex(FOrderColumn);
    if (k >= 0) {
        const bool desc = FOrderDesc != reversed;
        // A key column holds no NULL on the server, and the file database puts NULL there
        // anyway: without the words the server can walk the key's index.
        if (FUniqueColumns.contains(k))
            terms << OrderTerm(k) + (desc ? QStringLiteral(" DESC") : QString());
        else
            terms << OrderTerm(k) + (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    // A result read whole is read once: until the user sorts, its order needs no ties broken
    // for pages to fit together, and sorting a grouped result on every column would cost more
    // than grouping it.
    if (FReadWhole && k < 0)
        return FOwnOrder ? QString() : QStringLiteral(" ORDER BY ") + OrderTerm(0);
    // Ties (and the whole order when the statement has none) by the columns from the first on,
    // as far as the table's key: the columns after it never decide, and an order that ends at
    // the key lets both engines read a page along an index and stop.
    if ((!FOwnOrder || k >= 0) && !FUniqueColumns.contains(k)) {
        const int last = FKeyPrefix > 0 ? FKeyPrefix : int(FFields.size());
        for (int i = 0; i < last; ++i)
            if (i != k)
                terms << OrderTerm(i) + (reversed ? QStringLiteral(" DESC") : QString());
    }
    return terms.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + terms.join(QStringLiteral(", "));
}

bool TGridSource::CanReverse() const {
    return !FOwnOrder || FieldIndex(FOrderColumn) >= 0;
}

QString TGridSource::Wrapped() const {
    return QStringLiteral("SELECT * FROM (") + Statement() + QStringLiteral(") AS wms_t");
}

QString TGridSource::Ordered(bool reversed) const {
    // A union is ordered at its top, so that its arms are merged rather than sorted together.
    return (FUnion ? Statement() : Wrapped()) + OrderClause(reversed);
}

QString TGridSource::CurrentSql() const {
    if (FWholeSql.isEmpty() || FUnion)
        return Ordered(false);
    return QStringLiteral("SELECT * FROM (") + WithCondition(FWholeSql) + QStringLiteral(") AS wms_t") + OrderClause();
}

void TGridSource::DropPages() const {
    FPages.clear();
    FPageUse.clear();
    FFirstPageCut = false;
    FWhole.reset();
    FWindow.reset();
    FWindowRefused = false;
    FSnapshot.reset();
    FSnapshotRefused = false;
}

QString TGridSource::OrderByNames(bool reversed) const {
    const QString positions = OrderClause(reversed);
    if (positions.isEmpty())
        return {};
    // The clause names columns by position ("2 DESC NULLS LAST, 1"): the same with names.
    QStringList terms;
    for (const QString &term : positions.mid(QStringLiteral(" ORDER BY ").size()).split(QStringLiteral(", "))) {
        const qsizetype space = term.indexOf(QLatin1Char(' '));
        const int column = term.left(space < 0 ? term.size() : space).toInt() - 1;
        const QString name = FFields.value(column);
        if (!TStatementText::PlainName(name))
            return {};
        terms << name + (space < 0 ? QString() : term.mid(space));
    }
    return terms.join(QStringLiteral(", "));
}

std::optional<QList<QVariantList>> TGridSource::WindowRows(int first, int count) const {
    // A long range (beyond a few pages) would bind too many keys at once.
    if (FWindowRefused || FReadWhole || FOwnOrder || FUnion || FKey.size() != 1 || FUniqueColumns.isEmpty() ||
        !TStatementText::PlainName(FKey.first()) || count > PageRows * 4)
        return std::nullopt;
    if (!FWindow) {
        const QString order = OrderByNames(false), reversed = OrderByNames(true);
        if (order.isEmpty() || reversed.isEmpty())
            return std::nullopt;
        FWindow = std::make_shared<TKeyWindow>(FKey.first(), Statement(), order, reversed, FRowCount);
    }
    QVariantList keys;
    try {
        keys = FWindow->Keys(first, count,
                             [this](QSqlQuery &q, const QString &sql, const QList<QPair<QString, QVariant>> &extra) {
                                 q = QSqlQuery(FDb);
                                 q.setForwardOnly(true);
                                 Run(q, sql, extra);
                             });
    } catch (const TDbError &) {
        FWindowRefused = true; // read by the snapshot or by offset for this open and order
        return std::nullopt;
    }
    if (keys.size() != count)
        return std::nullopt;
    QStringList marks;
    QList<QPair<QString, QVariant>> binds;
    for (int i = 0; i < keys.size(); ++i) {
        marks << QStringLiteral(":wms_k%1").arg(i);
        binds << qMakePair(marks.last(), keys[i]);
    }
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    Run(q, Wrapped() + QStringLiteral(" WHERE wms_t.%1 IN (%2)").arg(FKey.first(), marks.join(QLatin1Char(','))) +
               OrderClause(false),
        binds);
    return Fetch(q);
}

std::optional<QList<QVariantList>> TGridSource::SnapshotRows(int first, int count) const {
    if (FSnapshotRefused || FReadWhole || FOwnOrder || FKey.isEmpty() || FKeyPrefix <= 0)
        return std::nullopt;
    for (const QString &k : FKey)
        if (!TStatementText::PlainName(k))
            return std::nullopt;
    if (!FSnapshot) {
        const QString order = OrderByNames();
        if (order.isEmpty()) {
            FSnapshotRefused = true;
            return std::nullopt;
        }
        QList<QMetaType> types;
        for (const QString &k : FKey)
            types << FTypes.value(FieldIndex(k));
        try {
            FSnapshot = TOrderSnapshot::Make(FDb, FKey, types, Statement(), order,
                                             [this](QSqlQuery &q, const QString &sql) { Run(q, sql); });
        } catch (const TDbError &) {
            FSnapshotRefused = true; // dropped with the snapshot object
            return std::nullopt;
        }
    }
    QStringList on;
    for (const QString &k : FKey)
        on << QStringLiteral("wms_t.%1=wms_s.%1").arg(k);
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    try {
        Run(q, QStringLiteral("SELECT wms_t.* FROM %1 AS wms_s JOIN (%2) AS wms_t ON %3 WHERE wms_s.wms_rn>:wms_a AND "
                              "wms_s.wms_rn<=:wms_b ORDER BY wms_s.wms_rn")
                   .arg(FSnapshot->Table(), Statement(), on.join(QStringLiteral(" AND "))),
            {{QStringLiteral(":wms_a"), first}, {QStringLiteral(":wms_b"), first + count}});
    } catch (const TDbError &) {
        FSnapshot.reset();
        FSnapshotRefused = true;
        return std::nullopt;
    }
    return Fetch(q);
}

QList<QVariantList> TGridSource::ReadRows(int first, int count) const {
    QList<QVariantList> rows;
    if (count <= 0)
        return rows;
    if (FReadWhole)
        return Whole().mid(first, count);
    // Far from both ends of a long list: by key from a stretch of the order's keys, or by row
    // number from the order's key snapshot.
    constexpr int Near = PageRows * 2;
    if (FCountKnown && FRowCount > PageRows * 10 && first >= Near && first + count <= FRowCount - Near) {
        if (std::optional<QList<QVariantList>> rows = WindowRows(first, count))
            return *rows;
        if (std::optional<QList<QVariantList>> rows = SnapshotRows(first, count))
            return *rows;
    }
    // A row in the second half is read from the end, in the reversed order, so that the last
    // page costs what the first does (an OFFSET walks every row it skips). Every order we set is
    // total up to rows that are alike in every column, so the reversal is exact.
    const bool reversed = FCountKnown && CanReverse() && first > FRowCount / 2;
    int offset = first;
    if (reversed) {
        offset = FRowCount - (first + count);
        if (offset < 0) {
            count += offset;
            offset = 0;
        }
        if (count <= 0)
            return rows;
    }
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    QList<QPair<QString, QVariant>> binds{{QStringLiteral(":n"), count}, {QStringLiteral(":m"), offset}};
    const QString order = OrderClause(reversed);
    if (FUnion && IsServer(FDb) && !order.isEmpty()) {
        // The server plans each arm of a union without the order at its top, so it would read
        // every row of every arm and sort them all for one page. Each arm is ordered and cut to
        // the rows the page could take from it (a row among the first offset + count of the
        // union is among the first offset + count of its arm, the order being total): each arm
        // is then read along its own index and stops, and the arms' few rows are merged. The
        // file merges the arms of a union ordered at its top along their indexes itself.
        QStringList arms;
        for (const QString &arm : Arms())
            arms << QStringLiteral("SELECT * FROM (%1%2 LIMIT :wms_k) AS wms_u%3").arg(arm, order, QString::number(arms.size()));
        binds << qMakePair(QStringLiteral(":wms_k"), QVariant(offset + count));
        Run(q, arms.join(QStringLiteral(" UNION ALL ")) + order + QStringLiteral(" LIMIT :n OFFSET :m"), binds);
    } else {
        Run(q, Ordered(reversed) + QStringLiteral(" LIMIT :n OFFSET :m"), binds);
    }
    rows = Fetch(q);
    if (reversed)
        std::reverse(rows.begin(), rows.end());
    return rows;
}

QList<QVariantList> TGridSource::FilledRows(int first, int count) const {
    QList<QVariantList> rows = ReadRows(first, count);
    if (FFiller && !rows.isEmpty())
        FFiller(FFields, rows);
    return rows;
}

const QList<QVariantList> &TGridSource::Page(int page, int at) const {
    auto it = FPages.find(page);
    const bool readOn = it != FPages.end() && page == 0 && FFirstPageCut && at >= it->size();
    if (it != FPages.end() && !readOn) {
        FPageUse.removeOne(page);
        FPageUse << page;
        return *it;
    }
    // The first page is read at first as far as a screen goes: a list is often looked at no
    // further than its first screen, and where each row costs (names looked up, a class's
    // goods picked out of every stock row) the page's other rows would cost four times as much
    // again. A row beyond reads the whole page.
    const bool cut = page == 0 && !readOn && FCountKnown && FPageRows > ScreenRows && FRowCount > ScreenRows &&
                     at < ScreenRows;
    QList<QVariantList> rows = FilledRows(page * FPageRows, cut ? ScreenRows : FPageRows);
    if (page == 0)
        FFirstPageCut = cut;
    FPageUse.removeOne(page);
    if (readOn) {
        FPageUse << page;
        *it = rows;
        return *it;
    }
    while (FPageUse.size() >= CachePages)
        FPages.remove(FPageUse.takeFirst());
    FPageUse << page;
    return *FPages.insert(page, rows);
}

QList<QVariantList> TGridSource::Rows(int first, int count) const {
    if (!FOpen)
        return {};
    first = qMax(0, first);
    count = qMin(count, FRowCount - first);
    if (count <= 0)
        return {};
    // A long range is read at once rather than through (and out of) the pages in memory.
    if (count > PageRows * 4)
        return FilledRows(first, count);
    QList<QVariantList> rows;
    rows.reserve(count);
    for (int r = first; r < first + count; ++r) {
        const int at = r % FPageRows;
        const QList<QVariantList> &page = Page(r / FPageRows, at);
        if (at >= page.size())
            break; // rows deleted elsewhere since the count
        rows << page[at];
    }
    return rows;
}

QVariant TGridSource::Value(int row, int column) const {
    if (!FOpen || row < 0 || row >= FRowCount || column < 0 || column >= FFields.size())
        return {};
    const int at = row % FPageRows;
    const QList<QVariantList> &page = Page(row / FPageRows, at);
    return at < page.size() ? page[at].value(column) : QVariant();
}

QVariant TGridSource::Value(int row, const QString &field) const {
    return Value(row, FieldIndex(field));
}

std::function<bool(QVariantList &row)> TGridSource::ReadAll() const {
    if (FFiller) {
        // A page's worth of rows read ahead and filled together.
        auto next = std::make_shared<std::function<bool(QVariantList &)>>(Unfilled());
        auto batch = std::make_shared<QList<QVariantList>>();
        auto at = std::make_shared<qsizetype>(0);
        return [next, batch, at, filler = FFiller, fields = FFields](QVariantList &row) {
            if (*at >= batch->size()) {
                batch->clear();
                *at = 0;
                QVariantList read;
                while (batch->size() < PageRows && (*next)(read))
                    batch->append(read);
                if (batch->isEmpty())
                    return false;
                filler(fields, *batch);
            }
            row = batch->at((*at)++);
            return true;
        };
    }
    return Unfilled();
}

std::function<bool(QVariantList &row)> TGridSource::Unfilled() const {
    if (FReadWhole) {
        auto rows = std::make_shared<QList<QVariantList>>(Whole());
        auto at = std::make_shared<qsizetype>(0);
        return [rows, at](QVariantList &row) {
            if (*at >= rows->size())
                return false;
            row = rows->at((*at)++);
            return true;
        };
    }
    auto q = std::make_shared<QSqlQuery>(FDb);
    q->setForwardOnly(true);
    Run(*q, CurrentSql());
    const int n = q->record().count();
    const QList<QMetaType> types = FTypes;
    return [q, n, types](QVariantList &row) {
        if (!q->next())
            return false;
        row.clear();
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << Normalized(q->value(i), types.value(i));
        return true;
    };
}
