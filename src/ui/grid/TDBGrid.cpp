/*
 * Implements TDBGrid, a list widget over a TGridSource: a TGridView table showing a TGridModel,
 * and a painted footer strip of column sums. TPrivate keeps the appearance by lower-case field
 * name (kinds, titles, hidden flags, samples) and applies it whenever the source brings new
 * columns, so it holds for any statement. SetSource, Reload and ReloadKeepingRow each tell the
 * source the footer's sum fields before opening it, then refresh the columns and mark the sums
 * dirty; the sums are worked out lazily at the next paint. Header clicks become the source's
 * order. Layouts of column order, width and hidden state are read from and written to files, and
 * accessibility classes expose the footer and the context menu.
 */
#include "TDBGrid.h"

#include "TGridModel.h"
#include "listing/TGridSource.h"
#include "listing/TGridExport.h"
#include "listing/TGridText.h"
#include "datastore/TQuery.h"
#include "listing/TSheetWriter.h"

#include <QAccessibleWidget>
#include <QContextMenuEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QTableView>
#include <QVBoxLayout>
#include "shell/Tdm.h"

namespace {

// The header's default section size, the width ApplyColumns resets each column to, and the floor
// RestoreLayout uses when there is no layout file.
constexpr int DefaultColumnWidth = 100;

// The footer row: a strip inside the view between the rows and the horizontal scroll bar, as
// wide as the rows' area, with one cell under each shown column at the column's place, so it
// follows scrolling, moving and resizing.
class TGridFooter : public QWidget {
public:
    // The footer is a child of the view, so it can sit in the viewport's bottom margin that
    // TGridView reserves. It is opaque because paintEvent fills its whole rect.
    TGridFooter(TDBGrid *grid, QTableView *view) : QWidget(view), FGrid(grid), FView(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    TDBGrid *Grid() const { return FGrid; }

protected:
    void paintEvent(QPaintEvent *) override {
        QPainter p(this);
        p.fillRect(rect(), palette().window());
        const QHeaderView *h = FView->horizontalHeader();
        // Footer cells are given in grid coordinates, so they are moved by the footer's own origin
        // within the grid before painting.
        const QPoint origin = mapTo(FGrid, QPoint(0, 0));
        // Walks the columns in visual order, so moved columns keep their footer cell under them.
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            const QRect cell = FGrid->FooterCellRect(logical).translated(-origin);
            // Hidden columns give an empty rect; cells scrolled fully out of the strip are skipped
            // as well.
            if (cell.isEmpty() || cell.right() < 0 || cell.left() > width())
                continue;
            p.fillRect(cell, palette().button());
            p.setPen(palette().color(QPalette::Mid));
            p.drawRect(cell.adjusted(0, 0, -1, -1));
            const QString text = FGrid->FooterText(logical);
            if (text.isEmpty())
                continue;
            // The "合计" label is left-aligned and every other footer text is a sum, aligned right;
            // both are elided to fit the cell less 4 pixels on each side.
            const bool number = text != QStringLiteral("合计");
            const QRect inner = cell.adjusted(4, 0, -4, 0);
            p.setPen(palette().color(QPalette::ButtonText));
            p.drawText(inner, (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter,
                       p.fontMetrics().elidedText(text, Qt::ElideRight, inner.width()));
        }
    }

private:
    TDBGrid *FGrid;
    QTableView *FView;
};

// For screen readers and automation: the footer is painted, so its accessible description says
// what it shows ("合计；进价：25.12；数量：21.500"), and its accessible parent is the grid.
class TFooterAccessible : public QAccessibleWidget {
public:
    TFooterAccessible(QWidget *footer, TDBGrid *grid)
        : QAccessibleWidget(footer, QAccessible::StatusBar, QStringLiteral("合计")), FGrid(grid) {}
    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Description)
            return FGrid->FooterDescription();
        return QAccessibleWidget::text(t);
    }
    // Reporting the grid as parent matches TGridAccessible, which lists the footer among the
    // grid's children.
    QAccessibleInterface *parent() const override { return QAccessible::queryAccessibleInterface(FGrid); }

private:
    TDBGrid *FGrid;
};

// The grid's children as a screen reader walks them: the table, the footer while it is shown,
// and the context menu while it is open (a popup window is nobody's child otherwise).
class TGridAccessible : public QAccessibleWidget {
public:
    explicit TGridAccessible(TDBGrid *grid) : QAccessibleWidget(grid, QAccessible::Grouping) {}
    int childCount() const override { return int(Children().size()); }
    QAccessibleInterface *child(int index) const override {
        const QList<QWidget *> c = Children();
        return index >= 0 && index < c.size() ? QAccessible::queryAccessibleInterface(c[index]) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        // Gives -1 for a null child or one that is not currently among the children.
        return child ? int(Children().indexOf(qobject_cast<QWidget *>(child->object()))) : -1;
    }

private:
    // The view is always child 0; the footer follows while it is shown, then the menu while it is
    // open, so indexes shift as these appear.
    QList<QWidget *> Children() const {
        const auto *grid = static_cast<TDBGrid *>(widget());
        QList<QWidget *> c{grid->View()};
        if (grid->Footer()->isVisible())
            c << grid->Footer();
        if (grid->ContextMenu() && grid->ContextMenu()->isVisible())
            c << grid->ContextMenu();
        return c;
    }
};

// TDBGrid is matched by class name. The footer is matched by dynamic_cast, because TGridFooter has
// no Q_OBJECT and so reports QWidget's class name. Returning null leaves other widgets to Qt's own
// factories.
QAccessibleInterface *GridAccessibleFactory(const QString &className, QObject *object) {
    if (className == QLatin1String("TDBGrid"))
        return new TGridAccessible(static_cast<TDBGrid *>(object));
    if (auto *footer = dynamic_cast<TGridFooter *>(object))
        return new TFooterAccessible(footer, footer->Grid());
    return nullptr;
}

// The table view keeps room for the footer under its rows.
class TGridView : public QTableView {
public:
    using QTableView::QTableView;
    void SetFooter(QWidget *footer, int height) {
        // updateGeometries is called at once, so the bottom margin and the footer's place follow
        // the new height without waiting for a resize.
        FFooter = footer;
        FFooterHeight = height;
        updateGeometries();
    }

protected:
    // Ctrl+End in a list whose rows are counted on demand: they are counted first, so that the
    // key reaches the true last row.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        // Only Ctrl+End loads every row first. If loading fails, the move goes to the last row
        // loaded so far.
        if (action == MoveEnd && (modifiers & Qt::ControlModifier))
            if (auto *m = dynamic_cast<TGridModel *>(model()); m && m->canFetchMore({})) {
                try {
                    m->FetchAll();
                } catch (const TDbError &) {
                    // the rows known so far stay; the next refresh reports the error
                }
            }
        return QTableView::moveCursor(action, modifiers);
    }
    void updateGeometries() override {
        QTableView::updateGeometries();
        const QMargins m = viewportMargins();
        // The viewport's bottom margin is kept equal to the footer height, leaving a strip under
        // the rows. It is set only on change, so the view does not lay itself out again
        // needlessly.
        if (m.bottom() != FFooterHeight)
            setViewportMargins(m.left(), m.top(), m.right(), FFooterHeight);
        if (FFooter) {
            const QRect vp = viewport()->geometry();
            // The footer sits directly below the viewport and is as wide as it. A height of 0
            // hides the footer, which is what the grid has until SetFooterSums.
            FFooter->setGeometry(vp.left(), vp.bottom() + 1, vp.width(), FFooterHeight);
            FFooter->setVisible(FFooterHeight > 0);
        }
    }

private:
    QWidget *FFooter = nullptr;
    int FFooterHeight = 0;
};

} // namespace

struct TDBGrid::TPrivate {
    TGridView *View = nullptr;
    TGridModel *Model = nullptr;
    TGridFooter *FooterWidget = nullptr;
    QMenu *Menu = nullptr;
    // Appearance by lower-case field name, kept for whatever statement the source runs.
    QHash<QString, TColKind> Kinds;
    QHash<QString, QString> Titles;
    QHash<QString, bool> Hidden;
    QHash<QString, QString> Samples; // by field, lower case: SetColumnSample

    // The width a column's sample needs, with its title and the cell's room; 0 without one.
    // byKind: without a saved layout, numbers and dates are measured by their kind's sample too
    // (a width the operator chose is kept).
    int SampleWidth(int logical, bool byKind = false) const {
        const TColKind kind = Model->Kind(logical);
        const QFontMetrics body = View->fontMetrics();
        int widest = body.horizontalAdvance(Samples.value(Fields().value(logical).toLower()));
        if (byKind && Open())
            widest = qMax(widest, body.horizontalAdvance(TGridText::KindSample(kind, Src()->Patterns())));
        if (widest == 0)
            return 0;
        return TGridLayout::FitWidth(Header()->fontMetrics().horizontalAdvance(Model->Title(logical)), widest, kind);
    }
    // FooterOn turns on in SetFooterSums and never turns off; SumTitles is its comma-separated
    // list of titles or field names.
    bool FooterOn = false;
    QString SumTitles;
    // Mutable so the const FooterText can fill the cache lazily; Sums maps a field index to its
    // formatted total.
    mutable bool SumsDirty = true;
    mutable QHash<int, QString> Sums;
    // -1 means no sort column and no marker.
    int SortSection = -1;
    bool SortDesc = false;

    // The source, showing numbers with the settings' patterns as they stand now.
    TGridSource *Src() const {
        TGridSource *s = Model->Source();
        if (s)
            s->SetPatterns(ActiveSession().Patterns());
        return s;
    }
    bool Open() const { return Src() && Src()->IsOpen(); }
    QHeaderView *Header() const { return View->horizontalHeader(); }
    QStringList Fields() const { return Open() ? Src()->FieldNames() : QStringList(); }

    // Field indexes of the shown columns, in the order shown.
    QList<int> VisibleColumns() const {
        QList<int> cols;
        const QHeaderView *h = Header();
        for (int v = 0; v < h->count(); ++v) {
            const int logical = h->logicalIndex(v);
            if (!h->isSectionHidden(logical))
                cols << logical;
        }
        return cols;
    }
    QList<TGridColKind> KindsOf(const QList<int> &cols) const {
        QList<TGridColKind> kinds;
        for (int c : cols)
            kinds << Model->Kind(c);
        return kinds;
    }
    QStringList TitlesOf(const QList<int> &cols) const {
        QStringList titles;
        for (int c : cols)
            titles << Model->Title(c);
        return titles;
    }

    // After the source brought new columns: the kinds, titles and hidden columns the page set,
    // every column 100 pixels wide, the sort marker where the source sorts.
    void ApplyColumns() {
        const QStringList fields = Fields();
        for (int i = 0; i < fields.size(); ++i) {
            const QString key = fields[i].toLower();
            auto k = Kinds.constFind(key);
            Model->SetKind(i, k != Kinds.constEnd() ? *k : TGridText::DefaultKind(*Src(), i));
            auto t = Titles.constFind(key);
            if (t != Titles.constEnd())
                Model->SetTitle(i, *t);
            Header()->resizeSection(i, DefaultColumnWidth);
            View->setColumnHidden(i, Hidden.value(key, false));
        }
        SyncSortMarker();
    }

    void SyncSortMarker() {
        // -1 when the list is closed or the source has no order column; the descending flag holds
        // only with a sort column.
        SortSection =
            Open() && !Src()->OrderColumn().isEmpty() ? Src()->FieldIndex(Src()->OrderColumn()) : -1;
        SortDesc = SortSection >= 0 && Src()->OrderDescending();
        ShowSortMarker();
    }
    void ShowSortMarker() {
        const Qt::SortOrder order = SortDesc ? Qt::DescendingOrder : Qt::AscendingOrder;
        // The marker is set only when it differs. This keeps the sortIndicatorChanged connection
        // in the constructor from running ShowSortMarker again in a loop.
        if (Header()->sortIndicatorSection() != SortSection || Header()->sortIndicatorOrder() != order)
            Header()->setSortIndicator(SortSection, order);
    }

    // Tells the source which columns the footer sums, so that its next Open counts and sums in
    // one run: the footer's titles as field names, and the fields given those titles.
    void HintSums(TGridSource *source) const {
        if (!source || !FooterOn)
            return;
        QStringList names;
        for (const QString &t : SumTitles.split(QLatin1Char(','))) {
            const QString title = t.trimmed();
            if (title.isEmpty())
                continue;
            names << title;
            for (auto it = Titles.constBegin(); it != Titles.constEnd(); ++it)
                if (it.value().trimmed().compare(title, Qt::CaseInsensitive) == 0)
                    names << it.key();
        }
        source->SetSumFields(names);
    }

    void EnsureSums() const {
        if (!SumsDirty)
            return;
        // The flag is cleared before summing, so sums for a closed source or a footer that is off
        // stay empty until the next FooterChanged.
        SumsDirty = false;
        Sums.clear();
        if (!FooterOn || !Open())
            return;
        QList<int> all;
        // Every field is summed, so showing a hidden column needs no new sums, only a repaint.
        for (int i = 0; i < Fields().size(); ++i)
            all << i; // hidden columns are summed too; they show once they are shown
        Sums = TGridText::FooterSums(*Src(), all, KindsOf(all), TitlesOf(all), SumTitles);
    }
    void FooterChanged() {
        SumsDirty = true;
        FooterWidget->update();
    }
};

TDBGrid::TDBGrid(QWidget *parent) : QWidget(parent), d(std::make_unique<TPrivate>()) {
    // A function-local static installs the accessibility factory once per process, however many
    // grids are made.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(GridAccessibleFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    d->View = new TGridView(this);
    d->View->setObjectName(QStringLiteral("GridView"));
    d->Model = new TGridModel(this);
    d->View->setModel(d->Model);
    d->View->setSelectionBehavior(QAbstractItemView::SelectRows);
    d->View->setSelectionMode(QAbstractItemView::SingleSelection);
    d->View->setEditTriggers(QAbstractItemView::NoEditTriggers);
    d->View->setSortingEnabled(false); // sorting goes through the source's ORDER BY
    d->View->setWordWrap(false);
    d->View->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    d->View->setContextMenuPolicy(Qt::CustomContextMenu);
    QHeaderView *vh = d->View->verticalHeader();
    vh->hide();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are a fixed 6 pixels taller than the font; the footer's height is derived from this in
    // SetFooterSums.
    vh->setDefaultSectionSize(fontMetrics().height() + 6);
    QHeaderView *h = d->Header();
    h->setDefaultSectionSize(DefaultColumnWidth);
    h->setSectionResizeMode(QHeaderView::Interactive);
    h->setSectionsMovable(true);
    h->setSectionsClickable(true);
    h->setSortIndicatorShown(true);
    h->setHighlightSections(false);
    // The last column takes the room the others leave: no empty band right of the list.
    h->setStretchLastSection(true);
    // -1 starts with no sort marker, as no source order is known yet.
    h->setSortIndicator(-1, Qt::AscendingOrder);
    layout->addWidget(d->View);
    d->FooterWidget = new TGridFooter(this, d->View);
    d->FooterWidget->setObjectName(QStringLiteral("GridFooter"));
    d->FooterWidget->hide();

    // A header click sorts through the source rather than the view, since the view's own sorting
    // is off.
    connect(h, &QHeaderView::sectionClicked, this, [this](int logical) { SortByColumn(logical); });
    // The header flips its own marker on a click; the source's order decides what it shows.
    connect(h, &QHeaderView::sortIndicatorChanged, this, [this] { d->ShowSortMarker(); });
    // The footer has no cells of its own, so it is repainted whenever a column is resized, moved,
    // added or removed, or the list scrolls sideways.
    auto repaintFooter = [this] { d->FooterWidget->update(); };
    connect(h, &QHeaderView::sectionResized, this, repaintFooter);
    connect(h, &QHeaderView::sectionMoved, this, repaintFooter);
    connect(h, &QHeaderView::geometriesChanged, this, repaintFooter);
    connect(h, &QHeaderView::sectionCountChanged, this, repaintFooter);
    connect(d->View->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintFooter);
    connect(d->View, &QTableView::doubleClicked, this,
            [this](const QModelIndex &i) { emit RowDoubleClicked(i.row()); });
    connect(d->View->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                emit CurrentRowChanged(current.isValid() ? current.row() : -1);
            });
    // The grid's own menu pops up at the click, and the signal is emitted too, so a page can add
    // its own handling.
    connect(d->View, &QWidget::customContextMenuRequested, this, [this](const QPoint &pos) {
        const QPoint at = d->View->viewport()->mapToGlobal(pos);
        if (d->Menu)
            d->Menu->popup(at);
        emit ContextMenuRequested(at);
    });
}

TDBGrid::~TDBGrid() {
    // The view and the footer go after this body, and their last signals must not reach d.
    d->View->horizontalHeader()->disconnect(this);
    d->View->horizontalScrollBar()->disconnect(this);
    d->View->selectionModel()->disconnect(this);
    d->View->disconnect(this);
}

QTableView *TDBGrid::View() const {
    return d->View;
}

// The menu becomes the grid's child but keeps its window flags, so it is still a popup. Without an
// accessible name of its own it takes one from the grid's name.
void TDBGrid::SetContextMenu(QMenu *menu) {
    d->Menu = menu;
    if (!menu)
        return;
    menu->setParent(this, menu->windowFlags());
    if (menu->accessibleName().isEmpty())
        menu->setAccessibleName(accessibleName().isEmpty() ? QStringLiteral("快捷菜单")
                                                           : accessibleName() + QStringLiteral("快捷菜单"));
}

QMenu *TDBGrid::ContextMenu() const {
    return d->Menu;
}
QWidget *TDBGrid::Footer() const {
    return d->FooterWidget;
}
TGridSource *TDBGrid::Source() const {
    return d->Src();
}

void TDBGrid::SetSource(std::shared_ptr<TGridSource> source) {
    // The sum fields are given before opening, so the first Open computes counts and sums in one
    // run. A closed source is opened; the list then starts at row 0.
    d->HintSums(source.get());
    if (source && !source->IsOpen())
        source->Open();
    d->Model->SetSource(std::move(source));
    d->ApplyColumns();
    d->FooterChanged();
    SetCurrentRow(0);
}

// A reload re-runs the statement and starts from the first row at the top. Columns are applied
// again only when the model reports a change; otherwise only the sort marker is synced.
void TDBGrid::Reload() {
    if (!d->Src())
        return;
    d->HintSums(d->Src());
    d->Src()->Open();
    if (d->Model->SourceChanged())
        d->ApplyColumns();
    else
        d->SyncSortMarker();
    d->FooterChanged();
    SetCurrentRow(0);
    d->View->scrollToTop();
}

// Keeps the row and the scroll position. Example: row 7 of 10, and the reload gives 5 rows, so row
// 4 becomes current. Row -1, or an empty result, is ignored by SetCurrentRow.
void TDBGrid::ReloadKeepingRow() {
    if (!d->Src())
        return;
    const int row = CurrentRow();
    const int scroll = d->View->verticalScrollBar()->value();
    d->HintSums(d->Src());
    d->Src()->Open();
    if (d->Model->SourceChanged())
        d->ApplyColumns();
    d->FooterChanged();
    SetCurrentRow(qMin(row, RowCount() - 1));
    d->View->verticalScrollBar()->setValue(scroll);
}

// The kind is kept for later openings and applied at once when the open statement has the field.
// Setters of kind and title mark the sums dirty, because the footer formats and matches by them.
void TDBGrid::SetColumnKind(const QString &field, TColKind kind) {
    d->Kinds.insert(field.trimmed().toLower(), kind);
    const int i = d->Open() ? d->Src()->FieldIndex(field) : -1;
    if (i >= 0)
        d->Model->SetKind(i, kind);
    d->FooterChanged();
}

// The live column wins; otherwise the stored kind, and Text when the field was never set.
TDBGrid::TColKind TDBGrid::ColumnKind(const QString &field) const {
    const int i = d->Open() ? d->Src()->FieldIndex(field) : -1;
    if (i >= 0)
        return d->Model->Kind(i);
    return d->Kinds.value(field.trimmed().toLower(), Text);
}

void TDBGrid::SetColumnTitle(const QString &field, const QString &title) {
    d->Titles.insert(field.trimmed().toLower(), title);
    const int i = d->Open() ? d->Src()->FieldIndex(field) : -1;
    if (i >= 0)
        d->Model->SetTitle(i, title);
    d->FooterChanged();
}

QString TDBGrid::ColumnTitle(const QString &field) const {
    const int i = d->Open() ? d->Src()->FieldIndex(field) : -1;
    // Falls back to the stored title, then to the field name itself.
    return i >= 0 ? d->Model->Title(i) : d->Titles.value(field.trimmed().toLower(), field);
}

void TDBGrid::SetColumnHidden(const QString &field, bool hidden) {
    d->Hidden.insert(field.trimmed().toLower(), hidden);
    const int i = d->Open() ? d->Src()->FieldIndex(field) : -1;
    if (i >= 0)
        d->View->setColumnHidden(i, hidden);
    // Hiding only repaints the footer, since the sums already cover hidden columns.
    d->FooterWidget->update();
}

void TDBGrid::SetOddRowTint(bool on, int grey) {
    d->Model->SetOddRowTint(on, grey);
}

void TDBGrid::SetRowTextColour(std::function<QColor(int row)> colour) {
    d->Model->SetRowTextColour(std::move(colour));
}

void TDBGrid::SetColumnSample(const QString &field, const QString &text) {
    d->Samples.insert(field.toLower(), text);
}

// The footer height is the fixed row height plus 2. SetFooter reserves it under the rows, and the
// sums are recomputed at the next paint.
void TDBGrid::SetFooterSums(const QString &titles) {
    d->SumTitles = titles;
    d->FooterOn = true;
    d->HintSums(d->Src());
    d->View->SetFooter(d->FooterWidget, d->View->verticalHeader()->defaultSectionSize() + 2);
    d->FooterChanged();
}

// Gives the column's sum when it has one, otherwise "合计" when the column is the first one shown,
// and otherwise empty. Columns out of range, a closed list or a footer that is off give empty.
QString TDBGrid::FooterText(int column) const {
    if (!d->FooterOn || !d->Open() || column < 0 || column >= d->Model->columnCount())
        return {};
    d->EnsureSums();
    auto it = d->Sums.constFind(column);
    if (it != d->Sums.constEnd())
        return *it;
    const QList<int> shown = d->VisibleColumns();
    return !shown.isEmpty() && shown.first() == column ? QStringLiteral("合计") : QString();
}

// Example: "合计；进价：25.12". The label always comes first, even when its column is not the leftmost
// sum, then each shown sum as title and value, in column order.
QString TDBGrid::FooterDescription() const {
    if (!d->FooterOn || !d->Open())
        return {};
    QStringList parts;
    for (int c : d->VisibleColumns()) {
        const QString text = FooterText(c);
        if (text == QStringLiteral("合计"))
            parts.prepend(text);
        else if (!text.isEmpty())
            parts << d->Model->Title(c) + QStringLiteral("：") + text;
    }
    return parts.join(QStringLiteral("；"));
}

// The cell is in grid coordinates, placed at the column's viewport position, so it follows
// scrolling. It is empty for a footer that is off, a column out of range or a hidden column.
QRect TDBGrid::FooterCellRect(int column) const {
    const QHeaderView *h = d->Header();
    if (!d->FooterOn || column < 0 || column >= h->count() || h->isSectionHidden(column))
        return {};
    const QPoint at = d->FooterWidget->mapTo(this, QPoint(h->sectionViewportPosition(column), 0));
    return QRect(at.x(), at.y(), h->sectionSize(column), d->FooterWidget->height());
}

// Clicking the same column flips the direction, and a new column starts ascending. For example,
// three clicks on one column give ascending, descending, ascending. The list then starts from the
// top.
void TDBGrid::SortByColumn(int column) {
    if (!d->Open() || column < 0 || column >= d->Model->columnCount())
        return;
    if (column == d->SortSection) {
        d->SortDesc = !d->SortDesc;
    } else {
        d->SortSection = column;
        d->SortDesc = false;
    }
    d->Src()->SetOrder(d->Src()->FieldNames()[column], d->SortDesc);
    d->ShowSortMarker();
    d->Model->SourceChanged();
    SetCurrentRow(0);
    d->View->scrollToTop();
}

int TDBGrid::CurrentRow() const {
    const QModelIndex i = d->View->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// Out-of-range rows are ignored. The index uses the first shown column, so the current cell never
// lands in a hidden column.
void TDBGrid::SetCurrentRow(int row) {
    if (row < 0 || row >= RowCount())
        return;
    const QList<int> shown = d->VisibleColumns();
    const QModelIndex i = d->Model->index(row, shown.isEmpty() ? 0 : shown.first());
    d->View->selectionModel()->setCurrentIndex(i, QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
    d->View->scrollTo(i);
}

int TDBGrid::RowCount() const {
    return d->Model->rowCount();
}

// Gives an empty variant when the list is closed. Rows are passed to the source as they are.
QVariant TDBGrid::Value(int row, const QString &field) const {
    return d->Open() ? d->Src()->Value(row, field) : QVariant();
}

QVariant TDBGrid::CurrentValue(const QString &field) const {
    return Value(CurrentRow(), field);
}

// The text as the cell shows it: the value formatted by the column's kind and the current
// patterns.
QString TDBGrid::DisplayText(int row, int column) const {
    if (!d->Open())
        return {};
    return TGridText::CellText(d->Src()->Value(row, column), d->Model->Kind(column), d->Src()->Patterns());
}

QStringList TDBGrid::VisibleTitles() const {
    return d->TitlesOf(d->VisibleColumns());
}

// Without a file, every column is widened to at least 100 pixels or its sample's width, measuring
// numbers and dates by their kind too. A file that cannot be read changes nothing.
void TDBGrid::RestoreLayout(const QString &fileName) {
    if (!d->Open())
        return;
    QHeaderView *h = d->Header();
    if (!QFileInfo::exists(fileName)) {
        for (int i = 0; i < h->count(); ++i)
            h->resizeSection(i, qMax(DefaultColumnWidth, d->SampleWidth(i, true)));
        return;
    }
    QList<TGridLayoutColumn> cols;
    if (TGridLayout::Read(fileName, cols))
        ApplyLayout(cols);
}

// Listed columns move to the front in the file's order; unknown or repeated fields are skipped,
// and unlisted columns follow in their old order. A shown column gets the largest of the saved
// width, the header's minimum and its sample width.
void TDBGrid::ApplyLayout(const QList<TGridLayoutColumn> &cols) {
    if (!d->Open())
        return;
    QHeaderView *h = d->Header();
    int target = 0;
    QList<int> placed;
    for (const TGridLayoutColumn &c : cols) {
        const int logical = d->Src()->FieldIndex(c.Field);
        if (logical < 0 || placed.contains(logical))
            continue; // a column the statement no longer has
        placed << logical;
        h->moveSection(h->visualIndex(logical), target++);
        d->View->setColumnHidden(logical, c.Hidden);
        // The hidden flag is also stored by field name, so it survives the next change of
        // statement.
        d->Hidden.insert(d->Src()->FieldNames()[logical].toLower(), c.Hidden);
        if (!c.Hidden)
            h->resizeSection(logical, qMax(qMax(c.Width, h->minimumSectionSize()), d->SampleWidth(logical)));
    }
    d->FooterWidget->update();
}

// One entry per column in visual order, hidden ones included, so the order can be restored in
// full.
QList<TGridLayoutColumn> TDBGrid::Layout() const {
    QList<TGridLayoutColumn> cols;
    if (!d->Open())
        return cols;
    const QHeaderView *h = d->Header();
    const QStringList fields = d->Fields();
    for (int v = 0; v < h->count(); ++v) {
        const int logical = h->logicalIndex(v);
        cols.append({fields.value(logical), h->sectionSize(logical), h->isSectionHidden(logical)});
    }
    return cols;
}

// Measures every loaded row, so it costs as much as the list is long. Hidden columns get 100
// pixels, the width they show with later.
QList<TGridLayoutColumn> TDBGrid::FittedLayout() const {
    QList<TGridLayoutColumn> cols = Layout();
    const QFontMetrics body(d->View->font());
    const QFontMetrics head(d->Header()->font());
    const int rows = RowCount();
    for (TGridLayoutColumn &c : cols) {
        if (c.Hidden) {
            c.Width = DefaultColumnWidth; // what the column gets if it is ever shown
            continue;
        }
        const int column = d->Src()->FieldIndex(c.Field);
        // The footer's text is measured too, so a column is never narrower than its sum.
        int widest = body.horizontalAdvance(FooterText(column));
        // A date column shows any date whole, also in a list that is empty today.
        const TColKind kind = d->Model->Kind(column);
        if (kind == Date || kind == DateTime)
            widest = qMax(widest, body.horizontalAdvance(TGridText::KindSample(kind, {})));
        for (int r = 0; r < rows; ++r)
            widest = qMax(widest, body.horizontalAdvance(DisplayText(r, column)));
        widest = qMax(widest, body.horizontalAdvance(d->Samples.value(c.Field.toLower())));
        c.Width = TGridLayout::FitWidth(head.horizontalAdvance(d->Model->Title(column)), widest, kind);
    }
    return cols;
}

void TDBGrid::SaveLayout(const QString &fileName) const {
    if (!d->Open())
        return;
    TGridLayout::Write(fileName, Layout()); // a folder that is missing simply keeps no layout
}

// FitWidths gives widths in characters, turned into pixels by the wider of the average character
// and the digit 0. Example: 12 characters at 8 pixels each give 96 pixels. On a database error the
// widths stay as they were.
void TDBGrid::FitColumns() {
    if (!d->Open())
        return;
    const QList<int> cols = d->VisibleColumns();
    QStringList footers;
    for (int c : cols)
        footers << FooterText(c);
    QList<int> widths;
    try {
        widths =
            TGridText::FitWidths(*d->Src(), cols, d->KindsOf(cols), d->TitlesOf(cols), CurrentRow(), footers);
    } catch (const TDbError &) {
        return;
    }
    // Digits are wider than the average letter in many fonts: a fitted code or date must not
    // end in "...".
    const QFontMetrics fm = d->View->fontMetrics();
    const int perChar = qMax(1, qMax(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0'))));
    for (int i = 0; i < cols.size(); ++i)
        d->Header()->resizeSection(cols[i], widths[i] * perChar);
}

// Only shown columns are exported, in the order shown, with their titles and kinds. It gives false
// for a closed list, a database error or a failed write.
bool TDBGrid::ExportTo(const QString &fileName, const QString &sheetName) const {
    if (!d->Open())
        return false;
    const QList<int> cols = d->VisibleColumns();
    try {
        const TSheet sheet =
            TGridExport::Sheet(*d->Src(), cols, d->KindsOf(cols), d->TitlesOf(cols), sheetName);
        return TSheetWriter::Write(fileName, sheet).Ok;
    } catch (const TDbError &) {
        return false;
    }
}

// The report gets the shown columns and the footer's sum titles only while the footer is on.
TReportDataSet TDBGrid::ReportData() const {
    if (!d->Open())
        return {};
    const QList<int> cols = d->VisibleColumns();
    return ListDataSet(*d->Src(), cols, d->KindsOf(cols), d->TitlesOf(cols), d->FooterOn ? d->SumTitles : QString());
}

// Each free function ignores a null grid and passes the call to the matching method.
void GetDBGridCol(const QString &fileName, TDBGrid *grid) {
    if (grid)
        grid->RestoreLayout(fileName);
}

void SaveDBGridCol(const QString &fileName, TDBGrid *grid) {
    if (grid)
        grid->SaveLayout(fileName);
}

void DBGridEhSum(TDBGrid *grid, const QString &fieldTitles) {
    if (grid)
        grid->SetFooterSums(fieldTitles);
}

void FitGridColumns(TDBGrid *grid) {
    if (grid)
        grid->FitColumns();
}

// The sheet is named after the title of the grid's top window, and the file name is passed through
// ExportFileName first.
bool GridToXls(TDBGrid *grid, const QString &fileName) {
    if (!grid)
        return false;
    return grid->ExportTo(TSheetWriter::ExportFileName(fileName), grid->window()->windowTitle());
}
