/*
 * Implements the typed bill line. TBillLine maps each TLineField to one of its number or text
 * members. TBillLines goes through type.GridColumns to turn grid columns into those fields: it
 * shows and sets cells, switches units, and recomputes the one computed cell a layout has. That
 * cell is qty × price for priced goods, or counted × rate − system for stock taking. TBillDraft
 * applies this to all its lines and sums a total, and TBillEntry decides which keys and partial
 * texts a cell takes. Column 0 is always the line number SH, so no column at or below 0 maps to a
 * field.
 */
#include "TBillDraft.h"

#include "../datastore/Common.h"

namespace {

// The cell a line computes from two others: the amount of a priced line, the difference of a
// stock-taking line.
struct TComputed {
    // Grid column numbers, -1 when the layout lacks the field. Valid() needs all three above 0,
    // since column 0 is the line number.
    int A = -1;
    int B = -1;
    int Result = -1;
    // true: A × B, rounded to money decimals; false: A × Rate − B, exact.
    bool Product = true;
    bool Valid() const { return A > 0 && B > 0 && Result > 0; }
};

// The first column from 1 that shows the field, or -1.
int ColumnOf(const TBillTypeInfo &t, TLineField field) {
    for (int i = 1; i < t.GridColumns.size(); ++i)
        if (t.GridColumns[i].Line == field)
            return i;
    return -1;
}

TComputed ComputedOf(const TBillTypeInfo &t) {
    if (t.Detail == TDetailLayout::GoodsWithPrice)
        return {ColumnOf(t, TLineField::Qty), ColumnOf(t, TLineField::Price), ColumnOf(t, TLineField::Amount),
                true};
    if (t.Detail == TDetailLayout::StockTaking)
        return {ColumnOf(t, TLineField::Counted), ColumnOf(t, TLineField::System),
                ColumnOf(t, TLineField::Qty), false};
    // Other layouts have no computed cell: all -1, so the result is not Valid().
    return {};
}

int MoneyDecimals(const TNumberPatterns &patterns) {
    // A money pattern with 6 decimals still rounds to 4; a pattern with none rounds to whole
    // numbers.
    return qBound(0, TDecimal::DecimalsOfPattern(patterns.Money), 4);
}

TLineField FieldOf(const TBillTypeInfo &type, int column) {
    // Column 0 and out-of-range columns give LineNo, for which both Number and Text return
    // nullptr.
    return column > 0 && column < type.GridColumns.size() ? type.GridColumns[column].Line
                                                          : TLineField::LineNo;
}

} // namespace

TLineNumber TLineNumber::Parse(const QString &text) {
    // The text is kept as typed even when it parses to no value; Invalid() relies on this.
    return {TDecimal::Parse(text), text};
}

// ---- one line ----

const TLineNumber *TBillLine::Number(TLineField field) const {
    // Only looks up an address; nothing is written through the cast.
    return const_cast<TBillLine *>(this)->Number(field);
}

// Number and Text cover disjoint fields, which SetCell and FromRow rely on to pick one of the two.
TLineNumber *TBillLine::Number(TLineField field) {
    switch (field) {
    case TLineField::Qty:
        return &Qty;
    case TLineField::Price:
        return &Price;
    case TLineField::Amount:
        return &Amount;
    case TLineField::Counted:
        return &Counted;
    case TLineField::System:
        return &System;
    case TLineField::BillAmount:
        return &BillAmount;
    case TLineField::BillSettled:
        return &BillSettled;
    case TLineField::BillOpen:
        return &BillOpen;
    default:
        return nullptr;
    }
}

const QString *TBillLine::Text(TLineField field) const {
    return const_cast<TBillLine *>(this)->Text(field);
}

QString *TBillLine::Text(TLineField field) {
    switch (field) {
    case TLineField::Code:
        return &Item.Code;
    case TLineField::Name:
        return &Item.Name;
    case TLineField::Model:
        return &Item.Model;
    case TLineField::Unit:
        return &Item.Unit;
    case TLineField::Note:
        return &Note;
    case TLineField::PackUnit:
        return &PackUnit;
    default:
        return nullptr;
    }
}

namespace TBillLines {

QString Text(const TBillTypeInfo &type, const TBillLine &line, int column) {
    if (column == 0)
        return line.SH > 0 ? QString::number(line.SH) : QString();
    const TLineField field = FieldOf(type, column);
    // A number cell shows its stored text, not a reformatted value, so what was typed stays as
    // typed.
    if (const TLineNumber *n = line.Number(field))
        return n->Text;
    const QString *t = line.Text(field);
    return t ? *t : QString();
}

const TLineNumber *Number(const TBillTypeInfo &type, const TBillLine &line, int column) {
    return column > 0 ? line.Number(FieldOf(type, column)) : nullptr;
}

std::optional<TDecimal> Value(const TBillTypeInfo &type, const TBillLine &line, int column) {
    const TLineNumber *n = Number(type, line, column);
    return n ? n->Value : std::nullopt;
}

bool Invalid(const TBillTypeInfo &type, const TBillLine &line, int column) {
    const TLineNumber *n = Number(type, line, column);
    return n && n->Invalid();
}

bool SetCell(const TBillTypeInfo &type, TBillLine &line, int column, const QString &text) {
    // Column 0, the line number, is never set here.
    if (column <= 0 || column >= type.GridColumns.size())
        return false;
    const TGridColumn &c = type.GridColumns[column];
    // Tested before the text fields, since PackUnit is also a text of the line: going through
    // SetUnit keeps Rate and Price in step with it.
    if (c.Line == TLineField::PackUnit)
        return SetUnit(line, text);
    if (QString *t = line.Text(c.Line)) {
        *t = text;
        return true;
    }
    TLineNumber *n = line.Number(c.Line);
    if (!n)
        return false;
    if (!TBillEntry::Typable(c, text))
        return false;
    // A blank text parses to no value and is accepted, clearing the number. A non-blank text with
    // no value is refused, and the line is unchanged.
    const TLineNumber typed = TLineNumber::Parse(text);
    if (typed.Invalid())
        return false;
    *n = typed;
    return true;
}

bool SetUnit(TBillLine &line, const QString &unit) {
    // A line without a goods code has no units to switch.
    if (!line.HasGoods())
        return false;
    const QString name = unit.trimmed().isEmpty() ? line.Item.Unit.trimmed() : unit.trimmed();
    QList<TLineUnit> units = line.Units;
    // A line without a unit list still offers its base unit at rate 1 with no proposed price, so a
    // blank or base name always matches. The list is a copy; line.Units is unchanged.
    if (units.isEmpty())
        units << TLineUnit{line.Item.Unit.trimmed(), TDecimal::FromInt(1), std::nullopt};
    for (const TLineUnit &u : units) {
        if (u.Name != name)
            continue;
        // A proposed price wins. Otherwise the price scales by new rate / old rate: 2 per piece at
        // rate 1, changed to a box of 12, gives 2 × 12 / 1 = 24. There is no scaling without a
        // price, with an equal rate, or with an old rate of zero.
        if (u.Price)
            line.Price = TLineNumber::Plain(*u.Price);
        else if (line.Price.Value && u.Rate != line.Rate && line.Rate != TDecimal())
            line.Price = TLineNumber::Plain(*line.Price.Value * u.Rate / line.Rate);
        // The first unit with the name wins.
        line.PackUnit = u.Name;
        line.Rate = u.Rate;
        return true;
    }
    return false;
}

std::optional<TDecimal> BaseCount(const TBillLine &line, const TLineNumber &inUnit) {
    if (!inUnit.Value)
        return std::nullopt;
    // 3 boxes at rate 12 are 36 base units.
    return *inUnit.Value * line.Rate;
}

int ComputedColumn(const TBillTypeInfo &type) {
    const TComputed c = ComputedOf(type);
    return c.Valid() ? c.Result : -1;
}

std::optional<TDecimal> Computed(const TBillTypeInfo &type, const TBillLine &line,
                                 const TNumberPatterns &patterns) {
    const TComputed c = ComputedOf(type);
    if (!c.Valid())
        return std::nullopt;
    const auto a = Value(type, line, c.A);
    const auto b = Value(type, line, c.B);
    if (!a || !b)
        return std::nullopt;
    if (c.Product)
        return (*a * *b).Round(MoneyDecimals(patterns));
    // The counted quantity is in the line's unit, the system quantity and the difference in the
    // base unit: the difference stays exact whatever the unit.
    return *a * line.Rate - *b;
}

bool Blank(const TBillTypeInfo &type, const TBillLine &line, int column, const TNumberPatterns &patterns) {
    // The computed cell is judged by whether it can be computed, so stale text left in it does not
    // count.
    if (column > 0 && column == ComputedColumn(type))
        return !Computed(type, line, patterns);
    return Text(type, line, column).trimmed().isEmpty();
}

void Recalc(const TBillTypeInfo &type, TBillLine &line, const TNumberPatterns &patterns) {
    const TComputed c = ComputedOf(type);
    // Lines without goods keep whatever their computed cell holds.
    if (!c.Valid() || !line.HasGoods())
        return;
    const auto v = Computed(type, line, patterns);
    // The difference is exact; shown with more decimals than the pattern when it has them.
    QString text;
    if (v) {
        text = FormatMoneyText(*v, c.Product ? patterns.Money : patterns.Count);
        // When the pattern drops decimals, e.g. a difference of 0.125 with a two-decimal pattern,
        // the shown text would parse to another value, so the exact plain text is used instead.
        if (TDecimal::Parse(text) != v)
            text = v->ToPlainText();
    }
    *line.Number(type.GridColumns[c.Result].Line) = {v, text};
}

TBillLine Empty(int sh) {
    TBillLine line;
    line.SH = sh;
    return line;
}

QList<TBillLine> Cleared(int count) {
    return Padded({}, count);
}

QList<TBillLine> Padded(const QList<TBillLine> &lines, int rowCount) {
    QList<TBillLine> out = lines.mid(0, rowCount);
    int last = out.isEmpty() ? 0 : out.last().SH;
    while (out.size() < rowCount)
        out << Empty(++last);
    return out;
}

int NextLineNumber(const QList<TBillLine> &lines) {
    if (lines.isEmpty())
        return 1;
    // An unnumbered last line falls back to the count: 3 lines give 4.
    return lines.last().SH > 0 ? lines.last().SH + 1 : int(lines.size()) + 1;
}

TBillLine FromRow(const TBillTypeInfo &type, const QStringList &row) {
    TBillLine line;
    bool ok = false;
    const int sh = row.value(0).trimmed().toInt(&ok);
    line.SH = ok ? sh : 0;
    // Cells missing from the row read as empty, i.e. blank. Numbers are parsed without the key
    // filter, so an invalid number can enter here. PackUnit is set as plain text, so Rate stays 1.
    for (int i = 1; i < type.GridColumns.size(); ++i) {
        const TLineField field = type.GridColumns[i].Line;
        if (QString *t = line.Text(field))
            *t = row.value(i);
        else if (TLineNumber *n = line.Number(field))
            *n = TLineNumber::Parse(row.value(i));
    }
    return line;
}

QStringList ToRow(const TBillTypeInfo &type, const TBillLine &line) {
    QStringList row;
    row.reserve(type.GridColumns.size());
    for (int i = 0; i < type.GridColumns.size(); ++i)
        row << Text(type, line, i);
    return row;
}

QList<TBillLine> FromRows(const TBillTypeInfo &type, const QList<QStringList> &rows) {
    QList<TBillLine> lines;
    lines.reserve(rows.size());
    for (const QStringList &row : rows)
        lines << FromRow(type, row);
    return lines;
}

QList<QStringList> ToRows(const TBillTypeInfo &type, const QList<TBillLine> &lines) {
    QList<QStringList> rows;
    rows.reserve(lines.size());
    for (const TBillLine &line : lines)
        rows << ToRow(type, line);
    return rows;
}

} // namespace TBillLines

// ---- the bill ----

void TBillDraft::Recalc(const TBillTypeInfo &type) {
    for (TBillLine &line : Lines)
        TBillLines::Recalc(type, line, Patterns);
}

TDecimal TBillDraft::Total(const TBillTypeInfo &type) const {
    // A type without a total column totals zero.
    if (type.TotalGridColumn < 0)
        return {};
    const int computed = TBillLines::ComputedColumn(type);
    TDecimal total;
    for (const TBillLine &line : Lines) {
        bool counts = true;
        // A line counts only if none of the cells in TotalRequires is blank.
        for (int c : type.TotalRequires)
            counts = counts && !TBillLines::Blank(type, line, c, Patterns);
        if (!counts)
            continue;
        // The computed column is summed from a fresh computation rather than its shown text; blank
        // or invalid values add zero.
        if (type.TotalGridColumn == computed)
            total += TBillLines::Computed(type, line, Patterns).value_or(TDecimal());
        else
            total += TBillLines::Value(type, line, type.TotalGridColumn).value_or(TDecimal());
    }
    return total;
}

namespace TBillEntry {

bool KeyAccepted(TKeyFilter filter, QChar c) {
    switch (filter) {
    case TKeyFilter::Any:
        return true;
    case TKeyFilter::Signed:
        if (c == QLatin1Char('-'))
            return true;
        // Signed also takes '-' and then everything Unsigned takes.
        [[fallthrough]];
    case TKeyFilter::Unsigned:
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('.');
    }
    // Reached only for a filter value outside the cases above.
    return false;
}

bool Typable(const TGridColumn &column, const QString &text) {
    for (QChar c : text)
        if (!KeyAccepted(column.Keys, c))
            return false;
    if (column.Kind == TCellKind::Text)
        return true;
    // "-1.5" passes. "1.2.3" fails at its second stop, which falls through to the digit test. "1-"
    // fails, since '-' is allowed only first. With the Any filter, letters pass the first loop but
    // fail here.
    int stops = 0;
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QLatin1Char('-') && i == 0)
            continue;
        if (c == QLatin1Char('.') && ++stops == 1)
            continue;
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

} // namespace TBillEntry
