// The pickers, the word list dialog and the bank account pages on screen: keyboard flows of the
// goods picker, what each picker hands back, the word list's changes with scripted input, and
// the two bank pages with their period, account choice and export.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "basedata/TfrmPickList.h"
#include "basedata/TfrmSelectCustom.h"
#include "basedata/TfrmSelectEmp.h"
#include "basedata/TfrmSelectSp.h"
#include "listing/TGridSource.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "money/TBankViews.h"
#include "money/TfrmBankDetail.h"
#include "money/TfrmSelectFee.h"
#include "money/TfrmViewBankMoney.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <functional>

// Registering these by name lets TFormRegistry run the list entries and create the bank pages
// below.
void RegisterPickerForms();
void RegisterMoneyForms(); // the bank pages

using namespace TUiTest;

namespace {

// Collects one field's value from every loaded row in grid order. Tests compare the result as a
// list of codes.
QStringList Column(TDBGrid *grid, const QString &field) {
    QStringList out;
    for (int i = 0; i < grid->RowCount(); ++i)
        out << grid->Value(i, field).toString();
    return out;
}

// Inserts one money bill on the given day at 10:00 under the fixed bank 工行, card 62. SXSK and JHFK
// hold the amount in GetedMoney and every other table in BillMoney. money must parse, because the
// parse result is dereferenced.
void AddMoneyBill(TTestAccount &acc, const QString &table, const QString &code, const QDate &day,
                  bool audited, int bankId, const QString &money) {
    // Receipt and payment tables keep the amount as settled money, so the column name is chosen
    // per table.
    const bool settle = table == QLatin1String("SXSK") || table == QLatin1String("JHFK");
    TQuery(acc.Dm().ADOCon(),
           QStringLiteral("INSERT INTO %1 (BillCode, dDate, IsSH, BankID, BankName, BankCode, %2) "
                          "VALUES (:c, :d, :sh, :b, '工行', '62', :m)")
               .arg(table, settle ? "GetedMoney" : "BillMoney"))
        .Bind("c", code)
        .Bind("d", acc.Dm().Dialect().DateTimeValue(QDateTime(day, QTime(10, 0))))
        .Bind("sh", audited)
        .Bind("b", bankId)
        .Bind("m", *TDecimal::Parse(money))
        .Exec();
}

// The balance page with the save dialog answered.
class TBalancePage : public TfrmViewBankMoney {
public:
    // The file name returned to the export step in place of a save dialog; the second member of
    // the returned pair is false.
    QString Answer;
    // Every file the page would have opened after exporting, in order, so no outside program is
    // launched.
    QStringList Opened;
    TSaveChoice AskExportFile() override { return {Answer, false}; }
    void OpenExportedFile(const QString &fileName) override { Opened << fileName; }
};

} // namespace

class TestPickerForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterPickerForms();
        RegisterMoneyForms();
    }
    void init() {
        // An account whose starting goods, partners, staff, fees and words are what the counts
        // below assume, such as 12 active goods and 7 partners.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        SignInAdmin(*FAcc);
        FMsgs.Shown.clear();
        // Answers and inputs are consumed by the scripted dialogs, so leftovers from an earlier
        // test would answer this one's questions.
        FMsgs.Answers.clear();
        FMsgs.Inputs.clear();
    }
    void cleanup() { FAcc.reset(); }

    void goodsPickerByKeyboard() {
        TfrmSelectSp picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.windowTitle(), QStringLiteral("商品选择"));
        // Of the starting goods, the one marked stopped is left out of the picker.
        QCOMPARE(picker.Grid()->RowCount(), 12); // the stopped LB003 is not offered
        QCOMPARE(picker.Grid()->VisibleTitles(), QStringList({"商品编码", "商品名称", "规格型号", "单位",
                                                              "参考进价", "参考售价", "状态", "颜色"}));
        QLineEdit *key = picker.KeyBox();
        QCOMPARE(key->objectName(), QStringLiteral("edtSpKey"));
        QVERIFY(key->hasFocus());
        QCOMPARE(picker.FieldList()->currentText(), QStringLiteral("全部"));
        QCOMPARE(picker.FieldList()->itemText(1), QStringLiteral("商品编码"));

        // 全部 finds a code as well as a name, without choosing a field first.
        Type(key, QStringLiteral("dd00"));
        QTRY_COMPARE(Column(picker.Grid(), "SpCode"), QStringList({"DD001", "DD002", "DD003"}));
        key->clear();

        // Typing filters after a moment; the arrows move in the list; Enter picks.
        Type(key, QStringLiteral("螺"));
        QTRY_COMPARE(picker.Grid()->RowCount(), 4);
        QCOMPARE(Column(picker.Grid(), "SpCode"), QStringList({"JG001", "JG002", "JG003", "SD003"}));
        // Starting on row 0, three downs reach row 3 and one up returns to row 2 (JG003). Focus
        // stays in the key box throughout.
        QTest::keyClick(key, Qt::Key_Down);
        QTest::keyClick(key, Qt::Key_Down);
        QTest::keyClick(key, Qt::Key_Down);
        QTest::keyClick(key, Qt::Key_Up);
        QCOMPARE(picker.Grid()->CurrentRow(), 2);
        QVERIFY(key->hasFocus());
        QTest::keyClick(key, Qt::Key_Return);
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        QCOMPARE(picker.GetSpCode(), QStringLiteral("JG003"));
        QVERIFY(FMsgs.Shown.isEmpty());
    }

    // Among many goods the picker shows its first screen before counting: paging down reads on,
    // Ctrl+End reaches the last of them, and Enter picks it.
    void manyGoodsAreReadOnAsTheListScrolls() {
        {
            // One prepared statement rebound 300 times; codes are zero-padded to three digits,
            // W000 to W299. The scope ends the query before the picker reads the table.
            TQuery q(FAcc->Dm().ADOCon(),
                     "INSERT INTO ZlSpInfo (SpCode, SpName, SpState, ClassID) VALUES (:c, :n, '启用', 0)");
            for (int i = 0; i < 300; ++i)
                q.Bind("c", QStringLiteral("W%1").arg(i, 3, 10, QLatin1Char('0')))
                    .Bind("n", QStringLiteral("六角扳手%1号").arg(i))
                    .Exec();
        }
        TfrmSelectSp picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        Type(picker.KeyBox(), QStringLiteral("扳手"));
        // Waits until the first screen is read. SD002 sorts before W000, so 301 goods match 扳手 in
        // all.
        QTRY_COMPARE(picker.Grid()->Value(1, "SpCode").toString(), QStringLiteral("W000"));
        QCOMPARE(picker.Grid()->Value(0, "SpCode").toString(), QStringLiteral("SD002")); // the demo's 活动扳手
        // Only one screen of rows is loaded at first, though more match.
        QCOMPARE(picker.Grid()->RowCount(), TGridSource::ScreenRows);
        QTableView *view = picker.Grid()->View();
        view->setFocus();
        // Paging past the loaded rows makes the source read on, so the count grows beyond a
        // screen.
        for (int i = 0; i < 8; ++i)
            QTest::keyClick(view, Qt::Key_PageDown);
        QVERIFY(picker.Grid()->RowCount() > TGridSource::ScreenRows);
        // Ctrl+End reads all the rest: the 300 inserted goods plus SD002 make 301.
        QTest::keyClick(view, Qt::Key_End, Qt::ControlModifier);
        QCOMPARE(picker.Grid()->RowCount(), 301);
        QCOMPARE(picker.Grid()->CurrentValue("SpCode").toString(), QStringLiteral("W299"));
        QTest::keyClick(view, Qt::Key_Return);
        QCOMPARE(picker.GetSpCode(), QStringLiteral("W299"));
    }

    void enterRightAfterTypingPicksFromTheFilteredList() {
        TfrmSelectSp picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        Type(picker.KeyBox(), QStringLiteral("膨胀"));
        // Enter before the filter pause has passed must still apply the typed filter and pick from
        // it, not from the unfiltered list.
        QTest::keyClick(picker.KeyBox(), Qt::Key_Return); // before the pause has passed
        QCOMPARE(picker.GetSpCode(), QStringLiteral("JG002"));
    }

    void typingInTheListGoesToTheKeyBox() {
        TfrmSelectSp picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        picker.Grid()->View()->setFocus();
        // Typing in the grid is redirected into the key box, and focus moves there.
        Type(picker.Grid()->View(), QStringLiteral("钳"));
        QCOMPARE(picker.KeyBox()->text(), QStringLiteral("钳"));
        QVERIFY(picker.KeyBox()->hasFocus());
        QTRY_COMPARE(picker.Grid()->RowCount(), 1);
        // Nothing found: Enter refuses and the picker stays open.
        Type(picker.KeyBox(), QStringLiteral("子"));
        QTest::keyClick(picker.KeyBox(), Qt::Key_Return);
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有商品信息。"));
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("系统警告"));
        QVERIFY(picker.isVisible());
        QVERIFY(picker.GetSpCode().isEmpty());
    }

    void goodsPickerEscapeGivesNothing() {
        // Down then Escape: a moved cursor does not count as a pick, so Pick returns an empty
        // string.
        WhenModal<TfrmSelectSp>([](TfrmSelectSp *p) {
            QCOMPARE(p->KeyBox()->text(), QStringLiteral("DD")); // opened with the caller's text
            QTest::keyClick(p->KeyBox(), Qt::Key_Down);
            QTest::keyClick(p->KeyBox(), Qt::Key_Escape);
        });
        QCOMPARE(TfrmSelectSp::Pick(nullptr, QStringLiteral("DD")), QString());
        // The same with a pick: the caller's text filters by the field the list starts on (全部,
        // which finds the codes).
        WhenModal<TfrmSelectSp>([](TfrmSelectSp *p) {
            QCOMPARE(p->FieldList()->currentText(), QStringLiteral("全部"));
            // Applies the caller's text now instead of waiting for the pause, so the row count can
            // be checked at once.
            p->FlushFilter();
            QCOMPARE(p->Grid()->RowCount(), 3);
            QTest::keyClick(p->KeyBox(), Qt::Key_Down);
            // Down from row 0 lands on the second DD match; the keypad Enter accepts just as
            // Return does.
            QTest::keyClick(p->KeyBox(), Qt::Key_Enter, Qt::KeypadModifier);
        });
        QCOMPARE(TfrmSelectSp::Pick(nullptr, QStringLiteral("DD")), QStringLiteral("DD002"));
    }

    void searchButtonRefusals() {
        TfrmSelectSp picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        auto *find = Child<QPushButton>(&picker, "btnFind");
        // Each refusal shows one message and searches nothing; the key box takes focus after the
        // first.
        QVERIFY(Press(find));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("请输入查询关键字。"));
        QVERIFY(picker.KeyBox()->hasFocus());
        // Index −1 leaves no field chosen, which is the second refusal.
        picker.FieldList()->setCurrentIndex(-1);
        picker.KeyBox()->setText("x");
        QVERIFY(Press(find));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("请选择一个查询字段。"));
        picker.FieldList()->hidePopup();
        picker.FieldList()->setCurrentIndex(picker.FieldList()->findText(QStringLiteral("单位")));
        picker.KeyBox()->setText(QStringLiteral("台"));
        QVERIFY(Press(find));
        QCOMPARE(picker.Grid()->RowCount(), 3);
        // Two messages means the valid search by 单位 showed none.
        QCOMPARE(FMsgs.Shown.size(), 2);
    }

    void partnerPickerGivesCodeAndName() {
        // Stopping GY003 must keep it out of both the full list and the 供应商 class below.
        TQuery::ExecText(FAcc->Dm().ADOCon(), "UPDATE ZlCustom SET CusState='停用' WHERE CusCode='GY003'");
        TfrmSelectCustom picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.windowTitle(), QStringLiteral("往来单位选择"));
        QCOMPARE(picker.FieldList()->currentText(), QStringLiteral("全部"));
        QCOMPARE(picker.Grid()->RowCount(), 7);
        // The class 供应商 and its subclass, without the stopped partner.
        QTreeWidget *tree = picker.ClassTree();
        QCOMPARE(tree->objectName(), QStringLiteral("tvClass"));
        tree->setCurrentItem(
            tree->findItems(QStringLiteral("供应商"), Qt::MatchExactly | Qt::MatchRecursive).first());
        // Choosing a class shows its partners and those of its subclass, ordered by code, with
        // GY003 missing.
        QCOMPARE(Column(picker.Grid(), "CusCode"), QStringList({"GY001", "GY002", "GY004"}));
        picker.Grid()->SetCurrentRow(1);
        QTableView *view = picker.Grid()->View();
        // A single click then a double-click on row 1's second cell; the double-click accepts the
        // dialog.
        const QRect cell = view->visualRect(view->model()->index(1, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QCOMPARE(picker.result(), int(QDialog::Accepted));
        // The picker returns the code and name joined as code)name.
        QCOMPARE(picker.GetCusCode(), QStringLiteral("GY002)永康市恒力电动工具厂"));
    }

    void employeePickerOffersStaffInService() {
        TfrmSelectEmp picker;
        picker.show();
        QVERIFY(QTest::qWaitForWindowExposed(&picker));
        QCOMPARE(picker.windowTitle(), QStringLiteral("员工选择"));
        QCOMPARE(picker.Grid()->RowCount(), 6);
        QTreeWidget *tree = picker.ClassTree();
        tree->setCurrentItem(
            tree->findItems(QStringLiteral("销售部"), Qt::MatchExactly | Qt::MatchRecursive).first());
        // Only one employee of 销售部 is still in service; the one who left is not offered.
        QCOMPARE(picker.Grid()->RowCount(), 1); // 刘洋 has left
        picker.Grid()->View()->setFocus();
        QTest::keyClick(picker.Grid()->View(), Qt::Key_Return);
        // Return on the grid accepts the current row, and GetEmpCode gives back the name.
        QCOMPARE(picker.GetEmpCode(), QStringLiteral("李娜"));
    }

    void feePicker() {
        WhenModal<TfrmSelectFee>([](TfrmSelectFee *p) {
            QCOMPARE(p->windowTitle(), QStringLiteral("费用项目选择"));
            QCOMPARE(p->Grid()->VisibleTitles(), QStringList({"费用项目名称"}));
            QCOMPARE(p->Grid()->RowCount(), 5);
            QVERIFY(p->Grid()->View()->hasFocus());
            QTest::keyClick(p->Grid()->View(), Qt::Key_Down);
            QTest::keyClick(p->Grid()->View(), Qt::Key_Return);
        });
        // The second fee by name order, since two Next calls land on the second row. This matches
        // the one Down from row 0 in the handler above.
        const QString second = [this] {
            TQuery q(FAcc->Dm().ADOCon(), "SELECT FeeName FROM ZlFeeClass ORDER BY FeeName");
            q.Exec();
            q.Next();
            q.Next();
            return q.Text("FeeName");
        }();
        QCOMPARE(TfrmSelectFee::Pick(), second);
        // 关闭 rejects, so Pick returns an empty string.
        WhenModal<TfrmSelectFee>([](TfrmSelectFee *p) { p->findChild<QPushButton *>("btnClose")->click(); });
        QCOMPARE(TfrmSelectFee::Pick(), QString());
        // No fee items: the picker says so and stays open.
        TQuery::ExecText(FAcc->Dm().ADOCon(), "DELETE FROM ZlFeeClass");
        // With the fee table emptied, 选择 warns and keeps the dialog open. The handler must reject
        // it itself for Pick to return.
        WhenModal<TfrmSelectFee>([this](TfrmSelectFee *p) {
            p->findChild<QPushButton *>("btnSelect")->click();
            QCOMPARE(FMsgs.LastText(), QStringLiteral("当前没有费用项目，请在基础资料中新增。"));
            QVERIFY(p->isVisible());
            p->reject();
        });
        QCOMPARE(TfrmSelectFee::Pick(), QString());
    }

    void pickListAddChooseDelete() {
        TfrmPickList dlg;
        // Kind 2 opens the brand list, as the title check shows.
        dlg.Prepare(2);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("商品品牌管理"));
        QCOMPARE(dlg.Grid()->VisibleTitles(), QStringList({"名称"}));
        // The one column at least as wide as the list's layout gives it, and across the whole list.
        QVERIFY(dlg.Grid()->View()->columnWidth(0) >= 225);
        QCOMPARE(dlg.Grid()->View()->columnWidth(0), dlg.Grid()->View()->viewport()->width());
        const int before = dlg.Grid()->RowCount();
        QCOMPARE(before, 5);

        // The entered word is trimmed before it is stored and shown, and the new row becomes
        // current.
        FMsgs.Inputs = {QStringLiteral("  鼎力 ")};
        dlg.findChild<QPushButton *>("btnAdd")->click();
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("新增记录"));
        QCOMPARE(FMsgs.Shown.last().Text, QStringLiteral("新增商品品牌"));
        QCOMPARE(dlg.Grid()->RowCount(), before + 1);
        QCOMPARE(dlg.Grid()->CurrentValue("名称").toString(),
                 QStringLiteral("鼎力")); // the new word is current

        // 精工 already exists among the brands, so the add is refused and no row is added.
        FMsgs.Inputs = {QStringLiteral("精工")};
        dlg.findChild<QPushButton *>("btnAdd")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("系统已存在相同的商品品牌，请重新录入。"));
        QCOMPARE(dlg.Grid()->RowCount(), before + 1);

        // Delete asks first; No keeps the word.
        FMsgs.Answers = {false, true};
        dlg.findChild<QPushButton *>("btnDel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("确定要删除吗？"));
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("系统询问"));
        QCOMPARE(dlg.Grid()->RowCount(), before + 1);
        dlg.findChild<QPushButton *>("btnDel")->click();
        QCOMPARE(dlg.Grid()->RowCount(), before);
        // The deleted brand is gone from ZlSpPinPai itself, not just from the grid.
        QCOMPARE(
            FAcc->Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlSpPinPai WHERE SpPinPai='鼎力'")).toInt(), 0);

        // Enter on a word chooses it.
        dlg.Grid()->SetCurrentRow(0);
        const QString first = dlg.Grid()->CurrentValue("名称").toString();
        dlg.Grid()->View()->setFocus();
        QTest::keyClick(dlg.Grid()->View(), Qt::Key_Return);
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        // Return on the grid accepts, and ClassName gives back the current word.
        QCOMPARE(dlg.ClassName(), first);
    }

    void pickListChangeAndEmptyList() {
        TQuery::ExecText(FAcc->Dm().ADOCon(), "DELETE FROM ZlSpColor");
        TfrmPickList dlg;
        dlg.Prepare(1);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.windowTitle(), QStringLiteral("商品颜色管理"));
        // With no colours, 修改 is refused with a message.
        dlg.findChild<QPushButton *>("btnMod")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("当前没有商品颜色记录。"));
        dlg.findChild<QPushButton *>("btnDel")->click();
        // 删除 was refused with a second message, without first asking for confirmation.
        QCOMPARE(FMsgs.Shown.size(), 2); // refused before any question
        // The first input is used for the add and the second for the change, which replaces 青 with
        // 青色.
        FMsgs.Inputs = {QStringLiteral("青"), QStringLiteral("青色")};
        dlg.findChild<QPushButton *>("btnAdd")->click();
        dlg.findChild<QPushButton *>("btnMod")->click();
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("修改记录"));
        QCOMPARE(FMsgs.Shown.last().Text, QStringLiteral("输入新的商品颜色"));
        QCOMPARE(Column(dlg.Grid(), "名称"), QStringList({QStringLiteral("青色")}));
        QVERIFY(Press(Child<QPushButton>(&dlg, "btnClose")));
        QVERIFY(!dlg.isVisible());
        // Closing sets no chosen word.
        QVERIFY(dlg.ClassName().isEmpty());
    }

    void menuEntriesOpenTheirList_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("caption");
        QTest::newRow("mmPinPai") << "mmPinPai" << QStringLiteral("商品品牌管理");
        QTest::newRow("mmkg") << "mmkg" << QStringLiteral("商品规格管理");
        QTest::newRow("mmColor") << "mmColor" << QStringLiteral("商品颜色管理");
    }
    void menuEntriesOpenTheirList() {
        QFETCH(QString, entry);
        QFETCH(QString, caption);
        QString seen;
        WhenModal<TfrmPickList>([&seen](TfrmPickList *d) {
            seen = d->windowTitle();
            QVERIFY(Press(Child<QPushButton>(d, "btnClose")));
        });
        // Run opens the list modally, and the handler reads its title and closes it, so Run
        // returns.
        QVERIFY(TFormRegistry::Instance().Run(entry));
        QCOMPARE(seen, caption);
        // The registry also maps the bank entries to their page classes.
        QCOMPARE(TFormRegistry::Instance().FormClass("mmBankView"), QStringLiteral("TfrmViewBankMoney"));
        QCOMPARE(TFormRegistry::Instance().FormClass("mmBankDetail"), QStringLiteral("TfrmBankDetail"));
    }

    void balancePageShowsTheDemoAccount() {
        // A second account with an opening balance of 1000.5 and no movement yet.
        TQuery::ExecText(
            FAcc->Dm().ADOCon(),
            "INSERT INTO ZlBank (BankName, BankCode, BankInitMoney) VALUES ('新户', '9', 1000.5)");
        // The registry builds the right class for mmBankView. The checks below then use the
        // TBalancePage subclass, so export needs no dialog.
        std::unique_ptr<QWidget> created(TFormRegistry::Instance().CreatePage("mmBankView"));
        QVERIFY(qobject_cast<TfrmViewBankMoney *>(created.get()));
        TBalancePage page;
        page.show();
        QCOMPARE(page.windowTitle(), QStringLiteral("银行帐户余额查询"));
        TDBGrid *grid = page.Grid();
        QCOMPARE(grid->VisibleTitles(), QStringList({"帐户名称", "卡号", "开户地址", "开户人", "流动金额",
                                                     "期初金额", "本帐户余额"}));
        QCOMPARE(grid->RowCount(), 2);
        const int balance = grid->Source()->FieldIndex("BMoney");
        QCOMPARE(grid->Value(0, "BankName").toString(), QStringLiteral("中国工商银行苏州分行"));
        QCOMPARE(grid->DisplayText(0, balance), QStringLiteral("50000.00"));
        QCOMPARE(grid->DisplayText(1, balance), QStringLiteral("1000.50")); // no movement yet
        // The footer totals the balance column: 50000.00 + 1000.50 = 51000.50. The name column
        // shows 合计.
        QCOMPARE(grid->FooterText(balance), QStringLiteral("51000.50"));
        QCOMPARE(grid->FooterText(grid->Source()->FieldIndex("BankName")), QStringLiteral("合计"));
        for (const char *hidden : {"btnAdd", "btnMod", "btnDel", "btnView", "btnPrint"}) {
            QToolButton *b = page.Button(hidden);
            // Each editing and printing button must be both hidden and disabled on this read-only
            // page.
            QVERIFY2(b && b->isHidden() && !b->isEnabled(), hidden);
        }
        QCOMPARE(page.Button("btnRefresh")->text(), QStringLiteral("     刷新    "));

        // An audited movement shows after 刷新.
        TQuery::ExecText(FAcc->Dm().ADOCon(), "UPDATE ZlBank SET BankMoney=200 WHERE BankName='新户'");
        page.Button("btnRefresh")->click();
        QCOMPARE(grid->DisplayText(1, balance), QStringLiteral("1200.50"));
        // No busy indicator may be left showing once the refresh ends.
        QVERIFY(!FMsgs.BusyVisible);

        // Export: the name gets ".xls"; an existing file is refused.
        page.Answer = FAcc->AppPath() + QStringLiteral("余额");
        FMsgs.Answers = {true};
        page.Button("btnExcel")->click();
        QVERIFY(QFile::exists(page.Answer + ".xls"));
        QCOMPARE(page.Opened, QStringList({page.Answer + ".xls"}));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("文件已经成功导出，是否现在打开该文件？"));
        // Exporting again under the same name finds the file and refuses.
        page.Button("btnExcel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("文件已经存在，请输入其它的文件名。"));
    }

    void movementPage() {
        // Uses the system date, not TClock, since the page's default period is checked against the
        // real current month.
        const QDate today = QDate::currentDate();
        const QDate first(today.year(), today.month(), 1);
        // Bank 1 gets income of 500 and expense of 200, bank 2 a receipt of 300. The unaudited 999
        // draft must not appear.
        AddMoneyBill(*FAcc, "SRDJ", "SR.1", first, true, 1, "500");
        AddMoneyBill(*FAcc, "ZCDJ", "ZC.1", first, true, 1, "200");
        AddMoneyBill(*FAcc, "SXSK", "SK.1", first, true, 2, "300");
        AddMoneyBill(*FAcc, "SRDJ", "SR.2", first, false, 1, "999"); // a draft
        TfrmBankDetail page;
        page.show();
        QCOMPARE(page.windowTitle(), QStringLiteral("银行帐户收支明细"));
        // The period defaults to the current month, from its first day to its last.
        QCOMPARE(page.DateFrom()->date(), first);
        QCOMPARE(page.DateTo()->date(), QDate(today.year(), today.month(), today.daysInMonth()));
        TDBGrid *grid = page.Grid();
        const int money = grid->Source()->FieldIndex(QStringLiteral("收支金额"));
        QCOMPARE(grid->VisibleTitles(), QStringList({"单据编号", "业务日期", "收支类型", "帐户编号",
                                                     "银行名称", "卡号", "收支金额"}));
        QCOMPARE(grid->RowCount(), 3);
        // Expenses count negative: 500 − 200 + 300 = 600.00.
        QCOMPARE(grid->FooterText(money), QStringLiteral("600.00"));

        // One account, then 刷新 for all of them again.
        TQuery::ExecText(FAcc->Dm().ADOCon(),
                         "INSERT INTO ZlBank (BankName, BankCode) VALUES ('二号户', '88')");
        // Reloads the account list so the new account appears; the combo then holds two accounts.
        page.FillBanks();
        QCOMPARE(page.BankBox()->count(), 2);
        page.BankBox()->setCurrentIndex(0);
        QVERIFY(page.BankBox()->currentText().startsWith("1)"));
        page.findChild<QPushButton *>("btnSearch")->click();
        // Account 1 alone: its two bills, 500 − 200 = 300.00.
        QCOMPARE(grid->RowCount(), 2);
        QCOMPARE(grid->FooterText(money), QStringLiteral("300.00"));
        page.Button("btnRefresh")->click();
        QCOMPARE(grid->RowCount(), 3);
        // 刷新 shows all accounts again and clears the account choice.
        QCOMPARE(page.BankBox()->currentIndex(), -1);
        // The order the user chose stays through the next search (a new statement each time).
        grid->Source()->SetOrder(QStringLiteral("收支金额"), true);
        grid->Reload();
        QVERIFY(Press(page.findChild<QPushButton *>("btnSearch")));
        QCOMPARE(grid->Source()->OrderColumn(), QStringLiteral("收支金额"));
        QVERIFY(grid->Source()->OrderDescending());
        QCOMPARE(grid->DisplayText(0, money), QStringLiteral("500.00"));

        // A period without bills.
        page.DateFrom()->setDate(first.addMonths(-3));
        page.DateTo()->setDate(first.addMonths(-2));
        QVERIFY(Press(page.findChild<QPushButton *>("btnSearch")));
        QCOMPARE(grid->RowCount(), 0);
        QVERIFY(FMsgs.Shown.isEmpty());
    }
};

QTEST_MAIN(TestPickerForms)
#include "tst_PickerForms.moc"
