// The report window and the template designer on the demo company: a register's and an entry
// window's print reach the window with the bill's header and every line; a missing, vanished or
// broken template and a missing printer give their messages and leave the window open; the
// preview opens with its PDF button; the designer previews edits and saves the template.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "bills/TReportHandOff.h"
#include "bills/TfrmCKJHBill.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "grid/TDBGrid.h"
#include "listing/TGridSource.h"
#include "printing/TfrmReport.h"
#include "printing/TfrmReportDesigner.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QPlainTextEdit>
#include <QPrintPreviewDialog>
#include <QPrinterInfo>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <functional>
#include <memory>

namespace {

const QString Template = QStringLiteral("采购进货.html");

// Runs work on the modal window of type T once it is shown, then closes it.
template <typename T> void WhenShown(const std::function<void(T *)> &work, bool *ran) {
    // WhenShown must be called before the call that opens the window, because that call blocks in
    // the window's own event loop. The zero-delay single-shot timer runs the lambda from inside
    // that loop, once the window has become the active modal widget.
    QTimer::singleShot(0, [work, ran] {
        // qobject_cast gives null both when no modal window is active and when the active one is
        // another type. Either way ran stays false, so the caller's QVERIFY(ran) is what reports
        // the failure.
        auto *w = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!w) {
            qWarning("expected window not shown");
            return;
        }
        *ran = true;
        // ran is set before work runs, so a QCOMPARE that fails inside work still counts as the
        // window having appeared. The caller then sees the comparison failure and not a missing
        // window.
        work(w);
        // work may already have closed the window itself, for example through a save or OK inside
        // it. reject is called only on a window that is still open, so the blocked caller's exec
        // can return.
        if (w->isVisible())
            w->reject();
    });
}

} // namespace

// init gives each test a new sqlite demo account with its own copy of the template. FMsgs is
// installed once for the whole run, and its lists are cleared in each init so message checks see
// only the current test's messages.
class TestReportForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    // Recreated in init, so a template that one test removed or rewrote is back in place for the
    // next test.
    std::unique_ptr<TTestAccount> FAcc;
    QString FCode;   // a purchase receipt of the demo company
    int FLines = 0;  // its lines

    // Built by plain concatenation onto AppPath. init creates the Reports folder under the same
    // path before copying the template there.
    QString TemplatePath() const { return FAcc->AppPath() + "Reports/" + Template; }
    // Returns a shown, non-modal report window prepared for FCode's receipt, and the caller owns
    // it. Failures here only warn, so a broken job surfaces at the caller's own checks. Because
    // show is used instead of exec, the test can press the window's buttons directly.
    std::unique_ptr<TfrmReport> Prepared() {
        TReportJob job;
        const TResult r = TReportJob::ForBill(FAcc->Dm(), "btCKJH", "SELECT * FROM CKJH", FCode, &job);
        // The TResult converts to false on failure and carries the reason in Message.
        if (!r)
            qWarning("%s", qPrintable(r.Message));
        auto w = std::make_unique<TfrmReport>();
        if (!w->Prepare(job))
            qWarning("no template");
        w->show();
        return w;
    }
    // Truncate makes the new text replace the whole file and not just its start. QVERIFY inside
    // this void helper returns only from the helper, so the caller carries on even if the open
    // failed.
    void WriteTemplate(const QString &text) {
        QFile f(TemplatePath());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

private slots:
    // Every message of the run goes to the scripted sink, so no message box blocks a test. Shown
    // records each message's kind and text.
    void initTestCase() { SetMessages(&FMsgs); }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        QDir(FAcc->AppPath()).mkpath("Reports");
        // The template is copied from the source tree so tests can remove or rewrite it without
        // touching the source copy.
        QVERIFY(QFile::copy(QStringLiteral(WMS_SOURCE_DIR) + "/programdir/Reports/" + Template, TemplatePath()));
        // QFile::copy keeps the source file's permissions. Owner read and write let WriteTemplate
        // and the designer's save overwrite the copy even when the source file is read-only.
        QFile::setPermissions(TemplatePath(), QFile::ReadOwner | QFile::WriteOwner);
        // MIN picks the same receipt on every run of the demo data.
        FCode = FAcc->Scalar("SELECT MIN(BillCode) FROM CKJH").toString();
        // Counts the detail rows stored for that bill. The print tests compare the window's Detail
        // row count against this, and requiring more than zero gives "every line" some substance.
        FLines = FAcc->Scalar("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + FCode + "'").toInt();
        QVERIFY(FLines > 0);
        // Clears whatever the account setup or an earlier test left, so each test's message checks
        // start from nothing.
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
    }

    // The register's print and the entry window's print bind the bill on that row: one
    // header, all lines.
    void printReachesTheWindow() {
        // Runs both print paths in one test. ran and expect are rebuilt on each pass, so a window
        // seen in the first pass cannot satisfy the second.
        for (const bool fromEntry : {false, true}) {
            bool ran = false;
            // expect is called just before the pressing call, not earlier, because WhenShown's
            // timer has to be queued before that call blocks in the modal loop.
            auto expect = [this, &ran] {
                WhenShown<TfrmReport>(
                    [this](TfrmReport *w) {
                        QCOMPARE(w->windowTitle(), QStringLiteral("报表输出"));
                        auto *list = w->findChild<QTreeWidget *>("lvReports");
                        QCOMPARE(list->headerItem()->text(0), QStringLiteral("报表名称"));
                        QCOMPARE(list->currentItem()->text(0), QStringLiteral("报表模版"));
                        QVERIFY(w->findChild<QRadioButton *>("rbPreview")->isChecked());
                        // One master row and FLines detail rows show the job is bound to the
                        // single bill on the row, not to the whole register.
                        QCOMPARE(w->Job().Input().Master.Rows.size(), 1);
                        QCOMPARE(w->Job().Input().Detail.Rows.size(), FLines);
                        const int code = w->Job().Input().Master.ColumnIndex("BillCode");
                        // The code is compared after trimming, so surrounding whitespace in the
                        // stored value does not affect the match.
                        QCOMPARE(w->Job().Input().Master.Rows[0][code].toString().trimmed(), FCode);
                    },
                    &ran);
            };
            if (fromEntry) {
                // The entry window's print button, on a bill opened for viewing.
                TfrmCKJHBill view;
                QVERIFY(view.BeginView(FCode));
                view.show();
                // Waits until the entry window is on screen, so the press reaches a visible
                // button.
                QVERIFY(QTest::qWaitForWindowExposed(&view));
                expect();
                QVERIFY(TUiTest::Press(view.Button("btnPrint")));
            } else {
                expect();
                // The register path looks up the CKJH bill type and opens the window modally for
                // FCode. It returns true here and false when the template file is gone, as
                // missingTemplate shows.
                QVERIFY(ShowBillReport(*FindBillType("CKJH"), FCode));
            }
            QVERIFY(ran);
            // An empty list means neither path showed any message at all.
            QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
        }
    }

    void missingTemplate() {
        // The copy is removed before any window opens, so the refusal happens up front. No
        // WhenShown is queued because no window is expected.
        QVERIFY(QFile::remove(TemplatePath()));
        QVERIFY(!ShowBillReport(*FindBillType("CKJH"), FCode));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"error:报表文件不存在，请联系软件开发商。"}));
    }

    // Faults after the window opened: each message, and the window stays for another try.
    void faultsKeepTheWindow_data() {
        // message is matched as a prefix. The broken-template text goes on with the renderer's
        // error, whose column name is checked separately. The removed-template text differs from
        // missingTemplate's, which marks a fault found only after the window was open.
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("message");
        QTest::newRow("template removed")
            << "remove" << "报表文件不存在，请与软件开发商联系。(官方网站http://www.cenwo.com)";
        QTest::newRow("broken template") << "broken" << "打印失败，调用打印进程出错，错误信息：";
        QTest::newRow("no printer") << "printer" << "打印失败，调用打印进程出错，错误信息：本机没有安装打印机";
    }
    void faultsKeepTheWindow() {
        QFETCH(QString, fault);
        QFETCH(QString, message);
        // The window is prepared first and the fault made afterwards, so the fault is only met
        // when OK is pressed.
        auto w = Prepared();
        if (fault == "remove") {
            QVERIFY(QFile::remove(TemplatePath()));
        } else if (fault == "broken") {
            WriteTemplate("<html><body><p>[主表.NoSuchColumn]</p></body></html>");
        } else {
            // On a machine with a printer the job would really print, so the row is skipped.
            if (!QPrinterInfo::availablePrinterNames().isEmpty())
                QSKIP("this machine has a printer");
            // Print output makes OK send the job to a printer instead of the default preview.
            w->SetOutput(TReportOutput::Print);
        }
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(w.get(), "btnOK")));
        // Exactly one error is expected, so the fault is reported once and not again by a later
        // step.
        QCOMPARE(FMsgs.Shown.size(), 1);
        QCOMPARE(FMsgs.Shown[0].Kind, QString("error"));
        QVERIFY2(FMsgs.Shown[0].Text.startsWith(message), qPrintable(FMsgs.Shown[0].Text));
        if (fault == "broken")
            QVERIFY2(FMsgs.Shown[0].Text.contains("NoSuchColumn"), qPrintable(FMsgs.Shown[0].Text));
        // The window still being shown is what lets the user retry after fixing the fault.
        QVERIFY(w->isVisible());
    }

    void previewWithPdfButton() {
        // Preview is the default output, as printReachesTheWindow's rbPreview check shows. OK
        // therefore opens a modal QPrintPreviewDialog, which the queued work inspects and
        // WhenShown then rejects.
        auto w = Prepared();
        bool ran = false;
        WhenShown<QPrintPreviewDialog>(
            [](QPrintPreviewDialog *d) {
                QCOMPARE(d->windowTitle(), QStringLiteral("打印预览"));
                QVERIFY(d->findChild<QAction *>("actPdf"));
            },
            &ran);
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(w.get(), "btnOK")));
        QVERIFY(ran);
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
        // After the preview closes, the report window is hidden, unlike after a fault.
        QVERIFY(!w->isVisible());
    }

    // "设计报表": the warning, then the designer: an edit shows in the preview, a broken edit
    // is named, saving writes the file.
    // A list prints as its grid shows it: the shown columns by title, every row, the footer's
    // column as the total; a bill's kind is no list layout.
    void listReport() {
        // init copies only the bill template, so the list template is copied here.
        QVERIFY(QFile::copy(QStringLiteral(WMS_SOURCE_DIR) + "/programdir/Reports/库存报表.html",
                            FAcc->AppPath() + "Reports/库存报表.html"));
        // The grid fixes what the list report sees. The titles replace field names, StockID is
        // hidden so it must not appear in Detail.Columns, and SpCount is the summed count column.
        TDBGrid grid;
        grid.SetColumnTitle("SpCode", "商品编码");
        grid.SetColumnTitle("SpName", "商品名称");
        grid.SetColumnTitle("SpCount", "数量");
        grid.SetColumnKind("SpCount", TDBGrid::Count);
        grid.SetColumnHidden("StockID", true);
        // The footer sum is named by the column title, which is the name later expected in
        // Detail.SumColumns.
        grid.SetFooterSums("数量");
        grid.SetSource(std::make_shared<TGridSource>(FAcc->Dm().ADOCon(),
                                                     "SELECT StockID, SpCode, SpName, SpCount FROM StockInfo"));
        const int rows = FAcc->Scalar("SELECT COUNT(*) FROM StockInfo").toInt();
        // The expected total is formatted with two decimals and must appear as a whole cell text
        // between '>' and '<' in the rendered HTML.
        const QString total =
            TDecimal::FromVariant(FAcc->Scalar("SELECT SUM(SpCount) FROM StockInfo")).ToString(2);
        QVERIFY(rows > 1);
        bool ran = false;
        WhenShown<TfrmReport>(
            [&](TfrmReport *w) {
                const TReportInput &in = w->Job().Input();
                QCOMPARE(in.Detail.Columns, (QStringList{"商品编码", "商品名称", "数量"}));
                QCOMPARE(in.Detail.Rows.size(), rows);
                // For a list, Master carries as many rows as Detail.
                QCOMPARE(in.Master.Rows.size(), rows);
                QCOMPARE(in.Detail.SumColumns, QStringList{"数量"});
                QString html;
                TPageSetup page;
                QVERIFY(w->Job().Render(&html, &page));
                QVERIFY(page.Landscape);
                QVERIFY2(html.contains(">" + total + "<"), qPrintable(total));
                // Column 1 of the shown columns holds the product name.
                QVERIFY(html.contains(in.Detail.Rows[0][1].toString()));
            },
            &ran);
        QVERIFY(TfrmReport::ShowListReport("btStockView", &grid));
        QVERIFY(ran);
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
        // btCKJH is a bill kind and not a list layout, so the same grid is refused with the
        // missing-file error and no window. Nothing is queued, so no ran check follows.
        QVERIFY(!TfrmReport::ShowListReport("btCKJH", &grid));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"error:报表文件不存在，请联系软件开发商。"}));
    }

    void designer() {
        auto w = Prepared();
        // Design output makes OK show the design warning and then open the designer modally.
        w->SetOutput(TReportOutput::Design);
        bool ran = false;
        WhenShown<TfrmReportDesigner>(
            [this](TfrmReportDesigner *d) {
                QPlainTextEdit *text = d->Editor();
                QVERIFY(text->toPlainText().contains("data-band=\"detail\""));
                QCOMPARE(d->Fault(), QString());
                // The good text is built from the template before the editor is overwritten, with
                // one title swapped so the saved file can be recognised.
                const QString good = text->toPlainText().replace("采购入库单", "进货验收单");
                // The bracket is never closed, so Refresh must report a fault.
                text->setPlainText("<p>[主表.Nope</p>");
                d->Refresh();
                QVERIFY2(!d->Fault().isEmpty(), "a broken text must be named");
                text->setPlainText(good);
                d->Refresh();
                QCOMPARE(d->Fault(), QString());
                QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(d, "btnSave")));
                // The editor's modified flag is cleared by the save, and the file read below must
                // contain the swapped title.
                QVERIFY(!text->document()->isModified()); // saved
                QFile f(TemplatePath());
                QVERIFY(f.open(QIODevice::ReadOnly));
                QVERIFY(QString::fromUtf8(f.readAll()).contains("进货验收单"));
            },
            &ran);
        QVERIFY(TUiTest::Press(TUiTest::Child<QPushButton>(w.get(), "btnOK")));
        QVERIFY(ran);
        // The order of messages matters: the warning comes before the designer opens, and the
        // saved notice comes from inside it.
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:" + TReportTexts::DesignWarning, "info:模版已保存。"}));
        // Closing the designer also closes the report window.
        QVERIFY(!w->isVisible());
    }
};

QTEST_MAIN(TestReportForms)
#include "tst_ReportForms.moc"
