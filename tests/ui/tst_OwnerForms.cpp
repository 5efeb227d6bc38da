// The owner's pages as a user reaches them: each from its menu entry, found by the captions of
// the heading, the sub-menu and the entry, and from its link on the home page; the page opens in
// its tab with its own columns.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TClock.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"
#include "shell/TfrmUI.h"
#include "printing/TfrmReport.h"
#include "bills/TfrmBaseBillInput.h"
#include "reports/TfrmQueryReport.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QToolButton>
#include <QMenu>
#include <QMenuBar>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>

class TestOwnerForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

    // Returns nullptr when the entry is missing or has no sub-menu, which ends the walk in
    // ChooseEntry.
    static QMenu *SubMenu(QMenu *menu, const QString &caption) {
        QAction *a = TUiTest::MenuEntry(menu, caption);
        return a ? a->menu() : nullptr;
    }
    // Chooses the entry at the end of the path of captions: heading, [sub-menu,] entry.
    static bool ChooseEntry(TfrmMain &main, const QStringList &path) {
        // The loop does not break, so if two headings share a caption the last one wins.
        QMenu *menu = nullptr;
        for (QAction *heading : main.menuBar()->actions())
            if (heading->text() == path.first())
                menu = heading->menu();
        // Walks every caption between the heading and the last one as a sub-menu. For a two-part
        // path this loop does not run and the entry is chosen straight from the heading's menu.
        // Any missing step leaves menu null and the function returns false.
        for (int i = 1; menu && i + 1 < path.size(); ++i)
            menu = SubMenu(menu, path[i]);
        return menu && TUiTest::Choose(menu, path.last());
    }

private slots:
    void initTestCase() {
        // The messages are hooked once for the whole class, not per test. init therefore only
        // clears what was shown, and any queued answers from a previous test would remain.
        SetMessages(&FMsgs);
        RegisterAllForms();
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUiTest::SignInAdmin(*FAcc);
        // Without the home pages the home browser has no links, and the second half of
        // pagesOpenFromMenuAndHomePage would fail.
        TUiTest::InstallHomePages(*FAcc);
        FMsgs.Shown.clear();
    }
    // Frees the account after each test; the messages stay hooked until the process ends.
    void cleanup() { FAcc.reset(); }

    void pagesOpenFromMenuAndHomePage_data() {
        QTest::addColumn<QStringList>("path"); // heading, [sub-menu,] entry
        QTest::addColumn<QString>("link");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("column");
        // Each row gives the menu path to the page, the home-page link that opens the same page,
        // the tab title expected for both routes, and one column title that proves the page's own
        // grid was built.
        const QString reports = QStringLiteral("【报表中心】"), gross = QStringLiteral("毛利分析");
        QTest::newRow("by goods") << QStringList{reports, gross, "按货品毛利分析"} << "$mlsp$" << "按货品毛利分析" << "毛利率%";
        QTest::newRow("by customer") << QStringList{reports, gross, "按客户毛利分析"} << "$mlkh$" << "按客户毛利分析" << "客户名称";
        QTest::newRow("by salesperson") << QStringList{reports, gross, "按经手人毛利分析"} << "$mlman$" << "按经手人毛利分析" << "经手人";
        QTest::newRow("by month") << QStringList{reports, gross, "按月份毛利分析"} << "$mlmonth$" << "按月份毛利分析" << "月份";
        QTest::newRow("stock value by warehouse") << QStringList{"【仓库管理】", "库存金额汇总(按仓库)"} << "$stockmoneyck$"
                                                  << "库存金额汇总(按仓库)" << "库存金额";
        QTest::newRow("stock value by class") << QStringList{"【仓库管理】", "库存金额汇总(按货品分类)"} << "$stockmoneyclass$"
                                              << "库存金额汇总(按货品分类)" << "含下级金额";
        QTest::newRow("reorder") << QStringList{"【仓库管理】", "补货建议"} << "$reorder$" << "补货建议" << "建议采购数量";
        const QString age = QStringLiteral("往来账龄分析");
        QTest::newRow("receivables by age") << QStringList{reports, age, "应收账龄分析"} << "$ageys$" << "应收账龄分析"
                                            << "90天以上";
        QTest::newRow("receivable bills") << QStringList{reports, age, "应收账龄明细"} << "$ageysbill$" << "应收账龄明细"
                                          << "账龄天数";
        QTest::newRow("customer statement") << QStringList{reports, age, "应收对账单"} << "$dzys$" << "应收对账单"
                                            << "收款金额";
        QTest::newRow("payables by age") << QStringList{reports, age, "应付账龄分析"} << "$ageyf$" << "应付账龄分析"
                                         << "供应商名称";
        QTest::newRow("payable bills") << QStringList{reports, age, "应付账龄明细"} << "$ageyfbill$" << "应付账龄明细"
                                       << "未结金额";
        QTest::newRow("supplier statement") << QStringList{reports, age, "应付对账单"} << "$dzyf$" << "应付对账单"
                                            << "付款金额";
    }
    void pagesOpenFromMenuAndHomePage() {
        QFETCH(QStringList, path);
        QFETCH(QString, link);
        QFETCH(QString, title);
        QFETCH(QString, column);
        TfrmMain main;
        main.show();
        QVERIFY(ChooseEntry(main, path));
        // Two tabs means the home page plus the newly opened page, which sits at index 1.
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->tabText(1), title);
        // No shown message is the proof that the page's first query ran without an error dialog.
        QVERIFY2(FMsgs.Shown.isEmpty(), qPrintable(FMsgs.LastText())); // the first run worked
        auto *grid = main.ActivePage()->findChild<TDBGrid *>();
        QVERIFY(grid);
        const QStringList titles = grid->VisibleTitles();
        QVERIFY2(titles.contains(column), qPrintable(titles.join(' ')));

        // Closing all pages must make the home page active again before its link is clicked.
        // Otherwise the link could open its page alongside the earlier one.
        main.CloseAllPages();
        QVERIFY(main.ActivePage() == main.HomePage());
        QVERIFY(TUiTest::ClickLink(main.HomePage()->Browser(), link));
        // The link route must open exactly one page again, under the same title as the menu route.
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->tabText(1), title);
    }

    // From a customer's row of the aging to its open bills: 查看 opens the bills page on that
    // customer, over the same period.
    void agingRowOpensItsBills() {
        // Bill dates are set relative to today, so each bill lands in the same age bucket whenever
        // the test runs.
        const QDate today = TClock::Today();
        for (const char *sql : {"INSERT INTO ZlCustom (CusCode, CusName, CusType, YsMoney, YfMoney) VALUES ('K1', '华联商场', "
                                "'客户', 0, 0)",
                                "INSERT INTO ZlCustom (CusCode, CusName, CusType, YsMoney, YfMoney) VALUES ('K2', '东方五金', "
                                "'客户', 0, 0)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), QString::fromUtf8(sql));
        // Each tuple is bill code, customer, days before today, and amount. K1 has one bill 40
        // days old for 50. K2 has one 5 days old for 30 and one 100 days old for 20.
        const QList<std::tuple<const char *, const char *, int, const char *>> bills = {
            {"SX.1", "K1", 40, "50"}, {"SX.2", "K2", 5, "30"}, {"SX.3", "K2", 100, "20"}};
        for (const auto &[code, partner, days, amount] : bills)
            TQuery(FAcc->Dm().ADOCon(), "INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH) "
                                        "VALUES (:c, :d, :u, :u, :m, 0, :s)")
                .Bind("c", QString::fromLatin1(code))
                .Bind("d", FAcc->Dm().Dialect().DateTimeValue(QDateTime(today.addDays(-days), QTime(9, 0))))
                .Bind("u", QString::fromLatin1(partner))
                .Bind("m", QString::fromLatin1(amount))
                .Bind("s", true)
                .Exec();
        TfrmMain main;
        main.show();
        QVERIFY(ChooseEntry(main, {QStringLiteral("【报表中心】"), QStringLiteral("往来账龄分析"), QStringLiteral("应收账龄分析")}));
        auto *grid = main.ActivePage()->findChild<TDBGrid *>();
        QVERIFY(grid);
        // One row per customer, K1 and K2, since the aging groups the three bills by unit.
        QCOMPARE(grid->RowCount(), 2);
        // Totals traced from the bills: 50 + 30 + 20 = 100 billed, nothing settled. SX.2 at 5 days
        // falls in 0-30 (30.00), SX.1 at 40 days in 31-60 (50.00), and SX.3 at 100 days in 90天以上
        // (20.00).
        QCOMPARE(grid->FooterDescription(),
                 QStringLiteral("合计；单据金额：100.00；已结金额：0.00；未结金额：100.00；0-30天：30.00；31-60天：50.00；"
                                "61-90天：0.00；90天以上：20.00"));

        // Row 1 is the second customer; the next line confirms it is K2 before 查看 is pressed.
        TUiTest::ClickCell(grid->View(), 1, 0);
        QCOMPARE(grid->CurrentValue("UnitCode").toString(), QString("K2"));
        QVERIFY(TUiTest::Press(main.ActivePage()->findChild<QToolButton *>(QStringLiteral("btnView"))));
        QCOMPARE(main.Tabs()->tabText(main.Tabs()->currentIndex()), QStringLiteral("应收账龄明细"));
        auto *rows = main.ActivePage()->findChild<TDBGrid *>();
        QVERIFY(rows && rows != grid);
        // The bills page opens with its unit filter already ticked and set to the customer in
        // code)name form, so the user sees only that customer's bills.
        QVERIFY(main.ActivePage()->findChild<QCheckBox *>(QStringLiteral("btnUnit"))->isChecked());
        QCOMPARE(main.ActivePage()->findChild<QComboBox *>(QStringLiteral("cbbUnit"))->currentText(),
                 QStringLiteral("K2)东方五金"));
        // Both of K2's bills are open, with their ages of 5 and 100 days; K1's bill is not listed.
        QCOMPARE(rows->RowCount(), 2);
        QStringList codes;
        for (int r = 0; r < rows->RowCount(); ++r)
            codes << rows->Value(r, "BillCode").toString() + " " + rows->Value(r, "Days").toString();
        QCOMPARE(codes, (QStringList{"SX.2 5", "SX.3 100"}));
    }

    // The customer's statement, run for the customer chosen and printed: opening balance, the
    // month's bill and receipt, closing balance; the balances are not added up.
    void statementPrints() {
        const QDate today = TClock::Today();
        TQuery::ExecText(FAcc->Dm().ADOCon(), QStringLiteral("INSERT INTO ZlCustom (CusCode, CusName, CusType, YsMoney, "
                                                             "YfMoney) VALUES ('K1', '华联商场', '客户', 0, 0)"));
        // SXCH rows are sales and carry the amount in BillMoney; SXSK rows are receipts and carry
        // it in GetedMoney. The 40-day-old sale of 50 falls before the month and forms the opening
        // balance. The sale of 30 and the receipt of 20 are dated today.
        const QList<std::tuple<const char *, const char *, int, const char *>> bills = {
            {"SXCH", "SX.1", 40, "50"}, {"SXCH", "SX.2", 0, "30"}, {"SXSK", "SK.1", 0, "20"}};
        for (const auto &[table, code, days, amount] : bills)
            TQuery(FAcc->Dm().ADOCon(), QStringLiteral("INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, %2, IsSH) "
                                                       "VALUES (:c, :d, 'K1', '华联商场', :m, :s)")
                                            .arg(QLatin1String(table), QString(table) == "SXSK" ? "GetedMoney" : "BillMoney"))
                .Bind("c", QString::fromLatin1(code))
                .Bind("d", FAcc->Dm().Dialect().DateTimeValue(QDateTime(today.addDays(-days), QTime(9, 0))))
                .Bind("m", QString::fromLatin1(amount))
                .Bind("s", true)
                .Exec();
        // Printing needs the statement template under the account's own application path, so it is
        // copied into a Reports folder there first.
        QDir(FAcc->AppPath()).mkpath("Reports");
        QVERIFY(QFile::copy(QStringLiteral(WMS_SOURCE_DIR) + "/programdir/Reports/对账单.html",
                            FAcc->AppPath() + "Reports/对账单.html"));
        TfrmMain main;
        main.show();
        QVERIFY(ChooseEntry(main, {QStringLiteral("【报表中心】"), QStringLiteral("往来账龄分析"), QStringLiteral("应收对账单")}));
        auto *page = qobject_cast<TfrmQueryReport *>(main.ActivePage());
        QVERIFY(page);
        // Replaces the partner picker with a lambda that returns a fixed choice, so clicking the
        // combo below fills it without opening a picker dialog.
        page->PartnerPicker = [](QWidget *) { return QStringLiteral("K1)华联商场"); };
        auto *box = page->findChild<QCheckBox *>(QStringLiteral("btnUnit"));
        // Ticks the unit filter, clicking at x 6 on the box itself, before the partner combo is
        // used.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        auto *partner = page->findChild<QComboBox *>(QStringLiteral("cbbUnit"));
        QTest::mouseClick(partner, Qt::LeftButton);
        QCOMPARE(partner->currentText(), QStringLiteral("K1)华联商场"));
        QVERIFY(TUiTest::Press(page->findChild<QPushButton *>(QStringLiteral("btnCount"))));
        TDBGrid *grid = page->Grid();
        QStringList rows;
        for (int r = 0; r < grid->RowCount(); ++r)
            rows << grid->Value(r, "BillKind").toString() + " " + TDecimal::FromVariant(grid->Value(r, "Balance")).ToPlainText();
        // The balance runs line by line: opening 50, the receipt brings it to 50 − 20 = 30, the
        // sale to 30 + 30 = 60, and the closing balance is 60. The receipt is listed before the
        // sale of the same day.
        QCOMPARE(rows, (QStringList{"期初余额 50", "收款单 30", "销售出货单 60", "期末余额 60"}));

        QString html;
        // The handler is installed before the button is pressed, because the report window is
        // modal and Press only returns once it closes. The handler renders the job to HTML and
        // rejects the window.
        TUiTest::WhenModal<TfrmReport>([&html](TfrmReport *w) {
            TPageSetup setup;
            w->Job().Render(&html, &setup);
            w->reject();
        });
        QVERIFY(TUiTest::Press(page->findChild<QToolButton *>(QStringLiteral("btnPrint"))));
        QVERIFY(html.contains(QStringLiteral("客户：K1)华联商场")));
        for (const QString &text : {QStringLiteral("期初余额"), QStringLiteral("期末余额"), QStringLiteral("60.00")})
            QVERIFY2(html.contains(text), qPrintable(text));
        // Everything from the last 合计 on is the totals row. It must hold the sale and receipt
        // amounts, while the balances are not added into it.
        const QString totals = html.mid(html.lastIndexOf(QStringLiteral("合计")));
        QVERIFY(totals.contains(QStringLiteral("30.00")) && totals.contains(QStringLiteral("20.00")));
        QVERIFY(!totals.contains(QStringLiteral("250.00")));
        QVERIFY2(FMsgs.Shown.isEmpty(), qPrintable(FMsgs.LastText()));
    }

    // 补货建议: the user ticks a line with the space key and another by its box, and makes the
    // purchase receipt: a new bill with those lines, the supplier they share and the warehouse
    // chosen; closing it unsaved asks, and nothing is stored.
    void reorderMakesAPurchaseDraft() {
        // The purchase receipt is dated three days back, at 09:00.
        const QDateTime day(TClock::Today().addDays(-3), QTime(9, 0));
        // G1 has lower limit 5, upper limit 20 and 3 in stock. G2 has lower limit 3, no upper
        // limit and no stock. G3 has lower limit 1 and 6 in stock.
        for (const char *sql :
             {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '一号仓')",
              "INSERT INTO ZlCustom (CusCode, CusName, CusType, YsMoney, YfMoney) VALUES ('S1', '宏达工具厂', '供应商', 0, 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, ClassID, SpPrice, SpLow, SpHi) VALUES ('G1', '扳手', '把', 0, 5, 5, 20)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, ClassID, SpPrice, SpLow, SpHi) VALUES ('G2', '电线', '卷', 0, 90, 3, 0)",
              "INSERT INTO ZlSpInfo (SpCode, SpName, SpDw, ClassID, SpPrice, SpLow, SpHi) VALUES ('G3', '锤子', '把', 0, 12, 1, 0)",
              "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount) VALUES (1, 'G1', '扳手', 3)",
              "INSERT INTO StockInfo (StockID, SpCode, SpName, SpCount) VALUES (1, 'G3', '锤子', 6)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), QString::fromUtf8(sql));
        // An audited purchase from S1 into warehouse 1, with G1 at 4.5 and G2 at 100. These prices
        // differ from the goods' SpPrice of 5 and 90.
        TQuery(FAcc->Dm().ADOCon(), "INSERT INTO CKJH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH, "
                                    "CKid) VALUES ('JH.1', :d, 'S1', '宏达工具厂', 113.5, 0, :s, 1)")
            .Bind("d", FAcc->Dm().Dialect().DateTimeValue(day))
            .Bind("s", true)
            .Exec();
        for (const char *sql : {
              "INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) VALUES ('JH.1', 1, 'G1', '扳手', 3, "
              "4.5, 13.5)",
              "INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) VALUES ('JH.1', 2, 'G2', '电线', 1, "
              "100, 100)"})
            TQuery::ExecText(FAcc->Dm().ADOCon(), QString::fromUtf8(sql));
        TfrmMain main;
        main.show();
        QVERIFY(ChooseEntry(main, {QStringLiteral("【仓库管理】"), QStringLiteral("补货建议")}));
        QWidget *page = main.ActivePage();
        auto *grid = page->findChild<TDBGrid *>();
        QVERIFY(grid);
        // Only G1 and G2 are below their limits; G3's 6 in stock is above its limit of 1.
        QCOMPARE(grid->RowCount(), 2); // G3 is above its limit
        QCOMPARE(grid->Value(0, "SpCode").toString(), QString("G1"));
        // 17 equals G1's upper limit 20 less its stock of 3. G2's 3 equals its lower limit, since
        // it has no stock and no upper limit.
        QCOMPARE(TDecimal::FromVariant(grid->Value(0, "Quantity")).ToPlainText(), QString("17"));
        QCOMPARE(TDecimal::FromVariant(grid->Value(1, "Quantity")).ToPlainText(), QString("3"));

        // Nothing ticked: said so.
        QVERIFY(TUiTest::Press(page->findChild<QToolButton *>(QStringLiteral("btnMakeBill"))));
        // With no line ticked, 生成 refuses with a warning and opens no bill.
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"warning:请先勾选需要采购的货品。"});
        FMsgs.Shown.clear();
        // Choosing warehouse 1 reloads the list, and both lines remain because both goods are
        // short there.
        QVERIFY(TUiTest::ChooseItem(page->findChild<QComboBox *>(QStringLiteral("cbbStock")), QStringLiteral("1)")));
        QCOMPARE(grid->RowCount(), 2);
        // Clicking the first cell makes row 0 current, so the space key ticks that row.
        TUiTest::ClickCell(grid->View(), 0, 0);
        QTest::keyClick(grid->View(), Qt::Key_Space);
        const QModelIndex second = grid->View()->model()->index(1, 0);
        QCOMPARE(second.data(Qt::CheckStateRole).toInt(), int(Qt::Unchecked));
        // Builds the same style option the view paints with, so the style reports where row 1's
        // check box is drawn. The click then lands on the box rather than just selecting the row.
        QStyleOptionViewItem option;
        option.initFrom(grid->View());
        option.rect = grid->View()->visualRect(second);
        option.features |= QStyleOptionViewItem::HasCheckIndicator;
        const QRect box = grid->View()->style()->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &option, grid->View());
        QTest::mouseClick(grid->View()->viewport(), Qt::LeftButton, {}, box.center());
        QCOMPARE(grid->View()->model()->index(0, 0).data(Qt::CheckStateRole).toInt(), int(Qt::Checked));
        QCOMPARE(second.data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        QStringList lines;
        QString partner, warehouse;
        // Runs inside the modal bill window before it is dismissed. It records the mode, supplier,
        // warehouse and every line that has goods, then queues Yes for the discard question and
        // closes the window.
        TUiTest::WhenModal<TfrmBaseBillInput>([&](TfrmBaseBillInput *w) {
            QCOMPARE(w->Opt(), TOpType::otAdd);
            partner = w->PartnerBox()->text();
            warehouse = w->WarehouseBox()->currentText();
            for (const TBillLine &l : w->Input().Lines)
                if (l.HasGoods())
                    lines << l.Item.Code + " " + l.Qty.Value->ToPlainText() + " " + l.Price.Value->ToPlainText() + " " +
                                 l.Amount.Value->ToPlainText();
            FMsgs.Answers = {true}; // close without saving
            QVERIFY(TUiTest::Press(w->Button(QStringLiteral("btnClose"))));
        });
        QVERIFY(TUiTest::Press(page->findChild<QToolButton *>(QStringLiteral("btnMakeBill"))));
        // The prices are those of the last purchase JH.1, not SpPrice: 17 × 4.5 = 76.5 and 3 × 100
        // = 300.
        QCOMPARE(lines, (QStringList{"G1 17 4.5 76.5", "G2 3 100 300"}));
        // Both ticked lines were last bought from S1, so the new bill takes S1 as its supplier.
        QCOMPARE(partner, QStringLiteral("S1)宏达工具厂"));
        QCOMPARE(warehouse, QStringLiteral("1)一号仓"));
        // Closing the unsaved bill asked the discard question, and the Yes answer dropped it. CKJH
        // still holds only the seeded JH.1.
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"ask:单据内容已修改但尚未保存，是否不保存就关闭窗口？"});
        QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM CKJH").toInt(), 1);
    }

    // The stock view's footer as the user sees it: counts of different units are not added, the
    // value always is; a warehouse whose rows share a unit sums its count.
    void stockViewFooterSumsTheValue() {
        // G1 sits in both warehouses: money 30 + 58 = 88 over count 4 + 12 = 16. G2 sits only in
        // warehouse 2 with 2 at 200.02.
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
        QVERIFY(ChooseEntry(main, {QStringLiteral("【仓库管理】"), QStringLiteral("查看商品库存")}));
        QCOMPARE(main.Tabs()->tabText(1), QStringLiteral("查看商品库存"));
        auto *grid = main.ActivePage()->findChild<TDBGrid *>();
        QVERIFY(grid);
        QVERIFY(grid->VisibleTitles().contains(QStringLiteral("单位成本")));
        // One row per warehouse and goods pair: G1 in each warehouse, plus G2.
        QCOMPARE(grid->RowCount(), 3);
        // 4 × 5.5 + 12 × 5.5 + 2 × 100.01; 把 and 卷 do not add up.
        QCOMPARE(grid->FooterDescription(), QStringLiteral("合计；库存金额：288.02"));
        // Row 0 shows the averaged cost across both warehouses, not warehouse 1's own 30 / 4.
        QCOMPARE(grid->Value(0, "UnitCost").toString().toDouble(), 5.5);

        auto *stock = main.ActivePage()->findChild<QComboBox *>(QStringLiteral("cbbStock"));
        // Warehouse 1 holds only G1: count 4 in one unit is totalled, and its value is 4 × 5.5 =
        // 22.00.
        QVERIFY(TUiTest::ChooseItem(stock, QStringLiteral("1)")));
        QCOMPARE(grid->RowCount(), 1);
        QCOMPARE(grid->FooterDescription(), QStringLiteral("合计；库存数量：4；库存金额：22.00"));
        QVERIFY(TUiTest::ChooseItem(stock, QStringLiteral("2)")));
        // Warehouse 2 mixes 把 and 卷, so no count total appears. The value is 12 × 5.5 + 200.02 =
        // 266.02.
        QCOMPARE(grid->FooterDescription(), QStringLiteral("合计；库存金额：266.02"));
    }
};

QTEST_MAIN(TestOwnerForms)
#include "tst_OwnerForms.moc"
