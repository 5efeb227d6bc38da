/*
 * Presents a shared row source to a Qt table view, caching its field list in FFields and its known
 * row count in FRows so that every change reaches the view as a reset, an insert or a remove. Cell
 * text is formatted by column kind with the session's number patterns. Odd-row tint, row text
 * colour and tick boxes come from settings held here. Rows beyond those known are fetched as the
 * view scrolls, or all at once by FetchAll; kinds and titles are keyed by column number, so they
 * are dropped whenever the columns change.
 */
#include "TGridModel.h"

#include "datastore/TQuery.h"
#include "listing/TGridText.h"
#include "shell/Tdm.h"

TGridModel::TGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TGridModel::SetSource(std::shared_ptr<TGridSource> source) {
    // A full reset makes the view drop its column layout; a null or unopened source leaves zero
    // rows and zero columns.
    beginResetModel();
    FSource = std::move(source);
    FKinds.clear(); // by column number: they belonged to the columns of before
    FTitles.clear();
    FFields = FSource && FSource->IsOpen() ? FSource->FieldNames() : QStringList();
    FRows = FSource && FSource->IsOpen() ? FSource->RowCount() : 0;
    endResetModel();
}

bool TGridModel::SourceChanged() {
    const QStringList fields = FSource && FSource->IsOpen() ? FSource->FieldNames() : QStringList();
    const int rows = FSource && FSource->IsOpen() ? FSource->RowCount() : 0;
    // With the same field list only the rows are refreshed, so the column order and widths the
    // view holds survive.
    if (fields != FFields) {
        beginResetModel();
        FKinds.clear();
        FTitles.clear();
        FFields = fields;
        FRows = rows;
        endResetModel();
        return true;
    }
    RowsChanged();
    // Every cell is announced as changed because the statement ran again and any row may now hold
    // other values.
    if (FRows > 0 && !FFields.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, int(FFields.size()) - 1));
    return false;
}

void TGridModel::RowsChanged() {
    const int rows = FSource && FSource->IsOpen() ? FSource->RowCount() : 0;
    // For example, with 50 rows known and 30 now, rows 30 to 49 are removed; with 30 known and 50
    // now, rows 30 to 49 are inserted.
    if (rows < FRows) {
        beginRemoveRows({}, rows, FRows - 1);
        FRows = rows;
        endRemoveRows();
    } else if (rows > FRows) {
        beginInsertRows({}, FRows, rows - 1);
        FRows = rows;
        endInsertRows();
    }
}

bool TGridModel::canFetchMore(const QModelIndex &parent) const {
    // Only the top level has rows, and once the source knows its full count the view stops asking.
    return !parent.isValid() && FSource && FSource->IsOpen() && !FSource->CountKnown();
}

void TGridModel::fetchMore(const QModelIndex &parent) {
    if (!canFetchMore(parent))
        return;
    try {
        FSource->FetchMore();
    } catch (const TDbError &) {
        return; // asked again as the view scrolls; the next refresh reports the error
    }
    RowsChanged();
}

void TGridModel::FetchAll() {
    if (!canFetchMore({}))
        return;
    // Unlike fetchMore, a database error of CountAll is not caught here and reaches the caller.
    FSource->CountAll();
    RowsChanged();
}

void TGridModel::SetKind(int column, TGridColKind kind) {
    // The kind is kept even for a column beyond the current fields; a repaint is announced only
    // for an existing column with rows.
    FKinds.insert(column, kind);
    if (FRows > 0 && column >= 0 && column < FFields.size())
        emit dataChanged(index(0, column), index(FRows - 1, column));
}

void TGridModel::SetTitle(int column, const QString &title) {
    FTitles.insert(column, title);
    emit headerDataChanged(Qt::Horizontal, column, column);
}

QString TGridModel::Title(int column) const {
    auto it = FTitles.constFind(column);
    if (it != FTitles.constEnd())
        return *it;
    // Without a title set, the field name is used; a column number out of range gives an empty
    // string.
    return FFields.value(column);
}

void TGridModel::SetOddRowTint(bool on, int grey) {
    // Unchanged settings return early, so no repaint of every row is announced.
    if (FTint == on && FTintGrey == grey)
        return;
    FTint = on;
    FTintGrey = grey;
    if (FRows > 0 && !FFields.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, int(FFields.size()) - 1), {Qt::BackgroundRole});
}

void TGridModel::SetRowTextColour(std::function<QColor(int row)> colour) {
    FRowTextColour = std::move(colour);
    if (FRows > 0 && !FFields.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, int(FFields.size()) - 1), {Qt::ForegroundRole});
}

void TGridModel::SetRowChecks(std::function<bool(int row)> checked, std::function<void(int row)> toggle) {
    FChecked = std::move(checked);
    FToggle = std::move(toggle);
    ChecksChanged();
}

void TGridModel::ChecksChanged() {
    if (FRows > 0 && !FFields.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, 0), {Qt::CheckStateRole});
}

int TGridModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : FRows;
}

int TGridModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(FFields.size());
}

QVariant TGridModel::data(const QModelIndex &index, int role) const {
    if (!index.isValid() || !FSource)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        try {
            return TGridText::CellText(FSource->Value(index.row(), index.column()), Kind(index.column()),
                                       ActiveSession().Patterns());
        } catch (const TDbError &) {
            return {}; // a page that cannot be read shows empty; the next refresh reports the error
        }
    case Qt::TextAlignmentRole:
        return TGridText::IsNumber(Kind(index.column())) ? int(Qt::AlignRight | Qt::AlignVCenter)
                                                         : int(Qt::AlignLeft | Qt::AlignVCenter);
    case Qt::BackgroundRole:
        // Odd rows as people count them: the first, the third, ...
        if (FTint && index.row() % 2 == 0)
            return TintColour();
        return {};
    case Qt::CheckStateRole:
        if (FChecked && index.column() == 0)
            return FChecked(index.row()) ? Qt::Checked : Qt::Unchecked;
        return {};
    case Qt::ForegroundRole:
        if (FRowTextColour)
            if (const QColor c = FRowTextColour(index.row()); c.isValid())
                return c;
        return {};
    default:
        return {};
    }
}

QVariant TGridModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return Title(section);
    // Row headers count from 1.
    if (orientation == Qt::Vertical && role == Qt::DisplayRole)
        return section + 1;
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags TGridModel::flags(const QModelIndex &index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    const Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    return FChecked && index.column() == 0 ? f | Qt::ItemIsUserCheckable : f;
}

bool TGridModel::setData(const QModelIndex &index, const QVariant &value, int role) {
    if (!index.isValid() || role != Qt::CheckStateRole || index.column() != 0 || !FToggle || !FChecked)
        return false;
    // Toggle runs only when the asked state differs from the current one, so a repeated request
    // does not flip the row back.
    if (FChecked(index.row()) != (value.toInt() == Qt::Checked))
        FToggle(index.row());
    emit dataChanged(index, index, {Qt::CheckStateRole});
    return true;
}
