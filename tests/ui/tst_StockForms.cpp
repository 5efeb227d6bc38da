// The stock view and the stock warning as the user meets them: the view's class tree, warehouse
// box, search bar, red highlight and recount; the warning from the menu, at start-up, and its
// export.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "datastore/TMessages.h"
#include "datastore/TGlobals.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "stock/TfrmShowStockWarning.h"
#include "stock/TfrmViewStock.h"
#include "stock/TStockLedger.h"
#include "stock/TStockView.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTableView>
#include <QToolButton>
#include <QTreeWidget>
#include <QDir>
#include <QFileInfo>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

// Declared here rather than taken from a header. initTestCase calls it once, and the tests then
// run the names "mmStockWarning", "StockWarningOnStart" and "mmViewStock" through the
// TFormRegistry singleton.
void RegisterStockForms();

using namespace TUiTest;

// Each test gets a fresh sqlite account from init, which cleanup drops again. FMsgs lives for the
// whole run and records every message box. Its Shown log and scripted Answers are emptied in init,
// so each test counts only what it shows itself.
class TestStockForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    // Owned here and reset in cleanup, so every test gets its own database and program folder.
    std::unique_ptr<TTestAccount> FAcc;


private slots:
    // Runs once before all tests. Messages go to FMsgs for the whole run, and the stock forms are
    // registered once in the shared registry.
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterStockForms();
    }
    // Order matters here. The account must be Ok before SignInAdmin creates its GridDB folder and
    // sets the session user. The log is then cleared, so nothing shown during set-up reaches a
    // test's comparison.
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        SignInAdmin(*FAcc);
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
    }
    void cleanup() { FAcc.reset(); }

    // With no stock rows, the menu entry shows a warning text instead of the dialog, and the
    // start-up entry shows nothing. The zero-delay timer runs on the next event-loop turn. If a
    // modal warning dialog did open inside Run, the timer would mark it and reject it, so the test
    // fails instead of hanging. processEvents lets the timer fire if Run returned without a loop
    // of its own.
    void nothingToWarnOf() {
        QVERIFY(TFormRegistry::Instance().Run("mmStockWarning"));
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"warning:当前还没有货品库存上下限报警。"});
        FMsgs.Shown.clear();
        bool shown = false;
        QTimer::singleShot(0, [&] {
            if (auto *d = qobject_cast<TfrmShowStockWarning *>(QApplication::activeModalWidget())) {
                shown = true;
                d->reject();
            }
        });
        QVERIFY(TFormRegistry::Instance().Run("StockWarningOnStart"));
        QApplication::processEvents();
        QVERIFY(!shown);
        QVERIFY(FMsgs.KindsAndTexts().isEmpty());
    }

    void warningListsAndExports() {
        // One goods row, G1, with SpLow 10 and a count of 3 in warehouse 1. Each entry below is
        // expected to list exactly that one row.
        for (const char *sql : {"INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpLow, SpHi) VALUES ('G1', '锤', 0, 10, 0)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'G1', 3)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), sql);
        QTemporaryDir out;
        const QString file = out.filePath("库存警报");
        // Both hooks are returned by reference and replaced for the rest of the run. The save
        // choice is the fixed path without an extension; the test later expects that path plus
        // ".xls". OpenFile does nothing, so no file is launched.
        TfrmShowStockWarning::AskFile() = [&](QWidget *) { return TfrmBaseManager::TSaveChoice{file, false}; };
        TfrmShowStockWarning::OpenFile() = [](const QString &) {};
        for (const char *entry : {"mmStockWarning", "StockWarningOnStart"}) {
            int rows = -1;
            WhenModal<TfrmShowStockWarning>([&](TfrmShowStockWarning *d) {
                QCOMPARE(d->windowTitle(), QString("库存警报"));
                rows = d->Grid()->RowCount();
                if (QString(entry) == "mmStockWarning") {
                    FMsgs.Answers = {false};
                    QVERIFY(Press(d->findChild<QPushButton *>("btnExcel")));
                }
                QVERIFY(Press(d->findChild<QPushButton *>("btnClose")));
            });
            QVERIFY(TFormRegistry::Instance().Run(entry));
            QVERIFY2(rows == 1, qPrintable(FMsgs.KindsAndTexts().join("|")));
        }
        QVERIFY(QFileInfo::exists(file + ".xls"));
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"ask:文件已经成功导出，是否现在打开该文件？"});
        // The layout is kept for the next opening.
        QVERIFY(QFileInfo::exists(FAcc->AppPath() + "GridDB/TfrmShowStockWarning.db"));
    }

    // Seeds class 7 under class 5, and two warehouses. G1 (class 7) has a count of 4 in warehouse
    // 1 and 12 in warehouse 2; G2 (class 0) has 1.5 in warehouse 2. The rows come in that order:
    // 4, 12, 1.5. The total is 4 + 12 + 1.5 = 17.5, which is the footer sum expected at the root.
    void stockView() {
        for (const char *sql : {"INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (5, 0, '五金')",
                                "INSERT INTO ZlSpClass (MainID, ParentID, ClassName) VALUES (7, 5, '工具')",
                                "INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')",
                                "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')",
                                "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G1', '羊角锤', 7)",
                                "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID) VALUES ('G2', 'O''Brien', 0)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount) VALUES (1, 'G1', '羊角锤', 4)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount) VALUES (2, 'G1', '羊角锤', 12)",
                                "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount) VALUES (2, 'G2', 'O''Brien', 1.5)",
                                "UPDATE ZlSpInfo SET SpDw='把' WHERE SpCode='G1'",
                                "UPDATE StockInfo SET SpDW='把' WHERE SpCode='G1'",
                                "INSERT INTO ZlSpUnit (SpCode, UnitName, UnitRate) VALUES ('G1', '盒', 5)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), sql);
        // Set before the page is created, so counts and the footer show one decimal: "17.5".
        ActiveSession().sCountFormat = "0.0";
        // The page is owned here. qobject_cast gives null if the registry built some other type,
        // and the QVERIFY below catches that.
        std::unique_ptr<TfrmViewStock> page(qobject_cast<TfrmViewStock *>(TFormRegistry::Instance().CreatePage("mmViewStock")));
        QVERIFY(page);
        page->resize(1100, 600);
        page->show();
        QCOMPARE(page->windowTitle(), QString("查看商品库存"));
        TDBGrid *grid = page->Grid();
        // The root is selected: every row, the footer sums the counts.
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(grid->FooterText(grid->Source()->FieldIndex("SpCount")), QString("17.5"));
        QCOMPARE(grid->VisibleTitles().first(), QString("仓库名称"));
        QVERIFY(Child<QToolButton>(page.get(), "btnView")->isHidden());
        // Beside the count, the count in the goods' boxes.
        QVERIFY(grid->VisibleTitles().contains("多单位数量"));
        // Only G1 has a second unit, 盒 at rate 5. Its 12 把 becomes 2盒2把 (12 = 2×5 + 2). Row 0, a
        // G1 row with count 4, is expected to show an empty cell.
        QStringList inUnits;
        for (int row = 0; row < grid->RowCount(); ++row)
            inUnits << grid->DisplayText(row, grid->Source()->FieldIndex("UnitCount"));
        QCOMPARE(inUnits, QStringList({"", "2盒2把", ""}));

        // A class lists itself and the classes below it.
        QTreeWidget *tree = page->ClassTree();
        QTreeWidgetItem *hardware = tree->topLevelItem(0)->child(0);
        QCOMPARE(hardware->text(0).contains("五金"), true);
        // 五金 is class 5 and covers class 7 below it. Both G1 rows stay and G2 (class 0) drops out,
        // leaving 2 rows.
        QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(hardware).center());
        QCOMPARE(grid->RowCount(), 2);

        // A warehouse.
        auto *stock = Child<QComboBox>(page.get(), "cbbStock");
        stock->setFocus();
        QTest::keyClick(stock, Qt::Key_Down); // the list is filled when it first drops down
        stock->showPopup();
        stock->hidePopup();
        QCOMPARE(stock->count(), 2);
        QTest::keyClick(stock, Qt::Key_Down);
        QTest::keyClick(stock, Qt::Key_Down);
        // The entries read as "ID)name". Choosing warehouse 2 alone leaves both G1 rows in place;
        // the warehouse only takes effect with the search below.
        QCOMPARE(stock->currentText(), QString("2)二号仓库"));
        QCOMPARE(grid->RowCount(), 2);

        // A key without a field is refused; a quote in the key is a letter; the warehouse applies.
        auto *key = Child<QLineEdit>(page.get(), "edtKey");
        // The apostrophe is typed as a plain character. The first search is refused because no
        // field is chosen yet. Return in the key box then searches 商品名称 for "O'B" in warehouse 2
        // under 五金, which matches only G2.
        Type(key, "O'B");
        QVERIFY(Press(Child<QPushButton>(page.get(), "btnSearch")));
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"warning:请选择查询字段。"});
        auto *field = Child<QComboBox>(page.get(), "cbbField");
        field->setFocus();
        QTest::keyClick(field, Qt::Key_Down);
        QTest::keyClick(field, Qt::Key_Down);
        QCOMPARE(field->currentText(), QString("商品名称"));
        QTest::keyClick(key, Qt::Key_Return);
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(grid->Value(0, "SpCode").toString(), QString("G2"));

        // The red highlight: rows below the number, while the box is ticked.
        QVERIFY(Press(Child<QToolButton>(page.get(), "btnRefresh")));
        QCOMPARE(grid->RowCount(), 3);
        auto colourOf = [&](int row) {
            return grid->View()->model()->data(grid->View()->model()->index(row, 0), Qt::ForegroundRole).value<QColor>();
        };
        auto *count = Child<QLineEdit>(page.get(), "edtCount");
        // The minus sign and the letter are dropped as they are typed, so only "5" remains.
        Type(count, "-5x");
        QCOMPARE(count->text(), QString("5")); // digits and the point only
        // Row 0 has a count of 4, below 5, but it has no colour until the box is ticked.
        QVERIFY(!colourOf(0).isValid());
        QVERIFY(Press(Child<QCheckBox>(page.get(), "btnCheckCount")));
        QList<bool> red;
        for (int r = 0; r < 3; ++r)
            red << (colourOf(r) == QColor(Qt::red));
        QCOMPARE(red, (QList<bool>{true, false, true})); // 4 and 1.5 are below 5, 12 is not
        // With the box still ticked, the threshold follows the edit. At 2, row 0's count of 4 is
        // no longer red.
        count->clear();
        Type(count, "2");
        QCOMPARE(colourOf(0) == QColor(Qt::red), false);

        // 核算库存 asks, recounts from the audited bills (none here), and says so.
        FMsgs.Shown.clear();
        // The scripted "yes" accepts the recount question. With no audited bills, every StockInfo
        // count ends at 0, so the sum is 0.0.
        FMsgs.Answers = {true};
        QVERIFY(Press(Child<QToolButton>(page.get(), "btnReCount")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:" + TStockLedger::RecountAsk, "info:" + TStockLedger::RecountDone}));
        QCOMPARE(FAcc->Scalar("SELECT SUM(SpCount) FROM StockInfo").toDouble(), 0.0);
        page->close();
    }
};

QTEST_MAIN(TestStockForms)
#include "tst_StockForms.moc"
