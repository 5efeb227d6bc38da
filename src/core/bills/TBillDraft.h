#pragma once

#include "../datastore/TDecimal.h"
#include "../catalogue/TBillTypes.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// One cell of a bill line: the text as entered or shown, and for number columns the exact
// number it holds (nothing when the text is blank or not a number).
struct TBillCell {
    QString Text;
    std::optional<TDecimal> Number;
};

// One row of a bill's line grid, typed: the line number and one cell per grid column (column 0
// is the line number itself). A row without goods (column 1 blank) is an empty grid row.
struct TBillLine {
    int SH = 0;
    QList<TBillCell> Cells;

    QString Text(int column) const;
    bool Blank(int column) const { return Text(column).isEmpty(); }
    // The number in a number column; nothing when blank or not a number.
    std::optional<TDecimal> Number(int column) const;
    // Blank, or a number: a cell whose text is not a number is invalid.
    bool Invalid(int column) const;
    bool HasGoods() const { return !Blank(1); }
    void SetNumber(int column, const std::optional<TDecimal> &value, const QString &text);
};

// A bill as the entry window edits it and the store checks, saves and compares it: the header
// boxes by what they hold and the typed lines. Boxes a bill type does not have stay empty.
struct TBillDraft {
    QString Code;
    QDate Date;
    QString Handler;
    QString Partner; // "code)name"; a department "id)name"
    QString PartnerAddr;
    QString PartnerPhone;
    QString PartnerMan;
    QString Warehouse;    // "id)name"; the destination of a transfer
    QString OutWarehouse; // "id)name"; the source of a transfer
    QString SourceCode;   // 原始单号
    QString Note;
    QString Remark;
    QString Account; // "id)bank)card"
    // The stored version the window read or saved last; -1 for a bill not stored by this window.
    // A save or window audit over a bill another workstation changed since is refused.
    qint64 Version = -1;
    QList<TBillLine> Lines; // every grid row, in grid order

    // The grid's cell texts (rows from column 0) into typed lines: numbers parsed once.
    void SetGrid(const TBillTypeInfo &type, const QList<QStringList> &rows);
    QList<QStringList> Grid(const TBillTypeInfo &type) const;

    // Recomputes the computed cells: a priced line's amount is quantity x price rounded to the
    // money pattern's decimals (what the grid shows is what is stored), blank when either is
    // blank; a stock-taking line's difference is counted minus system quantity, exact.
    void Recalc(const TBillTypeInfo &type);
    // The exact sum of the line amounts (as Recalc computes them) of the lines that count.
    TDecimal Total(const TBillTypeInfo &type) const;
};

namespace TBillLines {
// Parses a grid row of the type into a typed line.
TBillLine FromRow(const TBillTypeInfo &type, const QStringList &row);
QStringList ToRow(const TBillTypeInfo &type, const TBillLine &line);
// The computed value of a line (amount or difference); nothing when an operand is missing.
std::optional<TDecimal> Computed(const TBillTypeInfo &type, const TBillLine &line);
// The grid column Recalc fills, or -1.
int ComputedColumn(const TBillTypeInfo &type);
// Whether a cell of the line counts as blank; the computed cell is blank when it cannot be
// computed, whatever text it still shows.
bool Blank(const TBillTypeInfo &type, const TBillLine &line, int column);
} // namespace TBillLines
