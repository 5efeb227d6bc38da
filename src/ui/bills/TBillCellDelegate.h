#pragma once

#include "catalogue/TBillTypes.h"

#include <QStyledItemDelegate>

// How the cells of the entry window's line grid are drawn and typed: white and light grey lines
// by turns, and a plain editor that takes only what the column takes (TBillEntry::Typable:
// other keys are dropped) and commits each change, so that the line's amount and the total
// follow the typing. The model parses what is committed and refuses what is no value. The unit
// column is a drop-down of the line's units.
class TBillCellDelegate : public QStyledItemDelegate {
public:
    TBillCellDelegate(const TBillTypeInfo &type, QObject *parent)
        : QStyledItemDelegate(parent), FType(type) {}

    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const override;

private:
    // The column of the line's unit: a drop-down of the goods' units.
    bool UnitColumn(int column) const;

    const TBillTypeInfo &FType;
};
