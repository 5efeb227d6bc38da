#include "TBillGrid.h"

#include "bills/TBillEntry.h"

#include <QColor>
#include <QKeyEvent>
#include <QLineEdit>

namespace {

const QColor OddRowColour(249, 249, 249);

} // namespace

void TStringGrid::CloseCellEditor() {
    if (state() != QAbstractItemView::EditingState)
        return;
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

QWidget *TGridDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const {
    auto *editor = new QLineEdit(parent);
    editor->setFrame(false);
    editor->setProperty("gridColumn", index.column());
    connect(editor, &QLineEdit::textEdited, this,
            [this, editor] { emit const_cast<TGridDelegate *>(this)->commitData(editor); });
    return editor;
}

void TGridDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const {
    auto *e = qobject_cast<QLineEdit *>(editor);
    const QString text = index.data(Qt::EditRole).toString();
    // A change written back while typing must not move the cursor.
    if (e && e->text() != text)
        e->setText(text);
}

void TGridDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Index row 0 is line 1: the odd lines are tinted.
    if (index.row() % 2 == 0)
        option->backgroundBrush = OddRowColour;
}

bool TGridDelegate::eventFilter(QObject *object, QEvent *event) {
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const int column = object->property("gridColumn").toInt();
        const bool typing = !key->text().isEmpty() && key->text().at(0).isPrint();
        if (typing && column >= 0 && column < FType.GridColumns.size() &&
            !TBillEntry::KeyAccepted(FType.GridColumns[column].Keys, key->text().at(0)))
            return true;
    }
    return QStyledItemDelegate::eventFilter(object, event);
}
