#pragma once

class Tdm;
struct TSession;

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

class TGridSource;
class TQuery;
enum class TGridColKind;
struct TReportKind;

// A data set handed to a report: column names and rows of values. Amounts and quantities are
// TDecimal values (QVariant::fromValue) so that they print and add up exactly; doubles and
// integers are read as numbers too, texts as texts, a null as an empty cell.
struct TReportDataSet {
    QString Name; // "主表", "从表"
    QStringList Columns;
    QList<QVariantList> Rows;
    // The columns a totals row adds up ([Column.Sum]); with SumChosenOnly false and the list
    // empty, every column that holds only numbers.
    QStringList SumColumns;
    bool SumChosenOnly = false;

    // Without regard to case; -1 when there is no such column.
    int ColumnIndex(const QString &name) const;
};

struct TReportVariable {
    QString Category;
    QString Name;
    QVariant Value;
};

// Everything one printout reads: the master (only its first, current row is printed), the
// detail (every row) and the variables.
struct TReportInput {
    TReportDataSet Master;
    TReportDataSet Detail;
    QList<TReportVariable> Variables;
};

// The names the report engine gives the two data sets.
inline const QString ReportMasterName = QStringLiteral("主表");
inline const QString ReportDetailName = QStringLiteral("从表");

// The rows up to which a bill's lines are padded with numbered empty lines (SumRow - 1 of them).
inline constexpr int ReportSumRow = 10;

// The variables every report gets, in this order: category " 岑渥软件变量" with SumRow and
// RecordCount (the detail's row count), category " 企业信息" with CompanyName, CompanyPhone,
// CompanyFax, CompanyMan, CompanyEmail and CompanyAddress from the company values read at start.
QList<TReportVariable> StandardReportVariables(const TSession &session, int recordCount);

// Every row of an executed query. Columns the database declares as decimal (money, quantities)
// become TDecimal values, the schema's date and yes/no columns QDateTime and bool values, on both
// engines alike; column names read as the schema spells them.
TReportDataSet DataSetFromQuery(const QString &name, TQuery &q);

// A list as its grid shows it, for the list kinds: the shown columns (field indexes of the
// source, in the order shown) named by their titles, every row of the source's condition and
// order. Numbers are exact decimals rounded to the decimals the grid shows, whole-number columns
// (codes, ids) stay text so that they are neither formatted nor added up; SumColumns are the
// titles of the columns whose title or field is in the comma-separated footer list. Throws
// TDbError.
TReportDataSet ListDataSet(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
                           const QStringList &titles, const QString &sumTitles);

// One stored bill for printing. The header is read with the register's statement up to its first
// WHERE and " WHERE BillCode=:sCode", the lines with the kind's detail statement, both with the
// trimmed code. A header with a warehouse number (CKid) also gets the warehouse's name as the
// column CKName. False, and *out untouched, when there is no such bill; throws TDbError on a
// database error.
bool LoadBillReport(Tdm &dm, const TReportKind &kind, const QString &registerSql, const QString &code,
                    TReportInput *out);
