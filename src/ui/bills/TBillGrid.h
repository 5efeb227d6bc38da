#pragma once

#include "catalogue/TBillTypes.h"

#include <QStyledItemDelegate>
#include <QTableWidget>

// The parts of the entry window's line grid.

// A string grid whose open cell editor can be written back and closed from the window's Enter
// handling.
class TStringGrid : public QTableWidget {
public:
    using QTableWidget::QTableWidget;
    bool Editing() const { return state() == QAbstractItemView::EditingState; }
    void CloseCellEditor();
};

// Cells are drawn white and light grey by turns, and typed through a plain editor that drops
// the characters the column does not take and writes each change into the cell at once, so that
// the recalculation on key release sees what is being typed.
class TGridDelegate : public QStyledItemDelegate {
public:
    TGridDelegate(const TBillTypeInfo &type, QObject *parent) : QStyledItemDelegate(parent), FType(type) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    const TBillTypeInfo &FType;
};
