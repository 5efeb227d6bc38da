// The maintenance entries, the initialisation dialog, the goods import dialog and the help
// menu's dialogs, driven as a user drives them: clicks, keys and scripted answers.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "admin/TfrmCleanData.h"
#include "stock/TStockLedger.h"
#include "admin/TMaintenance.h"
#include "basedata/TfrmExcelToSp.h"
#include "datastore/TMessages.h"
#include "listing/TSheetWriter.h"
#include "periphery/TfrmAbout.h"
#include "periphery/TfrmMail.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QTest>
#include <QTreeWidget>

namespace {

using TUiTest::Child;

// QVERIFY here returns only from Click, so a failed press is recorded but the calling test carries
// on to its next step.
void Click(QAbstractButton *b) { QVERIFY(TUiTest::Press(b)); }

// A mail server that answers as the test says, and remembers what it was given.
struct TFakeSender : TFeedbackMail::ISender {
    // Returned unchanged by every Send, so each data row picks success or refusal before the
    // dialog is built.
    TResult Answer;
    // Stays empty until Send is called, which lets the mail test tell whether sending was
    // attempted at all.
    QByteArray Sent;
    // The settings are ignored; only the message body is kept.
    TResult Send(const TFeedbackMail::TSettings &, const QByteArray &message) override {
        Sent = message;
        return Answer;
    }
};

// Boxes that keep events flowing while they are open, as a modal box on screen does.
struct TModalLikeMessages : TScriptedMessages {
    // Records the box like the base class, then runs the event loop for 100 ms so queued events
    // and timers fire while the box is "open".
    void ShowInfo(const QString &t, const QString &c) override {
        TScriptedMessages::ShowInfo(t, c);
        QTest::qWait(100);
    }
    void ShowError(const QString &t, const QString &c) override {
        TScriptedMessages::ShowError(t, c);
        QTest::qWait(100);
    }
};

} // namespace

// Each test gets a fresh account and a fresh scripted message sink from init, so answers, chosen
// files and shown boxes never leak between tests.
class TestMaintenanceForms : public QObject {
    Q_OBJECT
    std::unique_ptr<TTestAccount> FAcc;
    TScriptedMessages FMsg;

private slots:
    // Registration happens once for the whole run, so every test can start entries by name through
    // TFormRegistry::Run.
    void initTestCase() { RegisterAllForms(); }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        // The backup and restore tests write their files under this folder.
        QDir(FAcc->AppPath()).mkpath("Backup");
        // Resetting by assignment clears any Answers, Files and Shown left by the previous test
        // before the sink is installed again.
        FMsg = TScriptedMessages();
        SetMessages(&FMsg);
    }
    void cleanup() {
        // The sink is detached before the account goes, and this also drops the local boxes that
        // mailDialog installs.
        SetMessages(nullptr);
        FAcc.reset();
    }

    void backupAndRestoreFromTheMenu() {
        const QString target = FAcc->AppPath() + "Backup/菜单备份";
        // The backup is given the name without an extension; the check below expects ".mdb" to be
        // appended.
        FMsg.Files = {target};
        QVERIFY(TFormRegistry::Instance().Run("mmBackup"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("已成功备份当前账套。"));
        QVERIFY(QFile::exists(target + ".mdb"));

        // The goods table is emptied so that a non-zero count afterwards can only come from the
        // restore.
        TQuery::ExecText(FAcc->Dm().ADOCon(), "DELETE FROM ZlSpInfo");
        FMsg.Files = {target + ".mdb"};
        FMsg.Answers = {true};
        QVERIFY(TFormRegistry::Instance().Run("mmRest"));
        QVERIFY(FMsg.LastText().startsWith(QStringLiteral("数据恢复成功，请重新启动本软件。")));
        QVERIFY(FAcc->Scalar("SELECT COUNT(*) FROM ZlSpInfo").toInt() > 0);

        // Compaction answered with No runs the backup instead.
        FMsg.Shown.clear();
        // With the compaction refused, the backup targets the name already written by the first
        // step, so the expected outcome is the failure message about an existing file.
        FMsg.Answers = {false};
        FMsg.Files = {target};
        QVERIFY(TFormRegistry::Instance().Run("mmReBuildData"));
        QCOMPARE(FMsg.Shown.first().Text, TMaintenance::CompactQuestion());
        QCOMPARE(FMsg.LastText(), QStringLiteral("数据备份失败，可能指定目录下已存在相同文件名的数据文件。"));
    }

    void initialisationDialog() {
        TfrmCleanData form(FAcc->Dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTreeWidget *list = form.List();
        // Nothing ticked: the question, then the refusal.
        FMsg.Answers = {true};
        Click(Child<QPushButton>(&form, "btnYes"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("至少要选中列表中的一个项目。"));
        // Ticking all and then none leaves every row unticked before the single keyboard tick.
        Click(Child<QRadioButton>(&form, "rbAll"));
        Click(Child<QRadioButton>(&form, "rbNone"));
        // Tick 清空库存表 with the keyboard.
        list->setFocus();
        // The row index is checked against its table name first, so a reordered list fails the
        // comparison instead of clearing the wrong table.
        const int stock = 12;
        QCOMPARE(list->topLevelItem(stock)->text(0), QStringLiteral("StockInfo"));
        list->setCurrentItem(list->topLevelItem(stock));
        // Space toggles the check of the current item, as a user would.
        QTest::keyClick(list, Qt::Key_Space);
        QCOMPARE(list->topLevelItem(stock)->checkState(0), Qt::Checked);
        FMsg.Answers = {true};
        Click(Child<QPushButton>(&form, "btnYes"));
        // Only the ticked row reports Cleared; the next row's status column stays empty.
        QCOMPARE(list->topLevelItem(stock)->text(2), TMaintenance::Cleared);
        QCOMPARE(list->topLevelItem(stock + 1)->text(2), QString());
        QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM StockInfo").toInt(), 0);
        // Bills in CKJH survive, showing that only the ticked table was emptied.
        QVERIFY(FAcc->Scalar("SELECT COUNT(*) FROM CKJH").toInt() > 0);
    }

    // Bills emptied with the stock kept: the window offers the recount, and the counts then
    // agree with the audited bills that are left.
    void initialisationOffersTheRecount() {
        TfrmCleanData form(FAcc->Dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QTreeWidget *list = form.List();
        list->setFocus();
        // SXCH is located by name, and the last matching row becomes current.
        for (int i = 0; i < list->topLevelItemCount(); ++i)
            if (list->topLevelItem(i)->text(0) == QLatin1String("SXCH"))
                list->setCurrentItem(list->topLevelItem(i));
        QTest::keyClick(list, Qt::Key_Space);
        FMsg.Answers = {true, true, true}; // the question, the stock warning, the recount
        FMsg.Shown.clear();
        Click(Child<QPushButton>(&form, "btnYes"));
        // Four boxes: the three answered questions plus the closing Recounted notice.
        QCOMPARE(FMsg.Shown.size(), 4);
        QCOMPARE(FMsg.Shown[2].Text, TMaintenance::RecountOffer);
        QCOMPARE(FMsg.LastText(), TMaintenance::Recounted);
        QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM SXCH").toInt(), 0);
        // Counts stock rows whose quantity differs from the rounded sum of ledger movements for
        // the same warehouse and goods code; a row with no movements is compared with 0.
        const QString sums = "SELECT COUNT(*) FROM StockInfo s WHERE s.SpCount <> COALESCE((SELECT ROUND(SUM(m.qty), 4) FROM (" +
                             TStockLedger::MovementsSql(FAcc->Dm().Dialect()) +
                             ") m WHERE m.wh=s.StockID AND m.code=s.SpCode), 0)";
        QCOMPARE(FAcc->Scalar(sums).toInt(), 0);
    }

    void importDialogFromAWorkbook() {
        TSheet s;
        s.Name = "货品";
        s.Titles = QStringList{"货物ID", "商品名称", "进价"};
        s.NumberDecimals = {-1, -1, 2};
        // The second row has an empty price, yet it is still expected among the imported rows.
        s.Rows = {{"N1", QStringLiteral("新货一"), "3.5"}, {"N2", QStringLiteral("新货二"), ""}};
        const QString file = FAcc->AppPath() + "goods.xlsx";
        QVERIFY(TSheetWriter::Write(file, s));
        TfrmExcelToSp form(FAcc->Dm());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        FMsg.Files = {file};
        // The file picker takes the scripted file, which fills the sheet choice and the preview.
        Click(Child<QPushButton>(&form, "btnExcel"));
        QCOMPARE(Child<QComboBox>(&form, "cbbSheet")->currentText(), QStringLiteral("货品"));
        QCOMPARE(form.Preview()->model()->rowCount(), 2);
        // Columns titled like a goods field are matched at once; "货物ID" names none.
        QCOMPARE(form.Box("cbbSpName")->currentText(), QStringLiteral("商品名称"));
        QCOMPARE(form.Box("cbbSpInPrice")->currentText(), QStringLiteral("进价"));
        QCOMPARE(form.Box("cbbSpCode")->currentText(), QString());
        // Start without a code column: the warning, and the box drops down.
        Click(Child<QPushButton>(&form, "btnYes"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("请选择商品编码对应的EXCEL列。"));
        // QVERIFY2 inside the lambda returns only from the lambda, so a missing item records a
        // failure while the test continues.
        auto choose = [&form](const char *box, const QString &text) {
            QComboBox *b = form.Box(QString::fromLatin1(box));
            b->showPopup(); // the drop-down fills the box
            b->hidePopup();
            const int i = b->findText(text);
            QVERIFY2(i >= 0, box);
            b->setCurrentIndex(i);
        };
        choose("cbbSpCode", "货物ID");
        // Class entries read "MainID)ClassName"; the class with the lowest MainID is picked.
        choose("cbbSpClass", FAcc->Scalar("SELECT MIN(MainID) FROM ZlSpClass").toString() + ")" +
                                 FAcc->Scalar("SELECT ClassName FROM ZlSpClass WHERE MainID=(SELECT MIN(MainID) FROM ZlSpClass)").toString());
        Click(Child<QPushButton>(&form, "btnYes"));
        QCOMPARE(FMsg.LastText(), QStringLiteral("导入商品资料成功，共导入 2 个商品。"));
        QVERIFY(!form.isVisible());
        // Read back as text and converted, so the comparison does not depend on the column's type
        // in SQLite.
        QCOMPARE(FAcc->Scalar("SELECT SpPrice FROM ZlSpInfo WHERE SpCode='N1'").toString().toDouble(), 3.5);
    }

    void mailDialog_data() {
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("sent") << true;
        QTest::newRow("server refuses") << false;
    }
    void mailDialog() {
        QFETCH(bool, succeeds);
        // These boxes replace FMsg for this test only; cleanup's SetMessages(nullptr) removes the
        // pointer to this local.
        TModalLikeMessages boxes;
        SetMessages(&boxes);
        TFakeSender sender;
        // On refusal the server text must reappear inside the error box, which the else branch
        // checks.
        sender.Answer = succeeds ? TResult::Success() : TResult::Fail("550 mailbox unavailable");
        TFeedbackMail::TSettings settings;
        settings.Url = "smtp://mail.example.com";
        settings.From = "wms@example.com";
        settings.To = "service@example.com";
        TfrmMail form(sender, settings);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The dialog starts with focus on the e-mail field.
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&form, "edtEmail"));
        TUiTest::Type(QApplication::focusWidget(), "me@example.com");
        Click(Child<QPushButton>(&form, "btnSend"));
        // Without a download source the send is refused and focus moves to that field.
        QCOMPARE(boxes.LastText(), QStringLiteral("请正确填上您是从那里下载到本软件。"));
        QCOMPARE(QApplication::focusWidget(), Child<QLineEdit>(&form, "edtDown"));
        TUiTest::Type(QApplication::focusWidget(), QStringLiteral("官网"));
        // The angle brackets check that the typed text survives unchanged when sending fails.
        TUiTest::Type(Child<QPlainTextEdit>(&form, "mmText"), QStringLiteral("库存 <不对>"));
        Click(Child<QPushButton>(&form, "btnSend"));
        // Both rows reach the sender; only the answer differs.
        QVERIFY(!sender.Sent.isEmpty());
        if (succeeds) {
            QCOMPARE(boxes.LastText(), TFeedbackMail::SentText());
            QVERIFY(!form.isVisible());
            QCOMPARE(form.result(), int(QDialog::Accepted));
        } else {
            QVERIFY(boxes.LastText().startsWith(QStringLiteral("邮件提交失败：")));
            QVERIFY(boxes.LastText().contains("550 mailbox unavailable"));
            // A refused send keeps the dialog open with the text intact and the status back at
            // ready.
            QVERIFY(form.isVisible());
            QCOMPARE(Child<QPlainTextEdit>(&form, "mmText")->toPlainText(), QStringLiteral("库存 <不对>"));
            QCOMPARE(form.StatusText(), TFeedbackMail::ReadyStatus());
        }
    }

    void aboutBoxShowsTheVersions() {
        TfrmAbout form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QVERIFY(Child<QLabel>(&form, "lblTitle")->text().startsWith(QStringLiteral("岑渥仓库管理软件 ")));
        QVERIFY(Child<QLabel>(&form, "lblVersion")->text().startsWith(QStringLiteral("详细版本号：")));
        // The OK button alone closes the box.
        Click(Child<QPushButton>(&form, "btnOK"));
        QVERIFY(!form.isVisible());
    }
};

QTEST_MAIN(TestMaintenanceForms)
#include "tst_MaintenanceForms.moc"
