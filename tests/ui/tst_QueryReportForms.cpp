// The report pages on a small purchase fixture: a page opens on the month's audited bills
// through its menu entry, answers an empty list on 查看/导出/打印, shows a failed run in the
// member's box with an empty grid and the busy window gone, takes the partner picker's result
// (also an empty one), opens the current bill read-only, and prints through the report window.
#include "TTestAccount.h"
#include "datastore/TClock.h"
#include "TUiTest.h"
#include "bills/TfrmBaseBillInput.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "reports/TfrmQueryReport.h"
#include "printing/TfrmReport.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <memory>

void RegisterReportForms();


namespace {

// A report page whose save dialog answers with a prepared name.
class TExportingReport : public TfrmQueryReport {
public:
    using TfrmQueryReport::TfrmQueryReport;
    QString Answer;

protected:
    TSaveChoice AskExportFile() override { return {Answer, true}; }
    void OpenExportedFile(const QString &) override {}
};

} // namespace

class TestQueryReportForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

    void Bill(const QString &code, const QString &date, bool audited, const QString &unit, int lines) {
        Tdm &dm = FAcc->Dm();
        TQuery(dm.ADOCon(), "INSERT INTO CKJH (BillCode, dDate, IsSH, UnitCode, TheUnit, JhMan, BillMoney) "
                            "VALUES (:c, :d, :s, :u, :n, '张三', 0)")
            .Bind("c", code)
            .Bind("d", dm.Dialect().DateTimeValue(QDateTime(QDate::fromString(date, "yyyy-MM-dd"), QTime(9, 0))))
            .Bind("s", audited)
            .Bind("u", unit)
            .Bind("n", "供应商" + unit)
            .Exec();
        for (int sh = 1; sh <= lines; ++sh)
            TQuery(dm.ADOCon(), "INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                                "VALUES (:c, :sh, 'G1', '螺丝刀', 2, 3, 6)")
                .Bind("c", code)
                .Bind("sh", sh)
                .Exec();
    }
    std::unique_ptr<TfrmQueryReport> Page(const QString &entry) {
        std::unique_ptr<TfrmQueryReport> page(
            qobject_cast<TfrmQueryReport *>(TFormRegistry::Instance().CreatePage(entry)));
        if (page) {
            page->resize(1000, 600);
            page->show();
        }
        return page;
    }
    // A click on the drop-down's arrow, as a user opens it.
    static void OpenDropDown(QComboBox *combo) {
        QTest::mouseClick(combo, Qt::LeftButton, {}, QPoint(combo->width() - 6, combo->height() / 2));
    }
    static QToolButton *Button(QWidget *page, const char *name) { return TUiTest::Child<QToolButton>(page, name); }

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterReportForms();
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUiTest::SignInAdmin(*FAcc);
        TClock::Set([] { return QDateTime(QDate(2025, 3, 15), QTime(10, 0)); });
        Bill("JH.A1", "2025-03-01", true, "K1", 2);
        Bill("JH.A2", "2025-03-31", true, "K2", 1);
        Bill("JH.D1", "2025-03-10", false, "K1", 1);
        Bill("JH.O1", "2025-02-28", true, "K1", 1);
        FMsgs.Shown.clear();
        FMsgs.BusyTexts.clear();
    }
    void cleanup() { FAcc.reset(); }

    // Both menu entries open the one page, which shows the month's audited lines at once.
    void opensWithTheMonth() {
        QCOMPARE(TFormRegistry::Instance().FormClass("mmSPDetail"), QString("TfrmGYGHDetail"));
        QCOMPARE(TFormRegistry::Instance().FormClass("mmGYDetail"), QString("TfrmGYGHDetail"));
        auto page = Page("mmSPDetail");
        QVERIFY(page);
        QCOMPARE(page->windowTitle(), QString("供应商供货明细表"));
        QCOMPARE(page->DateFrom()->date(), QDate(2025, 3, 1));
        QCOMPARE(page->DateTo()->date(), QDate(2025, 3, 31));
        TDBGrid *grid = page->Grid();
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(grid->VisibleTitles().first(), QString("单据编号"));
        QCOMPARE(grid->VisibleTitles().last(), QString("供应商编码"));
        QCOMPARE(grid->FooterText(grid->Source()->FieldIndex("SpMoney")), QString("18.00"));
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
        QVERIFY(FMsgs.BusyTexts.contains(TQueryReport::BusyText));
        QVERIFY(!FMsgs.BusyVisible);

        // 统计全部单据 and 生成报表: the draft's line too.
        QVERIFY(TUiTest::Press(TUiTest::Child<QRadioButton>(page.get(), "RadioButton3")));
        QCOMPARE(grid->RowCount(), 3); // this page runs on 生成报表 only
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(grid->RowCount(), 4);
    }

    void emptyList() {
        auto page = Page("mmGYDetail");
        page->DateFrom()->setDate(QDate(2024, 1, 1));
        page->DateTo()->setDate(QDate(2024, 1, 31));
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(page->Grid()->RowCount(), 0);
        for (const char *b : {"btnView", "btnExcel", "btnPrint"})
            QVERIFY(TUiTest::Press(Button(page.get(), b)));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:没有数据可查看。", "warning:没有数据可导出。", "warning:没有数据可打印。"}));
    }

    // A failed run: the member's text in its box after the busy window closed, and no rows of the
    // earlier conditions left; the next good run shows rows again in the columns as they were.
    void failedRun() {
        auto page = Page("mmGYDetail");
        TDBGrid *grid = page->Grid();
        QCOMPARE(grid->RowCount(), 3);
        const QStringList titles = grid->VisibleTitles();
        TQuery::ExecText(FAcc->Dm().ADOCon(), "ALTER TABLE CKJH_2 RENAME TO CKJH_2X");
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(FMsgs.Shown.size(), 1);
        QCOMPARE(FMsgs.Shown[0].Kind, QString("error"));
        const QString text = "统计供应商明细表出错：";
        QVERIFY2(FMsgs.Shown[0].Text.startsWith(text) && FMsgs.Shown[0].Text.size() > text.size(),
                 qPrintable(FMsgs.Shown[0].Text));
        QVERIFY(!FMsgs.BusyVisible);
        QCOMPARE(grid->RowCount(), 0);
        TQuery::ExecText(FAcc->Dm().ADOCon(), "ALTER TABLE CKJH_2X RENAME TO CKJH_2");
        QVERIFY(TUiTest::Press(Button(page.get(), "btnRefresh")));
        QCOMPARE(grid->RowCount(), 3);
        QCOMPARE(grid->VisibleTitles(), titles);
    }

    // The partner drop-down is usable while its box is ticked and takes the picker's answer,
    // an empty one too; the summary then lists that partner only.
    void partnerPicker() {
        auto page = Page("mmGYSum");
        QStringList answers{"K1)供应商K1", ""};
        page->PartnerPicker = [&answers](QWidget *) { return answers.takeFirst(); };
        auto *box = TUiTest::Child<QCheckBox>(page.get(), "btnUnit");
        auto *combo = TUiTest::Child<QComboBox>(page.get(), "cbbUnit");
        QCOMPARE(box->text(), QString("供应商"));
        QVERIFY(!combo->isEnabled());
        // A click on the box itself (the check box spans the panel's width).
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        QVERIFY(combo->isEnabled());
        OpenDropDown(combo);
        QCOMPARE(combo->currentText(), QString("K1)供应商K1"));
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(page->Grid()->RowCount(), 1);
        QCOMPARE(page->Grid()->Value(0, "UnitCode").toString(), QString("K1"));
        OpenDropDown(combo);
        QCOMPARE(combo->currentText(), QString());
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(page->Grid()->RowCount(), 2);
        QVERIFY(answers.isEmpty());
        // On this page a state option runs the report at once: K1's draft alone.
        QVERIFY(TUiTest::Press(TUiTest::Child<QRadioButton>(page.get(), "RadioButton2")));
        QCOMPARE(page->Grid()->RowCount(), 1);
    }

    // The line report of other receipts: the handler and goods boxes take their pickers' answers
    // while ticked and narrow the lines; 查看 opens the line's bill read-only.
    void stockDetailFilters() {
        Tdm &dm = FAcc->Dm();
        for (const auto &[code, man] : {std::pair{"RK.1", "王五"}, std::pair{"RK.2", "赵六"}})
            TQuery(dm.ADOCon(), "INSERT INTO SPRK (BillCode, dDate, IsSH, RKMan, CKid) VALUES (:c, '2025-03-09', :s, :m, 1)")
                .Bind("c", code)
                .Bind("s", true)
                .Bind("m", man)
                .Exec();
        for (const char *sql : {"INSERT INTO SPRK_2 (BillCode, SH, SpCode, SpName, SpQty) VALUES ('RK.1', 1, 'G1', '螺丝刀', 2)",
                                "INSERT INTO SPRK_2 (BillCode, SH, SpCode, SpName, SpQty) VALUES ('RK.1', 2, 'G2', '扳手', 3)",
                                "INSERT INTO SPRK_2 (BillCode, SH, SpCode, SpName, SpQty) VALUES ('RK.2', 1, 'G1', '螺丝刀', 4)"})
            TQuery::ExecText(dm.ADOCon(), sql);
        auto page = Page("mmSPRKDetail");
        QVERIFY(page);
        QCOMPARE(page->windowTitle(), QString("其它入库明细报表"));
        QCOMPARE(page->Grid()->RowCount(), 3);
        QCOMPARE(page->Grid()->FooterText(page->Grid()->Source()->FieldIndex("SpQty")), QString("9"));
        QList<TReportFilterKind> asked;
        page->FilterPicker = [&asked](TReportFilterKind kind, QWidget *) {
            asked << kind;
            return kind == TReportFilterKind::Handler ? QString("王五") : QString("螺丝刀");
        };
        for (const char *name : {"btnMan", "btnSpName"}) {
            auto *box = TUiTest::Child<QCheckBox>(page.get(), name);
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        }
        OpenDropDown(TUiTest::Child<QComboBox>(page.get(), "cbbMan"));
        OpenDropDown(TUiTest::Child<QComboBox>(page.get(), "cbbSpName"));
        OpenDropDown(TUiTest::Child<QComboBox>(page.get(), "cbbSpCode")); // not ticked: nothing asked
        QCOMPARE(asked, (QList<TReportFilterKind>{TReportFilterKind::Handler, TReportFilterKind::GoodsName}));
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(page->Grid()->RowCount(), 1);
        QCOMPARE(page->Grid()->Value(0, "BillCode").toString(), QString("RK.1"));
        bool ran = false;
        TUiTest::WhenModal<TfrmBaseBillInput>([&](TfrmBaseBillInput *w) {
            ran = w->Opt() == TOpType::otView && TUiTest::Child<QLineEdit>(w, "edtCode")->text() == "RK.1";
            w->reject();
        });
        QVERIFY(TUiTest::Press(Button(page.get(), "btnView")));
        QVERIFY(ran);
    }

    // Leaving a goods box's picker without a choice leaves the box as it was; the handler's
    // picker empties its box, as the bill's 经手人 box does.
    void pickerWithoutChoice_data() {
        QTest::addColumn<QString>("check");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("after");
        QTest::newRow("goods code") << "btnSpCode" << "cbbSpCode" << "G1" << "G1";
        QTest::newRow("goods name") << "btnSpName" << "cbbSpName" << "螺丝刀" << "螺丝刀";
        QTest::newRow("handler") << "btnMan" << "cbbMan" << "王五" << "";
    }
    void pickerWithoutChoice() {
        QFETCH(QString, check);
        QFETCH(QString, box);
        QFETCH(QString, chosen);
        QFETCH(QString, after);
        auto page = Page("mmSPRKDetail");
        QVERIFY(page);
        QString answer = chosen;
        page->FilterPicker = [&answer](TReportFilterKind, QWidget *) { return answer; };
        auto *tick = TUiTest::Child<QCheckBox>(page.get(), check.toLatin1().constData());
        QTest::mouseClick(tick, Qt::LeftButton, {}, QPoint(6, tick->height() / 2));
        auto *combo = TUiTest::Child<QComboBox>(page.get(), box.toLatin1().constData());
        OpenDropDown(combo);
        QCOMPARE(combo->currentText(), chosen);
        answer.clear(); // Esc in the picker
        OpenDropDown(combo);
        QCOMPARE(combo->currentText(), after);
    }

    // The movement report's warehouse box lists the warehouses anew at each opening, takes no
    // typing, and filters on the chosen one's key.
    void movementWarehouseFilter() {
        Tdm &dm = FAcc->Dm();
        for (const char *sql : {"INSERT INTO ZlCKInfo (ID, CKName) VALUES (1, '主仓库')",
                                "INSERT INTO ZlCKInfo (ID, CKName) VALUES (2, '二号仓库')",
                                "UPDATE CKJH SET CKid=1", "UPDATE CKJH SET CKid=2 WHERE BillCode='JH.A2'"})
            TQuery::ExecText(dm.ADOCon(), sql);
        auto page = Page("mmInOutDetail");
        QVERIFY(page);
        QCOMPARE(page->Grid()->RowCount(), 3);
        QVERIFY(Button(page.get(), "btnView")->isHidden());
        auto *box = TUiTest::Child<QCheckBox>(page.get(), "btnStock");
        auto *combo = TUiTest::Child<QComboBox>(page.get(), "cbbStock");
        QCOMPARE(box->text(), QString("仓库选择"));
        QVERIFY(!combo->isEditable());
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
        TQuery::ExecText(dm.ADOCon(), "INSERT INTO ZlCKInfo (ID, CKName) VALUES (3, '三号仓库')");
        OpenDropDown(combo);
        QCOMPARE(combo->count(), 3);
        combo->hidePopup();
        combo->setFocus();
        QCOMPARE(combo->currentText(), QString()); // nothing chosen yet
        QTest::keyClick(combo, Qt::Key_Down);
        QTest::keyClick(combo, Qt::Key_Down);
        QCOMPARE(combo->currentText(), QString("2)二号仓库"));
        OpenDropDown(combo); // the refill keeps the choice
        combo->hidePopup();
        QCOMPARE(combo->currentText(), QString("2)二号仓库"));
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        QCOMPARE(page->Grid()->RowCount(), 1);
        QCOMPARE(page->Grid()->Value(0, "单据编号").toString(), QString("JH.A2"));
    }

    // 查看 opens the current row's purchase bill read-only; a summary has no 查看 at all.
    void viewOpensTheBill() {
        auto page = Page("mmGYDetail");
        TDBGrid *grid = page->Grid();
        grid->SetCurrentRow(2);
        const QString code = grid->CurrentValue("BillCode").toString().trimmed();
        bool ran = false;
        TUiTest::WhenModal<TfrmBaseBillInput>([&](TfrmBaseBillInput *w) {
            ran = w->Opt() == TOpType::otView && TUiTest::Child<QLineEdit>(w, "edtCode")->text() == code;
            w->reject();
        });
        QVERIFY(TUiTest::Press(Button(page.get(), "btnView")));
        QVERIFY(ran);
        auto summary = Page("mmGYSum");
        QVERIFY(Button(summary.get(), "btnView")->isHidden());
        QVERIFY(!Button(summary.get(), "btnView")->isEnabled());
    }

    // 导出 writes the list through the spreadsheet export and offers to open it.
    void exportsTheList() {
        TExportingReport page(*TReportMembers::Find("TfrmGYGHSum"));
        page.Answer = FAcc->AppPath() + "供货汇总";
        page.show();
        QVERIFY(TUiTest::Press(Button(&page, "btnExcel")));
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList{"ask:文件已经成功导出，是否现在打开该文件？"});
        QVERIFY(QFileInfo(page.Answer + ".xlsx").size() > 0);
    }

    // 打印 hands the list, as the grid shows it, to the report window under the member's kind.
    void printsTheList() {
        QDir(FAcc->AppPath()).mkpath("Reports");
        const QString name = "供应商供货明细表.html";
        QVERIFY(QFile::copy(QStringLiteral(WMS_SOURCE_DIR) + "/programdir/Reports/" + name,
                            FAcc->AppPath() + "Reports/" + name));
        auto page = Page("mmGYDetail");
        bool ran = false;
        TUiTest::WhenModal<TfrmReport>([&](TfrmReport *w) {
            ran = w->Job().Input().Detail.Rows.size() == 3 &&
                  w->Job().Input().Detail.Columns.first() == QString("单据编号");
            w->reject();
        });
        QVERIFY(TUiTest::Press(Button(page.get(), "btnPrint")));
        QVERIFY(ran);
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
    }

    // The printout names the period and the choices of the run the grid shows, under its title,
    // and its totals row adds up quantities and amounts, never unit prices.
    void printsThePeriodAndTheChoices_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("file");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("summary, a partner, every state")
            << "mmGYSum"
            << "供应商供货汇总表.html"
            << QStringList{"统计期间：2025-03-01 至 2025-03-31", "单据状态：统计全部单据",
                           "供应商：K1)供应商K1"};
        QTest::newRow("detail, audited only")
            << "mmGYDetail"
            << "供应商供货明细表.html"
            << QStringList{"统计期间：2025-03-01 至 2025-03-31", "单据状态：统计已审核单据"};
    }
    void printsThePeriodAndTheChoices() {
        QFETCH(QString, entry);
        QFETCH(QString, file);
        QFETCH(QStringList, said);
        QDir(FAcc->AppPath()).mkpath("Reports");
        QVERIFY(QFile::copy(QStringLiteral(WMS_SOURCE_DIR) + "/programdir/Reports/" + file,
                            FAcc->AppPath() + "Reports/" + file));
        auto page = Page(entry);
        if (said.size() > 2) {
            page->PartnerPicker = [](QWidget *) { return QStringLiteral("K1)供应商K1"); };
            auto *box = TUiTest::Child<QCheckBox>(page.get(), "btnUnit");
            QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(6, box->height() / 2));
            OpenDropDown(TUiTest::Child<QComboBox>(page.get(), "cbbUnit"));
            QVERIFY(TUiTest::Press(TUiTest::Child<QRadioButton>(page.get(), "RadioButton3")));
        }
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(page.get(), "btnCount")));
        // A period changed but not run is not what the list shows.
        page->DateFrom()->setDate(QDate(2024, 1, 1));
        QString html;
        TUiTest::WhenModal<TfrmReport>([&html](TfrmReport *w) {
            TPageSetup setup;
            w->Job().Render(&html, &setup);
            w->reject();
        });
        QVERIFY(TUiTest::Press(Button(page.get(), "btnPrint")));
        QVERIFY(!html.isEmpty());
        const qsizetype title = html.indexOf("<p class=\"title\"");
        QVERIFY(title >= 0);
        for (const QString &text : said)
            QVERIFY2(html.indexOf(text) > title, qPrintable(text));
        QVERIFY(!html.contains("2024-01-01"));
        // Three lines of price 3.00: a totals row holding 9.00 added the prices up.
        const QString totals = html.mid(html.lastIndexOf(QStringLiteral("合计")));
        QVERIFY(!totals.contains(QStringLiteral("9.00")));
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
    }
};

QTEST_MAIN(TestQueryReportForms)
#include "tst_QueryReportForms.moc"
