// Class pages and the class choice on screen: the pages from their menu entries, each change
// through the toolbar and the pop-up menu with scripted input, the pop-up following its
// buttons, loading a damaged table, and the chooser's result.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "basedata/TClassTree.h"
#include "basedata/TClassTreeUi.h"
#include "basedata/TfrmBaseInfoClass.h"
#include "basedata/TfrmClassSelect.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "shell/TfrmMain.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QTreeWidget>
#include <functional>

// Declared here rather than taken from a header; initTestCase calls it once, before any test opens
// a page from the main window or builds a page directly.
void RegisterClassForms();

using namespace TUiTest;

namespace {

// "所有类别[A[B],D]": the tree as text, children in brackets.
QString Dump(const QTreeWidgetItem *node) {
    // A leaf returns its text with no brackets, so a node without children looks the same as a
    // leaf name. Children are dumped recursively in tree order and joined by commas.
    QString s = node->text(0);
    if (node->childCount() == 0)
        return s;
    QStringList children;
    for (int i = 0; i < node->childCount(); ++i)
        children << Dump(node->child(i));
    return s + '[' + children.join(',') + ']';
}
QString Dump(const QTreeWidget *tree) {
    // Only the first top-level item is dumped, which is the root row the loader puts above every
    // class. An empty tree gives an empty string.
    return tree->topLevelItemCount() ? Dump(tree->topLevelItem(0)) : QString();
}

QTreeWidgetItem *NodeNamed(QTreeWidget *tree, const QString &name) {
    // "root" is a keyword for the first top-level item, so the data rows can select the root
    // without knowing its caption.
    if (name == "root")
        return tree->topLevelItem(0);
    // The search matches column 0 exactly at every depth. With duplicate names the first hit is
    // used. The result is null when nothing matches, which is why callers check it with QVERIFY
    // before using it.
    const QList<QTreeWidgetItem *> found = tree->findItems(name, Qt::MatchExactly | Qt::MatchRecursive);
    return found.isEmpty() ? nullptr : found.first();
}

// Flattens each recorded message into "Kind|Caption|Text", so a whole sequence of prompts and
// notices is compared in one QCOMPARE against strings built the same way, such as askAdd.
QStringList Shown(const TScriptedMessages &m) {
    QStringList out;
    for (const auto &s : m.Shown)
        out << s.Kind + '|' + s.Caption + '|' + s.Text;
    return out;
}

// Finds a pop-up entry by its visible text and returns the first match, or nullptr. The data rows
// name pop-up entries this way and name toolbar buttons by objectName.
QAction *PopupItem(TfrmBaseInfoClass &page, const QString &text) {
    for (QAction *a : page.PopupMenu()->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

} // namespace

class TestClassForms : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    // Each test gets a fresh sqlite account in init, and cleanup destroys it.
    std::unique_ptr<TTestAccount> FAcc;

    // Adds a class under parent, where 0 means directly below the root. A failed add only logs a
    // warning. The returned id is MAX(MainID), which assumes the new row has the highest id; after
    // a failure it is the previous maximum.
    int Add(const QString &table, int parent, const QString &name) {
        const TResult r = TClassTree::AddSubLevel(FAcc->Dm(), table, parent, name);
        if (!r.Ok)
            qWarning("%s", qPrintable(r.Message));
        return FAcc->Scalar("SELECT MAX(MainID) FROM " + table).toInt();
    }

private slots:
    void initTestCase() {
        // Every message box, input box and question in the pages goes through FMsgs from here on.
        SetMessages(&FMsgs);
        RegisterClassForms();
    }
    void init() {
        // The class tables start empty in each new account, so each tree holds only the classes
        // the test adds itself.
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        ActiveSession().sUserCode = QStringLiteral("admin");
        ActiveSession().sUserName = QStringLiteral("超级管理员");
        // Clears queued inputs, answers and the Shown list left by the previous test.
        FMsgs = TScriptedMessages();
    }
    void cleanup() { FAcc.reset(); }

    // Each row gives a main-window entry name, the page class it must open, the page and tab
    // caption, and the class table the page edits.
    void pagesOpenFromTheirEntries_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("formClass");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("table");
        QTest::newRow("goods") << "mmSpClass"
                               << "TfrmZlSpInfoClass" << QStringLiteral("商品资料分类管理") << "ZlSpClass";
        QTest::newRow("partners") << "mmCustomClass"
                                  << "TfrmZlCustomClass" << QStringLiteral("客户,供应商分类管理")
                                  << "ZlCustomClass";
        QTest::newRow("departments") << "mmEmpClass"
                                     << "TfrmZlEmployeeClass" << QStringLiteral("公司部门管理")
                                     << "ZlEmployeeClass";
    }
    void pagesOpenFromTheirEntries() {
        QFETCH(QString, entry);
        QFETCH(QString, formClass);
        QFETCH(QString, caption);
        QFETCH(QString, table);
        // Gives the page a two-level tree to load: A below the root and B below A.
        const int a = Add(table, 0, "A");
        Add(table, a, "B");
        TfrmMain main;
        main.show();
        QVERIFY(Choose(main.Entry(entry)));
        auto *page = qobject_cast<TfrmBaseInfoClass *>(main.ActivePage());
        QVERIFY(page);
        // The page must both derive from the named class and carry that class name as its
        // objectName.
        QVERIFY(page->inherits(qPrintable(formClass)));
        QCOMPARE(page->objectName(), formClass);
        QCOMPARE(page->windowTitle(), caption);
        QCOMPARE(main.Tabs()->tabText(main.Tabs()->currentIndex()), caption);
        // Ties the page to its table. The tree shown below must come from this table and not from
        // another page's table.
        QCOMPARE(page->Def().ClassTable, table);

        // Showing the page loaded its own table, root selected.
        auto *tree = page->findChild<QTreeWidget *>("tvClass");
        // The tree is looked up by its object name "tvClass".
        QVERIFY(tree && tree->isVisible());
        QCOMPARE(Dump(tree), QStringLiteral("所有类别[A[B]]"));
        QCOMPARE(tree->currentItem(), tree->topLevelItem(0));
        // A has a child, so A being expanded shows that the load expanded the tree.
        QVERIFY(NodeNamed(tree, "A")->isExpanded()); // every node expanded

        // Separators are skipped. Each button is recorded as objectName=text, in toolbar order.
        auto *bar = page->findChild<QToolBar *>();
        QStringList buttons;
        for (QAction *a : bar->actions())
            if (!a->isSeparator())
                buttons << a->objectName() + '=' + a->text();
        QCOMPARE(buttons,
                 (QStringList{QStringLiteral("btnAdd=新建同级"), QStringLiteral("btnAddSub=新建下级"),
                              QStringLiteral("btnMod=修改"), QStringLiteral("btnDel=删除"),
                              QStringLiteral("btnRefresh=刷新"), QStringLiteral("btnClose=退出")}));
        // The pop-up holds the first five toolbar commands in the same order. It has no close
        // entry.
        QStringList items;
        for (QAction *a : page->PopupMenu()->actions())
            items << a->text();
        QCOMPARE(items, (QStringList{QStringLiteral("新增同级分类"), QStringLiteral("新增下级分类"),
                                     QStringLiteral("修改当前分类"), QStringLiteral("删除当前分类"),
                                     QStringLiteral("刷新分类信息")}));

        // 退出 closes the page and its tab.
        const int tabs = main.Tabs()->count();
        // Choose must report that the action ran. Closing takes the page's tab away with it.
        QVERIFY(Choose(page->findChild<QAction *>("btnClose")));
        QCOMPARE(main.Tabs()->count(), tabs - 1);
        // Neither opening nor closing a page shows any message.
        QVERIFY(FMsgs.Shown.isEmpty());
    }

    // Tree before: 所有类别[A[B],D]. A row presses a toolbar button (btn…) or a pop-up item.
    void changesThroughThePage_data() {
        QTest::addColumn<QString>("trigger");
        // A class name to select before triggering, or "root", which NodeNamed resolves to the top
        // item.
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QStringList>("inputs"); // empty: the input box is cancelled
        // The scripted reply to the yes/no question. Rows that ask no question leave it unused.
        QTest::addColumn<bool>("answer");
        // Every message shown, in order, in the Kind|Caption|Text form that Shown produces.
        QTest::addColumn<QStringList>("shown");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<bool>("reloaded"); // every change reloads the tree; a No to the question runs none

        // The expected prompts and notices in Kind|Caption|Text form. info is a prefix, and rows
        // append their own text to it.
        const QString askAdd = QStringLiteral("input|增加分类|请输入该级别下不同名称的分类：");
        const QString askMod = QStringLiteral("input|分类修改|请输入分类名称：");
        const QString askDel = QStringLiteral("ask|系统询问|是否真的要删除该类别？");
        const QString saved = QStringLiteral("info|友情提示|保存成功。");
        const QString deleted = QStringLiteral("info|友情提示|删除成功。");
        const QString info = QStringLiteral("info|友情提示|");
        const QString before = QStringLiteral("所有类别[A[B],D]");
        const QString A = QStringLiteral("A"), B = QStringLiteral("B"), D = QStringLiteral("D"),
                      root = QStringLiteral("root");
        const QString add = QStringLiteral("btnAdd"), addSub = QStringLiteral("btnAddSub"),
                      mod = QStringLiteral("btnMod"), del = QStringLiteral("btnDel");
        // n scripts one input "N". none is empty, which also makes the input box report a cancel.
        const QStringList n{QStringLiteral("N")}, none;

        // A sibling of a top-level class is added under the root, after A and D.
        QTest::newRow("beside top-level") << add << A << n << false << QStringList{askAdd, saved}
                                          << QStringLiteral("所有类别[A[B],D,N]") << true;
        // A sibling of B lands under B's parent A.
        QTest::newRow("beside deeper, menu")
            << QStringLiteral("新增同级分类") << B << n << false << QStringList{askAdd, saved}
            << QStringLiteral("所有类别[A[B,N],D]") << true;
        // A sibling of the root is refused with a notice and no input box. The tree is unchanged,
        // and the root stays selected.
        QTest::newRow("beside root refused")
            << add << root << n << false
            << QStringList{info + QStringLiteral("当前选中的已是项级分类。。。请新增下级分类")} << before
            << true;
        QTest::newRow("below root") << addSub << root << n << false << QStringList{askAdd, saved}
                                    << QStringLiteral("所有类别[A[B],D,N]") << true;
        // When adding, the name is stored with its blanks, as " N ".
        QTest::newRow("below deeper, menu, blanks kept")
            << QStringLiteral("新增下级分类") << B << QStringList{QStringLiteral(" N ")} << false
            << QStringList{askAdd, saved} << QStringLiteral("所有类别[A[B[ N ]],D]") << true;
        // Cancelling shows only the prompt and saves nothing. The tree is still reloaded, so the
        // root ends up selected.
        QTest::newRow("add cancelled")
            << addSub << B << none << false << QStringList{askAdd} << before << true;
        QTest::newRow("rename") << mod << B << QStringList{QStringLiteral("B2")} << false
                                << QStringList{askMod, info + QStringLiteral("修改成功")}
                                << QStringLiteral("所有类别[A[B2],D]") << true;
        // Renaming compares names with blanks ignored, unlike adding. " B " counts as unchanged,
        // so no success notice follows and the tree stays as it was.
        QTest::newRow("rename to same ignoring blanks") << mod << B << QStringList{QStringLiteral(" B ")}
                                                        << false << QStringList{askMod} << before << true;
        QTest::newRow("rename root refused")
            << mod << root << n << false << QStringList{info + QStringLiteral("顶级分类，不能修改。。。")}
            << before << true;
        // Answering yes removes D and reports the deletion.
        QTest::newRow("delete, yes") << del << D << none << true << QStringList{askDel, deleted}
                                     << QStringLiteral("所有类别[A[B]]") << true;
        // Answering no stops before any change or reload, so D stays selected.
        QTest::newRow("delete, no") << del << D << none << false << QStringList{askDel} << before << false;
        QTest::newRow("delete through menu asks too")
            << QStringLiteral("删除当前分类") << B << none << true << QStringList{askDel, deleted}
            << QStringLiteral("所有类别[A,D]") << true;
        // The question comes before the check for sub-classes, so the user answers yes and only
        // then learns that A still has child B.
        QTest::newRow("delete with sub-class refused")
            << del << A << none << true
            << QStringList{askDel, info + QStringLiteral("该类别下有子类，请删除子类再删除该类别。")}
            << before << true;
        // For the root, too, the question is asked first and the refusal follows.
        QTest::newRow("delete root refused")
            << del << root << none << true << QStringList{askDel, info + QStringLiteral("顶级分类不能删除。")}
            << before << true;
    }
    void changesThroughThePage() {
        QFETCH(QString, trigger);
        QFETCH(QString, selected);
        QFETCH(QStringList, inputs);
        QFETCH(bool, answer);
        QFETCH(QStringList, shown);
        QFETCH(QString, tree);
        QFETCH(bool, reloaded);
        // Builds the tree 所有类别[A[B],D] that every data row starts from.
        const int a = Add("ZlSpClass", 0, "A");
        Add("ZlSpClass", a, "B");
        Add("ZlSpClass", 0, "D");
        TfrmZlSpInfoClass page;
        page.resize(600, 400);
        page.show();
        QTreeWidget *tv = page.Tree();
        QTreeWidgetItem *node = NodeNamed(tv, selected);
        QVERIFY(node);
        // The commands act on the current item, so it must be set before the action is triggered.
        tv->setCurrentItem(node);

        // Input boxes consume Inputs in order. The single InputCancels flag cancels the first box
        // when the row scripts no input. The single Answer replies to the first question.
        FMsgs.Inputs = inputs;
        FMsgs.InputCancels = {inputs.isEmpty()};
        FMsgs.Answers = {answer};
        // The "btn" prefix picks a toolbar action by objectName. Any other trigger is looked up
        // among the pop-up entries by text.
        QAction *action =
            trigger.startsWith("btn") ? page.findChild<QAction *>(trigger) : PopupItem(page, trigger);
        QVERIFY(action);
        QVERIFY(Choose(action));
        QCOMPARE(Shown(FMsgs), shown);
        QCOMPARE(Dump(tv), tree);
        // A reload selects the root; without one the selection stays.
        QCOMPARE(tv->currentItem(), reloaded ? tv->topLevelItem(0) : NodeNamed(tv, selected));
    }

    // The pop-up entries have no rights or visibility of their own. Each entry follows the enabled
    // state of its toolbar button.
    void popupActsOnlyThroughItsButton() {
        Add("ZlSpClass", 0, "A");
        TfrmZlSpInfoClass page;
        page.show();
        QTreeWidget *tv = page.Tree();
        auto *btnMod = page.findChild<QAction *>("btnMod");
        auto *btnAdd = page.findChild<QAction *>("btnAdd");
        QAction *modItem = PopupItem(page, QStringLiteral("修改当前分类"));
        QAction *addItem = PopupItem(page, QStringLiteral("新增同级分类"));
        // With one class and nothing disabled yet, both pop-up entries start enabled.
        QVERIFY(modItem && addItem && modItem->isEnabled() && addItem->isEnabled());

        btnMod->setEnabled(false); // as the operator's rights do
        btnAdd->setVisible(false); // as a page may hide a button
        // A disabled button and a hidden button both leave their pop-up entry disabled.
        QVERIFY(!modItem->isEnabled());
        QVERIFY(!addItem->isEnabled());
        tv->setCurrentItem(NodeNamed(tv, "A"));
        // Inputs are queued so that, if either entry ran, it would consume "X" and change A. The
        // empty Shown list and the unchanged tree below prove that neither ran.
        FMsgs.Inputs = {"X", "Y"};
        QVERIFY(!Choose(modItem)); // the menu offers neither to the user
        QVERIFY(!Choose(addItem));
        QVERIFY(FMsgs.Shown.isEmpty());
        QCOMPARE(Dump(tv), QStringLiteral("所有类别[A]"));

        btnMod->setEnabled(true);
        QVERIFY(modItem->isEnabled());
        // With the button enabled again, the entry runs the rename. It consumes the first input
        // "X", and "Y" is left over.
        QVERIFY(Choose(modItem));
        QCOMPARE(Dump(tv), QStringLiteral("所有类别[X]"));
    }

    void loadKeepsRowsReadAndSelectsRootOnce() {
        // The rows are stored as A, B, C (under B), A1 and A2 (under A). C is stored before A's
        // children, and the dump below shows each child under its parent.
        const int a = Add("ZlSpClass", 0, "A");
        const int b = Add("ZlSpClass", 0, "B");
        const int c = Add("ZlSpClass", b, "C");
        Add("ZlSpClass", a, "A1");
        Add("ZlSpClass", a, "A2");
        QTreeWidget tree;
        // Records every change of the current item during ClassTreeLoad, so the test can count
        // them.
        QSignalSpy changed(&tree, &QTreeWidget::currentItemChanged);
        ClassTreeLoad("ZlSpClass", &tree);
        QCOMPARE(Dump(&tree), QStringLiteral("所有类别[A[A1,A2],B[C]]"));
        // The pages filter on the selection: one change, to the root, per load.
        QCOMPARE(changed.size(), 1);
        // The first argument of currentItemChanged is the new current item, which must be the
        // root.
        QCOMPARE(changed.first().first().value<QTreeWidgetItem *>(), tree.topLevelItem(0));
        // The root carries id 0, a null node gives -1, and a class node gives its MainID.
        QCOMPARE(ClassNodeId(tree.topLevelItem(0)), 0);
        QCOMPARE(ClassNodeId(nullptr), -1);
        QCOMPARE(ClassNodeId(NodeNamed(&tree, "C")), c);
        // The root has no descendant list. A's list must equal the model's DescendantIds for the
        // same table, so the tree and TClassTree agree.
        QCOMPARE(ClassNodeDescendants(tree.topLevelItem(0)), QString());
        QString error;
        QCOMPARE(ClassNodeDescendants(NodeNamed(&tree, "A")),
                 TClassTree::DescendantIds(TClassTree::Load(FAcc->Dm(), "ZlSpClass", &error), a));
        QVERIFY(FMsgs.Shown.isEmpty());

        // B moved below its own child: C comes before its parent. The rows before stay.
        TQuery(FAcc->Dm().ADOCon(), "UPDATE ZlSpClass SET ParentID=:p WHERE MainID=:id")
            .Bind("p", c)
            .Bind("id", b)
            .Exec();
        // Now B is below C and C is below B. Neither can be reached from the root, and only A's
        // subtree survives the reload.
        ClassTreeLoad("ZlSpClass", &tree);
        QCOMPARE(Dump(&tree), QStringLiteral("所有类别[A[A1,A2]]"));
        QCOMPARE(tree.currentItem(), tree.topLevelItem(0));
        // The broken table is reported once as an error. The root is still selected, as after a
        // normal load.
        QCOMPARE(FMsgs.Shown.size(), 1);
        QCOMPARE(FMsgs.Shown[0].Kind, QStringLiteral("error"));
        QCOMPARE(FMsgs.Shown[0].Caption, QStringLiteral("错误提示"));
    }

    void chooserReturnsTheClass_data() {
        // "none" clears the selection, "root" picks the top item, and any other value is a class
        // name.
        QTest::addColumn<QString>("node"); // "none", "root", or a class name
        QTest::addColumn<QString>("how");  // "yes", "double", "no", "close"
        // The expected text of the last message. When it is empty, nothing may be shown and the
        // dialog must close by itself.
        QTest::addColumn<QString>("refusal");
        QTest::addColumn<bool>("chosen");
        // The class name contains ")" and "(" to check that GetClass keeps the whole name after
        // the id prefix.
        QTest::newRow("class, 确定") << "3)号(A)"
                                     << "yes"
                                     << "" << true;
        QTest::newRow("class, double click") << "3)号(A)"
                                             << "double"
                                             << "" << true;
        QTest::newRow("root refused") << "root"
                                      << "yes" << QStringLiteral("顶级分类不能选择。") << false;
        QTest::newRow("root double click refused")
            << "root"
            << "double" << QStringLiteral("顶级分类不能选择。") << false;
        QTest::newRow("nothing selected") << "none"
                                          << "yes" << QStringLiteral("请选择。") << false;
        QTest::newRow("class, 关闭") << "3)号(A)"
                                     << "no"
                                     << "" << false;
        QTest::newRow("class, close box") << "3)号(A)"
                                          << "close"
                                          << "" << false;
    }
    void chooserReturnsTheClass() {
        QFETCH(QString, node);
        QFETCH(QString, how);
        QFETCH(QString, refusal);
        QFETCH(bool, chosen);
        // "x" is added first, so the class under test is the second top-level node with its own
        // id.
        Add("ZlCustomClass", 0, "x");
        const int id = Add("ZlCustomClass", 0, QStringLiteral("3)号(A)"));
        bool stillOpen = false;
        // The handler is registered before ShowMe, because ShowMe does not return until the dialog
        // has closed. stillOpen carries the handler's finding back to the test.
        WhenModal<TfrmClassSelect>([&](TfrmClassSelect *dlg) {
            QTreeWidget *tree = dlg->findChild<QTreeWidget *>("TreeView1");
            QCOMPARE(dlg->windowTitle(), QStringLiteral("类别选择"));
            QCOMPARE(dlg->findChild<QPushButton *>("btnYes")->text(), QStringLiteral("确定(&Y)"));
            QCOMPARE(dlg->findChild<QPushButton *>("btnNo")->text(), QStringLiteral("关闭(&C)"));
            QCOMPARE(Dump(tree), QStringLiteral("所有类别[x,3)号(A)]"));
            if (node == "none")
                tree->clearSelection();
            else
                tree->setCurrentItem(NodeNamed(tree, node));
            if (how == "yes")
                dlg->findChild<QPushButton *>("btnYes")->click();
            else if (how == "no")
                dlg->findChild<QPushButton *>("btnNo")->click();
            else if (how == "close")
                dlg->close();
            else {
                // A real double click: the press of the first click, then the double click.
                const QPoint at = tree->visualItemRect(tree->currentItem()).center();
                // A single click first and then the double click, at the centre of the current
                // item's row in viewport coordinates.
                QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, at);
                QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, at);
            }
            // After a refusal the dialog is still showing. The handler rejects it so that ShowMe
            // can return.
            stillOpen = dlg->isVisible();
            if (stillOpen)
                dlg->reject();
        });
        TfrmClassSelect dlg;
        dlg.ShowMe("ZlCustomClass");
        // The dialog stays open exactly in the rows that expect a refusal.
        QCOMPARE(stillOpen, !refusal.isEmpty());
        // FMsgs was reset in init, so rows without a refusal expect no message text at all.
        QCOMPARE(FMsgs.LastText(), refusal);
        // GetClass returns "id)name". If id were 2, it would return "2)3)号(A)". Without a choice
        // it returns an empty string, including after 关闭 or the close box.
        QCOMPARE(dlg.GetClass(), chosen ? QStringLiteral("%1)3)号(A)").arg(id) : QString());
        // Refusals use the same notice caption as the class pages.
        if (!refusal.isEmpty())
            QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("友情提示"));
    }
};

QTEST_MAIN(TestClassForms)
#include "tst_ClassForms.moc"
