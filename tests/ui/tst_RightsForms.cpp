// Rights on screen: the main menu's entries, a form's guarded controls, and the operator page
// with its edit dialog and the password change, driven with scripted answers.
#include "TTestAccount.h"
#include "datastore/TPasswordHash.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "catalogue/TFunModuleCatalogue.h"
#include "admin/TRights.h"
#include "admin/TRightsUi.h"
#include "admin/TUsers.h"
#include "admin/TfrmEditUser.h"
#include "admin/TfrmModPwd.h"
#include "admin/TfrmUserManager.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "shell/TMainMenuRights.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFrame>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QVBoxLayout>
#include <functional>

using namespace TUiTest;

namespace {

// Fills TUserInput in its member order: both password entries are pw1, the state is in use, there
// is no note, and the first recovery question is answered with x. passwordDialog relies on pw1,
// and editDialogOpensExistingOperator relies on the first question.
TUserInput NewInput(const QString &code, const QString &name) {
    return {code, name, "pw1", "pw1", TUsers::StateInUse, QString(), TUsers::RecoveryQuestions().first(),
            "x"};
}

// Returns the MainKey of the first catalogue row with this name and IfForm, or -1 when none
// matches. With a parent, the parent is looked up as a form (IfForm 1) and only rows under it are
// considered. For example, KeyOf("btnAdd", 0, "mmOperMan") picks the operator page's add button,
// not the one under mmCKJH.
int KeyOf(const QString &name, int ifForm, const QString &parent = QString()) {
    int up = -1;
    if (!parent.isEmpty())
        up = KeyOf(parent, 1);
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.ModuleEnName == name && r.IfForm == ifForm && (up < 0 || r.UpKey == up))
            return r.MainKey;
    return -1;
}

// The tree keeps each node's MainKey in column 0's UserRole. The iterator walks every level, and
// nullptr means the key has no node.
QTreeWidgetItem *NodeOf(QTreeWidget *tree, int mainKey) {
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == mainKey)
            return *it;
    return nullptr;
}

// Column 0 holds the operator code. Returns -1 when no row has it.
int RowOf(QTableWidget *grid, const QString &code) {
    for (int r = 0; r < grid->rowCount(); ++r)
        if (grid->item(r, 0)->text() == code)
            return r;
    return -1;
}

// Counts checked items at every level of the tree. Partially checked items are not counted.
int CheckedCount(QTreeWidget *tree) {
    int n = 0;
    for (QTreeWidgetItemIterator it(tree); *it; ++it)
        n += (*it)->checkState(0) == Qt::Checked;
    return n;
}

} // namespace

// Each test starts on a new sqlite account, logged in as admin with an empty password, and with a
// fresh scripted message sink. Tests act as another operator by changing ActiveSession's user
// code.
class TestRightsForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

    // bob may use the purchase receipts, one report and an entry of the hidden finance menu.
    void GiveBobSomeRights() {
        QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("bob", QStringLiteral("老王"))).Ok);
        // Each pair is a MainKey and whether it is allowed. Only these three form entries are
        // given, one of them under the finance heading.
        QVERIFY(TRights::SaveRights(
                    FAcc->Dm(), "bob",
                    {{KeyOf("mmCKJH", 1), true}, {KeyOf("mmGYSum", 1), true}, {KeyOf("mmSRDJ", 1), true}})
                    .Ok);
    }

private slots:
    void initTestCase() {
        QFont f(QStringLiteral("WenQuanYi Micro Hei"));
        f.setPointSize(10);
        // The application font is set once for every test in the run.
        QApplication::setFont(f);
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        ActiveSession().sUserCode = QStringLiteral("admin");
        ActiveSession().sUserName = QStringLiteral("超级管理员");
        ActiveSession().sUserPwd.clear();
        // A new sink per test, so Answers and Shown start empty.
        FMsgs = TScriptedMessages();
        SetMessages(&FMsgs);
    }
    void cleanup() {
        // The sink is removed before the account is destroyed.
        SetMessages(nullptr);
        FAcc.reset();
    }

    void menuPop_data();
    void menuPop();
    void moduleIfTrue_data();
    void moduleIfTrue();
    void pageAddsOperatorAndSavesRights();
    void pageRefusesForAdminAndOthers();
    void pageFollowsItsOwnRights();
    void pageDeletesOperator();
    void editDialogKeys();
    void editDialogOpensExistingOperator();
    void editDialogRefusesWithFocus();
    void passwordDialog();
};

void TestRightsForms::menuPop_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    // The finance heading is hidden (and so not enabled), but its entries get their rights.
    const QStringList all{"N38",        "mmSysSet", "mmOperMan", "N20",    "mmCKJH", "mmckth",   "N8",
                          "mmCKReport", "mmGYSum",  "mmGYTHSum", "mmSRDJ", "mmZCDJ", "mmUnknown"};
    // For admin, MenuPop leaves the bar as built: every enabled entry stays enabled and
    // mmOffByDefault stays disabled.
    QTest::newRow("admin") << "admin" << all << QStringList{"mmOffByDefault"};
    // Headings and the sub-menu keep their state although bob's rows for them say 0; an entry
    // without a row keeps its default either way.
    QTest::newRow("new operator with a few rights")
        << "bob" << QStringList{"N38", "N20", "mmCKJH", "N8", "mmCKReport", "mmGYSum", "mmSRDJ", "mmUnknown"}
        << QStringList{"mmSysSet", "mmOperMan", "mmckth", "mmGYTHSum", "mmZCDJ", "mmOffByDefault"};
    // An operator with no rights rows at all is treated like admin here, and the menu keeps its
    // built state.
    QTest::newRow("operator without rows") << "nobody" << all << QStringList{"mmOffByDefault"};
}

void TestRightsForms::menuPop() {
    QFETCH(QString, user);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    // bob's rows exist in every row of the data, so the admin and nobody rows also show that
    // another operator's rows do not affect them.
    GiveBobSomeRights();
    ActiveSession().sUserCode = user;

    QMenuBar bar;
    // The name goes on both the menu and its action, because find below searches QActions only.
    const auto heading = [&bar](const char *name, const QString &title) {
        QMenu *m = bar.addMenu(title);
        m->setObjectName(QString::fromLatin1(name));
        m->menuAction()->setObjectName(QString::fromLatin1(name));
        return m;
    };
    const auto entry = [](QMenu *m, const char *name) {
        QAction *a = m->addAction(QString::fromLatin1(name));
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu *sys = heading("N38", QStringLiteral("【系统管理】"));
    entry(sys, "mmSysSet");
    sys->addSeparator();
    entry(sys, "mmOperMan");
    QMenu *in = heading("N20", QStringLiteral("【入库管理】"));
    entry(in, "mmCKJH");
    entry(in, "mmckth"); // mmCKTH written in another letter case
    entry(in, "mmUnknown");
    entry(in, "mmOffByDefault")->setEnabled(false);
    QMenu *reports = heading("N8", QStringLiteral("【报表中心】"));
    QMenu *purchase = reports->addMenu(QStringLiteral("货品采购报表"));
    // The sub-menu is named only through its action, which is the object MenuPop and find see.
    purchase->menuAction()->setObjectName("mmCKReport");
    entry(purchase, "mmGYSum");
    entry(purchase, "mmGYTHSum");
    QMenu *money = heading("N6", QStringLiteral("【财务管理】"));
    money->menuAction()->setVisible(false);
    entry(money, "mmSRDJ");
    entry(money, "mmZCDJ");

    // Applies the current session user's rights to every action in the bar, including those in
    // sub-menus.
    MenuPop(&bar);
    // Searches every QAction under the bar at any depth. Checking find's result first separates a
    // missing entry from a disabled one.
    const auto find = [&bar](const QString &name) {
        for (QAction *a : bar.findChildren<QAction *>())
            if (a->objectName() == name)
                return a;
        return static_cast<QAction *>(nullptr);
    };
    for (const QString &name : enabled) {
        QVERIFY2(find(name), qPrintable(name));
        QVERIFY2(find(name)->isEnabled(), qPrintable(name));
    }
    for (const QString &name : disabled) {
        QVERIFY2(find(name), qPrintable(name));
        QVERIFY2(!find(name)->isEnabled(), qPrintable(name));
    }
    // Applying rights to the menu shows no message.
    QVERIFY(FMsgs.Shown.isEmpty());
}

void TestRightsForms::moduleIfTrue_data() {
    QTest::addColumn<QString>("user");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QStringList>("disabled");
    // bob may add and save on the operator page, nothing else.
    QTest::newRow("bob") << "bob" << QStringList{"btnAdd", "btnSave", "BTNMOD", "btnOther"}
                         << QStringList{"btnDel", "btnSelAll", "btnClearAll", "btnOff"};
    // admin keeps every control as built, and btnOff, built disabled, stays disabled. bob loses
    // btnDel, btnSelAll and btnClearAll, which he has no allowed row for. BTNMOD keeps its state
    // because names are matched exactly.
    QTest::newRow("admin") << "admin" << QStringList{"btnAdd", "btnSave",   "BTNMOD",     "btnOther",
                                                     "btnDel", "btnSelAll", "btnClearAll"}
                           << QStringList{"btnOff"};
}

void TestRightsForms::moduleIfTrue() {
    QFETCH(QString, user);
    QFETCH(QStringList, enabled);
    QFETCH(QStringList, disabled);
    QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("bob", QStringLiteral("老王"))).Ok);
    // bob is allowed only the add and save buttons under mmOperMan.
    QVERIFY(TRights::SaveRights(
                FAcc->Dm(), "bob",
                {{KeyOf("btnAdd", 0, "mmOperMan"), true}, {KeyOf("btnSave", 0, "mmOperMan"), true}})
                .Ok);
    ActiveSession().sUserCode = user;

    // Controls deep inside frames, actions, a name in another letter case (matched exactly, so
    // left alone) and a control already disabled (never enabled by the rights).
    QWidget form;
    // Nesting inside two frames and a layout shows that controls are found at any depth below the
    // form.
    auto *frame = new QFrame(&form);
    auto *inner = new QFrame(frame);
    auto *lay = new QVBoxLayout(inner);
    for (const char *name : {"btnAdd", "btnDel", "BTNMOD", "btnOther"}) {
        auto *b = new QPushButton(QString::fromLatin1(name), inner);
        b->setObjectName(QString::fromLatin1(name));
        lay->addWidget(b);
    }
    // Built disabled, to show the rights never enable a control.
    auto *off = new QPushButton(&form);
    off->setObjectName("btnOff");
    off->setEnabled(false);
    auto *clearAll = new QPushButton(&form);
    clearAll->setObjectName("btnClearAll");
    // These two are plain actions owned by the form, so the rights must reach QActions as well as
    // widgets.
    for (const char *name : {"btnSave", "btnSelAll"}) {
        auto *a = new QAction(QString::fromLatin1(name), &form);
        a->setObjectName(QString::fromLatin1(name));
    }
    // btnOff is not in the catalogue; make it one of bob's denied names through a stray row
    // to show that nothing is ever enabled.
    TQuery(FAcc->Dm().ADOCon(),
           "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, "
           "IfForm, CanPop) VALUES ('bob', 999999, :up, 'btnOff', 'x', 0, 1)")
        .Bind("up", KeyOf("mmOperMan", 1))
        .Exec();

    // Applies the current user's rights under mmOperMan to every named control and action of the
    // form.
    ModuleIfTrue(&form, "mmOperMan");
    // Widgets are looked up before actions. nullopt when neither exists makes a missing name fail
    // both comparisons, instead of passing as disabled.
    const auto isEnabled = [&form](const QString &name) -> std::optional<bool> {
        if (auto *w = form.findChild<QWidget *>(name))
            return w->isEnabled();
        if (auto *a = form.findChild<QAction *>(name))
            return a->isEnabled();
        return std::nullopt;
    };
    for (const QString &name : enabled)
        QVERIFY2(isEnabled(name) == std::optional<bool>(true), qPrintable(name));
    for (const QString &name : disabled)
        QVERIFY2(isEnabled(name) == std::optional<bool>(false), qPrintable(name));
    // Only the named controls are touched. The form itself stays enabled.
    QVERIFY(form.isEnabled());
}

void TestRightsForms::pageAddsOperatorAndSavesRights() {
    TfrmUserManager page;
    page.resize(900, 600);
    page.show();
    auto *grid = page.findChild<QTableWidget *>("DBGridMain");
    auto *tree = page.findChild<QTreeWidget *>("TVQX");
    QVERIFY(grid && tree);
    QCOMPARE(page.windowTitle(), QStringLiteral("操作员权限管理"));
    // A new account has only admin, who becomes the selected row.
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(page.SelectedCode(), QStringLiteral("admin"));
    QCOMPARE(grid->item(0, 2)->text(), QStringLiteral("使用"));
    // admin's tree has every catalogue node checked.
    const int catalogue = int(FunModuleCatalogue().size());
    QCOMPARE(CheckedCount(tree), catalogue);

    // 新建 opens the edit dialog; the new operator becomes the current row.
    WhenModal<TfrmEditUser>([](TfrmEditUser *dlg) {
        QCOMPARE(dlg->windowTitle(), QStringLiteral("新增用户"));
        QTest::keyClicks(dlg->findChild<QLineEdit *>("edtCode"), "bob");
        dlg->findChild<QLineEdit *>("edtName")->setText(QStringLiteral("老王"));
        QTest::keyClicks(dlg->findChild<QLineEdit *>("edtPwd1"), "a.b");
        QTest::keyClicks(dlg->findChild<QLineEdit *>("edtPwd2"), "a.b");
        // Picks the third recovery question, which is checked against WenTi after saving.
        dlg->findChild<QComboBox *>("cbbWen")->setCurrentIndex(2);
        dlg->findChild<QLineEdit *>("edtTi")->setText(QStringLiteral("李梅"));
        dlg->findChild<QPlainTextEdit *>("mmNote")->setPlainText(QStringLiteral("仓库管理员"));
        dlg->findChild<QPushButton *>("btnSave")->click();
    });
    // Choose triggers the action. It returns false for a disabled action, as
    // pageFollowsItsOwnRights shows.
    QVERIFY(Choose(page.findChild<QAction *>("btnAdd")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("添加用户成功，请返回用户帐户管理界面赋予该用户权限。"));
    QCOMPARE(grid->rowCount(), 2);
    QCOMPARE(page.SelectedCode(), QStringLiteral("bob"));
    QCOMPARE(page.SelectedName(), QStringLiteral("老王"));
    QCOMPARE(TUsers::Find(FAcc->Dm(), "bob")->WenTi, TUsers::RecoveryQuestions().at(2));
    // Only a hash is stored, so the check verifies the typed password against the stored value.
    QVERIFY(TPasswordHash::Verify(FAcc->Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='bob'").toString(), QStringLiteral("a.b")));

    // A new operator starts with nothing allowed; the boxes are independent of each other.
    QCOMPARE(CheckedCount(tree), 0);
    QTreeWidgetItem *ckjh = NodeOf(tree, KeyOf("mmCKJH", 1));
    QTreeWidgetItem *add = NodeOf(tree, KeyOf("btnAdd", 0, "mmCKJH"));
    QVERIFY(ckjh && add);
    QCOMPARE(add->parent(), ckjh);
    QCOMPARE(ckjh->text(0), QStringLiteral("采购收货入库管理"));
    // Checking the parent does not check its child and the reverse, hence exactly 2.
    ckjh->setCheckState(0, Qt::Checked);
    add->setCheckState(0, Qt::Checked);
    QCOMPARE(CheckedCount(tree), 2);

    // Saving asks first; No keeps the database as it was.
    FMsgs.Answers = {false};
    // Each confirmation question consumes the next answer in Answers. Here No means nothing is
    // written.
    QVERIFY(Choose(page.findChild<QAction *>("btnSave")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("确定要更改用户：老王 的权限吗？"));
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(), 0);
    FMsgs.Answers = {true};
    QVERIFY(Choose(page.findChild<QAction *>("btnSave")));
    QCOMPARE(FMsgs.Shown.last().Kind, QStringLiteral("info"));
    QCOMPARE(FMsgs.LastText(),
             QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
    // Yes writes exactly the two checked nodes as allowed rows.
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(), 2);

    // Away to admin and back: the tree is read again from the database.
    grid->setCurrentCell(RowOf(grid, "admin"), 0);
    // Selecting another row reloads the tree from the database, with all nodes for admin and bob's
    // two saved nodes.
    QCOMPARE(CheckedCount(tree), catalogue);
    grid->setCurrentCell(RowOf(grid, "bob"), 0);
    QCOMPARE(CheckedCount(tree), 2);
    QCOMPARE(NodeOf(tree, KeyOf("mmCKJH", 1))->checkState(0), Qt::Checked);

    // 全选 then 保存权限 gives bob everything.
    QVERIFY(Choose(page.findChild<QAction *>("btnSelAll")));
    QCOMPARE(CheckedCount(tree), catalogue);
    FMsgs.Answers = {true};
    QVERIFY(Choose(page.findChild<QAction *>("btnSave")));
    // After select-all and a confirmed save, bob has an allowed row for each catalogue entry.
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(),
             catalogue);
    QVERIFY(Choose(page.findChild<QAction *>("btnClearAll")));
    // Clear-all empties the boxes of the selected operator's tree.
    QCOMPARE(CheckedCount(tree), 0);
}

void TestRightsForms::pageRefusesForAdminAndOthers() {
    QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("bob", QStringLiteral("老王"))).Ok);
    QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("amy", QStringLiteral("小李"))).Ok);
    TfrmUserManager page;
    page.show();
    auto *grid = page.findChild<QTableWidget *>("DBGridMain");
    auto *tree = page.findChild<QTreeWidget *>("TVQX");

    // admin's own rights cannot be cleared or saved.
    grid->setCurrentCell(RowOf(grid, "admin"), 0);
    const int catalogue = int(FunModuleCatalogue().size());
    // Clearing admin is refused with a warning under a system-warning caption, and the tree stays
    // fully checked.
    QVERIFY(Choose(page.findChild<QAction *>("btnClearAll")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("系经内置的管理员帐号，不能修改权限。"));
    QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("系统警告"));
    QCOMPARE(CheckedCount(tree), catalogue);
    // Unchecking a node by hand does not get past the save either. The database gains no denied
    // row for admin.
    tree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(Choose(page.findChild<QAction *>("btnSave")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("当前选中的为系统管理员，不能更改权限。"));
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='admin' AND CanPop=0").toInt(),
             0);

    // bob, logged in, may change himself but not amy.
    ActiveSession().sUserCode = "bob";
    // With bob logged in and amy selected, select-all is refused and amy's tree stays empty.
    grid->setCurrentCell(RowOf(grid, "amy"), 0);
    QVERIFY(Choose(page.findChild<QAction *>("btnSelAll")));
    QCOMPARE(FMsgs.LastText(),
             QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。"));
    QCOMPARE(CheckedCount(tree), 0);
    // Modifying and deleting another operator are refused as well, each with its own message.
    QVERIFY(Choose(page.findChild<QAction *>("btnMod")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("您不是系统管理员，不能修改其它操作员信息。"));
    QVERIFY(Choose(page.findChild<QAction *>("btnDel")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。"));

    // On his own row bob may select all and save, which writes only bob's rows and leaves amy with
    // none.
    grid->setCurrentCell(RowOf(grid, "bob"), 0);
    QVERIFY(Choose(page.findChild<QAction *>("btnSelAll")));
    QCOMPARE(CheckedCount(tree), catalogue);
    FMsgs.Answers = {true};
    QVERIFY(Choose(page.findChild<QAction *>("btnSave")));
    QCOMPARE(FMsgs.LastText(),
             QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(),
             catalogue);
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='amy' AND CanPop=1").toInt(), 0);
}

void TestRightsForms::pageFollowsItsOwnRights() {
    QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("bob", QStringLiteral("老王"))).Ok);
    QVERIFY(TRights::SaveRights(FAcc->Dm(), "bob",
                                {{KeyOf("mmOperMan", 1), true}, {KeyOf("btnMod", 0, "mmOperMan"), true}})
                .Ok);
    ActiveSession().sUserCode = "bob";
    TfrmUserManager page;
    page.show();
    for (const char *name : {"btnAdd", "btnDel", "btnSave", "btnSelAll", "btnClearAll"})
        QVERIFY2(!page.findChild<QAction *>(name)->isEnabled(), name);
    QVERIFY(page.findChild<QAction *>("btnMod")->isEnabled());
    // btnClose has no granted row yet stays enabled.
    QVERIFY(page.findChild<QAction *>("btnClose")->isEnabled());
    // The context menu offers the same actions in the same state.
    auto *popup = page.findChild<QMenu *>("pmUser");
    QVERIFY(popup);
    QStringList on, offList;
    for (QAction *a : popup->actions())
        (a->isEnabled() ? on : offList) << a->text();
    QCOMPARE(on, QStringList{QStringLiteral("修改用户")});
    QCOMPARE(offList,
             (QStringList{QStringLiteral("新建用户"), QStringLiteral("删除用户"), QStringLiteral("全选"),
                          QStringLiteral("全清"), QStringLiteral("保存权限")}));
    // A disabled entry of the menu cannot be chosen.
    QVERIFY(!Choose(MenuEntry(popup, QStringLiteral("保存权限"))));
    // Choosing the disabled entry showed nothing.
    QVERIFY(FMsgs.Shown.isEmpty());
}

void TestRightsForms::pageDeletesOperator() {
    QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("bob", QStringLiteral("老王"))).Ok);
    TfrmUserManager page;
    page.show();
    auto *grid = page.findChild<QTableWidget *>("DBGridMain");
    grid->setCurrentCell(RowOf(grid, "bob"), 0);
    // No keeps the operator and his row.
    FMsgs.Answers = {false};
    QVERIFY(Choose(page.findChild<QAction *>("btnDel")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("确定要从系统中删除操作员：老王 吗？"));
    QCOMPARE(grid->rowCount(), 2);
    FMsgs.Answers = {true};
    // Yes deletes bob and his rights rows. The selection falls back to admin, and deleting admin
    // is refused next.
    QVERIFY(Choose(page.findChild<QAction *>("btnDel")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("已成功删除该操作员。"));
    QCOMPARE(grid->rowCount(), 1);
    QCOMPARE(page.SelectedCode(), QStringLiteral("admin"));
    QCOMPARE(FAcc->Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob'").toInt(), 0);
    QVERIFY(Choose(page.findChild<QAction *>("btnDel")));
    QCOMPARE(FMsgs.LastText(), QStringLiteral("系统内置的管理员帐号不能删除。"));
}

void TestRightsForms::editDialogKeys() {
    TfrmEditUser dlg;
    dlg.show();
    auto *code = dlg.findChild<QLineEdit *>("edtCode");
    auto *pwd = dlg.findChild<QLineEdit *>("edtPwd1");
    auto *state = dlg.findChild<QComboBox *>("cbbState");
    // The code takes up to 10 characters, and the name and password up to 20. The password is
    // masked.
    QCOMPARE(code->maxLength(), 10);
    QCOMPARE(dlg.findChild<QLineEdit *>("edtName")->maxLength(), 20);
    QCOMPARE(pwd->maxLength(), 20);
    QCOMPARE(pwd->echoMode(), QLineEdit::Password);
    QCOMPARE(state->currentText(), QStringLiteral("使用"));
    // The recovery-question list holds ten entries.
    QCOMPARE(dlg.findChild<QComboBox *>("cbbWen")->count(), 10);

    QTest::keyClicks(code, "ab1");
    // The minus is rejected with a message. The period is rejected too, which makes two messages.
    // Backspace then removes the 1, so adding Z gives abZ.
    QTest::keyClick(code, Qt::Key_Minus);
    QCOMPARE(FMsgs.LastText(), QStringLiteral("非法的用户编号。"));
    QTest::keyClick(code, Qt::Key_Period);
    QTest::keyClick(code, Qt::Key_Backspace);
    QTest::keyClicks(code, "Z");
    QCOMPARE(code->text(), QStringLiteral("abZ"));
    QCOMPARE(FMsgs.Shown.size(), 2);
    // Pasted text is held to the same characters.
    code->clear();
    // insert bypasses key presses, and the whole pasted text is dropped, not just its bad
    // character, so the field ends up empty instead of holding "ab".
    code->insert(QStringLiteral("a-b"));
    QVERIFY(code->text().isEmpty());

    QTest::keyClicks(pwd, "x!._~9");
    // Every character of x!._~9 is accepted. The space and @ are each rejected with a message,
    // bringing the total to 4, and the text is unchanged.
    QTest::keyClick(pwd, Qt::Key_Space);
    QCOMPARE(FMsgs.LastText(), QStringLiteral("非法的密码字符。"));
    QTest::keyClick(pwd, Qt::Key_At);
    QCOMPARE(pwd->text(), QStringLiteral("x!._~9"));
    QCOMPARE(FMsgs.Shown.size(), 4);

    // Typing in the state list is swallowed, silently.
    QKeyEvent chinese(QEvent::KeyPress, 0, Qt::NoModifier, QStringLiteral("停"));
    // A key event with no key code but Chinese text imitates input-method typing. Both it and a
    // plain T are ignored without adding a message.
    QApplication::sendEvent(state, &chinese);
    QTest::keyClick(state, Qt::Key_T);
    QCOMPARE(state->currentText(), QStringLiteral("使用"));
    QCOMPARE(FMsgs.Shown.size(), 4);
}

void TestRightsForms::editDialogOpensExistingOperator() {
    TUserInput in = NewInput("bob", QStringLiteral("老王"));
    in.State = TUsers::StateStopped;
    in.Note = QStringLiteral("备注");
    QVERIFY(TUsers::Add(FAcc->Dm(), in).Ok);
    {
        // Scoped, so the failed dialog is destroyed before the real one is made.
        TfrmEditUser dlg;
        QVERIFY(!dlg.EditUser("ghost"));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有此用户信息。"));
    }
    TfrmEditUser dlg;
    // BOB finds bob, so the lookup ignores letter case, while the field shows the stored code.
    QVERIFY(dlg.EditUser("BOB"));
    QCOMPARE(dlg.windowTitle(), QStringLiteral("修改用户"));
    auto *code = dlg.findChild<QLineEdit *>("edtCode");
    QCOMPARE(code->text(), QStringLiteral("bob"));
    QVERIFY(code->isReadOnly());
    // The read-only code field is painted in the window colour so it does not look editable.
    QCOMPARE(code->palette().color(QPalette::Base), code->palette().color(QPalette::Window));
    QCOMPARE(dlg.findChild<QLineEdit *>("edtName")->text(), QStringLiteral("老王"));
    // Only a hash of the password is kept: the edits start blank, and blank keeps it.
    QCOMPARE(dlg.findChild<QLineEdit *>("edtPwd1")->text(), QString());
    QCOMPARE(dlg.findChild<QLineEdit *>("edtPwd2")->text(), QString());
    QCOMPARE(dlg.findChild<QComboBox *>("cbbState")->currentText(), QStringLiteral("停用"));
    QCOMPARE(dlg.findChild<QPlainTextEdit *>("mmNote")->toPlainText(), QStringLiteral("备注"));
    // The stored question and answer are not shown. Saving with them empty keeps the stored ones,
    // as checked below.
    QVERIFY(dlg.findChild<QComboBox *>("cbbWen")->currentText().isEmpty());
    QVERIFY(dlg.findChild<QLineEdit *>("edtTi")->text().isEmpty());
    // Focus starts on the name because the code cannot be edited.
    QCOMPARE(dlg.focusWidget(), dlg.findChild<QLineEdit *>("edtName"));

    // Saved with the question left empty: the stored one stays.
    dlg.findChild<QComboBox *>("cbbState")->setCurrentIndex(0);
    dlg.show();
    dlg.findChild<QPushButton *>("btnSave")->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    const std::optional<TUserRow> bob = TUsers::Find(FAcc->Dm(), "bob");
    QCOMPARE(bob->UseState, 1);
    // The question is still NewInput's first one.
    QCOMPARE(bob->WenTi, TUsers::RecoveryQuestions().first());
}

void TestRightsForms::editDialogRefusesWithFocus() {
    TfrmEditUser dlg;
    dlg.show();
    auto *save = dlg.findChild<QPushButton *>("btnSave");
    // Each refused save shows one message and moves focus to the field at fault. The empty code is
    // checked first.
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("用户编码不能为空。"));
    QCOMPARE(dlg.focusWidget(), dlg.findChild<QLineEdit *>("edtCode"));
    dlg.findChild<QLineEdit *>("edtCode")->setText("amy");
    dlg.findChild<QLineEdit *>("edtName")->setText(QStringLiteral("小李"));
    // A question typed by hand is accepted as a custom question, but its answer is still required.
    dlg.findChild<QComboBox *>("cbbWen")->setEditText(QStringLiteral("自己的问题"));
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("请输入密码提示问题的回答，用于找回客码。"));
    QCOMPARE(dlg.focusWidget(), dlg.findChild<QLineEdit *>("edtTi"));
    dlg.findChild<QLineEdit *>("edtTi")->setText("x");
    // The passwords are only compared after the answer is given. The first one filled with the
    // second left empty is a mismatch, and focus goes to the second.
    dlg.findChild<QLineEdit *>("edtPwd1")->setText("a");
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("两次输入的用户密码不一致，请重新输入。"));
    QCOMPARE(dlg.focusWidget(), dlg.findChild<QLineEdit *>("edtPwd2"));
    QVERIFY(dlg.isVisible());
    dlg.findChild<QLineEdit *>("edtPwd2")->setText("a");
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("添加用户成功，请返回用户帐户管理界面赋予该用户权限。"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    // The custom question is stored exactly as typed.
    QCOMPARE(TUsers::Find(FAcc->Dm(), "amy")->WenTi, QStringLiteral("自己的问题"));
}

void TestRightsForms::passwordDialog() {
    QVERIFY(TUsers::Add(FAcc->Dm(), NewInput("bob", QStringLiteral("老王"))).Ok);
    ActiveSession().sUserCode = "bob";
    ActiveSession().sUserName = QStringLiteral("老王");
    // The old password is checked against the session's stored password, pw1.
    ActiveSession().sUserPwd = "pw1";
    TfrmModPWD dlg;
    dlg.show();
    QCOMPARE(dlg.windowTitle(), QStringLiteral("修改当前用户密码"));
    QCOMPARE(dlg.findChild<QLineEdit *>("edtCurUser")->text(), QStringLiteral("bob"));
    QVERIFY(dlg.findChild<QLineEdit *>("edtCurUser")->isReadOnly());
    auto *oldPwd = dlg.findChild<QLineEdit *>("edtOldPWD");
    auto *new1 = dlg.findChild<QLineEdit *>("edtNewPWD");
    auto *new2 = dlg.findChild<QLineEdit *>("edtNewPWD2");
    for (QLineEdit *e : {oldPwd, new1, new2})
        QCOMPARE(e->echoMode(), QLineEdit::Password);
    auto *save = dlg.findChild<QPushButton *>("btnSave");

    // PW1 differs from pw1 only in case and is refused, so the comparison is case-sensitive.
    oldPwd->setText("PW1");
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("旧密码不正确。"));
    QCOMPARE(dlg.focusWidget(), oldPwd);
    oldPwd->setText("pw1");
    new1->setText("n1");
    new2->setText("n2");
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("两次输入的新密码不一致，请重新输入。"));
    QCOMPARE(dlg.focusWidget(), new2);
    // On a mismatch the second new password is focused and fully selected, ready to retype.
    QCOMPARE(new2->selectedText(), QStringLiteral("n2"));
    QVERIFY(dlg.isVisible());
    new2->setText("n1");
    save->click();
    QCOMPARE(FMsgs.LastText(), QStringLiteral("已成功修改当前用户密码，请您记住新密码。"));
    QCOMPARE(dlg.result(), int(QDialog::Accepted));
    QVERIFY(TPasswordHash::Verify(FAcc->Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='bob'").toString(), QStringLiteral("n1")));
    // Success updates both the stored hash and the session's password.
    QCOMPARE(ActiveSession().sUserPwd, QStringLiteral("n1"));
}

QTEST_MAIN(TestRightsForms)
#include "tst_RightsForms.moc"
