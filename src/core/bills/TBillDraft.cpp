#include "TBillDraft.h"

#include "../datastore/Common.h"
#include "../shell/Tdm.h"

namespace {

bool IsNumberKind(TCellKind kind) {
    return kind != TCellKind::Text;
}

// The cell a line computes from two others: the amount of a priced line, the difference of a
// stock-taking line.
struct TComputed {
    int A = -1;
    int B = -1;
    int Result = -1;
    bool Product = true;
    bool Valid() const { return A > 0 && B > 0 && Result > 0; }
};

TComputed ComputedOf(const TBillTypeInfo &t) {
    if (t.Detail == TDetailLayout::GoodsWithPrice)
        return {t.GridIndexOf(QStringLiteral("SpQty")), t.GridIndexOf(QStringLiteral("SpPrice")),
                t.GridIndexOf(QStringLiteral("SpMoney")), true};
    if (t.Detail == TDetailLayout::StockTaking)
        return {t.GridIndexOf(QStringLiteral("SpPDQty")), t.GridIndexOf(QStringLiteral("SpSysQty")),
                t.GridIndexOf(QStringLiteral("SpQty")), false};
    return {};
}

int MoneyDecimals() {
    return qBound(0, TDecimal::DecimalsOfPattern(ActiveSession().sMoneyFormat), 4);
}

} // namespace

// ---- one line ----

QString TBillLine::Text(int column) const {
    if (column == 0)
        return SH > 0 ? QString::number(SH) : QString();
    return column > 0 && column < Cells.size() ? Cells[column].Text.trimmed() : QString();
}

std::optional<TDecimal> TBillLine::Number(int column) const {
    return column > 0 && column < Cells.size() ? Cells[column].Number : std::nullopt;
}

bool TBillLine::Invalid(int column) const {
    return !Blank(column) && !Number(column);
}

void TBillLine::SetNumber(int column, const std::optional<TDecimal> &value, const QString &text) {
    if (column <= 0)
        return;
    while (Cells.size() <= column)
        Cells << TBillCell{};
    Cells[column] = {value ? text : QString(), value};
}

namespace TBillLines {

TBillLine FromRow(const TBillTypeInfo &type, const QStringList &row) {
    TBillLine line;
    bool ok = false;
    const int sh = row.value(0).trimmed().toInt(&ok);
    line.SH = ok ? sh : 0;
    line.Cells.reserve(type.GridColumns.size());
    line.Cells << TBillCell{};
    for (int i = 1; i < type.GridColumns.size(); ++i) {
        const QString text = row.value(i);
        const QString t = text.trimmed();
        TBillCell cell{text, std::nullopt};
        if (IsNumberKind(type.GridColumns[i].Kind) && !t.isEmpty())
            cell.Number = TDecimal::Parse(t);
        line.Cells << cell;
    }
    return line;
}

QStringList ToRow(const TBillTypeInfo &type, const TBillLine &line) {
    QStringList row;
    row << (line.SH > 0 ? QString::number(line.SH) : QString());
    for (int i = 1; i < type.GridColumns.size(); ++i)
        row << (i < line.Cells.size() ? line.Cells[i].Text : QString());
    return row;
}

int ComputedColumn(const TBillTypeInfo &type) {
    const TComputed c = ComputedOf(type);
    return c.Valid() ? c.Result : -1;
}

std::optional<TDecimal> Computed(const TBillTypeInfo &type, const TBillLine &line) {
    const TComputed c = ComputedOf(type);
    if (!c.Valid())
        return std::nullopt;
    const auto a = line.Number(c.A);
    const auto b = line.Number(c.B);
    if (!a || !b)
        return std::nullopt;
    if (c.Product)
        return (*a * *b).Round(MoneyDecimals());
    return *a - *b;
}

bool Blank(const TBillTypeInfo &type, const TBillLine &line, int column) {
    if (column > 0 && column == ComputedColumn(type))
        return !Computed(type, line);
    return line.Blank(column);
}

} // namespace TBillLines

// ---- the bill ----

void TBillDraft::SetGrid(const TBillTypeInfo &type, const QList<QStringList> &rows) {
    Lines.clear();
    Lines.reserve(rows.size());
    for (const QStringList &row : rows)
        Lines << TBillLines::FromRow(type, row);
}

QList<QStringList> TBillDraft::Grid(const TBillTypeInfo &type) const {
    QList<QStringList> rows;
    rows.reserve(Lines.size());
    for (const TBillLine &l : Lines)
        rows << TBillLines::ToRow(type, l);
    return rows;
}

void TBillDraft::Recalc(const TBillTypeInfo &type) {
    const TComputed c = ComputedOf(type);
    if (!c.Valid())
        return;
    const QString pattern = c.Product ? ActiveSession().sMoneyFormat : ActiveSession().sCountFormat;
    for (TBillLine &line : Lines) {
        if (!line.HasGoods())
            continue;
        const auto v = TBillLines::Computed(type, line);
        // The difference is exact; shown with more decimals than the pattern when it has them.
        QString text;
        if (v) {
            text = FormatMoneyText(*v, pattern);
            if (TDecimal::Parse(text) != v)
                text = v->ToPlainText();
        }
        line.SetNumber(c.Result, v, text);
    }
}

TDecimal TBillDraft::Total(const TBillTypeInfo &type) const {
    if (type.TotalGridColumn < 0)
        return {};
    const int computed = TBillLines::ComputedColumn(type);
    TDecimal total;
    for (const TBillLine &line : Lines) {
        bool counts = true;
        for (int c : type.TotalRequires)
            counts = counts && !TBillLines::Blank(type, line, c);
        if (!counts)
            continue;
        if (type.TotalGridColumn == computed)
            total += TBillLines::Computed(type, line).value_or(TDecimal());
        else
            total += line.Number(type.TotalGridColumn).value_or(TDecimal());
    }
    return total;
}
