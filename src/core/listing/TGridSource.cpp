#include "TGridSource.h"

#include "../datastore/TIniFile.h"
#include "../datastore/Common.h"
#include "../datastore/TConnectionKeeper.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"

#include <QHash>
#include <QMutex>
#include <QPair>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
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

bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Positions of the statement's text outside quotes and comments: calls visit(position, depth)
// for each such character, depth counting the brackets open before it (a closing bracket is
// visited at the depth it closes to), until visit returns false.
template <typename F> void ScanCode(const QString &sql, F visit) {
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or name; a doubled quote stays inside.
            for (++i; i < n; ++i) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
            continue;
        }
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        if (c == QLatin1Char('(')) {
            if (!visit(i, depth++))
                return;
            continue;
        }
        if (c == QLatin1Char(')')) {
            if (!visit(i, --depth))
                return;
            continue;
        }
        if (!visit(i, depth))
            return;
    }
}

// The same at the top level only: outside quotes, comments and brackets.
template <typename F> void ScanTopLevel(const QString &sql, F visit) {
    ScanCode(sql, [&](qsizetype i, int depth) {
        return depth != 0 || sql[i] == QLatin1Char('(') || sql[i] == QLatin1Char(')') || visit(i);
    });
}

bool WordAt(const QString &sql, qsizetype at, QLatin1StringView word) {
    if (at > 0 && IsWordChar(sql[at - 1]))
        return false;
    if (QStringView(sql).mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + word.size();
    return after >= sql.size() || !IsWordChar(sql[after]);
}

qsizetype TopLevelWord(const QString &sql, QLatin1StringView word) {
    qsizetype found = -1;
    ScanTopLevel(sql, [&](qsizetype i) {
        if (WordAt(sql, i, word)) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

bool HasTopLevelOrderBy(const QString &sql) {
    bool found = false;
    ScanTopLevel(sql, [&](qsizetype i) {
        if (!WordAt(sql, i, QLatin1StringView("ORDER")))
            return true;
        qsizetype j = i + 5;
        while (j < sql.size() && sql[j].isSpace())
            ++j;
        found = WordAt(sql, j, QLatin1StringView("BY"));
        return !found;
    });
    return found;
}

// Each of the words at the statement's top level, with where it starts.
QList<QPair<qsizetype, QString>> TopLevelWords(const QString &sql) {
    QList<QPair<qsizetype, QString>> words;
    ScanTopLevel(sql, [&](qsizetype i) {
        if (IsWordChar(sql[i]) && (i == 0 || !IsWordChar(sql[i - 1]))) {
            qsizetype end = i;
            while (end < sql.size() && IsWordChar(sql[end]))
                ++end;
            words.append({i, sql.mid(i, end - i).toUpper()});
        }
        return true;
    });
    return words;
}

} // namespace

QStringList TGridSource::UnionArms(const QString &head, const QString &where) {
    static const QRegularExpression opening(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = opening.match(head);
    if (!m.hasMatch())
        return {};
    const qsizetype open = m.capturedEnd() - 1;
    qsizetype close = -1;
    ScanCode(head, [&](qsizetype i, int depth) {
        if (i > open && depth == 0 && head[i] == QLatin1Char(')'))
            close = i;
        return close < 0;
    });
    if (close < 0)
        return {};
    // After the bracket an alias at most; the condition a WHERE and nothing else.
    static const QRegularExpression aliasOnly(QStringLiteral("^\\s*(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch a = aliasOnly.match(head.mid(close + 1));
    if (!a.hasMatch())
        return {};
    const QString alias = a.captured(1).isEmpty() ? QStringLiteral("wms_arm") : a.captured(1);
    const QList<QPair<qsizetype, QString>> whereWords = TopLevelWords(where);
    for (qsizetype i = 0; i < whereWords.size(); ++i) {
        const QString &w = whereWords[i].second;
        if ((i == 0) != (w == QLatin1String("WHERE")) ||
            QStringList{QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("ORDER"),
                        QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("WINDOW"),
                        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT")}
                .contains(w))
            return {};
    }
    // The arms: the bracket's text cut at each top-level UNION ALL; any other joining of
    // selects, or an order or limit of the whole union, leaves the statement as it is.
    const QString inner = head.mid(open + 1, close - open - 1);
    const QList<QPair<qsizetype, QString>> words = TopLevelWords(inner);
    QStringList arms;
    qsizetype from = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i].second;
        if (w == QLatin1String("INTERSECT") || w == QLatin1String("EXCEPT") || w == QLatin1String("ORDER") ||
            w == QLatin1String("LIMIT") || w == QLatin1String("OFFSET"))
            return {};
        if (w != QLatin1String("UNION"))
            continue;
        if (i + 1 >= words.size() || words[i + 1].second != QLatin1String("ALL"))
            return {};
        arms << inner.mid(from, words[i].first - from).trimmed();
        from = words[i + 1].first + 3;
    }
    arms << inner.mid(from).trimmed();
    if (arms.size() < 2)
        return {};
    for (QString &arm : arms)
        arm = QStringLiteral("SELECT * FROM (") + arm + QStringLiteral(") ") + alias +
              (where.isEmpty() ? QString() : QLatin1Char(' ') + where);
    return arms;
}

namespace {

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
        int at = -1;
        for (int i = 0; i < fields.size() && at < 0; ++i)
            if (fields[i].compare(k, Qt::CaseInsensitive) == 0)
                at = i;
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
QVariant Normalized(const QVariant &v, const QMetaType &type) {
    if (type.id() != QMetaType::Double || v.typeId() != QMetaType::QString || v.isNull())
        return v;
    bool ok = false;
    const double d = v.toString().toDouble(&ok);
    return ok ? QVariant(d) : v;
}

int64_t RawSum(const QVariant &v) {
    if (v.isNull() || !v.isValid())
        return 0;
    bool ok = false;
    const qlonglong whole = v.toString().toLongLong(&ok);
    if (ok)
        return whole;
    const auto d = TDecimal::Parse(v.toString());
    return d ? d->Raw() / TDecimal::Scale : 0;
}

} // namespace

TGridSource::TGridSource(const QSqlDatabase &db, const TRowQuery &query)
    : FDb(db), FBaseSql(query.Sql), FKey(query.Key), FWholeSql(query.WholeSql) {}

QString TGridSource::StatementWithout() const {
    return CutBeforeWhere(FBaseSql);
}

QString TGridSource::CutBeforeWhere(const QString &sql) {
    const qsizetype at = TopLevelWord(sql, QLatin1StringView("WHERE"));
    return at < 0 ? sql : sql.left(at);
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
            ok = q.exec(sql);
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
    QString s = FWhereSet ? CutBeforeWhere(base) + FWhere.Sql() : base;
    s = s.trimmed();
    while (s.endsWith(QLatin1Char(';')))
        s = s.chopped(1).trimmed();
    return s;
}

bool TGridSource::ArmsNamedAlike(const QStringList &names) const {
    // The arms without the condition: named as the whole is, the condition that holds for the
    // whole means the same in each. Only the statement's text decides, so the answer is kept
    // for the database: a page opened again, or under another condition, asks no more.
    const QStringList arms = UnionArms(StatementWithout(), QString());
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
    return UnionArms(head, WithCondition(FBaseSql).mid(head.trimmed().size()).trimmed());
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
    {
        QSqlQuery q(FDb);
        q.setForwardOnly(true);
        Run(q, ColumnsOnly(Statement()));
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i) {
            names << rec.fieldName(i);
            FFields << TSchema::ColumnSpelling(WithoutDuplicateMark(rec.fieldName(i), FFields));
            FTypes << rec.field(i).metaType();
        }
    }
    FUnion = !Arms().isEmpty() && ArmsNamedAlike(names);
    const QString stmt = Statement();
    FOwnOrder = HasTopLevelOrderBy(stmt);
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
                Run(q, Aggregate(exprs));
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

int TGridSource::FieldIndex(const QString &name) const {
    const QString n = name.trimmed();
    for (int i = 0; i < FFields.size(); ++i)
        if (FFields[i].compare(n, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QMetaType TGridSource::FieldType(int column) const {
    return column >= 0 && column < FTypes.size() ? FTypes[column] : QMetaType();
}

QString TGridSource::OrderClause(bool reversed) const {
    QStringList terms;
    const int k = FOrderColumn.isEmpty() ? -1 : FieldIndex(FOrderColumn);
    if (k >= 0) {
        const bool desc = FOrderDesc != reversed;
        // A key column holds no NULL on the server, and the file database puts NULL there
        // anyway: without the words the server can walk the key's index.
        if (FUniqueColumns.contains(k))
            terms << QString::number(k + 1) + (desc ? QStringLiteral(" DESC") : QString());
        else
            terms << QString::number(k + 1) +
                         (desc ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST"));
    }
    // A result read whole is read once: until the user sorts, its order needs no ties broken
    // for pages to fit together, and sorting a grouped result on every column would cost more
    // than grouping it.
    if (FReadWhole && k < 0)
        return FOwnOrder ? QString() : QStringLiteral(" ORDER BY 1");
    // Ties (and the whole order when the statement has none) by the columns from the first on,
    // as far as the table's key: the columns after it never decide, and an order that ends at
    // the key lets both engines read a page along an index and stop.
    if ((!FOwnOrder || k >= 0) && !FUniqueColumns.contains(k)) {
        const int last = FKeyPrefix > 0 ? FKeyPrefix : int(FFields.size());
        for (int i = 0; i < last; ++i)
            if (i != k)
                terms << QString::number(i + 1) + (reversed ? QStringLiteral(" DESC") : QString());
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

// The keys of the current order, numbered, in a temporary table of the connection.
struct TGridSource::TSnapshot {
    QSqlDatabase Db;
    QString Table;
    ~TSnapshot() {
        QSqlQuery q(Db);
        q.exec(QStringLiteral("DROP TABLE IF EXISTS ") + Table);
    }
};

void TGridSource::DropPages() const {
    FPages.clear();
    FPageUse.clear();
    FFirstPageCut = false;
    FWhole.reset();
    FSnapshot.reset();
    FSnapshotRefused = false;
}

namespace {
// A column name that may stand unquoted in a statement on both engines.
bool PlainName(const QString &name) {
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_\\x{4e00}-\\x{9fff}][A-Za-z0-9_\\x{4e00}-\\x{9fff}]*$"));
    return word.match(name).hasMatch();
}

// The file database's column type for a key of the snapshot.
QString SnapshotColumnType(const QMetaType &type) {
    switch (type.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QStringLiteral("BIGINT");
    case QMetaType::Double:
    case QMetaType::Float:
        return QStringLiteral("REAL");
    case QMetaType::QDate:
        return QStringLiteral("DATE");
    case QMetaType::QDateTime:
        return QStringLiteral("TEXT");
    case QMetaType::Bool:
        return QStringLiteral("BOOLEAN");
    default:
        return QStringLiteral("TEXT");
    }
}
} // namespace

QString TGridSource::OrderByNames() const {
    const QString positions = OrderClause(false);
    if (positions.isEmpty())
        return {};
    // The clause names columns by position ("2 DESC NULLS LAST, 1"): the same with names.
    QStringList terms;
    for (const QString &term : positions.mid(QStringLiteral(" ORDER BY ").size()).split(QStringLiteral(", "))) {
        const qsizetype space = term.indexOf(QLatin1Char(' '));
        const int column = term.left(space < 0 ? term.size() : space).toInt() - 1;
        const QString name = FFields.value(column);
        if (!PlainName(name))
            return {};
        terms << name + (space < 0 ? QString() : term.mid(space));
    }
    return terms.join(QStringLiteral(", "));
}

std::optional<QList<QVariantList>> TGridSource::SnapshotRows(int first, int count) const {
    if (FSnapshotRefused || FReadWhole || FOwnOrder || FKey.isEmpty() || FKeyPrefix <= 0)
        return std::nullopt;
    for (const QString &k : FKey)
        if (!PlainName(k))
            return std::nullopt;
    const bool server = IsServer(FDb);
    if (!FSnapshot) {
        const QString order = OrderByNames();
        if (order.isEmpty()) {
            FSnapshotRefused = true;
            return std::nullopt;
        }
        static int serial = 0;
        auto snapshot = std::make_shared<TSnapshot>();
        snapshot->Db = FDb;
        snapshot->Table = QStringLiteral("wms_order_%1").arg(++serial);
        const QString numbered = QStringLiteral("SELECT ROW_NUMBER() OVER (ORDER BY %1) AS wms_rn, %2 FROM (%3) AS wms_t")
                                     .arg(order, FKey.join(QStringLiteral(", ")), Statement());
        try {
            QSqlQuery q(FDb);
            QSqlQuery fill(FDb);
            QStringList columns;
            if (server) {
                // The keys keep their columns' own types: a case-blind code compared as plain
                // text would miss its index.
                QStringList types;
                for (const QString &k : FKey)
                    types << QStringLiteral("pg_typeof(%1)::text").arg(k);
                Run(q, QStringLiteral("SELECT %1 FROM (%2) AS wms_t LIMIT 1").arg(types.join(QStringLiteral(", ")), Statement()));
                if (!q.next())
                    throw TDbError(QStringLiteral("no rows"));
                static const QRegularExpression typeName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_ .]*$"));
                for (int i = 0; i < FKey.size(); ++i) {
                    const QString type = q.value(i).toString();
                    columns << FKey[i] + QLatin1Char(' ') +
                                   (typeName.match(type).hasMatch() ? type : QStringLiteral("TEXT"));
                }
                q.finish();
            } else {
                for (const QString &k : FKey)
                    columns << k + QLatin1Char(' ') + SnapshotColumnType(FTypes.value(FieldIndex(k)));
            }
            if (!q.exec(QStringLiteral("CREATE TEMP TABLE %1 (wms_rn %2 PRIMARY KEY, %3)")
                            .arg(snapshot->Table, server ? QStringLiteral("BIGINT") : QStringLiteral("INTEGER"),
                                 columns.join(QStringLiteral(", ")))))
                throw TDbError::From(q.lastError());
            Run(fill, QStringLiteral("INSERT INTO %1 ").arg(snapshot->Table) + numbered);
            // The planner learns the table's size: a page is then a few hundred look-ups along the
            // key's index rather than a pass over the whole list.
            if (server && !q.exec(QStringLiteral("ANALYZE %1").arg(snapshot->Table)))
                throw TDbError::From(q.lastError());
        } catch (const TDbError &) {
            FSnapshotRefused = true; // dropped with the snapshot object
            return std::nullopt;
        }
        FSnapshot = snapshot;
    }
    QStringList on;
    for (const QString &k : FKey)
        on << QStringLiteral("wms_t.%1=wms_s.%1").arg(k);
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    try {
        Run(q, QStringLiteral("SELECT wms_t.* FROM %1 AS wms_s JOIN (%2) AS wms_t ON %3 WHERE wms_s.wms_rn>:wms_a AND "
                              "wms_s.wms_rn<=:wms_b ORDER BY wms_s.wms_rn")
                   .arg(FSnapshot->Table, Statement(), on.join(QStringLiteral(" AND "))),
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
    // Far from both ends of a long list: by row number from the order's key snapshot.
    constexpr int Near = PageRows * 2;
    if (FCountKnown && FRowCount > PageRows * 10 && first >= Near && first + count <= FRowCount - Near)
        if (std::optional<QList<QVariantList>> rows = SnapshotRows(first, count))
            return *rows;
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
    QList<QVariantList> rows = ReadRows(page * FPageRows, cut ? ScreenRows : FPageRows);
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
        return ReadRows(first, count);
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

QVector<TDecimal> TGridSource::Sums(const QStringList &fields) const {
    QList<int> columns;
    for (const QString &f : fields)
        columns << FieldIndex(f);
    return SumsAt(columns);
}

// Each value rounded to ten-thousandths and added as a whole number: exact on both engines
// (SQLite keeps NUMERIC values as binary fractions, and some columns are floating point).
QString TGridSource::SumExpression(int column) const {
    const QString col = QStringLiteral("c%1").arg(column + 1);
    return IsServer(FDb) ? QStringLiteral("SUM(ROUND(CAST(%1 AS NUMERIC)*10000))").arg(col)
                         : QStringLiteral("SUM(CAST(ROUND(%1*10000) AS INTEGER))").arg(col);
}

// A column list on the common table expression names every column by position, whatever the
// statement calls it (aliases, names that occur twice).
QString TGridSource::Aggregate(const QStringList &exprs) const {
    QStringList names;
    for (int i = 0; i < FFields.size(); ++i)
        names << QStringLiteral("c%1").arg(i + 1);
    return QStringLiteral("WITH wms_t(") + names.join(QLatin1Char(',')) + QStringLiteral(") AS (") + Statement() +
           QStringLiteral(") SELECT ") + exprs.join(QStringLiteral(", ")) + QStringLiteral(" FROM wms_t");
}

QVector<TDecimal> TGridSource::SumsAt(const QList<int> &columns) const {
    QVector<TDecimal> sums(columns.size());
    if (!FOpen)
        return sums;
    if (FReadWhole) {
        // The same rule as the aggregate below: each value to ten-thousandths, then added.
        for (const QVariantList &row : Whole())
            for (int i = 0; i < columns.size(); ++i)
                if (columns[i] >= 0 && columns[i] < row.size())
                    sums[i] = sums[i] + TDecimal::FromVariant(row[columns[i]]);
        return sums;
    }
    bool cached = true;
    for (const int c : columns)
        cached = cached && (c < 0 || c >= FFields.size() || FOpenSums.contains(c));
    if (cached) {
        for (int i = 0; i < columns.size(); ++i)
            sums[i] = FOpenSums.value(columns[i]);
        return sums;
    }
    QStringList exprs;
    QList<int> places;
    for (int i = 0; i < columns.size(); ++i) {
        const int c = columns[i];
        if (c < 0 || c >= FFields.size())
            continue;
        exprs << SumExpression(c);
        places << i;
    }
    if (exprs.isEmpty())
        return sums;
    const QString sql = Aggregate(exprs);
    QSqlQuery q(FDb);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    Run(q, sql);
    if (!q.next())
        throw TDbError::From(q.lastError());
    for (int j = 0; j < places.size(); ++j)
        sums[places[j]] = TDecimal::FromRaw(RawSum(q.value(j)));
    return sums;
}

std::function<bool(QVariantList &row)> TGridSource::ReadAll() const {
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

// ---- What a grid shows ----

namespace TGridText {

QString Pattern(TGridColKind kind, const TNumberPatterns &patterns) {
    switch (kind) {
    case TGridColKind::Count:
        return patterns.Count;
    case TGridColKind::Price:
        return patterns.Price;
    case TGridColKind::Money:
        return patterns.Money;
    case TGridColKind::Integer:
        return QStringLiteral("0");
    default:
        return {};
    }
}

bool IsNumber(TGridColKind kind) {
    return kind == TGridColKind::Count || kind == TGridColKind::Price || kind == TGridColKind::Money ||
           kind == TGridColKind::Integer;
}

TGridColKind DefaultKind(const TGridSource &source, int column) {
    static const QSet<QString> dateColumns = [] {
        QSet<QString> dates, others;
        for (const TTableDef &t : TSchema::AccountTables())
            for (const TColumnDef &c : t.Columns)
                (c.Type == TColType::DateTime ? dates : others).insert(c.Name.toLower());
        return dates - others;
    }();
    const QMetaType type = source.FieldType(column);
    if (type.id() == QMetaType::QDateTime || type.id() == QMetaType::QDate ||
        dateColumns.contains(source.FieldNames().value(column).toLower()))
        return TGridColKind::DateTime;
    return TGridColKind::Text;
}

int Decimals(TGridColKind kind, const TNumberPatterns &patterns) {
    return IsNumber(kind) ? TDecimal::DecimalsOfPattern(Pattern(kind, patterns)) : -1;
}

namespace {
bool IsDigits(QStringView s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// Stored dates are text "yyyy-MM-dd hh:mm:ss" (perhaps with a 'T' or fractions) on the file
// database; they are cut rather than parsed, which a long list would feel.
std::optional<QString> StoredDateText(const QString &s, bool withTime) {
    const QStringView v(s);
    if (s.size() < 10 || !IsDigits(v.mid(0, 4)) || v[4] != QLatin1Char('-') || !IsDigits(v.mid(5, 2)) ||
        v[7] != QLatin1Char('-') || !IsDigits(v.mid(8, 2)))
        return std::nullopt;
    if (s.size() == 10)
        return s;
    if (s.size() < 19 || (v[10] != QLatin1Char(' ') && v[10] != QLatin1Char('T')) ||
        !IsDigits(v.mid(11, 2)) || v[13] != QLatin1Char(':') || !IsDigits(v.mid(14, 2)) ||
        v[16] != QLatin1Char(':') || !IsDigits(v.mid(17, 2)))
        return std::nullopt;
    if (!withTime || v.mid(11, 8) == QLatin1String("00:00:00"))
        return s.left(10);
    return s.left(10) + QLatin1Char(' ') + s.mid(11, 8);
}

QString DateTimeText(const QVariant &value, bool withTime) {
    if (value.typeId() == QMetaType::QString)
        if (auto text = StoredDateText(value.toString(), withTime))
            return *text;
    const QDateTime dt = TDialect::ToDateTime(value);
    if (!dt.isValid())
        return value.toString();
    if (withTime && dt.time() != QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return dt.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QString CellText(const QVariant &value, TGridColKind kind, const TNumberPatterns &patterns) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case TGridColKind::Count:
    case TGridColKind::Price:
    case TGridColKind::Money:
    case TGridColKind::Integer: {
        const QMetaType::Type t = QMetaType::Type(value.typeId());
        if (t == QMetaType::QString && !TDecimal::Parse(value.toString()))
            return value.toString(); // not a number: shown as it is
        return FormatMoneyText(TDecimal::FromVariant(value), Pattern(kind, patterns));
    }
    case TGridColKind::Date:
        return DateTimeText(value, false);
    case TGridColKind::DateTime:
        return DateTimeText(value, true);
    case TGridColKind::YesNo: {
        // The file stores 1/0, the server true/false: both read as 是/否.
        const QString t = value.toString().trimmed().toLower();
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t") ? QStringLiteral("是")
                                                                                               : QStringLiteral("否");
    }
    case TGridColKind::Text:
        break;
    }
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return DateTimeText(value, true);
    return value.toString();
}

QString SumText(const TDecimal &sum, TGridColKind kind, const TNumberPatterns &patterns) {
    return FormatMoneyText(sum, IsNumber(kind) ? Pattern(kind, patterns) : QStringLiteral("0.00"));
}

int ByteLength(const QString &text) {
    int n = 0;
    for (QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

QList<int> FitWidths(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
                     const QStringList &titles, int currentRow, const QStringList &footers) {
    QList<int> widths;
    for (int i = 0; i < columns.size(); ++i) {
        const TGridColKind kind = kinds.value(i, TGridColKind::Text);
        const bool empty = CellText(source.Value(currentRow, columns[i]), kind, source.Patterns()).isEmpty();
        widths << (empty ? 10 : ByteLength(titles.value(i)));
    }
    if (source.IsOpen() && source.RowCount() > 0) {
        auto next = source.ReadAll();
        QVariantList row;
        while (next(row)) {
            for (int i = 0; i < columns.size(); ++i) {
                const QString text =
                    CellText(row.value(columns[i]), kinds.value(i, TGridColKind::Text), source.Patterns()).trimmed();
                if (!text.isEmpty())
                    widths[i] = qMax(widths[i], ByteLength(text));
            }
        }
    }
    for (int i = 0; i < widths.size(); ++i)
        widths[i] = qMax(widths[i], ByteLength(footers.value(i))) + 2;
    return widths;
}

QHash<int, QString> FooterSums(const TGridSource &source, const QList<int> &columns,
                               const QList<TGridColKind> &kinds, const QStringList &titles,
                               const QString &sumTitles) {
    QStringList wanted;
    for (const QString &t : sumTitles.split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty())
            wanted << t.trimmed().toUpper();
    QList<int> sumColumns;
    QList<int> at;
    const QStringList fields = source.FieldNames();
    for (int i = 0; i < columns.size(); ++i) {
        const QString title = titles.value(i).trimmed().toUpper();
        const QString field = fields.value(columns[i]).toUpper();
        if (wanted.contains(title) || wanted.contains(field)) {
            sumColumns << columns[i];
            at << i;
        }
    }
    QHash<int, QString> texts;
    if (sumColumns.isEmpty())
        return texts;
    try {
        const QVector<TDecimal> sums = source.SumsAt(sumColumns);
        for (int j = 0; j < at.size(); ++j)
            texts.insert(sumColumns[j], SumText(sums[j], kinds.value(at[j], TGridColKind::Text), source.Patterns()));
    } catch (const TDbError &) {
        // A footer that cannot be summed stays empty, as the lists have always done.
    }
    return texts;
}

TSheet Sheet(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
             const QStringList &titles, const QString &sheetName) {
    TSheet sheet;
    sheet.Name = sheetName;
    sheet.Titles = titles;
    for (int i = 0; i < columns.size(); ++i)
        sheet.NumberDecimals << Decimals(kinds.value(i, TGridColKind::Text), source.Patterns());
    if (!source.IsOpen() || source.RowCount() == 0)
        return sheet;
    auto next = source.ReadAll();
    const QList<int> decimals = sheet.NumberDecimals;
    sheet.MoreRows = [next, columns, kinds, decimals, patterns = source.Patterns()](QVariantList &out) {
        QVariantList row;
        if (!next(row))
            return false;
        out.clear();
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant v = row.value(columns[i]);
            const TGridColKind kind = kinds.value(i, TGridColKind::Text);
            if (decimals[i] < 0 || v.isNull() || !v.isValid()) {
                out << (v.isNull() || !v.isValid() ? QVariant() : QVariant(CellText(v, kind, patterns)));
                continue;
            }
            if (v.typeId() == QMetaType::QString && !TDecimal::Parse(v.toString())) {
                out << v.toString();
                continue;
            }
            // The number the grid shows, not more: sums in the sheet agree with what was seen.
            out << TDecimal::FromVariant(v).Round(decimals[i]).ToSqlText();
        }
        return true;
    };
    return sheet;
}

} // namespace TGridText

// ---- Column layout files ----

namespace TGridLayout {

bool Read(const QString &fileName, QList<TGridLayoutColumn> &columns) {
    columns.clear();
    TIniFile ini(fileName);
    if (!ini.Exists())
        return false;
    ini.Hold();
    if (!ini.SectionExists(Section))
        return false;
    bool ok = false;
    const int count = ini.ReadString(Section, QStringLiteral("Count"), QString()).toInt(&ok);
    if (!ok || count < 0)
        return false;
    QList<TGridLayoutColumn> read;
    for (int i = 1; i <= count; ++i) {
        const QString value = ini.ReadString(Section, QStringLiteral("Col%1").arg(i), QString());
        const qsizetype c1 = value.indexOf(QLatin1Char(','));
        const qsizetype c2 = c1 < 0 ? -1 : value.indexOf(QLatin1Char(','), c1 + 1);
        if (c2 < 0)
            return false;
        bool wOk = false;
        const int width = value.left(c1).trimmed().toInt(&wOk);
        const QString hidden = value.mid(c1 + 1, c2 - c1 - 1).trimmed();
        const QString field = value.mid(c2 + 1).trimmed();
        if (!wOk || width < 0 || width > 10000 ||
            (hidden != QLatin1String("0") && hidden != QLatin1String("1")) || field.isEmpty())
            return false;
        read.append({field, width, hidden == QLatin1String("1")});
    }
    columns = read;
    return true;
}

bool Write(const QString &fileName, const QList<TGridLayoutColumn> &columns) {
    QList<QPair<QString, QString>> values;
    values.append({QStringLiteral("Count"), QString::number(columns.size())});
    for (int i = 0; i < columns.size(); ++i)
        values.append({QStringLiteral("Col%1").arg(i + 1), QStringLiteral("%1,%2,%3")
                                                               .arg(columns[i].Width)
                                                               .arg(columns[i].Hidden ? 1 : 0)
                                                               .arg(columns[i].Field)});
    return TIniFile(fileName).WriteSection(Section, values);
}

int FitWidth(int titlePixels, int widestTextPixels, TGridColKind kind) {
    int text = widestTextPixels + CellRoom;
    if (kind == TGridColKind::Text)
        text = qMin(text, TextCap);
    return std::max({MinWidth, titlePixels + TitleRoom, text});
}

} // namespace TGridLayout
