/*
 * Reads report data into TReportDataSet tables from three sources: the rows of a query, with
 * values normalized per column; the rows of a grid, as the grid shows them; and a stored bill's
 * header and lines, together with the standard variables. DataSetFromQuery decides for each
 * column, before it reads any row, whether the column is decimal, a date or yes/no. Normalized
 * then converts every value to match. LoadBillReport needs a live connection. It reads the header
 * first and returns false, without reading the lines, when no header row matches.
 */
#include "TReportData.h"

#include "../datastore/Common.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"
#include "../listing/TGridSource.h"
#include "../listing/TGridText.h"
#include "../datastore/TQuery.h"
#include "../catalogue/TSchema.h"
#include "../datastore/TGlobals.h"
#include "../shell/Tdm.h"
#include "TReportKinds.h"

#include <QHash>
#include <QSqlField>
#include <QSqlRecord>

namespace {

// Dates and yes/no columns as the schema declares them, so that a template prints them alike on
// both engines (the file database hands back their text or a number).
TColType KindOf(const QString &name) {
    // Built once on first use from the date and yes/no columns of every account table, keyed by
    // lowercase name. When a name appears in several tables, the last insert wins.
    static const QHash<QString, TColType> kinds = [] {
        QHash<QString, TColType> h;
        for (const TTableDef &t : TSchema::AccountTables())
            for (const TColumnDef &c : t.Columns)
                if (c.Type == TColType::DateTime || c.Type == TColType::YesNo)
                    h.insert(c.Name.toLower(), c.Type);
        return h;
    }();
    // Columns not declared as date or yes/no read as text and pass through unchanged.
    return kinds.value(name.toLower(), TColType::Text);
}

// Nulls stay null whatever the kind. The decimal test comes first, so a decimal column is never
// treated as a date. A date value that does not convert is kept as it came.
QVariant Normalized(const QVariant &v, TColType kind, bool decimal) {
    if (v.isNull())
        return v;
    if (decimal)
        return QVariant::fromValue(TDecimal::FromVariant(v));
    if (kind == TColType::DateTime) {
        const QDateTime dt = TDialect::ToDateTime(v);
        return dt.isValid() ? QVariant(dt) : v;
    }
    if (kind == TColType::YesNo)
        return v.toBool();
    return v;
}

QSqlDatabase Connection(const Tdm &dm) {
    if (!dm.Connected())
        throw TDbError(QStringLiteral("没有连接数据库。"));
    return dm.ADOCon();
}

// The server's numeric columns as their exact text rather than a double.
void ExactNumbers(TQuery &q) {
    // Called on the header and lines queries before each is executed.
    q.Raw().setNumericalPrecisionPolicy(QSql::HighPrecision);
}

// Adds CKName only when the header has CKid and has no CKName yet. Each row looks its warehouse up
// by id; a null CKid or an unknown id leaves a null string cell, so every row keeps the same
// column count.
void AddWarehouseName(const QSqlDatabase &db, TReportDataSet &master) {
    const int ck = master.ColumnIndex(QStringLiteral("CKid"));
    if (ck < 0 || master.ColumnIndex(QStringLiteral("CKName")) >= 0)
        return;
    master.Columns << QStringLiteral("CKName");
    TQuery q(db, QStringLiteral("SELECT CKName FROM ZlCKInfo WHERE ID=:id"));
    for (QVariantList &row : master.Rows) {
        QVariant name = QVariant(QMetaType::fromType<QString>());
        if (!row.value(ck).isNull()) {
            q.Bind(QStringLiteral("id"), row.value(ck).toInt()).Exec();
            if (q.Next())
                name = q.Value(0);
        }
        row << name;
    }
}

} // namespace

// The first match wins when two columns share a name.
int TReportDataSet::ColumnIndex(const QString &name) const {
    for (int i = 0; i < Columns.size(); ++i)
        if (Columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

// The values are taken from the session at the time of the call.
QList<TReportVariable> StandardReportVariables(const TSession &g, int recordCount) {
    const QString own = QStringLiteral(" 岑渥软件变量");
    const QString company = QStringLiteral(" 企业信息");
    return {{own, QStringLiteral("SumRow"), ReportSumRow},
            {own, QStringLiteral("RecordCount"), recordCount},
            {company, QStringLiteral("CompanyName"), g.sCompanyName},
            {company, QStringLiteral("CompanyPhone"), g.sCompanyPhone},
            {company, QStringLiteral("CompanyFax"), g.sCompanyFax},
            {company, QStringLiteral("CompanyMan"), g.sCompanyMan},
            {company, QStringLiteral("CompanyEmail"), g.sCompanyEmail},
            {company, QStringLiteral("CompanyAddress"), g.sCompanyAddr}};
}

TReportDataSet DataSetFromQuery(const QString &name, TQuery &q) {
    TReportDataSet ds;
    ds.Name = name;
    const QSqlRecord rec = q.Raw().record();
    QList<bool> decimal;
    QList<TColType> kinds;
    for (int i = 0; i < rec.count(); ++i) {
        // Names are respelled as the schema spells them before the kind lookup, which ignores case
        // anyway.
        ds.Columns << TSchema::ColumnSpelling(rec.fieldName(i));
        // Whether a column is decimal is decided once from the record's field type, not value by
        // value.
        decimal << (rec.field(i).metaType().id() == QMetaType::Double);
        kinds << KindOf(ds.Columns.last());
    }
    while (q.Next()) {
        QVariantList row;
        row.reserve(rec.count());
        for (int i = 0; i < rec.count(); ++i)
            row << Normalized(q.Value(i), kinds[i], decimal[i]);
        ds.Rows << row;
    }
    return ds;
}

// Sum columns are matched without regard to case, by title or by the source's field name, and only
// number columns qualify. SumChosenOnly keeps an empty list from meaning every numeric column.
TReportDataSet ListDataSet(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
                           const QStringList &titles, const QString &sumTitles) {
    TReportDataSet ds;
    ds.Name = ReportDetailName;
    ds.Columns = titles;
    QStringList summed;
    for (const QString &s : sumTitles.split(QLatin1Char(','), Qt::SkipEmptyParts))
        summed << s.trimmed().toLower();
    const QStringList fields = source.FieldNames();
    for (int i = 0; i < columns.size(); ++i)
        if (TGridText::IsNumber(kinds[i]) &&
            (summed.contains(titles[i].toLower()) || summed.contains(fields.value(columns[i]).toLower())))
            ds.SumColumns << titles[i];
    ds.SumChosenOnly = true; // a grid without a footer prints no totals
    // The reader fills row on each call and returns false at the end.
    auto next = source.ReadAll();
    QVariantList row;
    while (next(row)) {
        QVariantList out;
        out.reserve(columns.size());
        for (int i = 0; i < columns.size(); ++i) {
            const QVariant &v = row.value(columns[i]);
            const TGridColKind k = kinds[i];
            if (v.isNull())
                out << QVariant(QMetaType::fromType<QString>());
            else if (TGridText::IsNumber(k) && k != TGridColKind::Integer)
                out << QVariant::fromValue(TDecimal::FromVariant(v).Round(qBound(0, TGridText::Decimals(k, source.Patterns()), 4)));
            else
                out << TGridText::CellText(v, k, source.Patterns()); // texts, codes, dates and 是/否 as shown
        }
        ds.Rows << out;
    }
    return ds;
}

bool LoadBillReport(Tdm &dm, const TReportKind &kind, const QString &registerSql, const QString &code,
                    TReportInput *out) {
    if (!kind.IsBill)
        throw TDbError(QStringLiteral("报表类型 %1 不是单据。").arg(kind.Name));
    const QSqlDatabase db = Connection(dm);
    const QString billCode = code.trimmed();

    // The register's statement is cut before its first WHERE, so the header is chosen by the bill
    // code alone.
    TQuery head(db, SqlBeforeWhere(registerSql).trimmed() + QStringLiteral(" WHERE BillCode=:sCode"));
    ExactNumbers(head);
    head.Bind(QStringLiteral("sCode"), billCode).Exec();
    TReportDataSet master = DataSetFromQuery(ReportMasterName, head);
    // On a missing bill the lines are never read and *out is left as it was.
    if (master.Rows.isEmpty())
        return false;
    AddWarehouseName(db, master);

    TQuery lines(db, kind.DetailSql);
    ExactNumbers(lines);
    lines.Bind(QStringLiteral("sCode"), billCode).Exec();
    TReportDataSet detail = DataSetFromQuery(ReportDetailName, lines);

    out->Variables = StandardReportVariables(dm.Session(), int(detail.Rows.size()));
    out->Master = std::move(master);
    out->Detail = std::move(detail);
    return true;
}
