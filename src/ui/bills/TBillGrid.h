#pragma once

#include <QTableView>

class QToolButton;
class TBillLineModel;

// The entry window's line grid strGrid: a view over the window's TBillLineModel with the
// columns and widths of the bill type, cells typed through TBillCellDelegate with the editor
// always open on a cell that takes typing, the goods button btnSelectSP at the lower right of
// the current goods cell, and Enter walking the type's order. Picking a line's goods (bill, fee)
// and saving are the window's: the grid asks for them.
class TBillGrid : public QTableView {
    Q_OBJECT
public:
    TBillGrid(TBillLineModel *lines, QWidget *parent);

    TBillLineModel *Lines() const { return FLines; }
    QToolButton *GoodsButton() const { return btnSelectSP; }
    int CurrentRow() const { return currentIndex().row(); }
    int CurrentColumn() const { return currentIndex().column(); }
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    // Commits what the open cell editor holds and closes it.
    void CloseCellEditor();
    // Focus on the cell, its editor open when it takes typing.
    void GoToCell(int row, int column);
    // Whether the widget is the grid or inside it (its cell editor).
    bool Owns(const QWidget *w) const { return w == this || isAncestorOf(w); }
    // Enter in the grid: the cell is committed and the type's order followed.
    void Enter();
    // A bill opened for viewing: no typing, no goods button.
    void SetViewOnly(bool viewOnly);

signals:
    // The goods (bill, fee) of a row are to be picked: Enter or a double click in column 1, the
    // goods button.
    void PickAsked(int row);
    // Enter in the last cell of the last row.
    void SaveAsked();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;

private:
    void PlaceGoodsButton();

    TBillLineModel *FLines;
    QToolButton *btnSelectSP = nullptr;
    bool FViewOnly = false;
};
