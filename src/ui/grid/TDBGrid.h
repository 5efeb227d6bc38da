#pragma once

#include "listing/TGridSource.h"
#include "listing/TGridLayout.h"
#include "reports/TReportData.h"

#include <QStringList>
#include <QWidget>
#include <QColor>
#include <functional>
#include <memory>

class QTableView;
class TGridSource;
class TGridModel;
class QLabel;
class QMenu;

// The grid of every list, register and report page: read-only, whole rows, odd rows tinted,
// a footer row with "合计" and column sums, title-click sorting (ORDER BY, with the marker),
// movable and resizable columns whose layout is kept in GridDB/<form>.db, and the number
// patterns of the settings. Rows are read from the source as the grid scrolls.
class TDBGrid : public QWidget {
    Q_OBJECT
public:
    // How a column shows its values: the row source's kinds, with short names for the pages.
    using TColKind = TGridColKind;
    static constexpr TColKind Text = TGridColKind::Text, Count = TGridColKind::Count,
                              Price = TGridColKind::Price, Money = TGridColKind::Money,
                              Date = TGridColKind::Date, DateTime = TGridColKind::DateTime,
                              Integer = TGridColKind::Integer, YesNo = TGridColKind::YesNo;

    explicit TDBGrid(QWidget *parent = nullptr);
    ~TDBGrid() override;

    // The source is shared with the page that owns the statement; the grid reads from it. A source
    // that is not open yet is opened (TDbError reaches the caller).
    void SetSource(std::shared_ptr<TGridSource> source);
    TGridSource *Source() const;
    // Re-reads the source (after the page changed its condition): the statement runs again
    // (TDbError reaches the caller), rows and footer are read anew, and the first row becomes
    // current at the top, as after opening a query; column layout and sort stay.
    void Reload();
    // The same after a row was added or changed: the current row and the scroll position stay.
    void ReloadKeepingRow();

    // Column appearance by field name (case ignored): kind, title (default: the field name or
    // its alias), width, hidden.
    void SetColumnKind(const QString &field, TColKind kind);
    void SetColumnTitle(const QString &field, const QString &title);
    void SetColumnHidden(const QString &field, bool hidden);
    // The widest text the column may have to show (a bill code of the numbering): the column is
    // never narrower than it, whatever layout is applied, and fitted layouts count it.
    void SetColumnSample(const QString &field, const QString &text);
    void SetOddRowTint(bool on, int grey = 246);
    // The text colour of a row, asked as rows are drawn (an invalid colour: the usual one);
    // setting it, or setting it again, draws every row anew.
    void SetRowTextColour(std::function<QColor(int row)> colour);
    // Tick boxes in the first column (see TGridModel::SetRowChecks); ChecksChanged redraws them.
    void SetRowChecks(std::function<bool(int row)> checked, std::function<void(int row)> toggle);
    void ChecksChanged();
    TColKind ColumnKind(const QString &field) const;
    QString ColumnTitle(const QString &field) const;

    // The footer: "合计" under the first column, sums under the columns whose titles (case
    // ignored) are listed, comma-separated.
    void SetFooterSums(const QString &titles);
    // What the footer shows under a column (field index); empty when nothing.
    QString FooterText(int column) const;
    // Where that footer cell is, in the grid's coordinates (empty when not shown).
    QRect FooterCellRect(int column) const;
    QWidget *Footer() const;
    // The footer as read aloud (its accessible description): "合计" and each shown sum with its
    // column's title, in the order shown: "合计；进价：25.12；数量：21.500". Empty without a footer.
    QString FooterDescription() const;

    // The menu a right click or the menu key opens on the rows. The grid takes it as its child, so
    // screen readers find it under the grid; without an accessible name it gets one.
    void SetContextMenu(QMenu *menu);
    QMenu *ContextMenu() const;

    // What a click on a column's title does (field index): ascending, then alternating; another
    // column starts again at ascending.
    void SortByColumn(int column);

    int CurrentRow() const; // -1 when empty
    void SetCurrentRow(int row);
    int RowCount() const;
    QVariant Value(int row, const QString &field) const;
    QVariant CurrentValue(const QString &field) const;
    // Text as shown (with the column's format); column is the field index.
    QString DisplayText(int row, int column) const;
    QStringList VisibleTitles() const;

    // Column layout: order, widths, hidden — restored from / saved to an INI file, section
    // "DBGridParams". Without a file every column is 100 pixels wide. Nothing happens while the
    // source is not open; a file that cannot be read leaves the grid as it is.
    void RestoreLayout(const QString &fileName);
    void SaveLayout(const QString &fileName) const;
    // The same from a list (a page's layout before the operator has arranged one): the columns
    // in the order given, with their widths and hidden flags; columns not listed follow.
    void ApplyLayout(const QList<TGridLayoutColumn> &columns);
    // The layout as shown (what SaveLayout writes); empty while the source is not open.
    QList<TGridLayoutColumn> Layout() const;
    // The same with every shown column as wide as its title and every row's text need, measured
    // with the grid's fonts (TGridLayout::FitWidth): what the shipped layouts are made of.
    QList<TGridLayoutColumn> FittedLayout() const;
    // Widths from the content: the longest text of each shown column over every row, counted in
    // bytes of the legacy Chinese code page (a Chinese character counts two).
    void FitColumns();

    // Writes the rows as shown (titles, formats, every row of the source) to a spreadsheet:
    // .xlsx by its ending, the legacy .xls otherwise. False on any error.
    bool ExportTo(const QString &fileName, const QString &sheetName) const;
    // The rows as shown, for printing a list (shown columns by title, every row, the footer's
    // columns as the totals). Throws TDbError; empty when the grid shows nothing.
    TReportDataSet ReportData() const;

    QTableView *View() const;

signals:
    void RowDoubleClicked(int row);
    void CurrentRowChanged(int row);
    void ContextMenuRequested(const QPoint &globalPos);

private:
    struct TPrivate;
    std::unique_ptr<TPrivate> d;
};

// GetDBGridCol / SaveDBGridCol / DBGridEhSum / FitGridColumns / GridToXls under the names forms use.
void GetDBGridCol(const QString &fileName, TDBGrid *grid);
void SaveDBGridCol(const QString &fileName, TDBGrid *grid);
void DBGridEhSum(TDBGrid *grid, const QString &fieldTitles);
void FitGridColumns(TDBGrid *grid);
bool GridToXls(TDBGrid *grid, const QString &fileName);
