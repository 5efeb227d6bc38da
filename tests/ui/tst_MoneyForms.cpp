// The money bills' windows as an operator uses them: the account list, the bill selector and the
// lines it fills, the partner a payment settles, the fee lines of income and expense, the
// registers and their detail pages, and the home page's finance links.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "bills/TBillGrid.h"
#include "bills/TfrmBaseBillInput.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "money/TMoneyBills.h"
#include "money/TfrmSelectBill.h"
#include "reports/TfrmQueryReport.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmUI.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

using namespace TUiTest;

namespace {

// Written as "code)name", the form the partner picker hands back; pickBills shows the window
// passes only the part before ")" to the bill selector ("IN GY001") and shows the whole text in
// the partner box.
const QString Supplier = QStringLiteral("GY001)上海精工五金");

// Clicks 6 pixels in from the right edge at half height, where the arrow is, so the combo opens as
// it does for a user; accountList relies on this click to make the window read the account list
// again.
void OpenDropDown(QComboBox *combo) {
    QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
}

// The cells of a line from column 1 on, as the grid shows them.
QStringList Row(const QAbstractItemView *grid, int row) {
    // Column 0 is left out. For JH.1 picked into a payment the result is {"JH.1", "采购入库单", "100",
    // "30", "70", "70", ""}.
    QStringList cells;
    for (int c = 1; c < grid->model()->columnCount(); ++c)
        cells << CellText(grid, row, c);
    return cells;
}

} // namespace

// Each test runs on a fresh sqlite account set built in init. initTestCase swaps the entry
// windows' pickers for lambdas that read this object's fields, so a test scripts the partner, bill
// and fee choices by filling those fields before it presses or double-clicks.
class TestMoneyForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    // Made anew in init and dropped in cleanup, so no rows or settled amounts carry over between
    // tests.
    std::unique_ptr<TTestAccount> FAcc;
    // What the partner picker returns; pickBills clears it to stand for no partner chosen.
    QString FPartner;
    // Each pick takes the first entry, and an empty list makes the picker return an empty code.
    QStringList FBills; // the selector's answers, in order
    // One "type partner-code" entry per call of the bill picker, e.g. "IN GY001", so a test can
    // check what the window asked for and that it did not ask at all.
    QStringList FSelectorAsked;
    // Answers of the fee picker, taken front first like FBills; two equal entries let a test pick
    // the same fee twice.
    QStringList FFees;

    // Seeds or changes rows straight on the account's connection, past any window.
    void Exec(const QString &sql) { TQuery::ExecText(FAcc->Dm().ADOCon(), sql); }
    // Reads one value as a decimal in plain text, so balances compare as "100" or "-50".
    QString Dec(const QString &sql) { return TDecimal::FromVariant(FAcc->Scalar(sql)).ToPlainText(); }

    // BeginAdd comes before show so the window opens ready for a new bill. It waits for activation
    // because the tests type into the focused widget, but an inactive window only gives a warning,
    // not a failure.
    std::unique_ptr<TfrmBaseBillInput> OpenNew(const QString &table) {
        auto w = std::make_unique<TfrmBaseBillInput>(table);
        w->BeginAdd();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("entry window not active");
        return w;
    }
    // Handler, partner and account chosen as the operator does.
    void FillHeader(TfrmBaseBillInput *w) {
        // The employee picker always answers 李四. The partner button is pressed only where the
        // window has one.
        QVERIFY(Press(Child<QToolButton>(w, "btnSelectEmp")));
        if (QToolButton *partner = w->findChild<QToolButton *>("btnSelectCustom"))
            QVERIFY(Press(partner));
        QComboBox *bank = w->AccountBox();
        // Opening the drop-down is what loads the accounts. Without it the Down key below would
        // find an empty list.
        OpenDropDown(bank);
        bank->hidePopup();
        bank->setFocus();
        QTest::keyClick(bank, Qt::Key_Down);
        QVERIFY(!bank->currentText().isEmpty());
    }

private slots:
    // The pickers are replaced once for the whole run; the lambdas capture this, so each test
    // steers them only through the fields.
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterAllForms();
        TBillPickers &p = TfrmBaseBillInput::DefaultPickers();
        p.Partner = [this](QWidget *, const QString &) { return FPartner; };
        p.Employee = [](QWidget *, const QString &) { return QStringLiteral("李四"); };
        // Records what was asked before handing out the next scripted bill code.
        p.Bill = [this](QWidget *, const QString &type, const QString &partner) {
            FSelectorAsked << type + " " + partner;
            return FBills.isEmpty() ? QString() : FBills.takeFirst();
        };
        p.Fee = [this](QWidget *) { return FFees.isEmpty() ? QString() : FFees.takeFirst(); };
    }
    // The seed gives supplier GY001 an audited receipt JH.1 of 100 with 30 already settled (70
    // open) and an audited return TH.1 of 20. It also adds one bank account holding 0 (its opening
    // amount is 1000), a second partner GY002 and the fee 房租.
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        SignInAdmin(*FAcc);
        for (const char *sql :
             {"INSERT INTO ZlCustom (CusCode, CusName, YfMoney, YsMoney) VALUES ('GY001', '上海精工五金', 0, 0)",
              "INSERT INTO ZlCustom (CusCode, CusName, YfMoney, YsMoney) VALUES ('GY002', '宁波工具厂', 0, 0)",
              "INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) VALUES ('工商银行', '6222', 1000, 0)",
              "INSERT INTO ZlFeeClass (FeeName) VALUES ('房租')",
              "INSERT INTO CKJH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH, JhMan) VALUES "
              "('JH.1', '2024-03-01', 'GY001', '上海精工五金', 100, 30, TRUE, '李四')",
              "INSERT INTO CKTH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH, ThMan) VALUES "
              "('TH.1', '2024-03-02', 'GY001', '上海精工五金', 20, 0, TRUE, '李四')"})
            Exec(QString::fromUtf8(sql));
        // Messages, scripted answers and picker fields are reset after seeding, so each test
        // starts from the supplier GY001 and empty queues.
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
        FPartner = Supplier;
        FBills.clear();
        FSelectorAsked.clear();
        FFees.clear();
    }
    void cleanup() { FAcc.reset(); }

    // The account list is read again at each drop-down and takes no typing.
    void accountList() {
        // Item texts take the form "id)name)code".
        auto w = OpenNew("JHFK");
        QComboBox *bank = w->AccountBox();
        QCOMPARE(bank->objectName(), QString("cbbBank"));
        QVERIFY(!bank->isEditable());
        const QString id = FAcc->Scalar("SELECT iID FROM ZlBank").toString();
        OpenDropDown(bank);
        QCOMPARE(bank->count(), 1);
        QCOMPARE(bank->itemText(0), id + ")工商银行)6222");
        bank->hidePopup();
        // The account is added after the window opened, yet the next drop-down lists it, which
        // shows the list is read at each opening.
        Exec("INSERT INTO ZlBank (BankName, BankCode) VALUES ('农业银行', '9558')");
        OpenDropDown(bank);
        QCOMPARE(bank->count(), 2);
        bank->hidePopup();
        bank->setFocus();
        // The combo is not editable, so typing leaves the selection empty; only the Down key
        // chooses, and it takes the first account.
        QTest::keyClicks(bank, "9");
        QCOMPARE(bank->currentText(), QString());
        QTest::keyClick(bank, Qt::Key_Down);
        QCOMPARE(bank->currentText(), id + ")工商银行)6222");
    }

    // A line takes a bill of the partner through the selector, with its whole open amount; the
    // same bill again is refused naming it; without a partner the selector does not open.
    void pickBills() {
        // With no partner, a double-click on the bill column gives a warning and the selector is
        // never called.
        FPartner.clear();
        auto w = OpenNew("JHFK");
        QAbstractItemView *grid = w->Grid();
        DoubleClickCell(grid, 0, 1);
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"warning:请选择往来单位。"});
        QVERIFY(FSelectorAsked.isEmpty());

        FPartner = Supplier;
        QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectCustom")));
        FBills = {"JH.1", "JH.1", "TH.1"};
        DoubleClickCell(grid, 0, 1);
        QCOMPARE(FSelectorAsked, QStringList{"IN GY001"});
        // The open amount is 100 − 30 = 70, and the whole of it goes into the next cell. The
        // cursor lands on column 6, which holds that second 70.
        QCOMPARE(Row(grid, 0), QStringList({"JH.1", "采购入库单", "100", "30", "70", "70", ""}));
        QCOMPARE(grid->currentIndex().column(), 6);
        DoubleClickCell(grid, 1, 1);
        QCOMPARE(FMsgs.LastText(), QString("本单据【单据编号：JH.1】已经存在于列表中，请重新选择。"));
        QCOMPARE(Row(grid, 1).value(0), QString());
        DoubleClickCell(grid, 1, 1);
        // A return counts against the payment: its amounts turn negative, so the total is 70 +
        // (−20) = 50.00.
        QCOMPARE(Row(grid, 1), QStringList({"TH.1", "采购退货单", "-20", "0", "-20", "-20", ""}));
        QCOMPARE(w->TotalBox()->text(), QString("50.00"));

        // Another supplier would orphan the lines: kept on No, cleared on Yes.
        FPartner = "GY002)宁波工具厂";
        // With answer No the old supplier and its lines stay; with Yes the new supplier replaces
        // it and every line and the total are cleared.
        FMsgs.Answers = {false};
        QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectCustom")));
        QCOMPARE(FMsgs.Shown.last().Text, TMoneyBills::ClearLinesAsk);
        QCOMPARE(w->PartnerBox()->text(), Supplier);
        QCOMPARE(Row(grid, 0).value(0), QString("JH.1"));
        FMsgs.Answers = {true};
        QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectCustom")));
        QCOMPARE(w->PartnerBox()->text(), FPartner);
        QCOMPARE(Row(grid, 0).value(0), QString());
        QCOMPARE(w->TotalBox()->text(), QString("0.00"));
    }

    // A payment entered, saved and audited in its window moves the settled amounts, the
    // supplier's balance and the account.
    void payThroughTheWindow() {
        auto w = OpenNew("JHFK");
        FillHeader(w.get());
        // The payment settles 70 on JH.1 and 20 on TH.1, 50 in all.
        FBills = {"JH.1", "TH.1"};
        DoubleClickCell(w->Grid(), 0, 1);
        DoubleClickCell(w->Grid(), 1, 1);
        // This answer confirms the question asked on saving, and the bill is then saved and
        // audited.
        FMsgs.Answers = {true};
        QVERIFY(Press(w->Button("btnSave")));
        QCOMPARE(FMsgs.LastText(), QString("单据（审核）成功！"));
        // Settled amounts go 30 + 70 = 100 and 0 + 20 = 20. The supplier's balance and the account
        // each drop by 50 from 0, and the account's opening 1000 plays no part.
        QCOMPARE(Dec("SELECT GetedMoney FROM CKJH"), QString("100"));
        QCOMPARE(Dec("SELECT GetedMoney FROM CKTH"), QString("20"));
        QCOMPARE(Dec("SELECT YfMoney FROM ZlCustom WHERE CusCode='GY001'"), QString("-50"));
        QCOMPARE(Dec("SELECT BankMoney FROM ZlBank"), QString("-50"));
        // An audited bill cannot be audited again.
        QVERIFY(!w->Button("btnSh")->isEnabled());
    }

    // An income line takes a fee item once; the amount typed after the pick counts.
    void incomeLines() {
        auto w = OpenNew("SRDJ");
        QVERIFY(w->findChild<QLineEdit *>("edtSRNote"));
        FillHeader(w.get());
        // The second 房租 is only there to be refused as a duplicate line.
        FFees = {"房租", "房租"};
        DoubleClickCell(w->Grid(), 0, 1);
        QCOMPARE(Row(w->Grid(), 0).value(0), QString("房租"));
        // After a pick the cursor moves to the amount in column 2. The 300 typed there and
        // confirmed with Return is what the total and the account take.
        QCOMPARE(w->Grid()->currentIndex().column(), 2);
        QTest::keyClicks(QApplication::focusWidget(), "300");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        QCOMPARE(w->TotalBox()->text(), QString("300.00"));
        DoubleClickCell(w->Grid(), 1, 1);
        QCOMPARE(FMsgs.LastText(), TBillTexts::DuplicateLine);
        FMsgs.Answers = {true};
        QVERIFY(Press(w->Button("btnSave")));
        // Income adds to the account: 0 + 300.
        QCOMPARE(Dec("SELECT BankMoney FROM ZlBank"), QString("300"));
    }

    // The selector lists the partner's open bills; a choice returns the code, an empty list says so.
    void selector() {
        TfrmSelectBill s;
        // Type and partner code are set before show(); the list is filled by the time the window
        // is exposed.
        s.FType = "IN";
        s.FCode = "GY001";
        s.show();
        QVERIFY(QTest::qWaitForWindowExposed(&s));
        // GY001 has two open bills, JH.1 and TH.1.
        QCOMPARE(s.Grid()->RowCount(), 2);
        QTest::keyClick(s.Grid()->View(), Qt::Key_Down);
        QVERIFY(Press(Child<QPushButton>(&s, "btnSelect")));
        QCOMPARE(s.GetBillCode(), s.Grid()->CurrentValue("单据编号").toString());
        QVERIFY(!s.GetBillCode().isEmpty());

        TfrmSelectBill none;
        none.FType = "IN";
        // GY002 has no bills, so choosing warns, keeps the window open, and closing it returns an
        // empty code.
        none.FCode = "GY002";
        none.show();
        QVERIFY(QTest::qWaitForWindowExposed(&none));
        QVERIFY(Press(Child<QPushButton>(&none, "btnSelect")));
        QCOMPARE(FMsgs.LastText(), TMoneyBills::NoOpenBills);
        QVERIFY(none.isVisible());
        QVERIFY(Press(Child<QPushButton>(&none, "btnClose")));
        QCOMPARE(none.GetBillCode(), QString());
    }

    // The detail pages list the lines and open the line's bill read-only.
    void detailPages_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("code");
        QTest::newRow("receipts") << "mmSXSKDetail" << "销售收款单明细" << "SK.1";
        QTest::newRow("income") << "mmSRDJDetail" << "收入单据明细报表" << "SR.1";
        QTest::newRow("expense") << "mmZCDJDetail" << "支出单据明细报表" << "ZC.1";
    }
    void detailPages() {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        QFETCH(QString, code);
        // Each row is dated today, and each page is expected to list exactly one line of its own
        // table. SR.1 is not audited but is still listed.
        const QString day = QDate::currentDate().toString("yyyy-MM-dd");
        for (const QString &sql :
             QStringList{"INSERT INTO SXSK (BillCode, dDate, UnitCode, TheUnit, SKMan, IsSH, GetedMoney) VALUES ('SK.1', '" + day +
                  "', 'KH001', '客户', '李四', TRUE, 40)",
              QString("INSERT INTO SXSK_2 (BillCode, SH, BusBillCode, BillType, ThisGet) VALUES ('SK.1', 1, 'SX.1', "
                      "'销售出货单', 40)"),
              "INSERT INTO SRDJ (BillCode, dDate, SRMan, IsSH, BillMoney) VALUES ('SR.1', '" + day + "', '李四', FALSE, 300)",
              QString("INSERT INTO SRDJ_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('SR.1', 1, '房租', 300)"),
              "INSERT INTO ZCDJ (BillCode, dDate, ZCMan, IsSH, BillMoney) VALUES ('ZC.1', '" + day + "', '李四', TRUE, 80)",
              QString("INSERT INTO ZCDJ_2 (BillCode, SH, FeeName, FeeMoney) VALUES ('ZC.1', 1, '房租', 80)")})
            Exec(sql);
        std::unique_ptr<QWidget> w(TFormRegistry::Instance().CreatePage(entry));
        auto *page = qobject_cast<TfrmQueryReport *>(w.get());
        QVERIFY(page);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));
        QCOMPARE(page->windowTitle(), caption);
        QCOMPARE(page->Grid()->RowCount(), 1);
        bool viewed = false;
        // Checks that the bill opens read-only: view mode, the right code, no save button and a
        // locked account box. It then closes the dialog so the test can go on.
        WhenModal<TfrmBaseBillInput>([&](TfrmBaseBillInput *bill) {
            viewed = bill->Opt() == TOpType::otView && bill->CodeBox()->text() == code &&
                     bill->Button("btnSave")->isHidden() && !bill->AccountBox()->isEnabled();
            bill->reject();
        });
        // The view button opens the current line's bill as a modal window.
        QVERIFY(Press(Child<QToolButton>(page, "btnView")));
        QVERIFY(viewed);
    }

    // The finance entries hidden in the menu and the detail pages run from the home page.
    void homePageLinks() {
        InstallHomePages(*FAcc);
        TfrmMain main;
        main.show();
        const QList<QPair<QString, QString>> links = {
            {"$jhfk$", "采购付款单据管理"},     {"$sxsk$", "收款单据管理"},       {"$srdj$", "日常收入管理"},
            {"$zcdj$", "日常支出管理"},         {"$sxskdetail$", "销售收款单明细"}, {"$srdjdetail$", "收入单据明细报表"},
            {"$zcdjdetail$", "支出单据明细报表"}, {"$bankview$", "银行帐户余额查询"},  {"$bankdetail$", "银行帐户收支明细"}};
        for (int i = 0; i < links.size(); ++i) {
            // Each link opens its page as the current tab, so the home tab is clicked again first.
            // The count then grows by one per link: home plus i + 1 pages.
            QTest::mouseClick(main.Tabs(), Qt::LeftButton, {}, main.Tabs()->tabRect(0).center());
            QVERIFY(ClickLink(main.HomePage()->Browser(), links[i].first));
            QCOMPARE(main.Tabs()->count(), i + 2);
            QCOMPARE(main.Tabs()->tabText(i + 1), links[i].second);
        }
        QVERIFY(FMsgs.Shown.isEmpty());
        main.CloseAllPages();
    }

    // With WMS_MONEY_SHOTS naming a folder: pictures of one payment settling two purchase
    // receipts and a return, an expense, the bank balances and the receipt detail page.
    void pictures() {
        const QString dir = qEnvironmentVariable("WMS_MONEY_SHOTS");
        // The pictures are only taken on request, so an ordinary run skips this test.
        if (dir.isEmpty())
            QSKIP("WMS_MONEY_SHOTS names no folder");
        QDir().mkpath(dir);
        auto grab = [&dir](QWidget *w, const char *name) {
            // A short wait lets the window paint before it is grabbed.
            QTest::qWait(150);
            QVERIFY(w->grab().save(dir + "/" + name + ".png"));
        };
        // JH.2 adds 250 open to GY001, and SX.1 gives the new customer KH001 a sale of 880 to
        // receive.
        Exec("INSERT INTO CKJH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH, JhMan) VALUES "
             "('JH.2', '2024-03-03', 'GY001', '上海精工五金', 250, 0, TRUE, '李四')");
        Exec("INSERT INTO ZlCustom (CusCode, CusName, YsMoney, YfMoney) VALUES ('KH001', '杭州华联商厦', 0, 0)");
        Exec("INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, BillMoney, GetedMoney, IsSH, SXMan) VALUES "
             "('SX.1', '" + QDate::currentDate().toString("yyyy-MM-dd") + "', 'KH001', '杭州华联商厦', 880, 0, TRUE, '李四')");
        {
            TfrmSelectBill s;
            s.FType = "IN";
            s.FCode = "GY001";
            s.resize(900, 300);
            s.show();
            QVERIFY(QTest::qWaitForWindowExposed(&s));
            grab(&s, "selector");
            s.reject();
        }
        auto pay = OpenNew("JHFK");
        FillHeader(pay.get());
        // This payment settles 70 + 250 − 20 = 300.
        FBills = {"JH.1", "JH.2", "TH.1"};
        for (int r = 0; r < 3; ++r)
            DoubleClickCell(pay->Grid(), r, 1);
        grab(pay.get(), "payment");
        FMsgs.Answers = {true};
        QVERIFY(Press(pay->Button("btnSave")));
        grab(pay.get(), "payment-audited");
        pay.reset();

        auto expense = OpenNew("ZCDJ");
        FillHeader(expense.get());
        FFees = {"房租"};
        DoubleClickCell(expense->Grid(), 0, 1);
        QTest::keyClicks(QApplication::focusWidget(), "1200");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The note goes into the cell the focus reaches after the amount is confirmed.
        Type(QApplication::focusWidget(), "三月房租");
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        grab(expense.get(), "expense");
        FMsgs.Answers = {true};
        QVERIFY(Press(expense->Button("btnSave")));
        expense.reset();

        // The receipt is saved just before its detail page opens, so the page has a line to show.
        for (const char *entry : {"mmCKFK", "mmBankView", "mmSXSKDetail"}) {
            if (QString(entry) == "mmSXSKDetail") {
                FPartner = "KH001)杭州华联商厦";
                auto r = OpenNew("SXSK");
                FillHeader(r.get());
                FBills = {"SX.1"};
                DoubleClickCell(r->Grid(), 0, 1);
                grab(r.get(), "receipt");
                FMsgs.Answers = {true};
                QVERIFY(Press(r->Button("btnSave")));
            }
            std::unique_ptr<QWidget> page(TFormRegistry::Instance().CreatePage(entry));
            page->resize(1200, 560);
            page->show();
            QVERIFY(QTest::qWaitForWindowExposed(page.get()));
            grab(page.get(), entry);
        }
        // The account ends at 0 − 300 (payment) − 1200 (expense) + 880 (receipt) = −620.
        QCOMPARE(Dec("SELECT BankMoney FROM ZlBank"), QString("-620"));
    }
};

// Creates the application object and runs the private slots in order, with init and cleanup around
// each test.
QTEST_MAIN(TestMoneyForms)
#include "tst_MoneyForms.moc"
