// The owner's pages as a user reaches them: each from its menu entry, found by the captions of
// the heading, the sub-menu and the entry, and from its link on the home page; the page opens in
// its tab with its own columns.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"
#include "shell/TfrmUI.h"

#include <QAction>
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
};

QTEST_MAIN(TestOwnerForms)
#include "tst_OwnerForms.moc"
