#pragma once

#include "listing/TGridSource.h"
#include "listing/TGridColKind.h"

#include <QAbstractTableModel>
#include <QColor>
#include <functional>
#include <memory>

// The rows of a TGridSource for a table view. The view sees every row at once (its scroll bar
// is true from the start); only the rows painted are read, a page at a time, through the
// source's pages in memory. Columns are the source's fields in field order.
class TGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit TGridModel(QObject *parent = nullptr);

    void SetSource(std::shared_ptr<TGridSource> source);
    TGridSource *Source() const { return FSource.get(); }
    const std::shared_ptr<TGridSource> &SharedSource() const { return FSource; }

    // After the source ran again: a full reset when its columns changed, otherwise the row count
    // is adjusted and every row read again, so that the view keeps its column layout.
    // Returns true when the columns changed.
    bool SourceChanged();

    void SetKind(int column, TGridColKind kind);
    TGridColKind Kind(int column) const { return FKinds.value(column, TGridColKind::Text); }
    void SetTitle(int column, const QString &title);
    QString Title(int column) const;
    // Odd rows (the first, third, ...) drawn in a light grey of the given level.
    void SetOddRowTint(bool on, int grey = 246);
    bool OddRowTint() const { return FTint; }
    QColor TintColour() const { return QColor(FTintGrey, FTintGrey, FTintGrey); }
    // The text colour of a row (an invalid colour: the view's own); every row is drawn again.
    void SetRowTextColour(std::function<QColor(int row)> colour);
    // A tick box in the first column, for lists whose rows the user picks: checked tells a row's
    // state, toggle changes it. Empty functions: no tick boxes.
    void SetRowChecks(std::function<bool(int row)> checked, std::function<void(int row)> toggle);
    // Every row's tick box drawn anew (after the owner changed many at once).
    void ChecksChanged();

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    // A source that counts on demand: the view asks for more rows when its last one shows.
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;
    // Every row at once (the end of the list was asked for). TDbError reaches the caller.
    void FetchAll();

private:
    // The rows the source knows now, told to the view as added or removed.
    void RowsChanged();
    std::shared_ptr<TGridSource> FSource;
    QStringList FFields; // the columns the view was last told about
    int FRows = 0;
    QHash<int, TGridColKind> FKinds;
    QHash<int, QString> FTitles;
    bool FTint = true;
    int FTintGrey = 246;
    std::function<QColor(int row)> FRowTextColour;
    std::function<bool(int row)> FChecked;
    std::function<void(int row)> FToggle;
};
