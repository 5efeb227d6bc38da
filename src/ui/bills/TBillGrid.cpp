/*
 * Sets up the line grid over a TBillLineModel and keeps the goods button on the current column-1
 * cell. currentChanged opens the editor on each editable cell that becomes current, so GoToCell
 * mostly just sets the current index. Enter commits the open editor first and then follows the
 * model's EnterFrom. FViewOnly stops the automatic editor, the double-click pick and the button.
 */
#include "TBillGrid.h"

#include "TBillCellDelegate.h"
#include "bills/TBillLineModel.h"

#include <QHeaderView>
#include <QScrollBar>
#include <QToolButton>

TBillGrid::TBillGrid(TBillLineModel *lines, QWidget *parent) : QTableView(parent), FLines(lines) {
    setObjectName(QStringLiteral("strGrid"));
    setAccessibleName(QStringLiteral("单据明细"));
    // As a child of the viewport, the button can be placed directly by the viewport coordinates
    // that visualRect returns.
    btnSelectSP = new QToolButton(viewport());
    btnSelectSP->setObjectName(QStringLiteral("btnSelectSP"));
    btnSelectSP->setText(QStringLiteral(">>"));
    // Clicking the button leaves the focus with the cell and its editor.
    btnSelectSP->setFocusPolicy(Qt::NoFocus);
    btnSelectSP->hide();
    setModel(lines);
    setItemDelegate(new TBillCellDelegate(lines->Type(), this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    verticalHeader()->hide();
    // Rows are at least 22 pixels high; a 16-pixel font gives 24.
    verticalHeader()->setDefaultSectionSize(qMax(22, fontMetrics().height() + 8));
    QHeaderView *h = horizontalHeader();
    h->setFixedHeight(30);
    h->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    h->setHighlightSections(false);
    h->setSectionsClickable(false);
    const QList<TGridColumn> &columns = lines->Type().GridColumns;
    for (int i = 0; i < columns.size(); ++i)
        setColumnWidth(i, columns[i].Width);
    // The line's unit is kept last in the catalogue (the columns before it keep their numbers)
    // and shown beside the base unit.
    int unit = -1, packUnit = -1;
    for (int i = 0; i < columns.size(); ++i) {
        if (columns[i].Line == TLineField::Unit)
            unit = i;
        if (columns[i].Line == TLineField::PackUnit)
            packUnit = i;
    }
    // Both columns must exist past column 0, and only the visual order changes: with Unit at 4 and
    // PackUnit at 9, column 9 moves to visual place 5 and columns 5 to 8 shift one place right.
    if (unit > 0 && packUnit > 0)
        h->moveSection(h->visualIndex(packUnit), h->visualIndex(unit) + 1);
    setContextMenuPolicy(Qt::CustomContextMenu);

    connect(this, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex &index) {
        if (index.column() == 1 && !FViewOnly)
            emit PickAsked(index.row());
    });
    connect(btnSelectSP, &QToolButton::clicked, this, [this] { emit PickAsked(CurrentRow()); });
    // The button follows every change that can move its cell: scrolling, a resized column and a
    // reset model.
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceGoodsButton(); });
    connect(verticalScrollBar(), &QScrollBar::valueChanged, this, [this] { PlaceGoodsButton(); });
    connect(h, &QHeaderView::sectionResized, this, [this] { PlaceGoodsButton(); });
    connect(lines, &QAbstractItemModel::modelReset, this, [this] { PlaceGoodsButton(); });
}

void TBillGrid::CloseCellEditor() {
    if (!Editing())
        return;
    // commitData runs before closeEditor so the typed text reaches the model; NoHint keeps the
    // current cell where it is.
    if (QWidget *editor = indexWidget(currentIndex())) {
        commitData(editor);
        closeEditor(editor, QAbstractItemDelegate::NoHint);
    }
}

void TBillGrid::GoToCell(int row, int column) {
    // A cell outside the model is ignored.
    if (row < 0 || row >= FLines->rowCount() || column < 0 || column >= FLines->columnCount())
        return;
    setFocus();
    const QModelIndex index = FLines->index(row, column);
    // When the cell is already current, currentChanged does not run, so the editor is opened here
    // instead.
    if (currentIndex() != index)
        setCurrentIndex(index); // the editor opens as the cell becomes current
    else if ((FLines->flags(index) & Qt::ItemIsEditable) && !Editing() && !FViewOnly)
        edit(index);
}

void TBillGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QTableView::currentChanged(current, previous);
    // This runs before the view-only return, so a view-only grid still hides the button.
    PlaceGoodsButton();
    if (!current.isValid() || FViewOnly)
        return;
    // The cell editor is always open on a cell that can be typed into.
    if ((FLines->flags(current) & Qt::ItemIsEditable) && !Editing())
        edit(current);
}

void TBillGrid::Enter() {
    const int row = CurrentRow();
    const int column = CurrentColumn();
    if (row < 0 || column < 0)
        return;
    // The editor is committed first, so EnterFrom reads the value just typed.
    CloseCellEditor();
    const TBillLineModel::TEnterTarget to = FLines->EnterFrom(row, column);
    switch (to.Action) {
    case TBillLineModel::TEnterTarget::Nothing:
        break;
    case TBillLineModel::TEnterTarget::Pick:
        emit PickAsked(row);
        break;
    case TBillLineModel::TEnterTarget::MoveTo:
        GoToCell(to.Row, to.Column);
        break;
    case TBillLineModel::TEnterTarget::Save:
        emit SaveAsked();
        break;
    }
}

void TBillGrid::SetViewOnly(bool viewOnly) {
    FViewOnly = viewOnly;
    // The model is set read-only as well, not just the view.
    FLines->SetReadOnly(viewOnly);
    PlaceGoodsButton();
}

void TBillGrid::PlaceGoodsButton() {
    const int row = CurrentRow();
    if (FViewOnly || row < 0 || CurrentColumn() != 1) {
        btnSelectSP->hide();
        return;
    }
    const QRect cell = visualRect(FLines->index(row, 1));
    const int h = cell.height();
    const int w = qMax(22, h);
    // At the lower right corner of the cell, reaching 3 pixels beyond it.
    btnSelectSP->setGeometry(cell.right() + 3 - w + 1, cell.bottom() + 3 - h + 1, w, h);
    btnSelectSP->show();
    btnSelectSP->raise();
}
