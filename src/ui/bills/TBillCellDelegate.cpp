#include "TBillCellDelegate.h"

#include "bills/TBillEntry.h"
#include "bills/TBillLineModel.h"

#include <QColor>
#include <QComboBox>
#include <QSignalBlocker>
#include <QLineEdit>
#include <QValidator>

namespace {

const QColor OddRowColour(249, 249, 249);

// Refuses a change that would leave text the column does not take: the key is dropped.
class TCellValidator : public QValidator {
public:
    TCellValidator(const TGridColumn &column, QObject *parent) : QValidator(parent), FColumn(column) {}
    State validate(QString &input, int &) const override {
        return TBillEntry::Typable(FColumn, input) ? Acceptable : Invalid;
    }

private:
    const TGridColumn &FColumn;
};

} // namespace

bool TBillCellDelegate::UnitColumn(int column) const {
    return column > 0 && column < FType.GridColumns.size() && FType.GridColumns[column].Line == TLineField::PackUnit;
}

QWidget *TBillCellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &,
                                         const QModelIndex &index) const {
    if (UnitColumn(index.column())) {
        // The goods' units, the base unit first; a choice is committed at once.
        auto *combo = new QComboBox(parent);
        combo->setFrame(false);
        if (const auto *lines = qobject_cast<const TBillLineModel *>(index.model()))
            for (const TLineUnit &u : lines->Line(index.row()).Units)
                combo->addItem(u.Name);
        connect(combo, &QComboBox::currentIndexChanged, this,
                [this, combo] { emit const_cast<TBillCellDelegate *>(this)->commitData(combo); });
        return combo;
    }
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    if (index.column() > 0 && index.column() < FType.GridColumns.size())
        editor->setValidator(new TCellValidator(FType.GridColumns[index.column()], editor));
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<TBillCellDelegate *>(this)->commitData(editor); });
    return editor;
}

void TBillCellDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        const int i = combo->findText(index.data(Qt::EditRole).toString());
        if (i >= 0 && i != combo->currentIndex()) {
            const QSignalBlocker quiet(combo);
            combo->setCurrentIndex(i);
        }
        return;
    }
    auto *e = qobject_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // A change written back while typing must not move the cursor.
    if (e && e->text() != text)
        e->setText(text);
}

void TBillCellDelegate::setModelData(QWidget *editor, QAbstractItemModel *model,
                                     const QModelIndex &index) const {
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        model->setData(index, e->text(), Qt::EditRole);
    else if (auto *combo = qobject_cast<QComboBox *>(editor); combo && combo->currentIndex() >= 0)
        model->setData(index, combo->currentText(), Qt::EditRole);
}

void TBillCellDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Numbers drawn in the settings' patterns, as the lists show them; the cell keeps what was typed.
    if (const auto *lines = qobject_cast<const TBillLineModel *>(index.model()))
        option->text = lines->DisplayText(index.row(), index.column());
    // Index row 0 is line 1: the odd lines are tinted.
    if (index.row() % 2 == 0)
        option->backgroundBrush = OddRowColour;
}
