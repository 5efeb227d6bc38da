/*
 * Builds a table with Add and Delete buttons into an edit dialog's grid layout and converts its
 * cells to and from lists of text. The table and the buttons are children of the dialog, and this
 * object, also a child of the dialog, owns the button handlers.
 */
#include "TInputGrid.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>

TInputGrid::TInputGrid(QWidget *dialog, QGridLayout *fields, const QString &name, const QString &caption,
                       const QStringList &titles, const QString &addCaption, const QString &deleteCaption)
    : QObject(dialog) {
    FGrid = new QTableWidget(0, int(titles.size()), dialog);
    FGrid->setObjectName(name);
    FGrid->setAccessibleName(caption);
    FGrid->setHorizontalHeaderLabels(titles);
    FGrid->horizontalHeader()->setStretchLastSection(true);
    FGrid->verticalHeader()->hide();
    // Tall enough for about six lines, whatever the font.
    FGrid->setFixedHeight(FGrid->fontMetrics().lineSpacing() * 6 + 16);
    FAdd = new QPushButton(addCaption, dialog);
    FAdd->setObjectName(name + QStringLiteral("Add"));
    FDelete = new QPushButton(deleteCaption, dialog);
    FDelete->setObjectName(name + QStringLiteral("Del"));
    for (QPushButton *b : {FAdd, FDelete}) {
        b->setAccessibleName(b->text());
        // Not auto-default, so pressing Enter in a field does not press Add or Delete.
        b->setAutoDefault(false);
    }

    auto *label = new QLabel(caption, dialog);
    label->setBuddy(FGrid);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(FAdd);
    buttons->addWidget(FDelete);
    buttons->addStretch();
    const int row = fields->rowCount();
    // The label takes column 0 and the grid every column after it, at least one; the buttons go on
    // the next row under the grid.
    const int span = qMax(1, fields->columnCount() - 1);
    fields->addWidget(label, row, 0, Qt::AlignRight | Qt::AlignTop);
    fields->addWidget(FGrid, row, 1, 1, span);
    fields->addLayout(buttons, row + 1, 1, 1, span);

    connect(FAdd, &QPushButton::clicked, this, [this] {
        // The new row goes at the end and its first cell becomes current, ready for typing.
        const int r = FGrid->rowCount();
        FGrid->insertRow(r);
        FGrid->setFocus();
        FGrid->setCurrentCell(r, 0);
        FGrid->editItem(FGrid->item(r, 0));
    });
    connect(FDelete, &QPushButton::clicked, this, [this] {
        // Nothing happens when no row is current.
        if (FGrid->currentRow() >= 0)
            FGrid->removeRow(FGrid->currentRow());
    });
}

QList<QStringList> TInputGrid::Rows() const {
    QList<QStringList> rows;
    for (int r = 0; r < FGrid->rowCount(); ++r) {
        QStringList cells;
        bool blank = true;
        for (int c = 0; c < FGrid->columnCount(); ++c) {
            const QTableWidgetItem *i = FGrid->item(r, c);
            // Cells that were never edited have no item and count as empty. Example: " a ",""
            // gives "a",""; "", " " is dropped.
            cells << (i ? i->text().trimmed() : QString());
            blank = blank && cells.last().isEmpty();
        }
        if (!blank)
            rows << cells;
    }
    return rows;
}

void TInputGrid::SetRows(const QList<QStringList> &rows) {
    FGrid->setRowCount(0);
    for (const QStringList &cells : rows) {
        const int r = FGrid->rowCount();
        FGrid->insertRow(r);
        for (int c = 0; c < FGrid->columnCount(); ++c)
            FGrid->setItem(r, c, new QTableWidgetItem(cells.value(c)));
    }
}

void TInputGrid::SetEditable(bool editable) {
    FGrid->setEditTriggers(editable ? QAbstractItemView::AllEditTriggers : QAbstractItemView::NoEditTriggers);
    FAdd->setEnabled(editable);
    FDelete->setEnabled(editable);
}
