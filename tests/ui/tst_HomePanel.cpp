// The home page's figures as an operator sees them: the amounts, the best sellers, the stock
// warning's count whose click opens the warning through its menu entry, the figures read again
// when the page is shown again, and the parts an operator without their rights does not get.
#include "TTestAccount.h"
#include "datastore/TClock.h"
#include "TUiTest.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/TFormRegistry.h"
#include "shell/TMonthBars.h"
#include "shell/TRankBars.h"
#include "shell/Tdm.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmUI.h"

#include <QAction>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>
#include <QTest>

namespace {

// Counts how often the stock warning's menu action runs. The action is registered in initTestCase,
// and the counter is reset in init.
int GWarningOpened = 0;

// Inserts an audited sale header dated 2026-03-10 09:00 and one line copying the goods' code and
// name from ZlSpInfo. If the goods code is absent, the SELECT inserts no line. The date goes
// through the dialect so it is stored in that database's form.
void Sale(Tdm &dm, const QString &code, const char *goods, const char *qty, const char *money) {
    const QVariant day = dm.Dialect().DateTimeValue(QDateTime(QDate(2026, 3, 10), QTime(9, 0)));
    TQuery(dm.ADOCon(), "INSERT INTO SXCH (BillCode, dDate, IsSH, BillMoney) VALUES (:c, :d, :s, :m)")
        .Bind("c", code)
        .Bind("d", day)
        .Bind("s", true)
        .Bind("m", QString::fromLatin1(money))
        .Exec();
    TQuery(dm.ADOCon(), "INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpQty, SpMoney) "
                        "SELECT :c, 1, SpCode, SpName, :q, :m FROM ZlSpInfo WHERE SpCode=:g")
        .Bind("c", code)
        .Bind("q", QString::fromLatin1(qty))
        .Bind("m", QString::fromLatin1(money))
        .Bind("g", QString::fromLatin1(goods))
        .Exec();
}

// Reads the home page's best-seller chart as "name value" strings, in the chart's own order, so
// tests compare both content and ranking.
QStringList Best(TfrmMain &main) {
    QStringList out;
    for (const TRankBars::TRow &r : TUiTest::Child<TRankBars>(main.HomePage(), "chtBestSellers")->Rows())
        out << r.Name + " " + r.ValueText;
    return out;
}

} // namespace

class TestHomePanel : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterAllForms();
        // Registered after RegisterAllForms, so pressing the warning runs this counter for
        // mmStockWarning.
        TFormRegistry::Instance().RegisterAction("mmStockWarning", [] { ++GWarningOpened; });
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUiTest::SignInAdmin(*FAcc);
        Tdm &dm = FAcc->Dm();
        // The clock is fixed at 2026-03-15, which makes the March sale and purchase fall in the
        // current month.
        TClock::Set([] { return QDateTime(QDate(2026, 3, 15), QTime(12, 0)); });
        // G1 has 3 in stock and an SpLow of 10. G2 has no stock row and an SpLow of 0. The receipt
        // leaves 1,234.50 − 1,226.50 = 8.00 owed, the payable the test expects.
        for (const char *sql : {
                 "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow) VALUES ('G1', '羊角锤', 0, "
                 "5, 10)",
                 "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpLow) VALUES ('G2', '铅笔', 0, 1, "
                 "0)",
                 "INSERT INTO StockInfo (StockID, SpCode, SpCount, SpCosQty, SpMoney) VALUES (1, 'G1', 3, 0, "
                 "0)",
                 // Owed to a supplier: an audited receipt of 1,234.50 of which 1,226.50 is paid.
                 "INSERT INTO CKJH (BillCode, dDate, IsSH, BillMoney, GetedMoney) VALUES ('P1', '2026-03-01', "
                 "TRUE, 1234.5, 1226.5)",
             })
            TQuery::ExecText(dm.ADOCon(), sql);
        // Two G1 for 20: the receivable of 20.00 and the only best seller at first.
        Sale(dm, "S1", "G1", "2", "20");
        GWarningOpened = 0;
        // Messages are cleared after the fixtures are inserted, so a test sees only the messages
        // its own steps raise.
        FMsgs.Shown.clear();
    }
    void cleanup() { FAcc.reset(); }

    void figuresOnTheHomePage() {
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TfrmUI *home = main.HomePage();
        QCOMPARE(TUiTest::Child<QLabel>(home, "lblReceivable")->text(), QString("20.00")); // the sale S1
        QCOMPARE(TUiTest::Child<QLabel>(home, "lblPayable")->text(), QString("8.00"));
        QCOMPARE(Best(main), QStringList{"羊角锤 2（20.00元）"});
        QVERIFY(TUiTest::Child<QGroupBox>(home, "grpStockValue")->isVisible());
        // The month chart: this month's sales bar and the purchase bar of the same month.
        auto *months = TUiTest::Child<TMonthBars>(home, "chtMonths");
        QCOMPARE(months->BarText(0, 11), QString("2026年3月 销售：20.00"));
        QCOMPARE(months->BarText(1, 11), QString("2026年3月 采购：1,234.50"));

        auto *warning = TUiTest::Child<QPushButton>(home, "btnStockWarning");
        // One entry, and G1 is the only goods given both stock and a nonzero SpLow.
        QCOMPARE(warning->text(), QString("库存警报：1 条"));
        QVERIFY(TUiTest::Press(warning));
        QCOMPARE(GWarningOpened, 1);

        // Another page in front, a sale meanwhile, then back to the home page's tab.
        Sale(FAcc->Dm(), "S2", "G2", "5", "7.5");
        QVERIFY(TUiTest::Choose(main.Entry("mmCKJH")));
        QVERIFY(main.ActivePage() != home);
        // The home page is the first tab. Clicking it, not calling a method, exercises the path an
        // operator takes.
        QTest::mouseClick(main.Tabs(), Qt::LeftButton, {}, main.Tabs()->tabRect(0).center());
        QVERIFY(main.ActivePage() == home);
        // S2's 5 pieces now rank ahead of S1's 2, although S2's money of 7.50 is less than 20.00.
        QCOMPARE(Best(main), (QStringList{"铅笔 5（7.50元）", "羊角锤 2（20.00元）"}));
        main.CloseAllPages();
    }

    void figuresFollowTheRights() {
        // With CanPop 0 on sales, the stock warning and receipts, the parts they feed must hide.
        // The payable and the month chart stay, since purchases remain allowed.
        TQuery(FAcc->Dm().ADOCon(),
               "UPDATE ZlUserModule SET CanPop=0 WHERE UserCode='admin' AND ModuleEnName IN "
               "('mmSXCH', 'mmStockWarning', 'mmSXSK')")
            .Exec();
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        TfrmUI *home = main.HomePage();
        QVERIFY(!TUiTest::Child<QGroupBox>(home, "grpBestSellers")->isVisible());
        QVERIFY(!TUiTest::Child<QPushButton>(home, "btnStockWarning")->isVisible());
        QVERIFY(!TUiTest::Child<QLabel>(home, "lblReceivable")->isVisible());
        QVERIFY(TUiTest::Child<QLabel>(home, "lblPayable")->isVisible());
        QVERIFY(TUiTest::Child<QGroupBox>(home, "grpMonths")->isVisible()); // purchases still
        main.CloseAllPages();
    }
};

QTEST_MAIN(TestHomePanel)
#include "tst_HomePanel.moc"
