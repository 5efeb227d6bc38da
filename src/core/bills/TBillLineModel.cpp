/*
 * Exposes a draft's lines as a Qt table model for the entry grid, one row per line and one column
 * per grid column of the bill type. Edits arrive either cell by cell through setData, or as
 * whole-draft edits through Change, which runs an edit such as a goods fill on a copy. Either way
 * each changed line is recalculated and its row signalled, and the draft total is refreshed, with
 * TotalChanged telling the window. EnterFrom turns TBillEntry's Enter sequence into a target row
 * and column, skipping a unit column that offers no choice.
 */
#include "TBillLineModel.h"

#include "TBillEntry.h"
#include "../listing/TGridText.h"

namespace {
// Text maps to text, which data leaves unaligned and DisplayText leaves unformatted.
TGridColKind NumberKind(TCellKind kind) {
    switch (kind) {
    case TCellKind::Count:
        return TGridColKind::Count;
    case TCellKind::Price:
        return TGridColKind::Price;
    case TCellKind::Money:
        return TGridColKind::Money;
    case TCellKind::Text:
        break;
    }
    return TGridColKind::Text;
}
} // namespace

TBillLineModel::TBillLineModel(const TBillTypeInfo &type, const TNumberPatterns &patterns, QObject *parent)
    : QAbstractTableModel(parent), FType(type) {
    // Only the number patterns are taken; the draft's other fields keep their defaults.
    FDraft.Patterns = patterns;
}

void TBillLineModel::SetLines(const QList<TBillLine> &lines) {
    beginResetModel();
    FDraft.Lines = lines;
    endResetModel();
    // The total follows the reset, so listeners see it for the new lines.
    UpdateTotal();
}

TResult TBillLineModel::Change(const std::function<TResult(TBillDraft &)> &edit) {
    // The edit runs on a copy, so a refusal returns before anything in the model changes; only
    // lines are taken from the copy.
    TBillDraft after = FDraft;
    const TResult r = edit(after);
    if (!r.Ok)
        return r;
    const int before = int(FDraft.Lines.size());
    bool changed = after.Lines.size() > before;
    // Rows are compared line by line; each one that differs is recalculated and signalled alone,
    // and unchanged rows send nothing.
    for (int row = 0; row < before && row < after.Lines.size(); ++row) {
        if (after.Lines[row] == FDraft.Lines[row])
            continue;
        TBillLine line = after.Lines[row];
        TBillLines::Recalc(FType, line, FDraft.Patterns);
        FDraft.Lines[row] = line;
        Show(row);
        changed = true;
    }
    // Lines that the edit appended are inserted as one block, each recalculated.
    if (after.Lines.size() > before) {
        beginInsertRows({}, before, int(after.Lines.size()) - 1);
        for (int row = before; row < after.Lines.size(); ++row) {
            TBillLine line = after.Lines[row];
            TBillLines::Recalc(FType, line, FDraft.Patterns);
            FDraft.Lines << line;
        }
        endInsertRows();
    }
    // The total is recomputed only when some line changed or was added.
    if (changed)
        UpdateTotal();
    return r;
}

int TBillLineModel::AppendLine() {
    const int row = int(FDraft.Lines.size());
    beginInsertRows({}, row, row);
    // An empty line adds nothing to the total, so the total is not recomputed.
    FDraft.Lines << TBillLines::Empty(TBillLines::NextLineNumber(FDraft.Lines));
    endInsertRows();
    return row;
}

void TBillLineModel::RemoveLine(int row) {
    if (row < 0 || row >= FDraft.Lines.size())
        return;
    beginRemoveRows({}, row, row);
    FDraft.Lines.removeAt(row);
    endRemoveRows();
    UpdateTotal();
}

void TBillLineModel::SetReadOnly(bool readOnly) {
    if (FReadOnly == readOnly)
        return;
    FReadOnly = readOnly;
    // The whole grid is signalled so that views ask for flags again and pick up the new
    // editability.
    if (!FDraft.Lines.isEmpty())
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

TBillLineModel::TEnterTarget TBillLineModel::EnterFrom(int row, int column) const {
    TBillEntry::TEnterStep step = TBillEntry::EnterInColumn(FType, column);
    // Goods of one unit have nothing to choose there: on to the quantity.
    const bool oneUnit = row >= 0 && row < FDraft.Lines.size() && FDraft.Lines[row].Units.size() <= 1;
    // On a line with at most one unit, a step that lands on the pack-unit column goes one step
    // further. With the sequence {1, 4, 5} and the unit in column 4, Pick from 1 goes to 5, and a
    // MoveTo takes the next step's action, which may be NextRow.
    if (oneUnit && step.Column > 0 && step.Action != TBillEntry::TEnterStep::NextRow &&
        FType.GridColumns.value(step.Column).Line == TLineField::PackUnit) {
        const TBillEntry::TEnterStep next = TBillEntry::EnterInColumn(FType, step.Column);
        step.Column = next.Column;
        if (step.Action == TBillEntry::TEnterStep::MoveTo)
            step.Action = next.Action;
    }
    switch (step.Action) {
    case TBillEntry::TEnterStep::Nothing:
        break;
    case TBillEntry::TEnterStep::Pick:
        return {TEnterTarget::Pick, row, step.Column};
    case TBillEntry::TEnterStep::MoveTo:
        return {TEnterTarget::MoveTo, row, step.Column};
    case TBillEntry::TEnterStep::NextRow:
        // Past the last column, the target is the next row's first sequence column; on the last
        // row the bill is saved from the current cell.
        if (row + 1 < rowCount())
            return {TEnterTarget::MoveTo, row + 1, step.Column};
        return {TEnterTarget::Save, row, column};
    }
    return {};
}

int TBillLineModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(FDraft.Lines.size());
}

int TBillLineModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(FType.GridColumns.size());
}

QVariant TBillLineModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || index.row() >= FDraft.Lines.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return TBillLines::Text(FType, FDraft.Lines[index.row()], index.column());
    // Columns of a number kind are right-aligned.
    if (role == Qt::TextAlignmentRole && NumberKind(FType.GridColumns.value(index.column()).Kind) != TGridColKind::Text)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QString TBillLineModel::DisplayText(int row, int column) const {
    if (row < 0 || row >= FDraft.Lines.size())
        return {};
    const TBillLine &line = FDraft.Lines[row];
    const QString text = TBillLines::Text(FType, line, column);
    const TGridColKind kind = NumberKind(FType.GridColumns.value(column).Kind);
    if (kind == TGridColKind::Text || text.trimmed().isEmpty())
        return text;
    // A text that is no number (text input only) is shown as it is, for the check to name.
    const std::optional<TDecimal> value = TBillLines::Value(FType, line, column);
    // Numbers are formatted by their kind with the draft's patterns.
    return value ? TGridText::SumText(*value, kind, FDraft.Patterns) : text;
}

QVariant TBillLineModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical)
        return section + 1;
    return section >= 0 && section < FType.GridColumns.size() ? FType.GridColumns[section].Title : QVariant();
}

Qt::ItemFlags TBillLineModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // The line number is only shown; it cannot be selected.
    if (index.column() == 0)
        return Qt::ItemIsEnabled;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (!FReadOnly && FType.GridColumns.value(index.column()).Editable)
        f |= Qt::ItemIsEditable;
    return f;
}

bool TBillLineModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    // Because the check goes through flags, read-only mode and non-editable columns, column 0
    // included, refuse the edit.
    if (role != Qt::EditRole || !(flags(index) & Qt::ItemIsEditable))
        return false;
    TBillLine line = FDraft.Lines[index.row()];
    if (!TBillLines::SetCell(FType, line, index.column(), value.toString()))
        return false;
    // An accepted text that leaves the line unchanged is reported as done, without any signal.
    if (line == FDraft.Lines[index.row()])
        return true;
    TBillLines::Recalc(FType, line, FDraft.Patterns);
    FDraft.Lines[index.row()] = line;
    Show(index.row());
    UpdateTotal();
    return true;
}

void TBillLineModel::Show(int row) {
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

void TBillLineModel::UpdateTotal() {
    FTotal = FDraft.Total(FType);
    emit TotalChanged();
}
