// The master-data pages and dialogs on the demo company: toolbar and menu, adding, changing
// and viewing through the dialog, deleting, searching, the class filter and the export.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "basedata/TBaseInfo.h"
#include "basedata/TBaseInfoPickers.h"
#include "basedata/TGoodsUnits.h"
#include "basedata/TPartnerPrices.h"
#include "basedata/TfrmBaseBaseInfoInput.h"
#include "basedata/TfrmZlBank.h"
#include "basedata/TfrmZlCKInfo.h"
#include "basedata/TfrmZlCustom.h"
#include "basedata/TfrmZlEmployee.h"
#include "basedata/TfrmZlFeeClass.h"
#include "basedata/TfrmZlSp.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <freexl.h>
#include <functional>
#include <memory>

// Both registration and pages call this before asking TFormRegistry for an entry, so either test
// works when run on its own.
void RegisterBaseInfoForms();

using namespace TUiTest;

namespace {

// A goods page whose save dialog answers with a prepared name and whose opening of the
// written file is only noted.
class TExportingZlSp : public TfrmZlSp {
public:
    // The file name AskExportFile hands back; when it is empty, exportWritesTheList expects the
    // export to show no message at all.
    QString Answer;
    // Passed as the second half of the save choice; no test here sets it, so every export is
    // expected as .xls.
    bool Xlsx = false;
    // Each file name the page asked to open, in order; the export tests compare its size to tell
    // whether the written file was opened.
    QStringList Opened;

protected:
    // Stands in for the save dialog, so the export runs without a file dialog blocking the test.
    TSaveChoice AskExportFile() override { return {Answer, Xlsx}; }
    void OpenExportedFile(const QString &fileName) override { Opened << fileName; }
};

// Runs work on the dialog once it is shown modally, then makes sure it is closed.
void WhenDialog(const std::function<void(TfrmBaseBaseInfoInput *)> &work) {
    // A zero-time single shot runs at the next turn of the event loop, which is inside the modal
    // exec the following click starts; so WhenDialog must be called before the click that opens
    // the dialog.
    QTimer::singleShot(0, [work] {
        // A modal widget that is not an edit dialog casts to null and fails the check below.
        auto *d = qobject_cast<TfrmBaseBaseInfoInput *>(QApplication::activeModalWidget());
        // QVERIFY here returns from the lambda only, not from the test slot, though the failure
        // still counts against the running test.
        QVERIFY2(d, "no edit dialog shown");
        work(d);
        // The work may already have closed the dialog (btnClose, or a save that closes); rejecting
        // otherwise ends its exec so the test's click returns.
        if (d->isVisible())
            d->reject();
    });
}

// One field's value in every grid row, sorted so the comparisons do not depend on row order; for
// example, two rows KH004 and KH003 give {KH003, KH004}.
QStringList Column(TDBGrid *grid, const QString &field) {
    QStringList out;
    for (int r = 0; r < grid->RowCount(); ++r)
        out << grid->Value(r, field).toString();
    out.sort();
    return out;
}

// Searches every level of the tree for exact text and returns the first hit, or null when none is
// found.
QTreeWidgetItem *FindNode(QTreeWidget *tree, const QString &text) {
    const QList<QTreeWidgetItem *> found = tree->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

void ClickNode(QTreeWidget *tree, QTreeWidgetItem *node) {
    // Clicks the centre of the node's rectangle in viewport coordinates, so the page reacts
    // through the tree's own mouse handling as it would to a user.
    QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, tree->visualItemRect(node).center());
}

// The texts of the first worksheet's rows, read back with FreeXL.
QList<QStringList> ReadXls(const QString &fileName) {
    // Stays empty when the file cannot be opened, so a caller's row count check fails instead of
    // reading nothing.
    QList<QStringList> rows;
    const void *handle = nullptr;
    if (freexl_open(QFile::encodeName(fileName).constData(), &handle) != FREEXL_OK)
        return rows;
    unsigned int rowCount = 0;
    unsigned short colCount = 0;
    // Only worksheet 0 is read, and only when both its selection and its dimensions succeed.
    if (freexl_select_active_worksheet(handle, 0) == FREEXL_OK &&
        freexl_worksheet_dimensions(handle, &rowCount, &colCount) == FREEXL_OK) {
        for (unsigned int r = 0; r < rowCount; ++r) {
            QStringList row;
            for (unsigned short c = 0; c < colCount; ++c) {
                FreeXL_CellValue v;
                QString text;
                // A cell that cannot be read keeps an empty text, so the columns stay aligned.
                if (freexl_get_cell_value(handle, r, c, &v) == FREEXL_OK) {
                    // Integers are printed plainly and doubles with two decimals (268 stored as a
                    // double reads "268.00"); every other non-null type is taken as UTF-8 text.
                    if (v.type == FREEXL_CELL_INT)
                        text = QString::number(v.value.int_value);
                    else if (v.type == FREEXL_CELL_DOUBLE)
                        text = QString::number(v.value.double_value, 'f', 2);
                    else if (v.type != FREEXL_CELL_NULL)
                        text = QString::fromUtf8(v.value.text_value);
                }
                row << text;
            }
            rows << row;
        }
    }
    // The handle is closed whether or not the worksheet could be read.
    freexl_close(handle);
    return rows;
}

} // namespace

// Every test gets a fresh account set from init and loses it in cleanup, so rows one test adds or
// deletes never reach the next.
class TestBaseInfoForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;
    // What the class picker returns; cleared before each test so a picker nobody prepared answers
    // with an empty string.
    QString FClassAnswer;

    // The account's scalar as text, which is why counts are compared with strings such as "0".
    QString Scalar(const QString &sql) { return FAcc->Scalar(sql).toString(); }

    // Shows a page of type T owned only by the returned pointer: WA_DeleteOnClose is turned off so
    // closing does not delete it, the fixed size gives the same layout every run, and a page that
    // is never exposed only warns.
    template <typename T> std::unique_ptr<T> Open() {
        auto page = std::make_unique<T>();
        page->setAttribute(Qt::WA_DeleteOnClose, false);
        page->resize(1100, 600);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("page not exposed");
        return page;
    }

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        // The pickers are replaced once for the whole run; the class picker reads FClassAnswer at
        // call time, so each test can set its own answer.
        TBaseInfoPickers::ClassChoice() = [this](const QString &, QWidget *) { return FClassAnswer; };
        // Only kind 3 gets a word, padded with spaces so changeAndView can see it trimmed; every
        // other kind returns an empty string, which must leave the field as it was.
        TBaseInfoPickers::WordChoice() = [](int kind, QWidget *) {
            return kind == 3 ? QStringLiteral(" 12寸 ") : QString();
        };
        // Always the same employee; warehouseKeeperFromThePicker expects this name in the keeper
        // field and as the stored contact.
        TBaseInfoPickers::EmployeeChoice() = [](QWidget *) { return QStringLiteral("王建国"); };
    }
    void init() {
        // A new file account set for every test, signed in as admin below, whose rights
        // rightsDisableControlsByName changes.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        SignInAdmin(*FAcc);
        // The scripted state is emptied so LastText, Shown.size() and BusyTexts count only this
        // test's messages; emptyListWarnsAndHiddenItemsDoNothing relies on the count starting at
        // zero.
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
        FMsgs.BusyTexts.clear();
        FClassAnswer.clear();
    }
    void cleanup() { FAcc.reset(); }

    // Each of the six menu entries maps to its list form, and the page it creates has that name
    // both as object name and as class name.
    void registration() {
        RegisterBaseInfoForms();
        const QList<QPair<QString, QString>> entries{
            {"mmSpInfo", "TfrmZlSp"},     {"mmCustom", "TfrmZlCustom"}, {"mmEmp", "TfrmZlEmployee"},
            {"mmCkInfo", "TfrmZlCKInfo"}, {"mmBank", "TfrmZlBank"},     {"mmFeeClass", "TfrmZlFeeClass"}};
        for (const auto &[entry, form] : entries) {
            QCOMPARE(TFormRegistry::Instance().FormClass(entry), form);
            // Created but never shown; the pointer deletes it at the end of each loop pass.
            std::unique_ptr<QWidget> page(TFormRegistry::Instance().CreatePage(entry));
            QCOMPARE(page->objectName(), form);
            QCOMPARE(QString::fromLatin1(page->metaObject()->className()), form);
        }
    }

    void pages_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("caption");
        // Given in the same order as the list 'all' in pages, because the visible buttons are
        // collected in that order.
        QTest::addColumn<QStringList>("shown");  // the toolbar buttons shown, in order
        QTest::addColumn<QStringList>("titles"); // the first grid titles
        QTest::addColumn<bool>("tree");
        const QStringList common{"btnAdd",   "btnMod", "btnDel",  "btnView", "btnExcel",
                                 "btnFirst", "btnUp",  "btnNext", "btnLast", "btnClose"};
        // btnPrint goes in at index 5, right after btnExcel: Add, Mod, Del, View, Excel, Print,
        // First and on.
        QStringList withPrint = common;
        withPrint.insert(5, "btnPrint");
        // btnRefresh goes in at index 4, before btnExcel; the fee page is this list without
        // btnMod.
        QStringList withRefresh = common;
        withRefresh.insert(4, "btnRefresh");
        QStringList fee = withRefresh;
        fee.removeOne("btnMod");
        QTest::newRow("goods") << "Sp" << QStringLiteral("商品资料管理") << withPrint
                               << QStringList{"商品编码", "商品名称", "规格型号", "单位", "入库价"} << true;
        QTest::newRow("partners") << "Custom" << QStringLiteral("客户,供应商资料管理") << common
                                  << QStringList{"编码", "名称", "联系人", "联系地址"} << true;
        QTest::newRow("employees") << "Employee" << QStringLiteral("公司职员信息管理") << common
                                   << QStringList{"工号", "姓名", "性别", "联系电话"} << true;
        QTest::newRow("warehouses") << "CKInfo" << QStringLiteral("仓库位置管理") << withRefresh
                                    << QStringList{"仓库名称", "仓库管理员", "联系人"} << false;
        QTest::newRow("bank") << "Bank" << QStringLiteral("银行帐户资料管理") << common
                              << QStringList{"帐户名称", "银行卡号", "开户行地址", "开户人", "初始余额"}
                              << false;
        QTest::newRow("fee items") << "FeeClass" << QStringLiteral("费用项目(名称)管理") << fee
                                   << QStringList{"费用名称", "操作员", "录入时间"} << false;
    }
    void pages() {
        QFETCH(QString, member);
        QFETCH(QString, caption);
        QFETCH(QStringList, shown);
        QFETCH(QStringList, titles);
        QFETCH(bool, tree);
        RegisterBaseInfoForms();
        const TBaseInfo::TMember &m = TBaseInfo::Member(member);
        QString entry;
        // The entry is found backwards: whichever of the six entries the registry maps to the
        // member's list form; with no match it stays empty.
        for (const char *e : {"mmSpInfo", "mmCustom", "mmEmp", "mmCkInfo", "mmBank", "mmFeeClass"})
            if (TFormRegistry::Instance().FormClass(e) == m.ListForm)
                entry = QString::fromLatin1(e);
        std::unique_ptr<QWidget> page(TFormRegistry::Instance().CreatePage(entry));
        page->setAttribute(Qt::WA_DeleteOnClose, false);
        page->resize(1100, 600);
        page->show();
        QCOMPARE(page->windowTitle(), caption);
        auto *grid = page->findChild<TDBGrid *>("DBGrid");
        QVERIFY(grid);
        // At opening the list is unfiltered, so it holds every row of the member's table.
        QCOMPARE(grid->RowCount(), FAcc->Scalar("SELECT COUNT(*) FROM " + m.Table).toInt());
        // The rows were read under the busy window, which is gone again.
        QVERIFY(FMsgs.BusyTexts.contains(
            QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！")));
        QVERIFY(!FMsgs.BusyVisible);
        // Only the leading titles are compared, so later columns may be added freely.
        QCOMPARE(grid->VisibleTitles().mid(0, titles.size()), titles);
        QStringList visible;
        const QStringList all{"btnAdd",   "btnMod",   "btnDel", "btnView", "btnRefresh", "btnExcel",
                              "btnPrint", "btnFirst", "btnUp",  "btnNext", "btnLast",    "btnClose"};
        for (const QString &name : all) {
            auto *b = page->findChild<QToolButton *>(name);
            QVERIFY2(b, qPrintable(name));
            // isHidden reflects an explicit hide, so the check does not depend on the page's own
            // visibility.
            if (!b->isHidden())
                visible << name;
        }
        QCOMPARE(visible, shown);
        QCOMPARE(page->findChild<QToolButton *>("btnAdd")->text(), QStringLiteral("    新增    "));
        QCOMPARE(page->findChild<QToolButton *>("btnExcel")->toolTip(),
                 QStringLiteral("把当前数据列表中的所有记录导出到EXCEL文件"));
        // btnPrint exists on every page even where it is hidden: on goods it reads 导入 and is
        // enabled, elsewhere 打印 and disabled.
        QCOMPARE(page->findChild<QToolButton *>("btnPrint")->text(),
                 member == "Sp" ? QStringLiteral("导入") : QStringLiteral("打印"));
        QCOMPARE(page->findChild<QToolButton *>("btnPrint")->isEnabled(), member == "Sp");
        auto *tv = page->findChild<QTreeWidget *>("tvClass");
        QCOMPARE(tv != nullptr, tree);
        if (tree) {
            QCOMPARE(tv->width(), 209);
            QCOMPARE(tv->topLevelItem(0)->text(0), QStringLiteral("所有类别"));
            auto *field = page->findChild<QComboBox *>("cbbField");
            // No search field is chosen at opening; search relies on this to get the "choose a
            // field" warning on its first click.
            QCOMPARE(field->currentIndex(), -1);
            QCOMPARE(field->count(), m.SearchFields.size());
            QCOMPARE(field->itemText(0), m.SearchFields[0].FChName);
            QVERIFY(!page->findChild<QCheckBox *>("cbxLike")->isChecked());
            QCOMPARE(page->findChild<QCheckBox *>("cbxLike")->text(), QStringLiteral("精确查询"));
            QCOMPARE(page->findChild<QPushButton *>("btnSearch")->text(), QStringLiteral("查找(&S)"));
            QVERIFY(page->findChild<QLineEdit *>("edtKey"));
        }
        auto *menu = page->findChild<QMenu *>("pmGrid");
        QStringList items;
        for (QAction *a : menu->actions())
            items << (a->isSeparator() ? QStringLiteral("-") : a->text());
        QCOMPARE(items, (QStringList{"新增记录", "修改记录", "删除记当", "查看记录", "刷新记录", "-",
                                     "导出EXCEL文件", "打印报表", "-", "定位到首笔记录", "定位到上笔记录",
                                     "定位到下笔记录", "定位到尾笔记录", "-", "关闭当前窗口"}));
        QCOMPARE(MenuEntry(menu, "新增记录")->shortcut(), QKeySequence("Ctrl+A"));
        QCOMPARE(MenuEntry(menu, "导出EXCEL文件")->shortcut(), QKeySequence("Ctrl+E"));
        // Closing keeps the column layout.
        page->close();
        // The column layout is stored per list form under GridDB in the program folder.
        QVERIFY(QFile::exists(FAcc->AppPath() + "GridDB/" + m.ListForm + ".db"));
    }

    void addThroughTheDialogKeepsTheFilter() {
        auto page = Open<TfrmZlCustom>();
        auto *tv = page->findChild<QTreeWidget *>("tvClass");
        // The class filter is in force before adding: only KH003 and KH004 are listed.
        ClickNode(tv, FindNode(tv, QStringLiteral("零售客户")));
        const QStringList before = Column(page->Grid(), "CusCode");
        QCOMPARE(before, (QStringList{"KH003", "KH004"}));
        const QString cls =
            Scalar(QStringLiteral("SELECT MainID FROM ZlCustomClass WHERE ClassName='零售客户'"));
        // The class field holds "<MainID>)<name>", the form compared after the class button is
        // pressed.
        FClassAnswer = cls + QStringLiteral(")零售客户");
        // No question is expected while adding, so nothing is preloaded.
        FMsgs.Answers = {};
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("新增记录"));
            QCOMPARE(d->objectName(), QStringLiteral("TfrmEditCustom"));
            QCOMPARE(d->focusWidget(), d->Field("edtCode"));
            d->findChild<QToolButton *>("btnAddCls")->click();
            QCOMPARE(d->FieldText("edtClass"), FClassAnswer);
            // Code and name are padded with spaces; the name is checked below to have been stored
            // trimmed.
            d->SetFieldText("edtCode", " KH009 ");
            d->SetFieldText("edtName", QStringLiteral(" 平江五金店 "));
            // The price left empty is stored as 1, as the CusPrice check after the dialog shows.
            d->SetFieldText("edtJK", "");
            d->findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(FMsgs.LastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
            // Ready for the next row: edits empty again, drop-downs as they were.
            QCOMPARE(d->FieldText("edtCode"), QString());
            QCOMPARE(d->FieldText("edtClass"), QString());
            QCOMPARE(d->FieldText("cbbState"), QStringLiteral("启用"));
            QVERIFY(!d->findChild<QPushButton *>("btnAdd")->isEnabled());
            // Saving again without a class is refused with the focus on it.
            d->SetFieldText("edtCode", "KH010");
            d->SetFieldText("edtName", "x");
            d->findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(FMsgs.LastText(), QStringLiteral("所属分类不能为空。"));
            QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("系统警告"));
            QCOMPARE(d->focusWidget(), d->Field("edtClass"));
            d->findChild<QPushButton *>("btnClose")->click();
        });
        // The click blocks inside the dialog's exec until the work above closes it.
        page->findChild<QToolButton *>("btnAdd")->click();
        // The list shows the new row at once, still filtered by the class.
        QCOMPARE(Column(page->Grid(), "CusCode"), (QStringList{"KH003", "KH004", "KH009"}));
        QCOMPARE(page->Grid()->CurrentValue("CusCode").toString(), QStringLiteral("KH009"));
        QCOMPARE(Scalar("SELECT CusName FROM ZlCustom WHERE CusCode='KH009'"), QStringLiteral("平江五金店"));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar("SELECT CusPrice FROM ZlCustom WHERE CusCode='KH009'")),
                 TDecimal::FromInt(1));
        // The operator stored is the signed-in admin's name.
        QCOMPARE(Scalar("SELECT OperMan FROM ZlCustom WHERE CusCode='KH009'"), QStringLiteral("超级管理员"));
        QCOMPARE(Scalar("SELECT COUNT(*) FROM ZlCustom WHERE CusCode='KH010'"), "0");
    }

    void changeAndView() {
        auto page = Open<TfrmZlSp>();
        TDBGrid *grid = page->Grid();
        int row = -1;
        // The last row with SD002 wins; row stays -1 when none is found, which the check below
        // catches.
        for (int r = 0; r < grid->RowCount(); ++r)
            if (grid->Value(r, "SpCode").toString() == "SD002")
                row = r;
        QVERIFY(row >= 0);
        grid->SetCurrentRow(row);
        // Setting the state to 停用 asks the stop question; true lets the save go on, so that
        // question comes second to last and the success message last.
        FMsgs.Answers = {true}; // the stop question
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            QCOMPARE(d->windowTitle(), QStringLiteral("修改记录"));
            // In change mode the code cannot be edited, the add button is disabled and the focus
            // starts on the name.
            QVERIFY(!d->Field("edtCode")->isEnabled());
            QVERIFY(!d->findChild<QPushButton *>("btnAdd")->isEnabled());
            QCOMPARE(d->FieldText("edtCode"), QStringLiteral("SD002"));
            QCOMPARE(d->FieldText("edtPrices"), QStringLiteral("32"));
            QVERIFY(d->FieldText("edtClass").endsWith(QStringLiteral(")手动工具")));
            QCOMPARE(d->focusWidget(), d->Field("edtName"));
            d->SetFieldText("edtName", QStringLiteral("活动扳手（加长）"));
            d->SetFieldText("cbbState", QStringLiteral("停用"));
            // Opening the model list puts the chosen word in, trimmed.
            qobject_cast<QComboBox *>(d->Field("edtKg"))->showPopup();
            QCOMPARE(d->FieldText("edtKg"), QStringLiteral("12寸"));
            // Choosing nothing keeps the colour.
            const QString colour = d->FieldText("cbbColor");
            // The colour picker answers with an empty string, which must keep the colour as it
            // was.
            qobject_cast<QComboBox *>(d->Field("cbbColor"))->showPopup();
            QCOMPARE(d->FieldText("cbbColor"), colour);
            d->findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(
                FMsgs.Shown.at(FMsgs.Shown.size() - 2).Text,
                QStringLiteral("是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？"));
            QCOMPARE(FMsgs.LastText(), QStringLiteral("保存成功，即将关闭该窗口。"));
            // A save in change mode closes the dialog, unlike a save in add mode.
            QVERIFY(!d->isVisible());
        });
        page->findChild<QToolButton *>("btnMod")->click();
        // After the change the grid stays on the same row and shows the new values there.
        QCOMPARE(grid->CurrentRow(), row);
        QCOMPARE(grid->CurrentValue("SpName").toString(), QStringLiteral("活动扳手（加长）"));
        QCOMPARE(grid->CurrentValue("SpState").toString(), QStringLiteral("停用"));
        QCOMPARE(grid->CurrentValue("SpKg").toString(), QStringLiteral("12寸"));

        // Viewing: only 关闭 can be used; a double click on a row views it.
        bool viewed = false;
        WhenDialog([&viewed](TfrmBaseBaseInfoInput *d) {
            viewed = true;
            QCOMPARE(d->windowTitle(), QStringLiteral("查看记录"));
            QCOMPARE(d->Opt(), 2);
            QCOMPARE(d->FieldText("edtName"), QStringLiteral("活动扳手（加长）"));
            const auto *buttons = d->findChild<QDialogButtonBox *>();
            QVERIFY(buttons);
            // Only the dialog's direct children and the button box's are checked: every edit,
            // button and drop-down among them is disabled except btnClose.
            for (QWidget *w : d->findChildren<QWidget *>()) {
                if (!w->isWindow() && (w->parentWidget() == d || w->parentWidget() == buttons) &&
                    (qobject_cast<QLineEdit *>(w) || qobject_cast<QAbstractButton *>(w) ||
                     qobject_cast<QComboBox *>(w)))
                    QCOMPARE(w->isEnabled(), w->objectName() == "btnClose");
            }
            d->findChild<QPushButton *>("btnClose")->click();
        });
        QTableView *view = grid->View();
        const QRect cell = view->visualRect(view->model()->index(row, 1));
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, cell.center());
        QVERIFY(viewed);
        // Nothing modal is left open once the viewing dialog closed.
        QVERIFY(!QApplication::activeModalWidget());
    }

    // The goods dialog's units: typed into its grid and saved with the goods; a unit a stored
    // bill line uses cannot be deleted, and the goods stay as they were.
    void goodsUnitsInTheDialog() {
        auto page = Open<TfrmZlSp>();
        TDBGrid *grid = page->Grid();
        for (int r = 0; r < grid->RowCount(); ++r)
            if (grid->Value(r, "SpCode").toString() == "SD002")
                grid->SetCurrentRow(r);
        QCOMPARE(grid->CurrentValue("SpCode").toString(), QStringLiteral("SD002"));
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            auto *units = TUiTest::Child<QTableWidget>(d, "grdUnits");
            // SD002 starts with no extra units.
            QCOMPARE(units->rowCount(), 0);
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "grdUnitsAdd")));
            TypeInCell(units, 0, 0, QStringLiteral("箱"));
            // A rate of 0 is refused with BadRate and the dialog stays open; retyping the rate as
            // 24 lets the same row save.
            TypeInCell(units, 0, 1, "0");
            // Column 4 is stored as UnitOutPrice and column 1 as UnitRate, as the checks after the
            // dialog show.
            TypeInCell(units, 0, 4, "600");
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "btnSave")));
            QCOMPARE(FMsgs.LastText(), TGoodsUnits::BadRate.arg(QStringLiteral("箱")));
            QVERIFY(d->isVisible());
            TypeInCell(units, 0, 1, "24");
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "btnSave")));
            QCOMPARE(FMsgs.LastText(), QStringLiteral("保存成功，即将关闭该窗口。"));
        });
        QVERIFY(Press(page->findChild<QToolButton *>("btnMod")));
        QCOMPARE(Scalar("SELECT UnitName FROM ZlSpUnit WHERE SpCode='SD002'"), QStringLiteral("箱"));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar("SELECT UnitRate FROM ZlSpUnit WHERE SpCode='SD002'")),
                 TDecimal::FromInt(24));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar("SELECT UnitOutPrice FROM ZlSpUnit WHERE SpCode='SD002'")),
                 TDecimal::FromInt(600));

        // An unaudited receipt with one line for SD002 in unit 箱 makes that unit in use.
        TQuery(FAcc->Dm().ADOCon(), "INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.X', :f)").Bind("f", false).Exec();
        TQuery::ExecText(FAcc->Dm().ADOCon(), "INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpUnit, SpRate, SpUnitQty, "
                                              "SpQty) VALUES ('JH.X', 1, 'SD002', '箱', 24, 1, 24)");
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            auto *units = TUiTest::Child<QTableWidget>(d, "grdUnits");
            QCOMPARE(units->rowCount(), 1);
            QCOMPARE(TUiTest::CellText(units, 0, 0), QStringLiteral("箱"));
            ClickCell(units, 0, 0);
            // The row leaves the dialog's grid, but the save is then refused with InUseDelete and
            // the dialog stays open.
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "grdUnitsDel")));
            QCOMPARE(units->rowCount(), 0);
            d->SetFieldText("edtName", QStringLiteral("改过的名称"));
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "btnSave")));
            QCOMPARE(FMsgs.LastText(), TGoodsUnits::InUseDelete.arg(QStringLiteral("箱")));
            QVERIFY(d->isVisible());
        });
        QVERIFY(Press(page->findChild<QToolButton *>("btnMod")));
        // The refused save changed nothing: the unit row is still stored and the new name was not
        // written.
        QCOMPARE(Scalar("SELECT COUNT(*) FROM ZlSpUnit WHERE SpCode='SD002'"), "1");
        QVERIFY(Scalar("SELECT SpName FROM ZlSpInfo WHERE SpCode='SD002'") != QStringLiteral("改过的名称"));
    }

    // A partner's own prices, kept in its dialog: the base unit by its name when left blank.
    void partnerPricesInTheDialog() {
        auto page = Open<TfrmZlCustom>();
        TDBGrid *grid = page->Grid();
        // The first listed partner is the one whose prices are checked afterwards.
        grid->SetCurrentRow(0);
        const QString partner = grid->CurrentValue("CusCode").toString();
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            auto *prices = TUiTest::Child<QTableWidget>(d, "grdPrices");
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "grdPricesAdd")));
            TypeInCell(prices, 0, 0, "SD002");
            TypeInCell(prices, 0, 2, "30.5");
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "grdPricesAdd")));
            TypeInCell(prices, 1, 0, "NO-SUCH");
            TypeInCell(prices, 1, 2, "1");
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "btnSave")));
            // The unknown code is reported with its row number counted from 1, the second row here
            // giving 2.
            QCOMPARE(FMsgs.LastText(), TPartnerPrices::UnknownGoods.arg(2).arg("NO-SUCH"));
            // Once the bad row is removed the same save succeeds and closes the dialog.
            ClickCell(prices, 1, 0);
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "grdPricesDel")));
            QVERIFY(Press(TUiTest::Child<QPushButton>(d, "btnSave")));
            QCOMPARE(FMsgs.LastText(), QStringLiteral("保存成功，即将关闭该窗口。"));
        });
        QVERIFY(Press(page->findChild<QToolButton *>("btnMod")));
        TQuery q(FAcc->Dm().ADOCon(), "SELECT SpCode, SpUnit, CusSpPrice FROM ZlCusPrice WHERE CusCode=:c");
        q.Bind("c", partner).Exec();
        QVERIFY(q.Next());
        QCOMPARE(q.Text("SpCode"), QStringLiteral("SD002"));
        // The unit column was left blank, so the stored unit is the goods' base unit from SpDw.
        QCOMPARE(q.Text("SpUnit"), Scalar("SELECT SpDw FROM ZlSpInfo WHERE SpCode='SD002'"));
        QCOMPARE(q.Dec("CusSpPrice"), *TDecimal::Parse("30.5"));
        // Exactly one price row was stored: the deleted row left nothing behind.
        QVERIFY(!q.Next());
    }

    void emptyListWarnsAndHiddenItemsDoNothing() {
        // All fee items are removed, so the page opens on an empty list.
        TQuery::ExecText(FAcc->Dm().ADOCon(), "DELETE FROM ZlFeeClass");
        auto page = Open<TfrmZlFeeClass>();
        QCOMPARE(page->Grid()->RowCount(), 0);
        page->findChild<QToolButton *>("btnView")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("当前没有费用项目类别记录。"));
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("系统警告"));
        page->findChild<QToolButton *>("btnDel")->click();
        // Deleting on the empty list adds one message of its own, making two.
        QCOMPARE(FMsgs.Shown.size(), 2);
        // 修改 is hidden on this page: its menu item does nothing at all.
        QVERIFY(page->findChild<QToolButton *>("btnMod")->isHidden());
        // Choosing the hidden button's menu item shows no message and opens no dialog.
        QVERIFY(Choose(page->PopupMenu(), "修改记录"));
        QCOMPARE(FMsgs.Shown.size(), 2);
        QVERIFY(!QApplication::activeModalWidget());
        // A button the rights disable is not reached through the menu either.
        page->findChild<QToolButton *>("btnView")->setEnabled(false);
        QVERIFY(Choose(page->PopupMenu(), "查看记录"));
        QCOMPARE(FMsgs.Shown.size(), 2);
        // The export of an empty list is refused.
        page->findChild<QToolButton *>("btnExcel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有数据可导出。"));
    }

    void rightsDisableControlsByName() {
        // Only the admin's delete right under the goods module is cleared; the subquery picks that
        // module's key.
        TQuery::ExecText(
            FAcc->Dm().ADOCon(),
            "UPDATE ZlUserModule SET CanPop=0 WHERE UserCode='admin' AND ModuleEnName='btnDel' AND "
            "UpKey=(SELECT MainKey FROM ZlUserModule WHERE UserCode='admin' AND "
            "ModuleEnName='mmSpInfo')");
        auto page = Open<TfrmZlSp>();
        QVERIFY(!page->findChild<QToolButton *>("btnDel")->isEnabled());
        QVERIFY(page->findChild<QToolButton *>("btnMod")->isEnabled());
        const int rows = page->Grid()->RowCount();
        // The menu's delete item does not run a disabled button: no message is shown and no row
        // goes.
        QVERIFY(Choose(page->PopupMenu(), "删除记当"));
        QVERIFY(FMsgs.Shown.isEmpty());
        QCOMPARE(page->Grid()->RowCount(), rows);
        // Another page's rights are its own.
        auto partners = Open<TfrmZlCustom>();
        // The same button name on the partners page keeps its own right and stays enabled.
        QVERIFY(partners->findChild<QToolButton *>("btnDel")->isEnabled());
    }

    void addFeeItemThroughTheMenuShortcut() {
        auto page = Open<TfrmZlFeeClass>();
        const int before = page->Grid()->RowCount();
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            // The name is padded and stored trimmed; the same name typed again is refused as a
            // duplicate, with the text left selected for retyping.
            d->SetFieldText("edtCode", QStringLiteral(" 快递费 "));
            d->findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(FMsgs.LastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
            d->SetFieldText("edtCode", QStringLiteral("快递费"));
            d->findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(FMsgs.LastText(), QStringLiteral("系统已存在相同的费用类别名称。"));
            auto *code = qobject_cast<QLineEdit *>(d->Field("edtCode"));
            QCOMPARE(code->selectedText(), QStringLiteral("快递费"));
        });
        // The menu item runs the same adding as the toolbar button; the list grows by one and
        // stands on the new row.
        QVERIFY(Choose(page->PopupMenu(), "新增记录"));
        QCOMPARE(page->Grid()->RowCount(), before + 1);
        QCOMPARE(page->Grid()->CurrentValue("FeeName").toString(), QStringLiteral("快递费"));
    }

    void warehouseKeeperFromThePicker() {
        auto page = Open<TfrmZlCKInfo>();
        const int before = page->Grid()->RowCount();
        WhenDialog([this](TfrmBaseBaseInfoInput *d) {
            d->SetFieldText("edtCode", QStringLiteral("三号仓库"));
            // Both buttons use the employee picker; the keeper field is checked in the dialog and
            // the contact in the stored row.
            d->findChild<QToolButton *>("btnCKMan")->click();
            d->findChild<QToolButton *>("btnLinkMan")->click();
            QCOMPARE(d->FieldText("edtCKMan"), QStringLiteral("王建国"));
            d->findChild<QPushButton *>("btnSave")->click();
            QCOMPARE(FMsgs.LastText(), QStringLiteral("保存成功，可继续录入下笔记录。"));
        });
        page->findChild<QToolButton *>("btnAdd")->click();
        QCOMPARE(page->Grid()->RowCount(), before + 1);
        QCOMPARE(Scalar(QStringLiteral("SELECT CKLinkMan FROM ZlCKInfo WHERE CKName='三号仓库'")),
                 QStringLiteral("王建国"));
    }

    void deleteRefusedWhileInUse() {
        auto page = Open<TfrmZlSp>();
        TDBGrid *grid = page->Grid();
        // Moves to the last row with the code and reports whether the grid ended up on it.
        auto select = [grid](const QString &code) {
            for (int r = 0; r < grid->RowCount(); ++r)
                if (grid->Value(r, "SpCode").toString() == code)
                    grid->SetCurrentRow(r);
            return grid->CurrentValue("SpCode").toString() == code;
        };
        const int rows = grid->RowCount();
        // SD001 is used on the demo bills, so its delete is refused and the list keeps its rows.
        QVERIFY(select("SD001")); // on the demo bills
        page->findChild<QToolButton *>("btnDel")->click();
        QCOMPARE(FMsgs.LastText(),
                 QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。"));
        QCOMPARE(grid->RowCount(), rows);
        // A goods row nobody uses: the question, No keeps it, Yes deletes it.
        TQuery::ExecText(FAcc->Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('ZZ9', 'x')");
        // A row inserted behind the page's back appears only after Requery, which is asked to
        // stand on ZZ9.
        page->Requery("ZZ9");
        QVERIFY(select("ZZ9"));
        // Answering No to the delete question keeps the row; Yes then deletes it from both the
        // list and the table.
        FMsgs.Answers = {false};
        page->findChild<QToolButton *>("btnDel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("是否真的要删除当前选中的商品资料。"));
        QCOMPARE(grid->RowCount(), rows + 1);
        FMsgs.Answers = {true};
        page->findChild<QToolButton *>("btnDel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("删除成功。"));
        QCOMPARE(grid->RowCount(), rows);
        QCOMPARE(Scalar("SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode='ZZ9'"), "0");
    }

    void search_data() {
        // field is an index into cbbField; exact is the checked state of cbxLike.
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("name contains") << 1 << QStringLiteral("钳") << false << QStringList{"SD001"};
        // An exact search needs the whole value, so a part gives no rows; the padded whole name
        // still matches, which shows the key is trimmed.
        QTest::newRow("name exact, part") << 1 << QStringLiteral("钳") << true << QStringList{};
        QTest::newRow("name exact, whole") << 1 << QStringLiteral(" 钢丝钳 ") << true << QStringList{"SD001"};
        QTest::newRow("unit contains")
            << 3 << QStringLiteral("台") << false << QStringList{"DD001", "DD002", "DD003"};
        QTest::newRow("state") << 7 << QStringLiteral("停用") << true << QStringList{"LB003"};
        // The price is searched as text, so the digits 268 find DD001.
        QTest::newRow("price contains digits") << 4 << "268" << false << QStringList{"DD001"};
    }
    void search() {
        QFETCH(int, field);
        QFETCH(QString, key);
        QFETCH(bool, exact);
        QFETCH(QStringList, codes);
        auto page = Open<TfrmZlSp>();
        auto *btn = page->findChild<QPushButton *>("btnSearch");
        // The first click has no field chosen and only warns.
        btn->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("请选择查询字段。"));
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("友情提示"));
        auto *cbb = page->findChild<QComboBox *>("cbbField");
        cbb->hidePopup();
        cbb->setCurrentIndex(field);
        page->findChild<QLineEdit *>("edtKey")->setText(key);
        page->findChild<QCheckBox *>("cbxLike")->setChecked(exact);
        btn->click();
        QCOMPARE(Column(page->Grid(), "SpCode"), codes);
        // An empty key lists every row again.
        page->findChild<QLineEdit *>("edtKey")->clear();
        btn->click();
        QCOMPARE(page->Grid()->RowCount(), FAcc->Scalar("SELECT COUNT(*) FROM ZlSpInfo").toInt());
    }

    void dateSearchOnEmployees() {
        auto page = Open<TfrmZlEmployee>();
        auto *cbb = page->findChild<QComboBox *>("cbbField");
        cbb->setCurrentIndex(cbb->findText(QStringLiteral("入职日期")));
        auto *key = page->findChild<QLineEdit *>("edtKey");
        // A date without leading zeros is refused and the list stays as it was.
        key->setText("2016-3-1");
        const int rows = page->Grid()->RowCount();
        page->findChild<QPushButton *>("btnSearch")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("日期非法，请重新输入。格式如：2011-01-01"));
        QCOMPARE(page->Grid()->RowCount(), rows);
        key->setText("2016-03-01");
        page->findChild<QPushButton *>("btnSearch")->click();
        // The same date written as yyyy-MM-dd finds the two employees who joined that day.
        QCOMPARE(Column(page->Grid(), "EmpCode"), (QStringList{"YG001", "YG007"}));
    }

    void classFilterByClickingTheTree() {
        auto page = Open<TfrmZlSp>();
        auto *tv = page->Tree();
        const int all = page->Grid()->RowCount();
        // A parent class lists the goods of its sub-classes too: the DD goods of 电动工具 show under
        // 五金工具.
        ClickNode(tv, FindNode(tv, QStringLiteral("五金工具")));
        QCOMPARE(Column(page->Grid(), "SpCode"),
                 (QStringList{"DD001", "DD002", "DD003", "SD001", "SD002", "SD003", "SD004"}));
        ClickNode(tv, FindNode(tv, QStringLiteral("电动工具")));
        QCOMPARE(Column(page->Grid(), "SpCode"), (QStringList{"DD001", "DD002", "DD003"}));
        // A search replaces the class filter.
        auto *cbb = page->findChild<QComboBox *>("cbbField");
        // Field 0 with key LB finds the LB goods although 电动工具 is still selected, so the search
        // replaces the class filter.
        cbb->setCurrentIndex(0);
        page->findChild<QLineEdit *>("edtKey")->setText("LB");
        page->findChild<QPushButton *>("btnSearch")->click();
        QCOMPARE(Column(page->Grid(), "SpCode"), (QStringList{"LB001", "LB002", "LB003"}));
        // 所有类别 lists every row again.
        ClickNode(tv, FindNode(tv, QStringLiteral("所有类别")));
        QCOMPARE(page->Grid()->RowCount(), all);
    }

    void exportWritesTheList() {
        QTemporaryDir dir;
        auto page = Open<TExportingZlSp>();
        ClickNode(page->Tree(), FindNode(page->Tree(), QStringLiteral("电动工具")));
        // The answer has no extension, so the file is written with .xls appended.
        page->Answer = dir.filePath(QStringLiteral("电动工具"));
        // True answers the "open it now?" question, so the written file is expected in Opened.
        FMsgs.Answers = {true};
        // Ctrl+E on the grid is the menu's 导出EXCEL文件.
        page->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(page.get()));
        page->Grid()->View()->setFocus();
        QTest::keyClick(page->Grid()->View(), Qt::Key_E, Qt::ControlModifier);
        const QString written = page->Answer + ".xls";
        QCOMPARE(FMsgs.LastText(), QStringLiteral("文件已经成功导出，是否现在打开该文件？"));
        QCOMPARE(page->Opened, QStringList{written});
        const QList<QStringList> rows = ReadXls(written);
        // Only the filtered list is exported: one title row and the three electric tools.
        QCOMPARE(rows.size(), 4); // titles and three goods
        QCOMPARE(rows[0].mid(0, 4), (QStringList{"商品编码", "商品名称", "规格型号", "单位"}));
        // The class id column never reaches the file.
        QVERIFY(!rows[0].contains("ClassID"));
        QStringList codes;
        for (int r = 1; r < rows.size(); ++r)
            codes << rows[r][0];
        codes.sort();
        QCOMPARE(codes, (QStringList{"DD001", "DD002", "DD003"}));
        QCOMPARE(rows[1][1].isEmpty(), false);
        // The same name again: the file exists, nothing is written or opened.
        FMsgs.Answers = {true};
        page->findChild<QToolButton *>("btnExcel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("文件已经存在，请输入其它的文件名。"));
        QCOMPARE(page->Opened.size(), 1);
        // A name that already ends in .xls is written as it is; cancelling writes nothing.
        page->Answer = dir.filePath("list.xls");
        // A name already ending in .xls is kept as it is; answering No means the file is written
        // but not opened.
        FMsgs.Answers = {false};
        page->findChild<QToolButton *>("btnExcel")->click();
        QVERIFY(QFile::exists(page->Answer));
        QVERIFY(!QFile::exists(page->Answer + ".xls"));
        QCOMPARE(page->Opened.size(), 1);
        const int shown = FMsgs.Shown.size();
        // An empty answer cancels the export without showing any message.
        page->Answer.clear();
        page->findChild<QToolButton *>("btnExcel")->click();
        QCOMPARE(FMsgs.Shown.size(), shown);
    }

    void exportToAMissingFolderFails() {
        auto page = Open<TExportingZlSp>();
        // The folder does not exist, so writing fails and an error-kind message is shown.
        page->Answer = FAcc->AppPath() + "no/such/folder/list";
        page->findChild<QToolButton *>("btnExcel")->click();
        QCOMPARE(FMsgs.LastText(), QStringLiteral("导出文件失败，请您重新试一下次。"));
        QCOMPARE(FMsgs.Shown.last().Kind, QStringLiteral("error"));
    }

    void dialogLayout_data() {
        QTest::addColumn<QString>("member");
        // One row per member, named by its id.
        for (const TBaseInfo::TMember &m : TBaseInfo::Members())
            QTest::newRow(qPrintable(m.Id)) << m.Id;
    }
    void dialogLayout() {
        QFETCH(QString, member);
        const TBaseInfo::TMember &m = TBaseInfo::Member(member);
        // The dialog is built straight from the member, in add mode, without any page.
        TfrmBaseBaseInfoInput d(m);
        d.PrepareAdd();
        d.show();
        // Every field of the member, named as the member says, labelled with its caption and
        // wide enough for its label and text.
        for (const TBaseInfo::TInputField &f : m.Fields) {
            QWidget *w = d.Field(f.Name);
            QVERIFY2(w && w->objectName() == f.Name, qPrintable(f.Name));
            QVERIFY2(w->isVisible(), qPrintable(f.Name));
            // Each field is labelled for accessibility with its caption trimmed, and is at least
            // 150 wide.
            QCOMPARE(w->accessibleName(), f.Label.trimmed());
            QVERIFY2(w->width() >= 150, qPrintable(f.Name));
        }
        for (const char *b : {"btnAdd", "btnSave", "btnClose"})
            QVERIFY(d.findChild<QPushButton *>(b)->isVisible());
        QCOMPARE(d.findChild<QPushButton *>("btnSave")->text(), QStringLiteral("保存(&S)"));
        QCOMPARE(d.windowTitle(), QStringLiteral("新增记录"));
    }
};

// A full QApplication, not the GUI-less one, because pages and dialogs are shown.
QTEST_MAIN(TestBaseInfoForms)
#include "tst_BaseInfoForms.moc"
