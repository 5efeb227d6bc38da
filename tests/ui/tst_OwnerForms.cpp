// The owner's pages as a user reaches them: each from its menu entry, found by the captions of
// the heading, the sub-menu and the entry, and from its link on the home page; the page opens in
// its tab with its own columns.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"
#include "shell/TfrmUI.h"

#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>

class TestOwnerForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

    static QMenu *SubMenu(QMenu *menu, const QString &caption) {
        QAction *a = TUiTest::MenuEntry(menu, caption);
        return a ? a->menu() : nullptr;
    }

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterAllForms();
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUiTest::SignInAdmin(*FAcc);
        TUiTest::InstallHomePages(*FAcc);
        FMsgs.Shown.clear();
    }
    void cleanup() { FAcc.reset(); }

    void pagesOpenFromMenuAndHomePage_data() {
        QTest::addColumn<QStringList>("path"); // heading, [sub-menu,] entry
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("column");
        const QString reports = QStringLiteral("【报表中心】"), gross = QStringLiteral("毛利分析");
        QTest::newRow("by goods") << QStringList{reports, gross, "按货品毛利分析"} << "$mlsp$" << "按货品毛利分析" << "毛利率%";
        QTest::newRow("by customer") << QStringList{reports, gross, "按客户毛利分析"} << "$mlkh$" << "按客户毛利分析" << "客户名称";
        QTest::newRow("by salesperson") << QStringList{reports, gross, "按经手人毛利分析"} << "$mlman$" << "按经手人毛利分析" << "经手人";
        QTest::newRow("by month") << QStringList{reports, gross, "按月份毛利分析"} << "$mlmonth$" << "按月份毛利分析" << "月份";
        QTest::newRow("stock value by warehouse") << QStringList{"【仓库管理】", "库存金额汇总(按仓库)"} << "$stockmoneyck$"
                                                  << "库存金额汇总(按仓库)" << "库存金额";
        QTest::newRow("stock value by class") << QStringList{"【仓库管理】", "库存金额汇总(按货品分类)"} << "$stockmoneyclass$"
                                              << "库存金额汇总(按货品分类)" << "含下级金额";
    }
    void pagesOpenFromMenuAndHomePage() {
        QFETCH(QStringList, path);
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, column);
        TfrmMain main;
        main.show();
        QMenu *menu = nullptr;
        for (QAction *heading : main.menuBar()->actions())
            if (heading->text() == path.first())
                menu = heading->menu();
        QVERIFY(menu);
        for (int i = 1; i + 1 < path.size(); ++i)
            QVERIFY(menu = SubMenu(menu, path[i]));
        QVERIFY(TUiTest::Choose(menu, path.last()));
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->tabText(1), title);
        QVERIFY2(FMsgs.Shown.isEmpty(), qPrintable(FMsgs.LastText())); // the first run worked
        auto *grid = main.ActivePage()->findChild<TDBGrid *>();
        QVERIFY(grid);
        const QStringList titles = grid->VisibleTitles();
        QVERIFY2(titles.contains(column), qPrintable(titles.join(' ')));

        main.CloseAllPages();
        QVERIFY(main.ActivePage() == main.HomePage());
        QVERIFY(TUiTest::ClickLink(main.HomePage()->Browser(), link));
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->tabText(1), title);
    }

    // The stock view's footer as the user sees it: counts of different units are not added, the
    // value always is; a warehouse whose rows share a unit sums its count.
    void stockViewFooterSumsTheValue() {
        for (const char *sql :
             {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '一号仓')", "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓')",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, ClassID) VALUES ('G1', '扳手', '把', 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, ClassID) VALUES ('G2', '电线', '卷', 0)",
              // G1 costs 88 / 16 = 5.5 over both warehouses, G2 100.01.
              "INSERT INTO StockInfo (StockID, SpCode, SpName, SpDW, SpCount, SpCosQty, SpMoney) VALUES (1, 'G1', '扳手', "
              "'把', 4, 6, 30)",
              "INSERT INTO StockInfo (StockID, SpCode, SpName, SpDW, SpCount, SpCosQty, SpMoney) VALUES (2, 'G1', '扳手', "
              "'把', 12, 10, 58)",
              "INSERT INTO StockInfo (StockID, SpCode, SpName, SpDW, SpCount, SpCosQty, SpMoney) VALUES (2, 'G2', '电线', "
              "'卷', 2, 2, 200.02)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), QString::fromUtf8(sql));
        TfrmMain main;
        main.show();
        QMenu *menu = nullptr;
        for (QAction *heading : main.menuBar()->actions())
            if (heading->text() == QStringLiteral("【仓库管理】"))
                menu = heading->menu();
        QVERIFY(menu);
        QVERIFY(TUiTest::Choose(menu, QStringLiteral("查看商品库存")));
        QCOMPARE(main.Tabs()->tabText(1), QStringLiteral("查看商品库存"));
        auto *grid = main.ActivePage()->findChild<TDBGrid *>();
        QVERIFY(grid);
        QVERIFY(grid->VisibleTitles().contains(QStringLiteral("单位成本")));
        QCOMPARE(grid->RowCount(), 3);
        // 4 × 5.5 + 12 × 5.5 + 2 × 100.01; 把 and 卷 do not add up.
        QCOMPARE(grid->FooterDescription(), QStringLiteral("合计；库存金额：288.02"));
        QCOMPARE(grid->Value(0, "UnitCost").toString().toDouble(), 5.5);

        auto *stock = main.ActivePage()->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        QVERIFY(TUiTest::ChooseItem(stock, QStringLiteral("1)")));
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(grid->FooterDescription(), QStringLiteral("合计；库存数量：4；库存金额：22.00"));
        QVERIFY(TUiTest::ChooseItem(stock, QStringLiteral("2)")));
        QCOMPARE(grid->FooterDescription(), QStringLiteral("合计；库存金额：266.02"));
    }
};

QTEST_MAIN(TestOwnerForms)
#include "tst_OwnerForms.moc"
