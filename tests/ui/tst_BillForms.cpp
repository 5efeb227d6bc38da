// The bill entry window and the bill register on the demo company: the keyboard flow of a
// purchase receipt, the goods pick, scanning, saving with the offer to audit, the grid's menu, and the
// register's list, search, periods, audit, un-audit, edit and delete.
#include "TTestAccount.h"
#include "datastore/TClock.h"
#include "TUiTest.h"
#include "basedata/TGoodsUnits.h"
#include "bills/TBillGrid.h"
#include "bills/TBillLineModel.h"
#include "bills/TfrmBaseDataManager.h"
#include "bills/TfrmCKJH.h"
#include "bills/TfrmCKJHBill.h"
#include "bills/TfrmCKTHBill.h"
#include "bills/TfrmSXCHBill.h"
#include "bills/TfrmSXTHBill.h"
#include "datastore/Common.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "grid/TDBGrid.h"
#include "shell/TFormRegistry.h"

#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <functional>
#include <memory>

// Called before the form registry is asked for register pages by menu entry; registration and
// everyStockBillFromItsMenu both depend on it having run.
void RegisterBillForms();

using namespace TUiTest;

namespace {

// The partner picker's default answer, set in init(). keyboardFlow expects the part before the
// closing parenthesis to be stored as UnitCode and the rest as TheUnit.
const QString Supplier = QStringLiteral("GY001)上海精工五金工具有限公司");
// The employee picker's default answer; a saved bill is expected to carry exactly this text in
// JhMan, and an edited bill to show it in the employee box.
const QString Handler = QStringLiteral("张伟");

// Maps a bill table name to its entry window. Any name other than CKTH, SXCH and SXTH, CKJH
// included, yields the purchase receipt window, so a misspelt table name also opens a purchase
// receipt.
std::unique_ptr<TfrmBaseBillInput> CreateEntry(const QString &table) {
    if (table == QLatin1String("CKTH"))
        return std::make_unique<TfrmCKTHBill>();
    if (table == QLatin1String("SXCH"))
        return std::make_unique<TfrmSXCHBill>();
    if (table == QLatin1String("SXTH"))
        return std::make_unique<TfrmSXTHBill>();
    return std::make_unique<TfrmCKJHBill>();
}

// All keys in these tests go to whatever widget Qt reports as focused, so each key follows the
// focus moves that the window itself makes after Enter.
QWidget *Focus() {
    return QApplication::focusWidget();
}

// Sends Return. scanCodes sends the keypad's Key_Enter separately to show that the scan box
// accepts both keys.
void Enter() {
    QTest::keyClick(Focus(), Qt::Key_Return);
}

// Typing, Chinese included (QTest only types ASCII itself).
void Type(const QString &text) {
    // ASCII characters go through QTest so they carry proper key codes. Other characters are sent
    // below as press and release events that carry only the text, with Key_unknown, which line
    // edits take as typed input.
    for (QChar c : text) {
        if (c.unicode() < 0x80) {
            QTest::keyClick(Focus(), c.toLatin1());
            continue;
        }
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(Focus(), &press);
        QApplication::sendEvent(Focus(), &release);
    }
}

// Runs work on the entry window once the register has shown it modally, then closes it.
void WhenEntryShown(const std::function<void(TfrmBaseBillInput *)> &work) {
    // A zero-delay timer runs the lambda inside the modal event loop that the register's button
    // starts; the press that follows the call blocks until the entry window closes.
    QTimer::singleShot(0, [work] {
        // The active modal widget is taken to be the entry window. If it is null, QVERIFY2 fails
        // the test and returns from the lambda before any work runs.
        auto *w = qobject_cast<TfrmBaseBillInput *>(QApplication::activeModalWidget());
        QVERIFY2(w, "no entry window shown");
        if (!QTest::qWaitForWindowActive(w))
            qWarning("entry window not active");
        work(w);
        // Work that already closed the window leaves it hidden. Otherwise the window is rejected
        // here so the modal loop ends and the waiting press can return.
        if (w->isVisible())
            w->reject();
    });
}

// On the mark of a radio button or check box: only the mark and the caption take the click.
void ClickMark(QAbstractButton *b) {
    // The click lands 8 pixels from the left edge at half height, on the mark itself; a click at
    // the widget's centre could fall on empty space past the caption and be ignored.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// A line edit's text replaced as the user does: a click into it, everything selected, typed over.
void TypeInto(QLineEdit *box, const QString &text) {
    // The click focuses the box and Ctrl+A selects its text, so what is typed next replaces the
    // old text.
    QTest::mouseClick(box, Qt::LeftButton);
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // Typing nothing would leave the selected text in place, so an empty replacement needs an
    // explicit Delete.
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    TUiTest::Type(box, text);
}

// The current row of a register's list, chosen with a click on its first column.
void ClickRow(TDBGrid *grid, int row) {
    // A click on column 0 of the list's view makes that row current the way a user does; the
    // register's buttons and menu act on the current row.
    ClickCell(grid->View(), row, 0);
}

// Searches the list for a bill code by trimmed BillCode and returns the row, or -1 when the code
// is absent. registerDeletesDraftWithLines and registerPeriods test for that -1.
int RowOf(TDBGrid *grid, const QString &code) {
    for (int r = 0; r < grid->RowCount(); ++r)
        if (grid->Value(r, QStringLiteral("BillCode")).toString().trimmed() == code)
            return r;
    return -1;
}

// The codes are sorted so that comparisons with an expected list do not depend on the register's
// row order.
QStringList Codes(TDBGrid *grid) {
    QStringList codes;
    for (int r = 0; r < grid->RowCount(); ++r)
        codes << grid->Value(r, QStringLiteral("BillCode")).toString().trimmed();
    codes.sort();
    return codes;
}

} // namespace

// Each test function gets a fresh account from init() and drops it in cleanup(). The pickers
// installed once in initTestCase read the members below, so a test steers them by setting those
// members before it presses a button.
class TestBillForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;
    QStringList FGoods; // the goods picker's answers, in order
    // What the partner picker returns. An empty string acts as a picker closed without a choice,
    // which checkTurnsToTheBox uses to empty the box.
    QString FPartner;
    QString FEmployee;
    // Counts every goods picker call, including calls made when the queue is empty, so a test can
    // prove that a key or a double click opened the picker exactly once.
    int FGoodsPicks = 0;

    // Scalar results are trimmed to text, so counts and flags are compared as strings such as "0"
    // and "1".
    QString Text(const QString &sql) { return FAcc->Scalar(sql).toString().trimmed(); }
    // Decimal columns are compared in ToSqlText form, which the tests expect with four decimals:
    // 50 becomes "50.0000".
    QString Dec(const QString &sql) { return TDecimal::FromVariant(FAcc->Scalar(sql)).ToSqlText(); }
    void Exec(const QString &sql) { TQuery::ExecText(FAcc->Dm().ADOCon(), sql); }
    // The quantity of a goods code held in warehouse 1. auditOffer expects a receipt into the
    // first warehouse of the list to raise this figure, so that warehouse is stock 1 here.
    QString Stock(const QString &code) {
        return Dec("SELECT SpCount FROM StockInfo WHERE StockID=1 AND SpCode='" + code + "'");
    }

    // BeginAdd runs before show, so the window appears with a provisional code and blank rows.
    // Waiting for activation matters because every key goes to the focused widget.
    std::unique_ptr<TfrmBaseBillInput> OpenNew(const QString &table = QStringLiteral("CKJH")) {
        auto w = CreateEntry(table);
        w->BeginAdd();
        w->show();
        w->activateWindow();
        if (!QTest::qWaitForWindowActive(w.get()))
            qWarning("entry window not active");
        return w;
    }

    // A purchase receipt filled in with the mouse and typed cells: the handler, supplier and
    // (unless left out) the first warehouse picked, one line per goods code through the goods
    // button, quantity and price typed.
    std::unique_ptr<TfrmBaseBillInput> Filled(const QStringList &codes,
                                              const QString &qty = QStringLiteral("10"),
                                              const QString &price = QStringLiteral("5"),
                                              bool warehouse = true) {
        // The window is opened for a new purchase receipt before the header is filled.
        auto w = OpenNew();
        // The employee and partner buttons make the pickers answer FEmployee and FPartner, and an
        // empty text for ChooseItem takes the first warehouse. A failure only warns, so tests that
        // check the header itself still go on.
        if (!Press(Child<QToolButton>(w.get(), "btnSelectEmp")) ||
            !Press(Child<QToolButton>(w.get(), "btnSelectCustom")) ||
            (warehouse && !ChooseItem(w->WarehouseBox(), QString())))
            qWarning("header not filled");
        // The goods picker takes one code from the queue per press, so the queue holds one code
        // per row before the loop starts.
        FGoods = codes;
        TBillGrid *g = w->Grid();
        for (int r = 0; r < codes.size(); ++r) {
            // Column 1 is the goods code, column 5 the quantity and column 6 the price. Row r gets
            // codes[r], so with the defaults each line is 10 × 5 = 50.00.
            ClickCell(g, r, 1);
            if (!Press(w->GoodsButton()))
                qWarning("goods button not usable");
            TypeInCell(g, r, 5, qty);
            TypeInCell(g, r, 6, price);
        }
        // The window is returned unsaved, and each test decides how the save and the audit offer
        // are answered.
        return w;
    }

    // A register page as the main window shows it.
    std::unique_ptr<TfrmCKJH> OpenRegister() {
        // WA_DeleteOnClose is turned off because the unique_ptr owns the page; otherwise a close
        // would delete the widget that the pointer still deletes later.
        auto page = std::make_unique<TfrmCKJH>();
        page->setAttribute(Qt::WA_DeleteOnClose, false);
        page->resize(1200, 650);
        page->show();
        if (!QTest::qWaitForWindowExposed(page.get()))
            qWarning("register not exposed");
        return page;
    }

    // A stored purchase receipt of one line of SD001 into warehouse 1, saved as a draft.
    QString SavedDraft(const QString &qty = QStringLiteral("10")) {
        // Answering No to the audit offer keeps the bill a draft (IsSH 0) with stock unmoved. The
        // default quantity 10 at price 5 makes a 50.00 bill.
        auto w = Filled({QStringLiteral("SD001")}, qty);
        FMsgs.Answers = {false};
        if (!Press(w->Button("btnSave")))
            qWarning("save not usable");
        // After the save, the code box shows the code the bill was stored under, which may differ
        // from the provisional one (codeBoxShowsSavedCode).
        return w->CodeBox()->text();
    }

private slots:
    // Messages and pickers are installed once for all tests. The lambdas capture this, so they
    // read the members that init() resets before each test.
    void initTestCase() {
        SetMessages(&FMsgs);
        TBillPickers &p = TfrmBaseBillInput::DefaultPickers();
        // Takes the next queued code; an empty queue answers an empty string, which the window
        // treats as a pick closed without a choice.
        p.Goods = [this](QWidget *, const QString &) {
            ++FGoodsPicks;
            return FGoods.isEmpty() ? QString() : FGoods.takeFirst();
        };
        p.Partner = [this](QWidget *, const QString &) { return FPartner; };
        p.Employee = [this](QWidget *, const QString &) { return FEmployee; };
    }
    void init() {
        // A new SQLite account for every test, so bills, code numbers and stock written by one
        // test never reach the next.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"), true);
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        // Signs in as admin. The audit records that user's display name in SHMan, and rightsHold
        // removes rights from the admin's module rows.
        SignInAdmin(*FAcc);
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
        FGoods.clear();
        FGoodsPicks = 0;
        // The default picker answers are restored every time because checkTurnsToTheBox clears
        // them.
        FPartner = Supplier;
        FEmployee = Handler;
    }
    void cleanup() { FAcc.reset(); }

    // For each of the four menu entries, the registry names a form class, and the page it creates
    // has that class as both object name and class name and carries the register caption at the
    // same index.
    void registration() {
        RegisterBillForms();
        const QList<QPair<QString, QString>> entries{
            {"mmCKJH", "TfrmCKJH"}, {"mmCKTH", "TfrmCKTH"}, {"mmSXCH", "TfrmSXCH"}, {"mmSXTH", "TfrmSXTH"}};
        const QStringList captions{"采购收货单管理", "采购退货单管理", "销售出库单管理", "销售退货单管理"};
        for (int i = 0; i < entries.size(); ++i) {
            const auto &[entry, form] = entries[i];
            QCOMPARE(TFormRegistry::Instance().FormClass(entry), form);
            // The created page is owned by this unique_ptr and is deleted at the end of each loop
            // pass.
            std::unique_ptr<QWidget> page(TFormRegistry::Instance().CreatePage(entry));
            QCOMPARE(page->objectName(), form);
            QCOMPARE(QString::fromLatin1(page->metaObject()->className()), form);
            QCOMPARE(page->windowTitle(), captions[i]);
        }
    }

    // Every goods bill of the stock menus from its menu entry: the register of its type opens, a
    // new bill entered through its window saves and audits, and the stock moves by its lines.
    void everyStockBillFromItsMenu_data() {
        // One data row for each bill type that HasStockEffect reports, named by its table; the
        // entry column holds the menu entry used to look the page up.
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("table");
        for (const TBillTypeInfo &t : BillTypes())
            if (t.HasStockEffect())
                QTest::newRow(qPrintable(t.Table)) << t.ModuleName << t.Table;
    }
    void everyStockBillFromItsMenu() {
        QFETCH(QString, entry);
        QFETCH(QString, table);
        RegisterBillForms();
        const TBillTypeInfo &t = *FindBillType(table);
        // The page is made from the menu entry, not by its class, so this tests the registry's
        // mapping; a page that is not a TfrmBaseDataManager fails the next check.
        std::unique_ptr<QWidget> widget(TFormRegistry::Instance().CreatePage(entry));
        auto *page = qobject_cast<TfrmBaseDataManager *>(widget.get());
        QVERIFY(page);
        QCOMPARE(page->objectName(), "Tfrm" + table);
        QCOMPARE(page->windowTitle(), t.RegisterCaption);
        // Keeps the unique_ptr the only owner, as in OpenRegister.
        page->setAttribute(Qt::WA_DeleteOnClose, false);
        page->resize(1200, 650);
        page->show();
        QVERIFY(QTest::qWaitForWindowExposed(page));

        // Warehouse 1 is the receiving side and warehouse 2 the giving side. Bills with a single
        // warehouse use only "in", whatever their effect.
        const QString in = "1", out = "2";
        // Reads the quantity of a goods code in any warehouse by id.
        auto stock = [&](const QString &wh, const QString &code) {
            return TDecimal::FromVariant(FAcc->Scalar("SELECT SpCount FROM StockInfo WHERE StockID=" + wh +
                                                      " AND SpCode='" + code + "'"));
        };
        const TDecimal inBefore = stock(in, "SD001"), outBefore = stock(out, "SD001");
        TDecimal counted;
        QString saved;
        // The lambda runs when btnAdd below opens the entry window modally. The values saved and
        // counted are filled inside it and checked after the press returns.
        WhenEntryShown([&](TfrmBaseBillInput *w) {
            QCOMPARE(w->windowTitle(), t.NewTitle);
            QVERIFY(Press(w->findChild<QToolButton *>("btnSelectEmp")));
            // The optional controls are looked up and used only where the bill type has them: a
            // partner button, a department list, and a source warehouse list.
            if (auto *partner = w->findChild<QToolButton *>("btnSelectCustom"))
                QVERIFY(Press(partner));
            // The lists are refilled as they drop down.
            if (auto *dept = w->findChild<QComboBox *>("cbbDept"))
                QVERIFY(ChooseItem(dept, QString())); // the first department
            // List items begin with the warehouse id and a closing parenthesis, so "1)" picks
            // warehouse 1 and "2)" picks warehouse 2.
            QVERIFY(ChooseItem(w->findChild<QComboBox *>("cbbInStock"), in + ")"));
            if (auto *source = w->findChild<QComboBox *>("cbbOutStock"))
                QVERIFY(ChooseItem(source, out + ")"));
            FGoods = {"SD001"};
            TBillGrid *g = w->Grid();
            // The goods go on the second row and row 0 stays blank, and the save still succeeds,
            // so a blank row before a line does not stop it.
            ClickCell(g, 1, 1);
            QVERIFY(Press(w->GoodsButton()));
            QCOMPARE(CellText(g, 1, 1), QString("SD001"));
            // In stock-taking, column 5 holds the counted figure and column 6 the system figure,
            // so the stock moves by counted minus system. For example, 7 counted against 4 on
            // record moves it by +3 and leaves 7.
            if (t.Detail == TDetailLayout::StockTaking) {
                TypeInCell(g, 1, 5, "7");
                counted = *TDecimal::Parse("7") - *TDecimal::Parse(CellText(g, 1, 6));
            } else {
                TypeInCell(g, 1, 5, "3");
                // Only layouts with prices get a typed price; the other goods layouts save with a
                // quantity alone.
                if (t.Detail == TDetailLayout::GoodsWithPrice)
                    TypeInCell(g, 1, 6, "2.5");
            }
            FMsgs.Shown.clear();
            // Answering Yes to the audit offer makes the save go on to the audit, whose success
            // message follows the question.
            FMsgs.Answers = {true}; // audit it now
            QVERIFY(Press(w->Button("btnSave")));
            QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:" + TBillTexts::AuditOffer, "info:" + TBillTexts::EntryAuditOk}));
            saved = w->CodeBox()->text();
        });
        QVERIFY(Press(page->Button("btnAdd")));
        // The saved code starts with the type's prefix, such as JH. for purchase receipts.
        QVERIFY(saved.startsWith(t.Prefix));
        // Exactly one stored bill under that code, and it is audited; the literal for true comes
        // from the account's SQL dialect.
        QCOMPARE(Text("SELECT COUNT(*) FROM " + table + " WHERE BillCode='" + saved + "' AND IsSH=" +
                      FAcc->Dm().Dialect().Bool(true)),
                 QString("1"));
        const TDecimal three = TDecimal::FromInt(3);
        // Each effect is checked against the quantity 3: In adds it, Out subtracts it, Transfer
        // does both across the two warehouses, and Count moves by counted minus system and must
        // end at 7.0000.
        switch (t.Stock) {
        case TStockEffect::In:
            QCOMPARE(stock(in, "SD001").ToSqlText(), (inBefore + three).ToSqlText());
            break;
        case TStockEffect::Out:
            QCOMPARE(stock(in, "SD001").ToSqlText(), (inBefore - three).ToSqlText());
            break;
        case TStockEffect::Transfer:
            QCOMPARE(stock(in, "SD001").ToSqlText(), (inBefore + three).ToSqlText());
            QCOMPARE(stock(out, "SD001").ToSqlText(), (outBefore - three).ToSqlText());
            break;
        case TStockEffect::Count:
            QCOMPARE(stock(in, "SD001").ToSqlText(), (inBefore + counted).ToSqlText());
            QCOMPARE(stock(in, "SD001").ToSqlText(), QString("7.0000"));
            break;
        case TStockEffect::None:
            break;
        }
    }

    // ---- the entry window ----

    void layout_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QStringList>("labels"); // header labels in reading order
        QTest::addColumn<QString>("priceTitle");
        QTest::addColumn<QString>("partnerButton");
        // Labels are compared exactly as shown, trailing and inner spaces included, such as "业务日期
        // " and "供 应  商".
        QTest::newRow("purchase receipt")
            << "CKJH"
            << "新建采购入库单" << QStringList{"单据编号",  "业务日期 ", "经手人",   "收货仓",
                                               "供 应  商", "原始单号",  "采购备注", "合计金额"}
            << "单价"
            << ">>";
        QTest::newRow("purchase return")
            << "CKTH"
            << "新建采购退货单" << QStringList{"单据编号",  "业务日期 ", "经手人",   "退货仓库 ",
                                               "供 应  商", "原始单号",  "退货备注", "合计金额"}
            << "退价"
            << ">>";
        QTest::newRow("sales delivery")
            << "SXCH"
            << "新建销售出货单" << QStringList{"单据编号", "业务日期 ", "经手人",   "出货仓",
                                               "销售客户", "原始单号",  "销售备注", "合计金额"}
            << "售价"
            << ">>";
        // Only the sales return's partner button reads "..."; the other three read ">>".
        QTest::newRow("sales return")
            << "SXTH"
            << "新建销售退货单" << QStringList{"单据编号", "业务日期 ", "经手人",   "退货仓库 ",
                                               "销售客户", "原始单号",  "销退备注", "合计金额"}
            << "退价"
            << "...";
    }
    void layout() {
        QFETCH(QString, table);
        QFETCH(QString, title);
        QFETCH(QStringList, labels);
        QFETCH(QString, priceTitle);
        QFETCH(QString, partnerButton);
        auto w = OpenNew(table);
        QCOMPARE(w->windowTitle(), title);
        QStringList shown;
        // Only visible labels are gathered, so a hidden label with the same text cannot satisfy
        // the check.
        for (QLabel *l : w->findChildren<QLabel *>())
            if (l->isVisible())
                shown << l->text();
        for (const QString &l : labels)
            QVERIFY2(shown.contains(l), qPrintable(l));
        QVERIFY(w->CodeBox()->text().startsWith(FindBillType(table)->Prefix));
        // A new bill starts with a total of 0.00, shown with two decimals.
        QCOMPARE(w->TotalBox()->text(), QString("0.00"));
        QCOMPARE(w->findChild<QToolButton *>("btnSelectCustom")->text(), partnerButton);
        // edtFpCode is hidden on all four layouts.
        QVERIFY(w->findChild<QLineEdit *>("edtFpCode")->isHidden());

        TBillGrid *g = w->Grid();
        QCOMPARE(g->objectName(), QString("strGrid"));
        // The model has ten columns but only nine are titled here. The tenth is the billing unit,
        // which cartonsWithTheKeyboardAndScanner finds shown right after 单位.
        QCOMPARE(g->model()->columnCount(), 10);
        // A new bill offers 49 blank rows, numbered 1 to 49 in column 0.
        QCOMPARE(g->model()->rowCount(), 49);
        QStringList titles;
        for (int c = 0; c < 9; ++c)
            titles << g->model()->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"序号", "商品编码", "商品名称", "规格型号", "单位", "数量", priceTitle,
                                      "金额", "备注"}));
        // Fixed pixel widths for the nine titled columns, together with a 30-pixel header height.
        const QList<int> widths{40, 74, 133, 118, 60, 64, 76, 86, 159};
        for (int c = 0; c < 9; ++c)
            QCOMPARE(g->columnWidth(c), widths[c]);
        QCOMPARE(g->horizontalHeader()->height(), 30);
        QCOMPARE(CellText(g, 0, 0), QString("1"));
        QCOMPARE(CellText(g, 48, 0), QString("49"));
        // Only quantity, price and note take typing.
        for (int c = 0; c < 9; ++c)
            QCOMPARE(bool(g->model()->index(0, c).flags() & Qt::ItemIsEditable), c == 5 || c == 6 || c == 8);

        QStringList buttons;
        for (const char *name : {"btnAdd", "btnSave", "btnPrint", "btnSh", "btnClose"})
            buttons << w->Button(name)->text();
        QCOMPARE(buttons, (QStringList{"新增(&A)", "保存(&S)", "打印(&P)", "审核(&Y)", "关闭(&C)"}));
        QStringList items;
        // Separators become "-" and actions become objectName=text, so one comparison checks the
        // menu's order, names and captions.
        for (QAction *a : w->GridMenu()->actions())
            items << (a->isSeparator() ? QString("-") : a->objectName() + "=" + a->text());
        QCOMPARE(items, (QStringList{"mmAddSp=增加信息", "mmPrint=打印单据", "mmDel=删除选中行",
                                     "N2=复制表格信息", "-", "mmAddRow=增加表格行", "mmClean=清除表格数据"}));
        // The button state of a new, unsaved bill: add is off until a save, save is on, and audit
        // is off.
        QVERIFY(!w->Button("btnAdd")->isEnabled());
        QVERIFY(w->Button("btnSave")->isEnabled());
        QVERIFY(!w->Button("btnSh")->isEnabled());
    }

    // A purchase in cartons with the keys: after the goods Enter leads to the unit beside 单位,
    // the arrow keys choose the carton, the price follows it; a carton's bar code scanned adds a
    // carton. The line keeps 4 cartons, 96 pieces in stock terms.
    void cartonsWithTheKeyboardAndScanner() {
        // The goods' base unit is read first so that the carton can be defined against it: one 箱
        // holds 24 base units and has its own bar code.
        const QString base = Text("SELECT SpDw FROM ZlSpInfo WHERE SpCode='SD001'");
        QVERIFY(TGoodsUnits::Save(FAcc->Dm(), "SD001", base,
                                  {{QStringLiteral("箱"), TDecimal::FromInt(24), "CTN-SD001", std::nullopt, std::nullopt}})
                    .Ok);
        auto w = OpenNew();
        QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectEmp")) && Press(Child<QToolButton>(w.get(), "btnSelectCustom")) &&
                ChooseItem(w->WarehouseBox(), QString()));
        TBillGrid *g = w->Grid();
        // The unit column is the last of the type's grid columns, the tenth, beyond the nine that
        // layout() checks.
        const int unit = FindBillType("CKJH")->GridColumns.size() - 1;
        QCOMPARE(g->model()->headerData(unit, Qt::Horizontal).toString(), QStringLiteral("开单单位"));
        // That unit column is shown right after 单位 (logical column 4), although it comes last in
        // the model.
        QCOMPARE(g->horizontalHeader()->visualIndex(unit), g->horizontalHeader()->visualIndex(4) + 1);
        ClickCell(g, 0, 1);
        FGoods = {QStringLiteral("SD001")};
        // Enter on an empty goods cell opens the picker. After the pick, the focus goes to the
        // unit cell rather than to the quantity, which keyboardFlow sees on a goods item with one
        // unit.
        Enter(); // the goods picked
        QCOMPARE(g->CurrentColumn(), unit);
        QCOMPARE(CellText(g, 0, unit), base);
        // The unit editor is a combo box holding two units: the base unit and the carton.
        auto *units = qobject_cast<QComboBox *>(Focus());
        QVERIFY(units);
        QCOMPARE(units->count(), 2);
        const std::optional<TDecimal> piece = TDecimal::Parse(CellText(g, 0, 6));
        QVERIFY(piece);
        // Down switches the line to the carton and scales the price by 24, so a piece price p
        // becomes 24p.
        QTest::keyClick(units, Qt::Key_Down);
        QCOMPARE(CellText(g, 0, unit), QStringLiteral("箱"));
        QCOMPARE(TDecimal::Parse(CellText(g, 0, 6)), std::optional<TDecimal>(*piece * TDecimal::FromInt(24)));
        // Enter leaves the unit for the quantity; 3 cartons at a typed price of 120 give 360.00.
        Enter();
        QCOMPARE(g->CurrentColumn(), 5);
        QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
        Type("3");
        Enter();
        QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
        Type("120");
        QCOMPARE(CellText(g, 0, 7), QString("360.00"));

        // Scanning the carton's bar code adds one carton to the existing line instead of opening a
        // new one: 4 cartons and 480.00, with row 1 still empty.
        QTest::mouseClick(w->ScanBox(), Qt::LeftButton);
        QTest::keyClicks(Focus(), "CTN-SD001");
        QTest::keyClick(Focus(), Qt::Key_Return);
        QCOMPARE(CellText(g, 0, 5), QString("4"));
        QCOMPARE(CellText(g, 0, 7), QString("480.00"));
        QCOMPARE(CellText(g, 1, 1), QString());

        FMsgs.Answers = {false};
        QVERIFY(Press(w->Button("btnSave")));
        // The stored line keeps unit 箱 and unit quantity 4, but SpQty 96 in base units (4 × 24).
        // The money is 480, and SpPrice is 5, the price per base unit (120 / 24).
        const QString line = "SELECT %1 FROM CKJH_2 WHERE BillCode='" + w->CodeBox()->text() + "'";
        QCOMPARE(Text(line.arg("SpUnit")), QStringLiteral("箱"));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar(line.arg("SpUnitQty"))), TDecimal::FromInt(4));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar(line.arg("SpQty"))), TDecimal::FromInt(96));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar(line.arg("SpMoney"))), TDecimal::FromInt(480));
        QCOMPARE(TDecimal::FromVariant(FAcc->Scalar(line.arg("SpPrice"))), TDecimal::FromInt(5));
    }

    // From the supplier box to the save, with Enter alone (and the pickers' answers).
    void keyboardFlow() {
        // A new window opens with the focus in the partner box; the handler and warehouse are
        // outside this Enter path and are filled later.
        auto w = OpenNew();
        QCOMPARE(Focus(), static_cast<QWidget *>(w->PartnerBox()));
        // Enter in the partner box opens the picker, which answers FPartner, and the focus then
        // moves on to the source code box.
        Enter(); // opens the partner picker
        QCOMPARE(w->PartnerBox()->text(), Supplier);
        QCOMPARE(Focus(), static_cast<QWidget *>(w->SourceCodeBox()));
        Type("PO-7");
        Enter();
        QCOMPARE(Focus(), static_cast<QWidget *>(w->NoteBox()));
        QCOMPARE(w->NoteBox()->objectName(), QString("edtRemark"));
        Type(QStringLiteral("月初备货"));
        Enter();
        TBillGrid *g = w->Grid();
        QCOMPARE(g->CurrentRow(), 0);
        QCOMPARE(g->CurrentColumn(), 1);
        QVERIFY(w->GoodsButton()->isVisible());
        // At the lower right corner of the goods cell, 3 pixels beyond it.
        const QRect cell = g->visualRect(g->model()->index(0, 1));
        // The goods button sits on the goods cell's lower-right corner, reaching 3 pixels past its
        // right and bottom edges.
        QCOMPARE(w->GoodsButton()->geometry().right(), cell.right() + 3);
        QCOMPARE(w->GoodsButton()->geometry().bottom(), cell.bottom() + 3);

        FGoods = {QStringLiteral("SD001")};
        // Enter on the goods cell picks exactly once, fills the name from ZlSpInfo, and moves to
        // the quantity with its editor open.
        Enter(); // column 1: pick the goods
        QCOMPARE(FGoodsPicks, 1);
        QCOMPARE(CellText(g, 0, 1), QString("SD001"));
        QCOMPARE(CellText(g, 0, 2), Text("SELECT SpName FROM ZlSpInfo WHERE SpCode='SD001'"));
        QCOMPARE(g->CurrentColumn(), 5);
        QVERIFY(qobject_cast<QLineEdit *>(Focus())); // the cell editor is open
        QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
        // The editor lets only digits and the full stop in, so "1a-0" becomes 10.
        Type("1a-0"); // only digits and the full stop go in
        Enter();
        QCOMPARE(CellText(g, 0, 5), QString("10"));
        QCOMPARE(g->CurrentColumn(), 6);
        QTest::keyClick(Focus(), Qt::Key_A, Qt::ControlModifier);
        Type("5");
        // The amount and the total follow while typing, before any Enter: 10 × 5 = 50.00.
        QCOMPARE(CellText(g, 0, 7), QString("50.00")); // computed as it is typed
        QCOMPARE(w->TotalBox()->text(), QString("50.00"));
        Enter();
        QCOMPARE(g->CurrentColumn(), 8);
        Type(QStringLiteral("加急"));
        // Enter after the note wraps to the goods cell of the next row.
        Enter();
        QCOMPARE(g->CurrentRow(), 1);
        QCOMPARE(g->CurrentColumn(), 1);
        // FGoods is empty now, so the picker answers empty: no line is added and the focus stays
        // on column 1.
        Enter(); // the goods picker, closed without a choice: nothing moves
        QCOMPARE(g->CurrentColumn(), 1);
        QCOMPARE(CellText(g, 1, 1), QString());

        // The boxes the supplier box skipped: the handler picks with Enter, the warehouse from
        // its list, which ignores typing.
        QTest::mouseClick(w->EmployeeBox(), Qt::LeftButton);
        Enter();
        QCOMPARE(w->EmployeeBox()->text(), Handler);
        QCOMPARE(Focus(), static_cast<QWidget *>(w->WarehouseBox()));
        // Typing "9" selects nothing, because the warehouse list ignores typing and is filled only
        // when it drops down.
        Type("9");
        QCOMPARE(w->WarehouseBox()->currentIndex(), -1);
        QTest::keyClick(w->WarehouseBox(), Qt::Key_F4); // drops down, filled from the warehouses
        QAbstractItemView *list = w->WarehouseBox()->view();
        QVERIFY(list->isVisible());
        QVERIFY(w->WarehouseBox()->count() >= 2);
        // Down then Up lands on the first item, which the next check expects to be the lowest
        // warehouse id.
        QTest::keyClick(list, Qt::Key_Down);
        QTest::keyClick(list, Qt::Key_Up);
        QTest::keyClick(list, Qt::Key_Return);
        const QString warehouse = w->WarehouseBox()->currentText();
        QCOMPARE(TextBefore(warehouse, ")"), Text("SELECT MIN(ID) FROM ZlCKInfo"));

        // Enter in the last column of the last row saves.
        const QString shownCode = w->CodeBox()->text();
        // Row 48, column 8 is the last cell of the 49 rows; Enter there saves instead of moving
        // on.
        ClickCell(g, 48, 8);
        FMsgs.Answers = {false};
        Enter();
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:" + TBillTexts::AuditOffer, "info:" + TBillTexts::SavedAsDraft}));
        const QString code = w->CodeBox()->text();
        // The stored code equals the one shown before the save, because no other save took that
        // number in between.
        QCOMPARE(code, shownCode);
        const QString head = "SELECT %1 FROM CKJH WHERE BillCode='" + code + "'";
        QCOMPARE(Text(head.arg("JhMan")), Handler);
        // The partner text is split at the parenthesis into the code and the name, and the address
        // is copied from the partner's ZlCustom record.
        QCOMPARE(Text(head.arg("UnitCode")), QString("GY001"));
        QCOMPARE(Text(head.arg("TheUnit")), QStringLiteral("上海精工五金工具有限公司"));
        QCOMPARE(Text(head.arg("UnitAddr")), Text("SELECT CusAddr FROM ZlCustom WHERE CusCode='GY001'"));
        QCOMPARE(Text(head.arg("CKid")), TextBefore(warehouse, ")"));
        QCOMPARE(Text(head.arg("DBillCode")), QString("PO-7"));
        QCOMPARE(Text(head.arg("JhNote")), QStringLiteral("月初备货"));
        // The total of 50 is stored as bill money and as the open amount, with nothing paid and
        // the bill not audited.
        QCOMPARE(Dec(head.arg("BillMoney")), QString("50.0000"));
        QCOMPARE(Dec(head.arg("NotGetMoney")), QString("50.0000"));
        QCOMPARE(Dec(head.arg("GetedMoney")), QString("0.0000"));
        QCOMPARE(Text(head.arg("IsSH")), QString("0"));
        // SH numbers the stored lines. The bill has exactly one stored line: the blank rows and
        // the empty second row are not saved.
        const QString line = "SELECT %1 FROM CKJH_2 WHERE BillCode='" + code + "' AND SH=1";
        QCOMPARE(Text(line.arg("SpCode")), QString("SD001"));
        QCOMPARE(Dec(line.arg("SpQty")), QString("10.0000"));
        QCOMPARE(Dec(line.arg("SpPrice")), QString("5.0000"));
        QCOMPARE(Dec(line.arg("SpMoney")), QString("50.0000"));
        QCOMPARE(Text(line.arg("SpNote")), QStringLiteral("加急"));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + code + "'"), QString("1"));
    }

    // The goods pick: quantity 1 and the price of the bill's kind, the amount computed with
    // them; a goods item already on the bill is refused.
    void pickGoods_data() {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("priceColumn");
        QTest::newRow("purchase receipt: purchase price") << "CKJH"
                                                          << "SpPrice";
        QTest::newRow("purchase return: purchase price") << "CKTH"
                                                         << "SpPrice";
        QTest::newRow("sales delivery: sale price") << "SXCH"
                                                    << "SpOutPrice";
        QTest::newRow("sales return: sale price") << "SXTH"
                                                  << "SpOutPrice";
    }
    void pickGoods() {
        QFETCH(QString, table);
        QFETCH(QString, priceColumn);
        auto w = OpenNew(table);
        TBillGrid *g = w->Grid();
        // Three answers are queued: one for the double click, and two for the refused attempts on
        // the same goods below.
        FGoods = {"DD001", "DD001", "DD001"};
        DoubleClickCell(g, 0, 1);
        QCOMPARE(FGoodsPicks, 1);
        // The expected price depends on the bill: purchase bills use SpPrice and sales bills use
        // SpOutPrice, per the data row.
        const TDecimal price = TDecimal::FromVariant(
            FAcc->Scalar(QStringLiteral("SELECT %1 FROM ZlSpInfo WHERE SpCode='DD001'").arg(priceColumn)));
        QCOMPARE(CellText(g, 0, 5), QString("1"));
        QCOMPARE(TDecimal::Parse(CellText(g, 0, 6)), std::optional<TDecimal>(price));
        // No grouping comma, so the cell text still parses back as a number.
        QVERIFY(!CellText(g, 0, 6).contains(','));
        QCOMPARE(g->CurrentColumn(), 5);
        // The amount is 1 × price, formatted with the session's money pattern.
        QCOMPARE(CellText(g, 0, 7), TBillEntry::MoneyText(price, ActiveSession().Patterns()));
        // Numbers read as numbers: right-aligned, in the patterns, whether picked or typed; texts
        // stay left.
        Qt::Alignment align;
        const TNumberPatterns patterns = ActiveSession().Patterns();
        QCOMPARE(ShownText(g, 0, 6, &align), FormatMoneyText(price, patterns.Price));
        QVERIFY(align & Qt::AlignRight);
        QCOMPARE(ShownText(g, 0, 5, &align), FormatMoneyText(*TDecimal::Parse("1"), patterns.Count));
        QVERIFY(align & Qt::AlignRight);
        ShownText(g, 0, 2, &align);
        QVERIFY(!(align & Qt::AlignRight));
        // A typed 27.8 is shown as 27.80 under this account's price pattern, and the amount
        // follows at 1 × 27.8.
        TypeInCell(g, 0, 6, QStringLiteral("27.8"));
        QCOMPARE(ShownText(g, 0, 6, &align), FormatMoneyText(*TDecimal::Parse("27.8"), patterns.Price));
        QCOMPARE(ShownText(g, 0, 6), QStringLiteral("27.80")); // the pattern of this account set
        QVERIFY(align & Qt::AlignRight);
        QCOMPARE(ShownText(g, 0, 7), FormatMoneyText(*TDecimal::Parse("27.8"), patterns.Money));

        // Again on the next line, and on its own line: refused, nothing changes.
        const QList<QStringList> before = GridTexts(g);
        // The duplicate is tried twice: once on a new row through the button, and once on its own
        // row through the menu's 增加信息. Each try gives one duplicate warning captioned 系统警告 and
        // leaves every cell as it was.
        ClickCell(g, 1, 1);
        QVERIFY(Press(w->GoodsButton()));
        ClickCell(g, 0, 1);
        QVERIFY(Choose(w->GridMenu(), QStringLiteral("增加信息")));
        QCOMPARE(GridTexts(g), before);
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:" + TBillTexts::DuplicateLine,
                                       "warning:" + TBillTexts::DuplicateLine}));
        QCOMPARE(FMsgs.Shown.first().Caption, QStringLiteral("系统警告"));
    }

    // A barcode scanner types the code and Enter into the scan box: by bar code, by goods code,
    // the first goods again counting up its line; an unknown code is said beside the box with
    // the grid untouched and no message box to swallow the next scan; the box keeps the focus.
    void scanCodes() {
        // A sales delivery, so scanned lines take SpOutPrice.
        auto w = OpenNew(QStringLiteral("SXCH"));
        QLineEdit *box = w->ScanBox();
        QVERIFY(box && box->isVisible() && box->isEnabled());
        QCOMPARE(box->accessibleName(), QStringLiteral("扫描条码"));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(Focus(), box);
        const QString barcode = Text("SELECT SpSN FROM ZlSpInfo WHERE SpCode='DD001'");
        QVERIFY(!barcode.isEmpty());
        // The scans are a bar code, a goods code, then the first bar code again. The third scan
        // finds DD001 already on row 0 and raises its quantity to 2 instead of adding a row.
        for (const QString &code : {barcode, QStringLiteral("SD001"), barcode}) {
            QTest::keyClicks(Focus(), code);
            QTest::keyClick(Focus(), Qt::Key_Return);
            // After each scan the box is emptied and keeps the focus, ready for the next scan.
            QCOMPARE(Focus(), box);
            QCOMPARE(box->text(), QString());
        }
        const TDecimal price = TDecimal::FromVariant(FAcc->Scalar("SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode='DD001'"));
        const TDecimal other = TDecimal::FromVariant(FAcc->Scalar("SELECT SpOutPrice FROM ZlSpInfo WHERE SpCode='SD001'"));
        TBillGrid *g = w->Grid();
        QCOMPARE(CellText(g, 0, 1), QString("DD001"));
        QCOMPARE(CellText(g, 0, 5), QString("2"));
        QCOMPARE(TDecimal::Parse(CellText(g, 0, 6)), std::optional<TDecimal>(price));
        QCOMPARE(CellText(g, 0, 7), TBillEntry::MoneyText(price * TDecimal::FromInt(2), ActiveSession().Patterns()));
        QCOMPARE(CellText(g, 1, 1), QString("SD001"));
        QCOMPARE(CellText(g, 1, 5), QString("1"));
        QCOMPARE(CellText(g, 2, 1), QString());
        // The total is 2 × DD001's sale price plus one SD001 at its sale price.
        QCOMPARE(w->TotalBox()->text(), TBillEntry::MoneyText(price * TDecimal::FromInt(2) + other, ActiveSession().Patterns()));
        // The message beside the box names the goods of the last scan.
        QVERIFY(w->ScanMessage()->text().contains("DD001"));

        const QList<QStringList> before = GridTexts(g);
        QTest::keyClicks(Focus(), "NO-SUCH-1");
        // The keypad's Enter is taken like Return.
        QTest::keyClick(Focus(), Qt::Key_Enter);
        QCOMPARE(w->ScanMessage()->text(), TBillEntry::ScanUnknown.arg("NO-SUCH-1"));
        QVERIFY(w->ScanMessage()->isVisible());
        QCOMPARE(GridTexts(g), before);
        // No message box at all: a modal box would take the keys of the next scan.
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
        QCOMPARE(Focus(), box);
        QCOMPARE(box->text(), QString());
    }

    // Stock-taking counts what is scanned: the warehouse first, then each scan one more counted.
    // Every goods bill has the scan box; the money bills, whose lines are bills and fees, none.
    void scanCounting() {
        // A stock-taking window built directly from its table name, without going through
        // CreateEntry.
        TfrmBaseBillInput w(QStringLiteral("KCPD"));
        w.BeginAdd();
        w.show();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::mouseClick(w.ScanBox(), Qt::LeftButton);
        QTest::keyClicks(Focus(), "SD001");
        QTest::keyClick(Focus(), Qt::Key_Return);
        // Before a warehouse is chosen, a scan only shows this prompt and adds no line.
        QCOMPARE(w.ScanMessage()->text(), QStringLiteral("请选择盘点的仓库。"));
        QCOMPARE(CellText(w.Grid(), 0, 1), QString());
        QVERIFY(ChooseItem(w.WarehouseBox(), QString()));
        QTest::mouseClick(w.ScanBox(), Qt::LeftButton);
        const QString stock = Stock("SD001");
        // Two scans of SD001 give a counted figure of 2. Column 6 shows the system quantity read
        // from StockInfo, and column 7 shows counted minus system.
        for (int i = 0; i < 2; ++i) {
            QTest::keyClicks(Focus(), "SD001");
            QTest::keyClick(Focus(), Qt::Key_Return);
        }
        QCOMPARE(Focus(), w.ScanBox());
        QCOMPARE(CellText(w.Grid(), 0, 1), QString("SD001"));
        QCOMPARE(CellText(w.Grid(), 0, 5), QString("2"));
        const TDecimal system = *TDecimal::Parse(CellText(w.Grid(), 0, 6));
        QCOMPARE(system, *TDecimal::Parse(stock));
        QCOMPARE(TDecimal::Parse(CellText(w.Grid(), 0, 7)),
                 std::optional<TDecimal>(TDecimal::FromInt(2) - system));

        // Every bill type is built only to see whether it has a scan box, which it must have
        // exactly when its goods kind is not empty.
        for (const TBillTypeInfo &t : BillTypes())
            QVERIFY2(bool(TfrmBaseBillInput(t.Table).ScanBox()) == !t.GoodsKind.isEmpty(), qPrintable(t.Table));
    }

    // The offer to audit after a save, answered both ways.
    void auditOffer_data() {
        QTest::addColumn<bool>("auditNow");
        QTest::newRow("no: a draft, audited later") << false;
        QTest::newRow("yes: audited at once") << true;
    }
    // Both answers end with the bill audited and the stock raised by 10; they differ in the
    // messages shown and in which step does the audit.
    void auditOffer() {
        QFETCH(bool, auditNow);
        const QString stockBefore = Stock("SD001");
        auto w = Filled({"SD001"});
        FMsgs.Answers = {auditNow};
        QVERIFY(Press(w->Button("btnSave")));
        const QString code = w->CodeBox()->text();
        const QString audited = "SELECT IsSH FROM CKJH WHERE BillCode='" + code + "'";
        // After any save, save is off and add is on, whether or not the bill was audited.
        QVERIFY(!w->Button("btnSave")->isEnabled());
        QVERIFY(w->Button("btnAdd")->isEnabled());
        if (auditNow) {
            QCOMPARE(FMsgs.KindsAndTexts(),
                     (QStringList{"ask:" + TBillTexts::AuditOffer, "info:" + TBillTexts::EntryAuditOk}));
            QVERIFY(!w->Button("btnSh")->isEnabled());
        } else {
            QCOMPARE(FMsgs.KindsAndTexts(),
                     (QStringList{"ask:" + TBillTexts::AuditOffer, "info:" + TBillTexts::SavedAsDraft}));
            // As a draft, the bill is not audited and the stock stays put until btnSh is pressed.
            QCOMPARE(Text(audited), QString("0"));
            QCOMPARE(Stock("SD001"), stockBefore);
            QVERIFY(w->Button("btnSh")->isEnabled());
            FMsgs.Shown.clear();
            QTest::mouseClick(w->Button("btnSh"), Qt::LeftButton);
            QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"info:" + TBillTexts::EntryAuditOk}));
            QVERIFY(!w->Button("btnSh")->isEnabled());
        }
        QCOMPARE(Text(audited), QString("1"));
        // The stored auditor is the signed-in admin's display name.
        QCOMPARE(Text("SELECT SHMan FROM CKJH WHERE BillCode='" + code + "'"), QStringLiteral("超级管理员"));
        QCOMPARE(Stock("SD001"), (TDecimal::Parse(stockBefore).value() + TDecimal::FromInt(10)).ToSqlText());

        // The add button begins the next bill in the same window.
        QTest::mouseClick(w->Button("btnAdd"), Qt::LeftButton);
        // Add starts another bill in the same window: a new code, an empty grid, and the buttons
        // back in their new-bill state.
        QVERIFY(w->CodeBox()->text() != code);
        QCOMPARE(CellText(w->Grid(), 0, 1), QString());
        QVERIFY(!w->Button("btnAdd")->isEnabled());
        QVERIFY(w->Button("btnSave")->isEnabled());
        QVERIFY(!w->Button("btnSh")->isEnabled());
    }

    // 关闭 asks before what was entered since the window was cleared, loaded or saved is
    // lost; a window holding nothing new closes without a word.
    void closeAsksWhenChanged_data() {
        QTest::addColumn<QString>("entered");
        QTest::addColumn<bool>("asked");
        // Rows whose name starts with "saved" use a filled purchase receipt; the others use a
        // blank sales delivery.
        QTest::newRow("nothing entered") << "" << false;
        QTest::newRow("customer picked") << "partner" << true;
        QTest::newRow("a goods line") << "line" << true;
        QTest::newRow("saved as a draft") << "saved" << false;
        QTest::newRow("changed after the save") << "saved+qty" << true;
    }
    void closeAsksWhenChanged() {
        QFETCH(QString, entered);
        QFETCH(bool, asked);
        // A sales bill half filled in; a purchase receipt saved, then changed.
        auto w = entered.startsWith("saved") ? Filled({"SD001"}) : OpenNew(QStringLiteral("SXCH"));
        if (entered == "partner") {
            QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectCustom")));
        } else if (entered == "line") {
            FGoods = {QStringLiteral("SD001")};
            ClickCell(w->Grid(), 0, 1);
            QVERIFY(Press(w->GoodsButton()));
        } else if (entered.startsWith("saved")) {
            FMsgs.Answers = {false};
            QVERIFY(Press(w->Button("btnSave")));
            QCOMPARE(FMsgs.KindsAndTexts(),
                     (QStringList{"ask:" + TBillTexts::AuditOffer, "info:" + TBillTexts::SavedAsDraft}));
            if (entered.endsWith("qty"))
                TypeInCell(w->Grid(), 0, 5, "12");
        }
        FMsgs.Shown.clear();
        // Answering No keeps the window, so in rows where the question is asked the window must
        // still be visible.
        FMsgs.Answers = {false}; // 否: stay
        QVERIFY(Press(w->Button("btnClose")));
        const QStringList question{"ask:" + TBillTexts::LeaveUnsavedAsk};
        QCOMPARE(FMsgs.KindsAndTexts(), asked ? question : QStringList());
        QCOMPARE(w->isVisible(), asked);
        if (!asked)
            return;
        // The second press is answered Yes: the question is shown a second time and the window
        // hides.
        FMsgs.Answers = {true}; // 是: leave without saving
        QVERIFY(Press(w->Button("btnClose")));
        QCOMPARE(FMsgs.KindsAndTexts(), question + question);
        QVERIFY(!w->isVisible());
    }

    // A line changed after the save is saved before the audit: the stock moves by what the
    // window shows.
    void auditSavesChangesFirst() {
        // After the draft save, the quantity is changed to 12. The audit first stores it: the line
        // becomes 12, the bill 12 × 5 = 60, and the stock rises by 12, not by 10.
        const QString stockBefore = Stock("SD001");
        auto w = Filled({"SD001"});
        FMsgs.Answers = {false};
        QVERIFY(Press(w->Button("btnSave")));
        TypeInCell(w->Grid(), 0, 5, "12");
        FMsgs.Shown.clear();
        QVERIFY(Press(w->Button("btnSh")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"info:" + TBillTexts::EntryAuditOk}));
        const QString code = w->CodeBox()->text();
        QCOMPARE(Dec("SELECT SpQty FROM CKJH_2 WHERE BillCode='" + code + "'"), QString("12.0000"));
        QCOMPARE(Dec("SELECT BillMoney FROM CKJH WHERE BillCode='" + code + "'"), QString("60.0000"));
        QCOMPARE(Stock("SD001"), (TDecimal::Parse(stockBefore).value() + TDecimal::FromInt(12)).ToSqlText());
    }

    // The failing check decides where the window turns.
    void checkTurnsToTheBox_data() {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("handler: the employee picker opens") << "handler"
                                                            << "请选择经手人。";
        QTest::newRow("supplier: the partner picker opens") << "supplier"
                                                            << "请选择供应商。";
        QTest::newRow("warehouse: the list drops down") << "warehouse"
                                                        << "请选择进货仓。";
        QTest::newRow("no line") << "lines"
                                 << "表格中的商品资料填写不完整。如，数量，单价等";
    }
    void checkTurnsToTheBox() {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        // A warehouse never chosen; the pickers closed without a choice empty their boxes.
        auto w = Filled({"SD001"}, "10", "5", missing != "warehouse");
        // Empty picker answers: pressing a picker button now clears its box instead of filling it.
        // The warehouse is left out only in its own data row.
        FEmployee.clear();
        FPartner.clear();
        if (missing == "handler")
            QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectEmp")));
        if (missing == "supplier")
            QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectCustom")));
        // Clearing the quantity of the only line makes the lines incomplete.
        if (missing == "lines")
            TypeInCell(w->Grid(), 0, 5, "");
        QVERIFY(Press(w->Button("btnSave")));
        // Exactly one warning per failed check, and nothing is stored under the shown code.
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:" + message}));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH WHERE BillCode='" + w->CodeBox()->text() + "'"),
                 QString("0"));
        if (missing == "warehouse") {
            // For the warehouse, the failed check drops the list down; it is closed here before
            // the test ends.
            QVERIFY(w->WarehouseBox()->view()->isVisible());
            w->WarehouseBox()->hidePopup();
        }
        // The pickers were closed without a choice: the boxes stay empty for the next try.
        if (missing == "handler")
            QCOMPARE(w->EmployeeBox()->text(), QString());
        // Save stays enabled for another try.
        QVERIFY(w->Button("btnSave")->isEnabled());
    }

    // The code box shows the code the bill was stored under: a second window that showed the
    // same provisional code saves under the next one; a window opened on one day and saved on
    // the next gets the next day's code. Only through the buttons a user can press.
    void codeBoxShowsSavedCode() {
        // The clock is fixed so that codes are predictable: the prefix JH., the day, and a
        // five-digit number starting at 00001.
        const QDateTime day1(QDate(2026, 3, 4), QTime(9, 0));
        TClock::Set([&] { return day1; });
        auto w = Filled({"SD001"});
        QCOMPARE(w->CodeBox()->text(), QString("JH.20260304-00001"));
        // A second window on the same day shows the same provisional number, because nothing has
        // been stored yet.
        auto other = Filled({"SD002"});
        QCOMPARE(other->CodeBox()->text(), QString("JH.20260304-00001"));
        FMsgs.Answers = {false};
        QVERIFY(Press(other->Button("btnSave")));
        QCOMPARE(other->CodeBox()->text(), QString("JH.20260304-00001"));
        FMsgs.Shown.clear();
        FMsgs.Answers = {false};
        // The first window saves second. Its shown number is already taken, so it is stored under
        // 00002 with no warning, and its line SD001 goes there while 00001 holds SD002.
        QVERIFY(Press(w->Button("btnSave")));
        for (const QString &shown : FMsgs.KindsAndTexts())
            QVERIFY2(!shown.startsWith("warning:"), qPrintable(shown));
        QCOMPARE(w->CodeBox()->text(), QString("JH.20260304-00002"));
        QCOMPARE(Text("SELECT SpCode FROM CKJH_2 WHERE BillCode='JH.20260304-00002'"), QString("SD001"));
        QCOMPARE(Text("SELECT SpCode FROM CKJH_2 WHERE BillCode='JH.20260304-00001'"), QString("SD002"));

        // Add on the next day shows that day's number. The clock then moves one more day before
        // the save, and the stored code follows the day of the save.
        const QDateTime day2 = day1.addDays(1);
        TClock::Set([&] { return day2; });
        QVERIFY(Press(w->Button("btnAdd")));
        TClock::Set([&] { return day2.addDays(1); });
        FGoods = {"SD003"};
        QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectEmp")));
        QVERIFY(Press(Child<QToolButton>(w.get(), "btnSelectCustom")));
        QVERIFY(ChooseItem(w->WarehouseBox(), QString()));
        ClickCell(w->Grid(), 0, 1);
        QVERIFY(Press(w->GoodsButton()));
        QCOMPARE(w->CodeBox()->text(), QString("JH.20260305-00001"));
        FMsgs.Answers = {false};
        QVERIFY(Press(w->Button("btnSave")));
        QCOMPARE(w->CodeBox()->text(), QString("JH.20260306-00001"));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH WHERE BillCode='JH.20260306-00001'"), QString("1"));
    }

    // The day's numbers are used up: the save says why, and nothing is stored.
    void dayNumbersUsedUp() {
        // The fixed day already has number 99999 stored, the largest that five digits hold, so no
        // number is left for that day.
        TClock::Set([] { return QDateTime(QDate(2026, 3, 4), QTime(9, 0)); });
        Exec("INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.20260304-99999', FALSE)");
        const QString before = Text("SELECT COUNT(*) FROM CKJH");
        auto w = Filled({"SD001"});
        QVERIFY(Press(w->Button("btnSave")));
        // The reason first, then the window's own "save failed".
        QVERIFY2(FMsgs.KindsAndTexts().size() == 2, qPrintable(FMsgs.KindsAndTexts().join('|')));
        // Two messages: the reason as a warning first, then the window's save-failed error, while
        // the bill count stays as it was.
        QCOMPARE(FMsgs.KindsAndTexts()[1], "error:" + TBillTexts::SaveFailed);
        QVERIFY2(FMsgs.KindsAndTexts()[0].startsWith("warning:今天的单据编号（JH.20260304）已用完"), qPrintable(FMsgs.KindsAndTexts().join('|')));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH"), before);
    }

    void gridMenu() {
        // Five lines at 10 × 5 = 50.00 each, so the bill totals 250.00 before the delete.
        auto w = Filled({"SD001", "SD002", "SD003", "SD004", "DD001"});
        FMsgs.Answers = {false};
        QVERIFY(Press(w->Button("btnSave")));
        const QString code = w->CodeBox()->text();
        TBillGrid *g = w->Grid();
        QMenu *menu = w->GridMenu();

        // Deleting line 3 removes the stored line at once; 4 and 5 move up with their numbers.
        ClickCell(g, 2, 1);
        FMsgs.Shown.clear();
        FMsgs.Answers = {true};
        QVERIFY(Choose(menu, QStringLiteral("删除选中行")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:" + TBillTexts::DeleteLineAsk}));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + code + "' AND SH=3"), QString("0"));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + code + "'"), QString("4"));
        QCOMPARE(g->model()->rowCount(), 48);
        QCOMPARE(CellText(g, 2, 0), QString("4"));
        QCOMPARE(CellText(g, 2, 1), QString("SD004"));
        QCOMPARE(w->TotalBox()->text(), QString("200.00"));
        QCOMPARE(Dec("SELECT BillMoney FROM CKJH WHERE BillCode='" + code + "'"), QString("200.0000"));
        // Answered No, nothing goes.
        FMsgs.Answers = {false};
        QVERIFY(Choose(menu, QStringLiteral("删除选中行")));
        QCOMPARE(g->model()->rowCount(), 48);

        // A row added at the end continues the numbering.
        QVERIFY(Choose(menu, QStringLiteral("增加表格行")));
        // Numbers are not renumbered after a delete, so the last row was 49 and the added row is
        // numbered 50.
        QCOMPARE(g->model()->rowCount(), 49);
        QCOMPARE(CellText(g, 48, 0), QString("50"));

        // The lines with goods, the titles first, each cell followed by a tab.
        QVERIFY(Choose(menu, QStringLiteral("复制表格信息")));
        // A title line plus one line per goods line: the four remaining lines make five in all.
        // Every cell ends with a tab, and the tenth column, 开单单位, comes last.
        const QStringList lines = QApplication::clipboard()->text().split('\n');
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QStringLiteral("商品编码\t商品名称\t规格型号\t单位\t数量\t单价\t金额\t备注\t开单单位\t"));
        QVERIFY(lines[1].startsWith("SD001\t"));
        // The note is empty and the unit matches column 4, because the billing unit defaults to
        // the base unit.
        QVERIFY(lines[1].endsWith("\t10\t5\t50.00\t\t" + CellText(g, 0, 4) + "\t"));

        // The stored bill cannot be cleared (its stored lines would stay and be audited); the next
        // new bill of the window can.
        QVERIFY(!w->MenuItem("mmClean")->isEnabled());
        // Choose returns false for the disabled 清除表格数据 item of the stored bill.
        QVERIFY(!Choose(menu, QStringLiteral("清除表格数据")));
        QVERIFY(Press(w->Button("btnAdd")));
        QVERIFY(w->MenuItem("mmClean")->isEnabled());
        FGoods = {"SD001"};
        ClickCell(g, 0, 1);
        QVERIFY(Press(w->GoodsButton()));
        // A row is added after the pick, so clearing also has an extra row to renumber.
        QVERIFY(Choose(menu, QStringLiteral("增加表格行")));

        // Clearing asks first and numbers the rows 1, 2, 3, ... again.
        FMsgs.Shown.clear();
        FMsgs.Answers = {true};
        QVERIFY(Choose(menu, QStringLiteral("清除表格数据")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:" + TBillTexts::ClearGridAsk}));
        QCOMPARE(CellText(g, 0, 1), QString());
        QCOMPARE(CellText(g, 2, 0), QString("3"));
        // After clearing, numbering runs from 1 to n over all rows, n being the current row count.
        QCOMPARE(CellText(g, g->model()->rowCount() - 1, 0), QString::number(g->model()->rowCount()));
    }

    void viewAndPrint() {
        auto w = OpenNew();
        // Printing an unsaved bill only warns.
        QVERIFY(Press(w->Button("btnPrint")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:" + TBillTexts::PrintNotSaved}));
        w.reset();

        const QString code = SavedDraft();
        // In view mode, the editing buttons are hidden, the editing menu items are off, the scan
        // box is shown but disabled, and the cells are read-only.
        TfrmCKJHBill view;
        QVERIFY(view.BeginView(code));
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.windowTitle(), QStringLiteral("查看采购入库单"));
        for (const char *name : {"btnAdd", "btnSave", "btnSh"})
            QVERIFY2(view.Button(name)->isHidden(), name);
        QVERIFY(view.Button("btnPrint")->isVisible());
        for (const char *name : {"mmAddSp", "mmAddRow", "mmDel", "mmClean"})
            QVERIFY2(!view.MenuItem(name)->isEnabled(), name);
        QVERIFY(view.MenuItem("mmPrint")->isEnabled());
        QVERIFY(!view.findChild<QToolButton *>("btnSelectEmp")->isEnabled());
        QVERIFY(view.ScanBox()->isVisible() && !view.ScanBox()->isEnabled());
        QCOMPARE(CellText(view.Grid(), 0, 1), QString("SD001"));
        QCOMPARE(CellText(view.Grid(), 0, 7), QString("50.00"));
        QCOMPARE(view.TotalBox()->text(), QString("50.00"));
        // The blank rows remain in view mode: row 2 is numbered though it holds no goods.
        QCOMPARE(CellText(view.Grid(), 1, 0), QString("2"));
        QVERIFY(!(view.Grid()->model()->index(0, 5).flags() & Qt::ItemIsEditable));
        FMsgs.Shown.clear();
        // With no report file in the test account, a print of a stored bill ends in this error.
        QVERIFY(Press(view.Button("btnPrint"))); // a stored bill goes on to the report window
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"error:报表文件不存在，请联系软件开发商。"}));

        TfrmCKJHBill edit;
        // Edit loads the stored handler and warehouse; for the stored bill, clearing stays off
        // while line deletion is on.
        QVERIFY(edit.BeginEdit(code));
        QCOMPARE(edit.windowTitle(), QStringLiteral("编辑采购入库单"));
        QCOMPARE(edit.EmployeeBox()->text(), Handler);
        QCOMPARE(TextBefore(edit.WarehouseBox()->currentText(), ")"), Text("SELECT MIN(ID) FROM ZlCKInfo"));
        QVERIFY(!edit.MenuItem("mmClean")->isEnabled());
        QVERIFY(edit.MenuItem("mmDel")->isEnabled());
        // BeginEdit returns false for a code that is not stored.
        QVERIFY(!TfrmCKJHBill().BeginEdit("JH.nothing"));
    }

    // Controls the operator may not use stay disabled through the bill's course, and neither
    // Enter nor the register's menu reaches them.
    void rightsHold() {
        // The save and audit rights are removed by setting CanPop=0 on those controls in the
        // admin's rows under the mmCKJH module.
        for (const char *control : {"btnSave", "btnSh"})
            Exec(QStringLiteral(
                     "UPDATE ZlUserModule SET CanPop=0 WHERE UserCode='admin' AND ModuleEnName='%1' AND "
                     "UpKey IN (SELECT MainKey FROM ZlUserModule WHERE UserCode='admin' AND "
                     "ModuleEnName='mmCKJH')")
                     .arg(control));
        auto w = Filled({"SD001"});
        // With save disabled, Enter in the last cell neither saves nor shows any message.
        QVERIFY(!w->Button("btnSave")->isEnabled());
        ClickCell(w->Grid(), 48, 8);
        Enter();
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH WHERE BillCode='" + w->CodeBox()->text() + "'"),
                 QString("0"));
        w.reset();

        // The register also disables audit but keeps un-audit, whose right was not changed.
        auto page = OpenRegister();
        // The next new bill, begun from the register, keeps them too.
        bool begun = false;
        WhenEntryShown([&](TfrmBaseBillInput *next) {
            begun = true;
            QVERIFY(!next->Button("btnSave")->isEnabled());
        });
        QVERIFY(Press(page->Button("btnAdd")));
        QVERIFY(begun);
        QVERIFY(!page->Button("btnSh")->isEnabled());
        QVERIFY(page->Button("btnNoSh")->isEnabled());
        const QString audited = Text("SELECT COUNT(*) FROM CKJH WHERE IsSH=1");
        // Every row's menu audit is tried; with the right removed, no bill changes state and no
        // message appears.
        for (int r = 0; r < page->Grid()->RowCount(); ++r) {
            ClickRow(page->Grid(), r);
            QVERIFY(Choose(page->PopupMenu(), QStringLiteral("审核当前单据")));
        }
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH WHERE IsSH=1"), audited);
        QCOMPARE(FMsgs.KindsAndTexts(), QStringList());
    }

    // ---- the register ----

    void registerLists() {
        // A payment settled part of this month's first receipt; the stored open amount is what its
        // save wrote.
        const QString paid = Text("SELECT MIN(BillCode) FROM CKJH WHERE dDate >= '" +
                                  QDate(QDate::currentDate().year(), QDate::currentDate().month(), 1).toString("yyyy-MM-dd") + "'");
        // Only GetedMoney is changed. The list is still expected to show the open amount as bill
        // money minus 10, which is worked out from what was paid.
        Exec("UPDATE CKJH SET GetedMoney=10 WHERE BillCode='" + paid + "'");
        auto page = OpenRegister();
        TDBGrid *grid = page->Grid();
        QCOMPARE(grid->objectName(), QString("DBGridMain"));
        // The register opens on the current month: the row count equals the bills dated from the
        // 1st up to, not including, the day after the month's last day.
        const QDate today = QDate::currentDate();
        const QString first = QDate(today.year(), today.month(), 1).toString("yyyy-MM-dd");
        const QString last = MonthLastDay(today).toString("yyyy-MM-dd");
        QVERIFY(grid->RowCount() > 0);
        QCOMPARE(QString::number(grid->RowCount()),
                 Text("SELECT COUNT(*) FROM CKJH WHERE dDate >= '" + first + "' AND dDate < '" +
                      MonthLastDay(today).addDays(1).toString("yyyy-MM-dd") + "'"));
        const QStringList titles = grid->VisibleTitles();
        QCOMPARE(titles.mid(0, 5),
                 (QStringList{"单据编号", "业务日期", "经手人", "往来单位编码", "往来单位名称"}));
        // UnitAddr is stored with the bill but is not one of the list's titles.
        QVERIFY(!titles.contains("UnitAddr"));
        // Paid and open beside the total, the open amount from what the payments settled.
        QCOMPARE(titles.mid(titles.indexOf("单据金额"), 3), (QStringList{"单据金额", "已付金额", "未付金额"}));
        const int paidRow = RowOf(grid, paid);
        QVERIFY(paidRow >= 0);
        const TDecimal bill = TDecimal::FromVariant(grid->Value(paidRow, "BillMoney"));
        // Paid shows 10.00 and open shows the bill money minus 10; a 50.00 bill, for example,
        // shows 40.00 open.
        QCOMPARE(grid->DisplayText(paidRow, grid->Source()->FieldIndex("GetedMoney")), QString("10.00"));
        QCOMPARE(grid->DisplayText(paidRow, grid->Source()->FieldIndex("NotGetMoney")),
                 TBillEntry::MoneyText(bill - TDecimal::FromInt(10), ActiveSession().Patterns()));
        QVERIFY(!grid->FooterText(grid->Source()->FieldIndex("NotGetMoney")).isEmpty());
        QVERIFY(titles.contains("审核人"));
        // The BillMoney footer is the sum of all rows in the money pattern, and the BillCode
        // footer reads 合计.
        const int money = grid->Source()->FieldIndex("BillMoney");
        TDecimal sum;
        for (int r = 0; r < grid->RowCount(); ++r)
            sum += TDecimal::FromVariant(grid->Value(r, "BillMoney"));
        QCOMPARE(grid->FooterText(money), TBillEntry::MoneyText(sum, ActiveSession().Patterns()));
        QCOMPARE(grid->FooterText(grid->Source()->FieldIndex("BillCode")), QString("合计"));
        // On opening, the year list is on 今年, the month list on the current month, and the state
        // on all bills.
        QCOMPARE(page->YearList()->currentItem()->text(), QString("今年"));
        QCOMPARE(page->MonthList()->currentItem()->text(), TBillSearch::MonthItem(today));
        QVERIFY(page->StateButton(TBillState::bsAll)->isChecked());
        QCOMPARE(page->SearchState().BeginDate.toString("yyyy-MM-dd"), first);
        QCOMPARE(page->SearchState().EndDate.toString("yyyy-MM-dd"), last);
        QStringList toolbar;
        for (const char *name :
             {"btnAdd", "btnMod", "btnDel", "btnView", "btnRefresh", "btnExcel", "btnPrint", "btnSh",
              "btnNoSh", "btnClose", "btnFirst", "btnUp", "btnNext", "btnLast"})
            toolbar << page->Button(name)->text();
        // The new button's caption is padded with spaces.
        QCOMPARE(toolbar, (QStringList{"    新建    ", "修改", "删除", "查看", "刷新", "导出", "打印", "审核",
                                       "去审", "退出", "首笔", "上笔", "下笔", "尾笔"}));
        QCOMPARE(page->Button("btnSh")->toolTip(), QString("过帐(审核)当前记录"));

        // The states.
        ClickMark(page->StateButton(TBillState::bsCancel));
        for (int r = 0; r < grid->RowCount(); ++r)
            QVERIFY(!grid->Value(r, "IsSH").toBool());
        // The drafts' count plus the audited count gives every bill of the month; the end bound
        // here includes the last day up to 23:59:59.
        const int drafts = grid->RowCount();
        ClickMark(page->StateButton(TBillState::bsComfir));
        for (int r = 0; r < grid->RowCount(); ++r)
            QVERIFY(grid->Value(r, "IsSH").toBool());
        QCOMPARE(drafts + grid->RowCount(), Text("SELECT COUNT(*) FROM CKJH WHERE dDate >= '" + first +
                                                 "' AND dDate <= '" + last + " 23:59:59'")
                                                .toInt());
    }

    void registerAuditAndUnAudit() {
        // The draft is audited from the register: the success message appears, the row stays
        // current, IsSH and SHMan update in place, and the stock rises by 10.
        const QString code = SavedDraft();
        const QString stockBefore = Stock("SD001");
        auto page = OpenRegister();
        TDBGrid *grid = page->Grid();
        const int row = RowOf(grid, code);
        QVERIFY(row >= 0);
        ClickRow(grid, row);
        FMsgs.Shown.clear();
        QTest::mouseClick(page->Button("btnSh"), Qt::LeftButton);
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"info:单据审核成功。"}));
        QCOMPARE(page->CurrentCode(), code);
        QVERIFY(grid->CurrentValue("IsSH").toBool());
        QCOMPARE(grid->CurrentValue("SHMan").toString().trimmed(), QStringLiteral("超级管理员"));
        QCOMPARE(Stock("SD001"), (TDecimal::Parse(stockBefore).value() + TDecimal::FromInt(10)).ToSqlText());

        FMsgs.Shown.clear();
        // Auditing an audited bill again only warns.
        QVERIFY(Choose(page->PopupMenu(), QStringLiteral("审核当前单据")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:单据已经处于审核状态，不需再执行此操作。"}));

        // Edit and delete wait for the un-audit; nothing opens.
        FMsgs.Shown.clear();
        // An audited bill refuses edit and delete with two warnings; no WhenEntryShown is queued
        // because no window should open.
        QVERIFY(Press(page->Button("btnMod")));
        QVERIFY(Press(page->Button("btnDel")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:已审核单据不能修改，请去审后再修改。",
                                       "warning:已审核的单据不能删除，请去审后再删除。"}));

        FMsgs.Shown.clear();
        // Un-audit returns the stock to its earlier value, and a second un-audit only warns.
        QTest::mouseClick(page->Button("btnNoSh"), Qt::LeftButton);
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"info:单据去审成功。"}));
        QCOMPARE(Stock("SD001"), stockBefore);
        QVERIFY(!grid->CurrentValue("IsSH").toBool());
        FMsgs.Shown.clear();
        QVERIFY(Press(page->Button("btnNoSh")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:单据已经处于未审核状态，不需再执行此操作。"}));

        // A payment line that refers to the bill keeps it audited.
        QVERIFY(Press(page->Button("btnSh")));
        // A payment bill FK.1 with a line whose BusBillCode names this bill blocks the un-audit,
        // so IsSH stays 1.
        Exec("INSERT INTO JHFK (BillCode) VALUES ('FK.1')");
        Exec("INSERT INTO JHFK_2 (BillCode, SH, BusBillCode) VALUES ('FK.1', 1, '" + code + "')");
        FMsgs.Shown.clear();
        QVERIFY(Press(page->Button("btnNoSh")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:单据去审失败，已发生付款记录，此单据不能去审。"}));
        QCOMPARE(Text("SELECT IsSH FROM CKJH WHERE BillCode='" + code + "'"), QString("1"));
    }

    void registerDeletesDraftWithLines() {
        const QString code = SavedDraft();
        auto page = OpenRegister();
        TDBGrid *grid = page->Grid();
        // Answering No keeps the row count. Answering Yes removes the bill's head and all its
        // stored lines, and the success message follows the question.
        const int rows = grid->RowCount();
        ClickRow(grid, RowOf(grid, code));
        FMsgs.Shown.clear();
        FMsgs.Answers = {false};
        QVERIFY(Press(page->Button("btnDel")));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:是否真的要删除当前选中的采购入库单？"}));
        QCOMPARE(grid->RowCount(), rows);
        FMsgs.Shown.clear();
        FMsgs.Answers = {true};
        QTest::mouseClick(page->Button("btnDel"), Qt::LeftButton);
        QCOMPARE(FMsgs.KindsAndTexts(),
                 (QStringList{"ask:是否真的要删除当前选中的采购入库单？", "info:已成功删除本张单据信息。"}));
        QCOMPARE(grid->RowCount(), rows - 1);
        QCOMPARE(RowOf(grid, code), -1);
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH WHERE BillCode='" + code + "'"), QString("0"));
        QCOMPARE(Text("SELECT COUNT(*) FROM CKJH_2 WHERE BillCode='" + code + "'"), QString("0"));
    }

    // New and changed bills through the entry window appear in the list, the bill current.
    void registerNewAndEdit() {
        auto page = OpenRegister();
        TDBGrid *grid = page->Grid();
        const int rows = grid->RowCount();
        // Row 0 is made current first; after the save, the new bill becomes current instead.
        ClickRow(grid, 0);
        QString saved;
        WhenEntryShown([&](TfrmBaseBillInput *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("新建采购入库单"));
            FGoods = {"SD002"};
            QVERIFY(Press(Child<QToolButton>(w, "btnSelectEmp")));
            QVERIFY(Press(Child<QToolButton>(w, "btnSelectCustom")));
            QVERIFY(ChooseItem(w->WarehouseBox(), QString()));
            ClickCell(w->Grid(), 0, 1);
            QVERIFY(Press(w->GoodsButton()));
            FMsgs.Answers = {false};
            QVERIFY(Press(w->Button("btnSave")));
            saved = w->CodeBox()->text();
        });
        // The click returns once the modal window closes, and the list has one more row by then.
        QTest::mouseClick(page->Button("btnAdd"), Qt::LeftButton);
        QVERIFY(!saved.isEmpty());
        QCOMPARE(grid->RowCount(), rows + 1);
        QCOMPARE(page->CurrentCode(), saved);

        WhenEntryShown([&](TfrmBaseBillInput *w) {
            QCOMPARE(w->windowTitle(), QStringLiteral("编辑采购入库单"));
            QCOMPARE(w->CodeBox()->text(), saved);
            // The note is replaced as a user would; the edit keeps the bill's code.
            TypeInto(w->NoteBox(), QStringLiteral("改过的备注"));
            FMsgs.Answers = {false};
            QVERIFY(Press(w->Button("btnSave")));
        });
        QVERIFY(Press(page->Button("btnMod")));
        QCOMPARE(page->CurrentCode(), saved);
        QCOMPARE(grid->CurrentValue("JhNote").toString().trimmed(), QStringLiteral("改过的备注"));

        bool viewed = false;
        // A double click on a list row opens the bill in view mode, and the lambda closes it.
        WhenModal<TfrmBaseBillInput>([&](TfrmBaseBillInput *w) {
            viewed = true;
            QCOMPARE(w->Opt(), TOpType::otView);
            w->reject();
        });
        DoubleClickCell(grid->View(), grid->View()->currentIndex().row(), 0);
        QVERIFY(viewed);
    }

    void registerSearch_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("where"); // the same bills by SQL, within this month
        // "Containing" searches use LIKE with wildcards on both sides, while "exactly" compares
        // for equality.
        QTest::newRow("handler containing") << "经手人"
                                            << "张" << false << "JhMan LIKE '%张%'";
        // No handler in this data is exactly "张", so this row expects an empty list.
        QTest::newRow("handler exactly: none") << "经手人"
                                               << "张" << true << "JhMan='张'";
        QTest::newRow("handler exactly") << "经手人"
                                         << "张伟" << true << "JhMan='张伟'";
        QTest::newRow("partner name containing") << "往来单位名称"
                                                 << "固特" << false << "TheUnit LIKE '%固特%'";
        // An empty key matches everything, so the count equals the whole month.
        QTest::newRow("empty key: the whole period") << "经手人"
                                                     << "" << true << "1=1";
    }
    void registerSearch() {
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(bool, exact);
        QFETCH(QString, where);
        SavedDraft();
        auto page = OpenRegister();
        FMsgs.Shown.clear();
        // Searching before a field is chosen asks for one and drops the field list, which is
        // closed before going on.
        QVERIFY(Press(page->SearchButton()));
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"info:请选择查询字段。"}));
        QVERIFY(page->FieldList()->view()->isVisible());
        page->FieldList()->hidePopup();

        QVERIFY(ChooseItem(page->FieldList(), field));
        QCOMPARE(page->FieldList()->currentText(), field);
        TypeInto(page->KeyBox(), key);
        // The exact box is clicked only when its state differs from the one wanted.
        if (page->ExactBox()->isChecked() != exact)
            ClickMark(page->ExactBox());
        QCOMPARE(page->ExactBox()->isChecked(), exact);
        QTest::mouseClick(page->SearchButton(), Qt::LeftButton);
        const QDate today = QDate::currentDate();
        const QString period = QStringLiteral(" AND dDate >= '%1' AND dDate < '%2'")
                                   .arg(QDate(today.year(), today.month(), 1).toString("yyyy-MM-dd"),
                                        MonthLastDay(today).addDays(1).toString("yyyy-MM-dd"));
        QCOMPARE(QString::number(page->Grid()->RowCount()),
                 Text("SELECT COUNT(*) FROM CKJH WHERE " + where + period));
        // Every row except the exact "张" one must find something, so a count of zero cannot pass
        // by itself.
        if (where != "JhMan='张'")
            QVERIFY(page->Grid()->RowCount() > 0);
    }

    void registerPeriods() {
        // A bill of last March.
        const int lastYear = QDate::currentDate().year() - 1;
        // A saved draft is moved into March of the previous year, outside the opening month's
        // list.
        const QString code = SavedDraft();
        Exec(QStringLiteral("UPDATE CKJH SET dDate='%1-03-15' WHERE BillCode='%2'").arg(lastYear).arg(code));
        auto page = OpenRegister();
        TDBGrid *grid = page->Grid();
        QCOMPARE(RowOf(grid, code), -1);
        // Clicks the item at the centre of its rect; if no item has that text, QVERIFY fails
        // inside the lambda.
        auto click = [](QListWidget *list, const QString &text) {
            QListWidgetItem *item = list->findItems(text, Qt::MatchExactly).value(0);
            QVERIFY(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
        };
        // 去年 spans the whole previous year and finds the bill, 3月份 narrows it to March, and 下半年
        // starts in July and drops the bill.
        click(page->YearList(), "去年");
        QCOMPARE(page->SearchState().BeginDate, QDate(lastYear, 1, 1));
        QCOMPARE(page->SearchState().EndDate, QDate(lastYear, 12, 31));
        QVERIFY(RowOf(grid, code) >= 0);
        click(page->MonthList(), "3月份");
        QCOMPARE(page->SearchState().BeginDate, QDate(lastYear, 3, 1));
        QCOMPARE(page->SearchState().EndDate, QDate(lastYear, 3, 31));
        QCOMPARE(Codes(grid), QStringList{code});
        click(page->MonthList(), "下半年");
        QCOMPARE(page->SearchState().BeginDate, QDate(lastYear, 7, 1));
        QCOMPARE(RowOf(grid, code), -1);
        // Each 上一年 steps one more year back, so two clicks start two years before last year.
        click(page->YearList(), "上一年");
        click(page->YearList(), "上一年");
        QCOMPARE(page->SearchState().BeginDate, QDate(lastYear - 2, 1, 1));

        // An empty list answers every command with its text.
        QCOMPARE(grid->RowCount(), 0);
        // With nothing listed, every command answers with its own text; un-audit and print use
        // their own wording.
        FMsgs.Shown.clear();
        for (const char *command : {"btnMod", "btnView", "btnDel", "btnSh", "btnNoSh", "btnPrint"})
            QVERIFY2(Press(page->Button(command)), command);
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"warning:当前没有采购入库单记录。", "warning:当前没有采购入库单记录。",
                                       "warning:当前没有采购入库单记录。", "info:当前没有采购入库单据。",
                                       "info:没有采购入库单据。", "warning:没有数据可打印。"}));

        // Refresh returns to this month; the lists on the left keep their choice.
        QVERIFY(Press(page->Button("btnRefresh")));
        // Refresh shows the reading text while busy and returns to the current month, while the
        // year list keeps 上一年.
        QCOMPARE(FMsgs.BusyTexts.value(0), TBillTexts::Reading);
        QCOMPARE(page->SearchState().BeginDate.month(), QDate::currentDate().month());
        QVERIFY(grid->RowCount() > 0);
        QCOMPARE(page->YearList()->currentItem()->text(), QString("上一年"));
    }

    // The list goes to a spreadsheet named after the register.
    void registerExport() {
        // A register whose file dialog and file opening are replaced, so that the export runs
        // without any window.
        class TExporting : public TfrmCKJH {
        public:
            QString Answer;

        protected:
            // The answer has no extension; the export adds .xls and writes it into the account's
            // folder.
            TSaveChoice AskExportFile() override { return {Answer, false}; }
            void OpenExportedFile(const QString &) override {}
        };
        TExporting page;
        page.setAttribute(Qt::WA_DeleteOnClose, false);
        page.Answer = FAcc->AppPath() + "purchase";
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QTest::mouseClick(page.Button("btnExcel"), Qt::LeftButton);
        QVERIFY(QFile::exists(FAcc->AppPath() + "purchase.xls"));
        // The scripted answer to the offer to open is empty, and OpenExportedFile does nothing
        // either way.
        QCOMPARE(FMsgs.KindsAndTexts(), (QStringList{"ask:文件已经成功导出，是否现在打开该文件？"}));
    }

    // The column layout is kept per register in GridDB.
    void registerLayout() {
        {
            // The inner block ends the first page before the second opens. TheUnit starts at its
            // default width of 200.
            auto page = OpenRegister();
            QCOMPARE(page->LayoutFileName(), FAcc->AppPath() + "GridDB/TfrmCKJH.db");
            const int col = page->Grid()->Source()->FieldIndex("TheUnit");
            QCOMPARE(page->Grid()->View()->columnWidth(col), 200);
            page->Grid()->View()->setColumnWidth(col, 321);
            // Closing writes the layout to GridDB in a file named after the form class, and the
            // next page reads the width 321 back from it.
            page->close();
        }
        QVERIFY(QFile::exists(FAcc->AppPath() + "GridDB/TfrmCKJH.db"));
        auto again = OpenRegister();
        QCOMPARE(again->Grid()->View()->columnWidth(again->Grid()->Source()->FieldIndex("TheUnit")), 321);
    }
};

// QTEST_MAIN runs every private slot in order, with init() and cleanup() around each test function
// and each data row.
QTEST_MAIN(TestBillForms)
#include "tst_BillForms.moc"
