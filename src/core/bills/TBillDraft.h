#pragma once

#include "../catalogue/TBillTypes.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TNumberPatterns.h"
#include "TRef.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// A number of a bill line: the exact value, and the text the grid shows for it (as typed, or as
// the settings' pattern shows a loaded or computed value). Blank text is no value. A text that is
// no number has no value; only text input (the command line, tests) can hold one, and the checks
// refuse it naming the cell.
struct TLineNumber {
    std::optional<TDecimal> Value;
    QString Text;

    bool Blank() const { return Text.trimmed().isEmpty(); }
    bool Invalid() const { return !Blank() && !Value; }
    // A value shown as a plain number: "12.5", "-3".
    static TLineNumber Plain(const TDecimal &value) { return {value, value.ToPlainText()}; }
    // A text as typed or read; its value when it is a number.
    static TLineNumber Parse(const QString &text);

    bool operator==(const TLineNumber &) const = default;
};

// What a line is about: goods (code, name, model, unit); for a settlement line the settled bill
// (its code and type text); for an income or expense line the fee item (its name as the code).
struct TLineItem {
    QString Code;
    QString Name;
    QString Model;
    QString Unit;

    bool operator==(const TLineItem &) const = default;
};

// A unit a goods line may be entered in: its name, how many base units it holds, and the price
// the line proposes in it (none: the line's price scaled by the factors).
struct TLineUnit {
    QString Name;
    TDecimal Rate = TDecimal::FromInt(1);
    std::optional<TDecimal> Price;

    bool operator==(const TLineUnit &) const = default;
};

// One line of a bill, typed. The grid's columns show its fields as the catalogue maps them
// (TGridColumn::Line); a line without an item (blank code) is an empty grid row.
struct TBillLine {
    int SH = 0;
    TLineItem Item;
    TLineNumber Qty; // a stock-taking line's difference
    TLineNumber Price;
    TLineNumber Amount; // a goods line's amount; what a money line pays, receives or books
    TLineNumber Counted;
    TLineNumber System;
    TLineNumber BillAmount; // a settlement line: the settled bill's amounts as shown
    TLineNumber BillSettled;
    TLineNumber BillOpen;
    QString Note;
    // The unit the quantity and price are in (the base unit Item.Unit when blank), its factor to
    // the base unit, and the goods' units to choose from, the base unit first.
    QString PackUnit;
    TDecimal Rate = TDecimal::FromInt(1);
    QList<TLineUnit> Units;

    bool HasGoods() const { return !Item.Code.trimmed().isEmpty(); }
    // The number field, or nullptr for a text field.
    const TLineNumber *Number(TLineField field) const;
    TLineNumber *Number(TLineField field);
    // The text field, or nullptr for a number field and the line number.
    const QString *Text(TLineField field) const;
    QString *Text(TLineField field);

    bool operator==(const TBillLine &) const = default;
};

// A bill as the entry window edits it and the store checks, saves and compares it: the header
// by what it holds and the typed lines. What a bill type does not have stays empty.
struct TBillDraft {
    QString Code;
    QDate Date;
    TRef Handler; // the employee; the stored column keeps the name
    TRef Partner; // the department of the department layouts
    QString PartnerAddr;
    QString PartnerPhone;
    QString PartnerMan;
    TRef Warehouse;     // the destination of a transfer
    TRef OutWarehouse;  // the source of a transfer
    QString SourceCode; // 原始单号
    QString Note;
    QString Remark;
    TAccountRef Account;
    // The stored version the window read or saved last; -1 for a bill not stored by this window.
    // A save or window audit over a bill another workstation changed since is refused.
    qint64 Version = -1;
    QList<TBillLine> Lines; // every grid row, in grid order
    // The settings' patterns a line's amount is rounded to and its computed cell shown with;
    // whoever makes the draft (the window, the store's load, the command line) sets them.
    TNumberPatterns Patterns;

    // Recomputes the computed cell of every line (TBillLines::Recalc).
    void Recalc(const TBillTypeInfo &type);
    // The exact sum of the line amounts (as Recalc computes them) of the lines that count.
    TDecimal Total(const TBillTypeInfo &type) const;
};

// The lines as the grid's columns show them: column c of a type is the line field
// type.GridColumns[c].Line (column 0 the line number).
namespace TBillLines {

// The text a cell shows.
QString Text(const TBillTypeInfo &type, const TBillLine &line, int column);
// The number field a column shows, or nullptr for a text column.
const TLineNumber *Number(const TBillTypeInfo &type, const TBillLine &line, int column);
std::optional<TDecimal> Value(const TBillTypeInfo &type, const TBillLine &line, int column);
// A cell of a number column whose text is no number.
bool Invalid(const TBillTypeInfo &type, const TBillLine &line, int column);

// Puts a typed text into a cell: a number column takes a number or a blank, as the column's key
// filter allows it; anything else is refused (false) and the line stays as it was. The unit
// column takes one of the line's units: the factor follows, and the price becomes the unit's
// proposed price, else the price scaled from the old unit to the new one.
bool SetCell(const TBillTypeInfo &type, TBillLine &line, int column, const QString &text);
// The line's unit by name (blank: the base unit), as the unit column takes it; false when the
// line has no such unit.
bool SetUnit(TBillLine &line, const QString &unit);
// A count in the line's unit in the base unit: × the factor, exact to four decimals.
std::optional<TDecimal> BaseCount(const TBillLine &line, const TLineNumber &inUnit);

// The computed value of a line (a priced line's amount, quantity x price rounded to the money
// pattern's decimals; a stock-taking line's difference, counted minus system, exact); nothing
// when an operand is missing.
std::optional<TDecimal> Computed(const TBillTypeInfo &type, const TBillLine &line,
                                 const TNumberPatterns &patterns);
// The grid column Recalc fills, or -1.
int ComputedColumn(const TBillTypeInfo &type);
// Whether a cell of the line counts as blank; the computed cell is blank when it cannot be
// computed, whatever text it still shows.
bool Blank(const TBillTypeInfo &type, const TBillLine &line, int column, const TNumberPatterns &patterns);
// Recomputes the computed cell of a line with goods, shown with the settings' pattern (more
// decimals when the exact difference has them); blank when it cannot be computed.
void Recalc(const TBillTypeInfo &type, TBillLine &line, const TNumberPatterns &patterns);

// An empty line, and count empty lines numbered 1, 2, 3, ... (a new bill, a cleared grid).
TBillLine Empty(int sh);
QList<TBillLine> Cleared(int count);
// A loaded bill's lines, then empty lines numbered on from the last, up to rowCount.
QList<TBillLine> Padded(const QList<TBillLine> &lines, int rowCount = BillGridRows - 1);
// The number of a line added at the end.
int NextLineNumber(const QList<TBillLine> &lines);

// Text rows (the cells from column 0 on) for input that comes as text, and the rows a grid
// shows: the command line's bills, tests, the copy of the grid.
TBillLine FromRow(const TBillTypeInfo &type, const QStringList &row);
QStringList ToRow(const TBillTypeInfo &type, const TBillLine &line);
QList<TBillLine> FromRows(const TBillTypeInfo &type, const QList<QStringList> &rows);
QList<QStringList> ToRows(const TBillTypeInfo &type, const QList<TBillLine> &lines);

} // namespace TBillLines

namespace TBillEntry {
// Whether a typed character may go into a cell with the filter (editing keys are always allowed).
bool KeyAccepted(TKeyFilter filter, QChar c);
// Whether a text may stand in a cell while it is typed: every character one the column's key
// filter takes and, in a number column, a number or the start of one ("-", ".", "1."): a
// minus sign only first, one full stop at most.
bool Typable(const TGridColumn &column, const QString &text);
} // namespace TBillEntry
