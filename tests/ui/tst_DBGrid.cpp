// The list grid on a real account set: column widths without and with a layout file, a broken
// file, the footer's texts and its cells under the columns, sorting by title clicks with the
// marker, display formats by column kind, the odd-row tint, fitted widths, and the export read
// back with FreeXL.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "listing/TGridSource.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"

#include <QAccessible>
#include <QFile>
#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <freexl.h>

namespace {

// Six goods whose prices tie in pairs, one without a price.
void AddGoods(TTestAccount &acc) {
    // Each row holds code, name, price, count and input date. T04 has no price. The prices are 5,
    // 3, 5, 3 and 9.125, so the price total is 25.125, and the counts add up to 21.5.
    const char *rows[][5] = {
        {"T01", "钢丝钳", "5", "1.5", "2024-03-01 00:00:00"},
        {"T02", "活动扳手", "3", "2", "2024-03-02 09:30:00"},
        {"T03", "十字螺丝刀", "5", "3", "2024-03-03 00:00:00"},
        {"T04", "钢卷尺", nullptr, "4", "2024-03-04 00:00:00"},
        {"T05", "充电式电钻", "3", "5", "2024-03-05 00:00:00"},
        {"T06", "角磨机", "9.125", "6", "2024-03-06 00:00:00"},
    };
    // One prepared statement is reused and rebound for each row. SpKg is always 'x'.
    TQuery q(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpPrice, SpCount, InputDate) "
                                "VALUES (:c, :n, 'x', :p, :q, :d)");
    for (const auto &r : rows) {
        // The count is bound as a text value, not as a number.
        q.Bind("c", r[0]).Bind("n", QString::fromUtf8(r[1])).Bind("q", QVariant(QString::fromLatin1(r[3])));
        q.Bind("d", r[4]);
        // T04 gets a real NULL price rather than an empty string.
        if (r[2])
            q.Bind("p", r[2]);
        else
            q.BindNull("p");
        q.Exec();
    }
}

// The sheets of an .xls as FreeXL reads them: numbers as double, texts as QString.
QList<QList<QVariantList>> ReadXls(const QString &file) {
    QList<QList<QVariantList>> sheets;
    const void *h = nullptr;
    // A file that cannot be opened yields an empty list, so the size checks in the tests fail
    // rather than crash.
    if (freexl_open(QFile::encodeName(file).constData(), &h) != FREEXL_OK)
        return sheets;
    unsigned int count = 0;
    // Each sheet must be made active before its dimensions and cells can be read.
    freexl_get_info(h, FREEXL_BIFF_SHEET_COUNT, &count);
    for (unsigned short s = 0; s < count; ++s) {
        freexl_select_active_worksheet(h, s);
        unsigned int rows = 0;
        unsigned short cols = 0;
        freexl_worksheet_dimensions(h, &rows, &cols);
        QList<QVariantList> cells;
        for (unsigned int r = 0; r < rows; ++r) {
            QVariantList row;
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                freexl_get_cell_value(h, r, c, &v);
                // Integers become double, so numeric cells compare equal to literals such as 6.0.
                // Both FreeXL text kinds become QString. Any other cell type, including an empty
                // cell, becomes an invalid QVariant.
                if (v.type == FREEXL_CELL_INT)
                    row << double(v.value.int_value);
                else if (v.type == FREEXL_CELL_DOUBLE)
                    row << v.value.double_value;
                else if (v.type == FREEXL_CELL_TEXT || v.type == FREEXL_CELL_SST_TEXT)
                    row << QString::fromUtf8(v.value.text_value);
                else
                    row << QVariant();
            }
            cells << row;
        }
        sheets << cells;
    }
    freexl_close(h);
    return sheets;
}

// Column state in shown order, so equality also checks the column order.
struct TColumnState {
    QStringList Order; // field names in the order shown
    QList<int> Widths;
    QList<bool> Hidden;
    bool operator==(const TColumnState &) const = default;
};

// Walks the header by visual position and maps each position to its logical column. Field name,
// width and hidden flag therefore follow the column wherever it was moved.
TColumnState State(TDBGrid &grid) {
    TColumnState s;
    const QHeaderView *h = grid.View()->horizontalHeader();
    const QStringList fields = grid.Source()->FieldNames();
    for (int v = 0; v < h->count(); ++v) {
        const int l = h->logicalIndex(v);
        // Logical header indexes are used directly as positions in the source's FieldNames.
        s.Order << fields[l];
        s.Widths << h->sectionSize(l);
        s.Hidden << h->isSectionHidden(l);
    }
    return s;
}

} // namespace

class TestDBGrid : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestAccount> FAcc;
    // The folder is shared by all tests of the object, so each test uses its own file names.
    QTemporaryDir FDir;

    // By default the columns are SpCode 0, SpName 1, SpKg 2, SpPrice 3, SpCount 4 and InputDate 5.
    // The tests rely on these indexes.
    std::shared_ptr<TGridSource>
    Goods(const QString &sql = "SELECT SpCode, SpName, SpKg, SpPrice, SpCount, InputDate "
                               "FROM ZlSpInfo") {
        return std::make_shared<TGridSource>(FAcc->Dm().ADOCon(), sql);
    }
    // A shown grid over the goods, with titles and kinds as a goods page sets them.
    std::unique_ptr<TDBGrid> Grid() {
        // Titles and kinds are keyed by field name and set before the source arrives. SpKg and
        // InputDate get no title.
        auto grid = std::make_unique<TDBGrid>();
        grid->SetColumnTitle("SpCode", "商品编号");
        grid->SetColumnTitle("SpName", "商品名称");
        grid->SetColumnTitle("SpPrice", "进价");
        grid->SetColumnTitle("SpCount", "数量");
        grid->SetColumnKind("SpPrice", TDBGrid::Price);
        grid->SetColumnKind("SpCount", TDBGrid::Count);
        grid->SetSource(Goods());
        // Six columns at the default width of 100 are wider than 480, so the horizontal scroll bar
        // appears.
        grid->resize(480, 300);
        grid->show();
        return grid;
    }
    QHeaderView *Header(TDBGrid &g) { return g.View()->horizontalHeader(); }
    // The click lands 10 pixels inside the left edge of the section with the given logical index,
    // at half the header's height.
    void ClickTitle(TDBGrid &g, int column) {
        QHeaderView *h = Header(g);
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {},
                          QPoint(h->sectionViewportPosition(column) + 10, h->height() / 2));
    }
    QStringList Codes(TDBGrid &g) {
        QStringList codes;
        for (int r = 0; r < g.RowCount(); ++r)
            codes << g.DisplayText(r, 0);
        return codes;
    }

private slots:
    void init() {
        // Each test starts from a fresh account with the six goods. The formats are set again here
        // because footerTexts and fitColumns change them.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        AddGoods(*FAcc);
        ActiveSession().sPriceFormat = "0.00";
        ActiveSession().sCountFormat = "0.000";
        ActiveSession().sMoneyFormat = "#,##0.00";
    }
    void cleanup() { FAcc.reset(); }

    void readOnlyWholeRows() {
        auto g = Grid();
        QTableView *v = g->View();
        QCOMPARE(v->editTriggers(), QAbstractItemView::NoEditTriggers);
        QCOMPARE(v->selectionBehavior(), QAbstractItemView::SelectRows);
        QVERIFY(Header(*g)->sectionsMovable());
        QCOMPARE(g->RowCount(), 6);
        // After loading, the first row is current.
        QCOMPARE(g->CurrentRow(), 0);
        QSignalSpy changed(g.get(), &TDBGrid::CurrentRowChanged);
        g->SetCurrentRow(2);
        QCOMPARE(g->CurrentRow(), 2);
        // One change of row gives exactly one CurrentRowChanged signal.
        QCOMPARE(changed.size(), 1);
        // Field lookup ignores case: "spcode" finds SpCode.
        QCOMPARE(g->CurrentValue("spcode").toString(), QStringLiteral("T03"));
        QVERIFY(v->selectionModel()->isRowSelected(2, {}));
    }

    // A page that changes its statement: titles, kinds and hidden columns follow the field names,
    // nothing sticks to a column number.
    void newStatementKeepsAppearanceByField() {
        auto g = Grid();
        // Before the new statement, SpKg is hidden, the grid is sorted by SpPrice and SpCode is
        // widened to 150.
        g->SetColumnHidden("SpKg", true);
        g->SortByColumn(3);
        Header(*g)->resizeSection(0, 150);
        g->SetSource(Goods("SELECT SpKg, SpPrice, SpName, SpCode, SpNote FROM ZlSpInfo"));
        // The titles follow field names into the new column order. SpNote has no title and shows
        // its field name. SpKg stays hidden, so it is absent from the titles.
        QCOMPARE(g->VisibleTitles(), QStringList({"进价", "商品名称", "商品编号", "SpNote"}));
        QCOMPARE(g->ColumnKind("SpPrice"), TDBGrid::Price);
        QCOMPARE(g->ColumnKind("SpNote"), TDBGrid::Text);
        // Column 3 is now SpCode. Its width of 150 was not carried over, and it is back at the
        // default 100.
        QCOMPARE(Header(*g)->sectionSize(3), 100);
        QCOMPARE(Header(*g)->sortIndicatorSection(), -1);       // a new source starts in its own order
        QCOMPARE(g->DisplayText(1, 1), QStringLiteral("3.00")); // after T04 without a price
    }

    void defaultWidthWithoutLayoutFile() {
        // Without any layout, every column is 100 wide.
        auto g = Grid();
        for (int c = 0; c < Header(*g)->count(); ++c)
            QCOMPARE(Header(*g)->sectionSize(c), 100);
        Header(*g)->resizeSection(1, 150);
        g->RestoreLayout(FDir.filePath("missing.db"));
        // Restoring from a file that does not exist resets widths to the default rather than
        // keeping 150. A file that exists but is broken leaves the grid as it is, as the
        // broken-file test shows.
        QCOMPARE(Header(*g)->sectionSize(1), 100);
    }

    void layoutSavedAndRestored() {
        const QString file = FDir.filePath("TfrmZlSp.db");
        TColumnState saved;
        {
            auto g = Grid();
            QHeaderView *h = Header(*g);
            // Moves SpName, logical column 1, to the front.
            h->moveSection(h->visualIndex(1), 0); // SpName first
            h->resizeSection(3, 160);
            g->SetColumnHidden("SpKg", true);
            // The state is captured before saving, and the block then destroys the grid, so the
            // restore below uses a brand new grid.
            saved = State(*g);
            g->SaveLayout(file);
        }
        TIniFile ini(file);
        QVERIFY(ini.SectionExists("DBGridParams"));
        // The layout is an ini file with a DBGridParams section. Col1 describes the first shown
        // column, SpName after the move, at width 100.
        QCOMPARE(ini.ReadString("DBGridParams", "Col1", ""), QStringLiteral("100,0,SpName"));
        auto g = Grid();
        // A fresh grid differs from the saved state, so the restore has work to do.
        QVERIFY(!(State(*g) == saved));
        g->RestoreLayout(file);
        QCOMPARE(State(*g).Order, saved.Order);
        QCOMPARE(State(*g).Widths, saved.Widths);
        QCOMPARE(State(*g).Hidden, saved.Hidden);
        QCOMPARE(Header(*g)->sectionSize(3), 160);
        // VisibleTitles leaves out the hidden SpKg, and InputDate shows its field name.
        QCOMPARE(g->VisibleTitles(), QStringList({"商品名称", "商品编号", "进价", "数量", "InputDate"}));
        // The same file over a statement with fewer columns: those it knows are placed.
        TDBGrid other;
        // This grid is neither sized nor shown, yet the layout still applies.
        other.SetSource(Goods("SELECT SpPrice, SpName FROM ZlSpInfo"));
        other.RestoreLayout(file);
        // The file's entries for SpCode, SpKg and others are skipped. The two known columns take
        // the file's order, with SpName before SpPrice.
        QCOMPARE(State(other).Order, QStringList({"SpName", "SpPrice"}));
        // Logical column 0 is SpPrice in this statement, and it gets the 160 saved for it.
        QCOMPARE(Header(other)->sectionSize(0), 160);
    }

    void brokenLayoutFileLeavesGridUnchanged_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::newRow("garbage") << QByteArray("\x01\x02 not an ini file");
        // One width is not a number, while Col1 itself is valid.
        QTest::newRow("bad width") << QByteArray(
            "[DBGridParams]\nCount=2\nCol1=10,0,SpKg\nCol2=wide,0,SpName\n");
        // Count announces three columns but only one is present.
        QTest::newRow("count too high") << QByteArray("[DBGridParams]\nCount=3\nCol1=10,0,SpKg\n");
    }
    void brokenLayoutFileLeavesGridUnchanged() {
        QFETCH(QByteArray, content);
        QFile f(FDir.filePath("broken.db"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(content);
        f.close();
        auto g = Grid();
        // The width of 133 must survive, so the file is rejected as a whole: not even the valid
        // Col1 entry for SpKg is applied.
        Header(*g)->resizeSection(2, 133);
        const TColumnState before = State(*g);
        g->RestoreLayout(f.fileName());
        QVERIFY(State(*g) == before);
    }

    void noLayoutWhileClosed() {
        // A grid without a source: both layout calls do nothing, no file is written, and the
        // export fails.
        TDBGrid g;
        g.RestoreLayout(FDir.filePath("x.db"));
        g.SaveLayout(FDir.filePath("x.db"));
        QVERIFY(!QFile::exists(FDir.filePath("x.db")));
        QVERIFY(!g.ExportTo(FDir.filePath("x.xls"), "x"));
    }

    void footerTexts() {
        auto g = Grid();
        // The footer stays hidden until sums are requested.
        QVERIFY(g->Footer()->isHidden());
        // The list mixes a title (进价), a field name in other case (SPCOUNT) and a name that
        // matches nothing, which is ignored.
        DBGridEhSum(g.get(), "进价,SPCOUNT,nothing");
        QVERIFY(g->Footer()->isVisible());
        QCOMPARE(g->FooterText(0), QStringLiteral("合计"));
        // Columns without a sum show no text.
        QCOMPARE(g->FooterText(1), QString());
        QCOMPARE(g->FooterText(3), QStringLiteral("25.12")); // 25.125 with the price pattern, half to even
        // 1.5+2+3+4+5+6 = 21.5, shown with the count pattern 0.000.
        QCOMPARE(g->FooterText(4), QStringLiteral("21.500"));
        // "合计" goes with the first column shown.
        Header(*g)->moveSection(Header(*g)->visualIndex(2), 0);
        QCOMPARE(g->FooterText(2), QStringLiteral("合计"));
        QCOMPARE(g->FooterText(0), QString());
        // With SpKg hidden, SpCode is the first shown column again and takes the label back.
        g->SetColumnHidden("SpKg", true);
        QCOMPARE(g->FooterText(0), QStringLiteral("合计"));
        // A new condition brings new sums; the kind decides the pattern.
        g->Source()->SetWhere(" WHERE SpPrice=5");
        g->Reload();
        // Only T01 and T03 have price 5, so the sum is 10, shown with the price pattern.
        QCOMPARE(g->FooterText(3), QStringLiteral("10.00"));
        ActiveSession().sMoneyFormat = "0.0000";
        // Changing the kind to Money reformats the existing sum with the money pattern, without a
        // reload.
        g->SetColumnKind("SpPrice", TDBGrid::Money);
        QCOMPARE(g->FooterText(3), QStringLiteral("10.0000"));
    }

    // A screen reader finds the painted footer under the grid and reads its sums from the
    // description; a right click opens the grid's menu, which is then found under the grid too
    // (a popup is otherwise nobody's child in the tree).
    void footerAndMenuAreInTheAccessibilityTree() {
        auto g = Grid();
        // Sums are requested by column title.
        g->SetFooterSums("进价,数量");
        // The menu is created without a parent. Once it opens, its parent is the grid, as checked
        // below.
        auto *menu = new QMenu;
        menu->addAction(QStringLiteral("刷新"));
        g->SetContextMenu(menu);
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        QAccessibleInterface *grid = QAccessible::queryAccessibleInterface(g.get());
        QAccessibleInterface *footer = QAccessible::queryAccessibleInterface(g->Footer());
        QVERIFY(grid && footer);
        // The footer's accessible parent is the grid, and the grid lists the footer among its
        // children.
        QCOMPARE(footer->parent(), grid);
        QVERIFY(grid->indexOfChild(footer) >= 0);
        QCOMPARE(grid->child(grid->indexOfChild(footer)), footer);
        QCOMPARE(footer->text(QAccessible::Name), QStringLiteral("合计"));
        // The description starts with the label and continues with title and value pairs separated
        // by full-width semicolons.
        QCOMPARE(footer->text(QAccessible::Description), QStringLiteral("合计；进价：25.12；数量：21.500"));
        g->Source()->SetWhere(" WHERE SpPrice=5");
        g->Reload();
        // The description follows a reload. With the filter, the price sum is 5+5 and the count
        // sum is 1.5+3.
        QCOMPARE(footer->text(QAccessible::Description), QStringLiteral("合计；进价：10.00；数量：4.500"));

        // The child count before the menu opens, the baseline for the checks below.
        const int closed = grid->childCount();
        // A right click on the rows, through the window as the desktop delivers it.
        QWidget *rows = g->View()->viewport();
        // The press goes to the window handle at the window coordinates of point (20,5) in the
        // rows, so it arrives through the normal event path.
        QTest::mouseClick(g->window()->windowHandle(), Qt::RightButton, {},
                          rows->mapTo(g->window(), QPoint(20, 5)));
        QTRY_VERIFY(menu->isVisible());
        QAccessibleInterface *popup = QAccessible::queryAccessibleInterface(menu);
        QCOMPARE(popup->role(), QAccessible::PopupMenu);
        QCOMPARE(menu->parent(), g.get());
        // The open menu adds exactly one child to the grid. Closing it with Escape takes that
        // child away again.
        QCOMPARE(grid->childCount(), closed + 1);
        QCOMPARE(grid->child(grid->indexOfChild(popup)), popup);
        QCOMPARE(popup->text(QAccessible::Name), QStringLiteral("快捷菜单"));
        QTest::keyClick(menu, Qt::Key_Escape);
        QTRY_VERIFY(!menu->isVisible());
        QCOMPARE(grid->childCount(), closed);
    }

    void footerCellsFollowTheColumns() {
        auto g = Grid();
        g->SetFooterSums("进价");
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        QHeaderView *h = Header(*g);
        // For each shown logical column, the footer cell must start where its title starts, mapped
        // into grid coordinates, and have the same width. It must also sit directly below the rows
        // and end above the scroll bar when the bar is showing.
        auto check = [&] {
            for (int c = 0; c < h->count(); ++c) {
                if (h->isSectionHidden(c))
                    continue;
                const QRect cell = g->FooterCellRect(c);
                const QPoint titleAt =
                    h->viewport()->mapTo(g.get(), QPoint(h->sectionViewportPosition(c), 0));
                if (cell.left() != titleAt.x() || cell.width() != h->sectionSize(c))
                    return false;
                // Right under the rows, above the horizontal scroll bar.
                const QWidget *rows = g->View()->viewport();
                if (cell.top() != rows->mapTo(g.get(), QPoint(0, rows->height())).y())
                    return false;
                const QScrollBar *bar = g->View()->horizontalScrollBar();
                if (bar->isVisible() && cell.bottom() >= bar->mapTo(g.get(), QPoint(0, 0)).y())
                    return false;
            }
            return true;
        };
        QVERIFY(check());
        h->resizeSection(0, 170);
        QVERIFY(check());
        // Visual position 3, SpPrice, moves to the front.
        h->moveSection(3, 0);
        QVERIFY(check());
        g->View()->horizontalScrollBar()->setValue(g->View()->horizontalScrollBar()->maximum());
        QVERIFY(g->View()->horizontalScrollBar()->value() > 0);
        QVERIFY(check());
        // SpPrice is now the first shown column. Scrolled fully right, its footer cell starts at a
        // negative x.
        QVERIFY(g->FooterCellRect(3).left() < 0); // the first column, scrolled off to the left
    }

    // A list that counts on demand (the pickers) shows its first page at once; paging down
    // past it reads on, and Ctrl+End reaches the true last row.
    void rowsCountedOnDemand() {
        {
            // Adds W000 to W299, 300 rows, to the six goods, which makes 306 in all. The block
            // ends the statement before the grid opens.
            TQuery q(FAcc->Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, '扳手')");
            for (int i = 0; i < 300; ++i)
                q.Bind("c", QStringLiteral("W%1").arg(i, 3, 10, QLatin1Char('0'))).Exec();
        }
        auto source = Goods();
        source->SetCountOnDemand(true);
        auto g = std::make_unique<TDBGrid>();
        g->SetSource(source);
        g->resize(480, 300);
        g->show();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        // At first only one screen's worth of rows is counted.
        QCOMPARE(g->RowCount(), TGridSource::ScreenRows);
        g->View()->setFocus();
        for (int i = 0; i < 12; ++i)
            QTest::keyClick(g->View(), Qt::Key_PageDown);
        QVERIFY(g->RowCount() > TGridSource::ScreenRows);
        QVERIFY(g->CurrentRow() >= TGridSource::ScreenRows);
        QTest::keyClick(g->View(), Qt::Key_End, Qt::ControlModifier);
        // Ctrl+End loads the remaining rows. The last row in table order is W299, the last one
        // inserted.
        QCOMPARE(g->RowCount(), 306);
        QCOMPARE(g->CurrentRow(), 305);
        QCOMPARE(g->CurrentValue("SpCode").toString(), QStringLiteral("W299"));
    }

    void sortByTitleClicks() {
        auto g = Grid();
        QVERIFY(QTest::qWaitForWindowExposed(g.get()));
        QHeaderView *h = Header(*g);
        // No marker at first, and the rows are in insertion order.
        QCOMPARE(h->sortIndicatorSection(), -1);
        QCOMPARE(Codes(*g), QStringList({"T01", "T02", "T03", "T04", "T05", "T06"}));
        ClickTitle(*g, 3);
        QCOMPARE(h->sortIndicatorSection(), 3);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        // In ascending order the null price comes first. Tied prices keep their load order: T02
        // before T05 at 3, and T01 before T03 at 5.
        QCOMPARE(Codes(*g), QStringList({"T04", "T02", "T05", "T01", "T03", "T06"}));
        g->SetCurrentRow(4);
        ClickTitle(*g, 3);
        QCOMPARE(h->sortIndicatorSection(), 3);
        QCOMPARE(h->sortIndicatorOrder(), Qt::DescendingOrder);
        // The descending order reverses the price groups but not the ties, so T01 still precedes
        // T03. Re-sorting moves the current row from 4 back to 0.
        QCOMPARE(Codes(*g), QStringList({"T06", "T01", "T03", "T02", "T05", "T04"}));
        QCOMPARE(g->CurrentRow(), 0);
        ClickTitle(*g, 3);
        // A third click on the same title switches back to ascending.
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        // Another column starts at ascending and takes the marker.
        ClickTitle(*g, 4);
        QCOMPARE(h->sortIndicatorSection(), 4);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        ClickTitle(*g, 1);
        QCOMPARE(h->sortIndicatorSection(), 1);
        QCOMPARE(h->sortIndicatorOrder(), Qt::AscendingOrder);
        // The source reports the sort by field name.
        QCOMPARE(g->Source()->OrderColumn(), QStringLiteral("SpName"));
        // The sort and the layout survive a new condition.
        h->resizeSection(2, 77);
        g->Source()->SetWhere(" WHERE SpPrice IS NOT NULL");
        g->Reload();
        // Filtering out T04 leaves five rows. The sort marker and the width of 77 survive the
        // reload, whereas a new statement clears the sort.
        QCOMPARE(h->sortIndicatorSection(), 1);
        QCOMPARE(h->sectionSize(2), 77);
        QCOMPARE(g->RowCount(), 5);
    }

    void formatsByKind_data() {
        // The kind is stored as an int in the data rows and cast back with TGridColKind.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("price"); // T06's price 9.125
        QTest::addColumn<bool>("number");
        // 9.125 at two decimals rounds half to even, giving 9.12. Money #,##0.00 gives the same.
        // Integer gives 9, and Text shows the raw value, left aligned.
        QTest::newRow("price 0.00, half to even") << int(TDBGrid::Price) << "9.12" << true;
        QTest::newRow("count 0.000") << int(TDBGrid::Count) << "9.125" << true;
        QTest::newRow("money #,##0.00") << int(TDBGrid::Money) << "9.12" << true;
        QTest::newRow("integer") << int(TDBGrid::Integer) << "9" << true;
        QTest::newRow("text") << int(TDBGrid::Text) << "9.125" << false;
    }
    void formatsByKind() {
        QFETCH(int, kind);
        QFETCH(QString, price);
        QFETCH(bool, number);
        auto g = Grid();
        g->SetColumnKind("SpPrice", TGridColKind(kind));
        QCOMPARE(g->ColumnKind("spprice"), TGridColKind(kind));
        // Row 5 is T06 in load order, and column 3 is SpPrice.
        QCOMPARE(g->DisplayText(5, 3), price);
        const QModelIndex cell = g->View()->model()->index(5, 3);
        QCOMPARE(cell.data().toString(), price);
        // The model's display role matches DisplayText. Only numeric kinds are right aligned.
        QCOMPARE(bool(cell.data(Qt::TextAlignmentRole).toInt() & Qt::AlignRight), number);
    }

    void datesWithoutAKind() {
        auto g = Grid();
        // The schema's date columns show as dates, with the time only when there is one.
        QCOMPARE(g->ColumnKind("InputDate"), TDBGrid::DateTime);
        // InputDate has no kind set by the page, yet it is a DateTime column. A value at midnight
        // shows as a date only.
        QCOMPARE(g->DisplayText(0, 5), QStringLiteral("2024-03-01"));
        QCOMPARE(g->DisplayText(1, 5), QStringLiteral("2024-03-02 09:30:00"));
        g->SetColumnKind("InputDate", TDBGrid::Date);
        QCOMPARE(g->DisplayText(1, 5), QStringLiteral("2024-03-02"));
        // SpKg, a text column, shows its value unchanged.
        QCOMPARE(g->DisplayText(0, 2), QStringLiteral("x"));
    }

    void oddRowsTinted() {
        auto g = Grid();
        QAbstractItemModel *m = g->View()->model();
        // Rows 0 and 2, the first and third rows, are tinted in every column. Row 1 has no
        // background at all.
        QCOMPARE(m->index(0, 1).data(Qt::BackgroundRole).value<QColor>(), QColor(246, 246, 246));
        QVERIFY(!m->index(1, 1).data(Qt::BackgroundRole).isValid());
        QCOMPARE(m->index(2, 4).data(Qt::BackgroundRole).value<QColor>(), QColor(246, 246, 246));
        g->SetOddRowTint(false);
        // Turning the tint off changes the model's data at once.
        QVERIFY(!m->index(0, 1).data(Qt::BackgroundRole).isValid());
    }

    void fitColumns() {
        auto g = Grid();
        g->SetColumnHidden("SpKg", true);
        FitGridColumns(g.get());
        const QFontMetrics fm = g->View()->fontMetrics();
        // Widths are counted in characters times perChar, plus two characters of padding. A CJK
        // character counts as two, so 商品编号 counts as 8.
        const int perChar = qMax(fm.averageCharWidth(), fm.horizontalAdvance(QLatin1Char('0')));
        QHeaderView *h = Header(*g);
        QCOMPARE(h->sectionSize(0), (8 + 2) * perChar);  // the title 商品编号 outweighs T01
        QCOMPARE(h->sectionSize(1), (10 + 2) * perChar); // 十字螺丝刀, 充电式电钻
        // "1.500" has 5 characters, which is wider than the title 数量 at 4.
        QCOMPARE(h->sectionSize(4), (5 + 2) * perChar);  // "1.500" over the title 数量
        QCOMPARE(h->sectionSize(2), 0);                  // hidden stays hidden
        QCOMPARE(h->sectionSize(3), (4 + 2) * perChar);  // prices like "5.00", as wide as the title 进价
        // A footer total wider than every price widens its column: "25.1250" over "9.1250".
        ActiveSession().sPriceFormat = "0.0000";
        g->SetFooterSums("进价");
        FitGridColumns(g.get());
        // With the pattern 0.0000, the total "25.1250" has 7 characters, so the width is
        // (7+2)*perChar.
        QCOMPARE(h->sectionSize(3), (7 + 2) * perChar);
    }

    void exportFullAndEmpty() {
        auto g = Grid();
        g->SetColumnHidden("SpKg", true);
        g->SetColumnHidden("InputDate", true);
        Header(*g)->moveSection(Header(*g)->visualIndex(3), 0); // price first
        // The first call sorts by SpCode ascending, and the second switches it to descending.
        g->SortByColumn(0);                                     // by code
        g->SortByColumn(0);                                     // descending
        const QString file = FDir.filePath("商品.xls");
        QVERIFY(g->ExportTo(file, QStringLiteral("商品资料管理")));
        const auto sheets = ReadXls(file);
        QCOMPARE(sheets.size(), 1);
        const QList<QVariantList> &cells = sheets[0];
        // A title row plus six goods. Hidden columns are left out, and the remaining columns
        // follow the shown order.
        QCOMPARE(cells.size(), 7);
        QCOMPARE(cells[0], QVariantList({"进价", "商品编号", "商品名称", "数量"}));
        // The price is written as the number 9.12, rounded by the price pattern. The count 6 is
        // written as a number too.
        QCOMPARE(cells[1], QVariantList({9.12, "T06", QStringLiteral("角磨机"), 6.0}));
        // In descending code order T04 is the third data row, and its null price gives an empty
        // cell.
        QCOMPARE(cells[3], QVariantList({QVariant(), "T04", QStringLiteral("钢卷尺"), 4.0}));
        QCOMPARE(cells[6], QVariantList({5.0, "T01", QStringLiteral("钢丝钳"), 1.5}));

        // An empty list: the titles only. GridToXls adds the ending.
        g->Source()->SetWhere(" WHERE 1=0");
        g->Reload();
        // The name has no extension, so GridToXls writes empty.xls.
        QVERIFY(GridToXls(g.get(), FDir.filePath("empty")));
        const auto empty = ReadXls(FDir.filePath("empty.xls"));
        QCOMPARE(empty.size(), 1);
        QCOMPARE(empty[0], QList<QVariantList>({{"进价", "商品编号", "商品名称", "数量"}}));
        // Export into a folder that does not exist returns false.
        QVERIFY(!g->ExportTo(FDir.filePath("no/folder/x.xls"), "x"));
    }
};

QTEST_MAIN(TestDBGrid)
#include "tst_DBGrid.moc"
