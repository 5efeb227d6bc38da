// Operators and their rights on both engines: menu rights, the controls a module denies, the
// rights tree, the permission tests of the operator page, saving rights, and adding, changing,
// deleting operators and the current operator's password change.
#include "TTestAccount.h"
#include "datastore/TPasswordHash.h"
#include "shell/Tdm.h"
#include "catalogue/TFunModuleCatalogue.h"
#include "admin/TRights.h"
#include "admin/TUsers.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/TTransactionGuard.h"
#include "datastore/TGlobals.h"

#include <QSet>
#include <QRegularExpression>
#include <QTest>

namespace {

// Builds an input that passes every check of TUsers::Add: both password fields equal, state in
// use, the first recovery question and an answer. Tests change single fields to set off one
// refusal at a time. Later tests verify the stored hashes against "pw1" and the answer here, so
// changing these literals means changing those checks too.
TUserInput NewInput(const QString &code, const QString &name) {
    TUserInput in;
    in.Code = code;
    in.Name = name;
    in.Password1 = in.Password2 = QStringLiteral("pw1");
    in.State = TUsers::StateInUse;
    in.Note = QStringLiteral("仓库");
    in.WenTi = TUsers::RecoveryQuestions().first();
    in.Daan = QStringLiteral("答案");
    return in;
}

// Looks through the catalogue for the first form row (IfForm 1) with exactly this English name, so
// the letter case must match. Returns -1 when there is none. ControlKeys would then look for
// children of key -1.
int MainKeyOf(const QString &name) {
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.ModuleEnName == name && r.IfForm == 1)
            return r.MainKey;
    return -1;
}

// The keys of the controls below a menu entry, by control name.
QHash<QString, int> ControlKeys(const QString &entry) {
    // Collects the non-form rows (IfForm 0) whose UpKey is the entry's key. If two controls shared
    // a name, the later key would replace the earlier one. The hash gives no menu order.
    QHash<QString, int> keys;
    const int up = MainKeyOf(entry);
    for (const TFunModuleRow &r : FunModuleCatalogue())
        if (r.UpKey == up && r.IfForm == 0)
            keys.insert(r.ModuleEnName, r.MainKey);
    return keys;
}

// Installs a trigger that makes any update of the rights row with that key fail.
void FailUpdatesOf(TTestAccount &acc, int mainKey) {
    // Both branches stop only updates whose new MainKey equals mainKey, for every operator's row
    // with that key; inserts and deletes still pass. The server branch uses PostgreSQL's plpgsql,
    // which needs a trigger function before the trigger. The other branch uses SQLite's WHEN
    // clause with RAISE(ABORT). The trigger stays in the account's database for the rest of that
    // test.
    const QSqlDatabase db = acc.Dm().ADOCon();
    if (acc.IsServer()) {
        TQuery::ExecText(db, QStringLiteral("CREATE FUNCTION wms_fail_update() RETURNS trigger AS $$ BEGIN "
                                            "IF NEW.MainKey = %1 THEN RAISE EXCEPTION 'refused'; END IF; "
                                            "RETURN NEW; END $$ LANGUAGE plpgsql")
                                 .arg(mainKey));
        TQuery::ExecText(db,
                         QStringLiteral("CREATE TRIGGER wms_fail BEFORE UPDATE ON ZlUserModule FOR EACH ROW "
                                        "EXECUTE FUNCTION wms_fail_update()"));
    } else {
        TQuery::ExecText(db, QStringLiteral("CREATE TRIGGER wms_fail BEFORE UPDATE ON ZlUserModule WHEN "
                                            "NEW.MainKey = %1 BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                 .arg(mainKey));
    }
}

// The stored hash in that column of an operator (bob unless named), read by the suite's own login.
QString StoredSecret(TTestAccount &acc, const char *column, const QString &code = QStringLiteral("bob")) {
    // The column name is put into the text because a bound parameter cannot name a column, so
    // callers pass only fixed column names. The code is bound as a value. The result is an empty
    // QString when the operator has no row.
    TQuery q(acc.Dm().ADOCon(), QStringLiteral("SELECT %1 FROM ZlUserInfo WHERE UserCode=:c").arg(QLatin1String(column)));
    q.Bind("c", code).Exec();
    return q.Next() ? q.Value(0).toString() : QString();
}

} // namespace

// Most tests fetch the global engine and build a TTestAccount, so they run once per engine row.
// They expect admin to be the only operator at the start: deleteRefusals counts two ZlUserInfo
// rows after adding bob. The operator pages' checks are called with plain codes, with no database
// behind them.
class TestRights : public QObject {
    Q_OBJECT

    TScriptedMessages FMsgs;

    // An account set with operator bob (no rights yet) added through the program's own path.
    bool AddBob(TTestAccount &acc) {
        // Goes through TUsers::Add, so bob gets a ZlUserInfo row and one rights row per catalogue
        // row, none allowed. On a refusal the message is printed, so the failing QVERIFY in the
        // caller shows why.
        const TResult r = TUsers::Add(acc.Dm(), NewInput(QStringLiteral("bob"), QStringLiteral("老王")));
        if (!r.Ok)
            qWarning("%s", qPrintable(r.Message));
        return r.Ok;
    }

private slots:
    // Adds the global engine rows. Every test runs once per row, including the ones that never
    // fetch the engine.
    void initTestCase_data() { TTestEngines::AddRows(); }
    void init() {
        // Puts a fresh scripted message sink in place before each test, so nothing queued by an
        // earlier test carries over.
        FMsgs = TScriptedMessages();
        SetMessages(&FMsgs);
    }
    // Removes the sink after each test, so no later code reaches FMsgs through the global pointer.
    void cleanup() { SetMessages(nullptr); }

    void menuRights_data();
    void menuRights();
    void newOperatorHasEveryCatalogueRowNotAllowed();
    void addIsOneTransaction();
    void pageChecks_data();
    void pageChecks();
    void questions();
    void saveRightsWritesTheTreeState();
    void saveRightsAllOrNothing();
    void rightsTreeParentsBeforeChildren();
    void deniedControls();
    void editChecks_data();
    void editChecks();
    void changeKeepsStoredValuesWhenLeftEmpty();
    void changeOfAVanishedOperatorFails();
    void deleteRemovesTheRightsRows();
    void deleteRefusals();
    void passwordChange_data();
    void passwordChange();
    void passwordChangeTwiceInOneRun();
    void keys_data();
    void keys();
};

// -1: no row (the entry keeps its default), 0: disabled, 1: enabled.
void TestRights::menuRights_data() {
    // Rows give the login code, the entry name passed to Enabled, and the expected answer. They
    // expect entry names to match in any letter case and codes to be trimmed. A control name such
    // as btnAdd finds no menu row, so the answer is -1.
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("entry");
    QTest::addColumn<int>("expected");
    QTest::newRow("admin entry") << "admin"
                                 << "mmCKJH" << 1;
    QTest::newRow("admin any case") << "admin"
                                    << "MMckjh" << 1;
    QTest::newRow("admin report sub-entry") << "admin"
                                            << "mmSpLrCKDetail" << 1;
    QTest::newRow("admin unknown entry") << "admin"
                                         << "mmNoSuchEntry" << -1;
    QTest::newRow("admin control is no menu row") << "admin"
                                                  << "btnAdd" << -1;
    QTest::newRow("new operator") << "bob"
                                  << "mmCKJH" << 0;
    QTest::newRow("new operator any case") << "bob"
                                           << "MMOPERMAN" << 0;
    QTest::newRow("new operator heading") << "bob"
                                          << "N38" << 0;
    QTest::newRow("code with blanks") << " bob "
                                      << "mmSysSet" << 0;
    QTest::newRow("operator without rows") << "nobody"
                                           << "mmCKJH" << -1;
}

void TestRights::menuRights() {
    // Bob is added first so that his rows exist for the rows that name him. nobody has no rows at
    // all.
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QString, user);
    QFETCH(QString, entry);
    QFETCH(int, expected);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    const TMenuRights rights = TRights::MenuRights(acc.Dm(), user);
    const std::optional<bool> enabled = rights.Enabled(entry);
    // Maps the optional to -1, 0 or 1 so it can be compared with the data column.
    QCOMPARE(enabled.has_value() ? int(*enabled) : -1, expected);
}

// The code and name carry blanks and the state is Stopped. The test expects them stored trimmed,
// with Stopped kept as UseState 0; changeKeepsStoredValuesWhenLeftEmpty shows that in use is 1.
void TestRights::newOperatorHasEveryCatalogueRowNotAllowed() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    TUserInput in = NewInput(QStringLiteral(" bob "), QStringLiteral(" 老王 "));
    in.State = TUsers::StateStopped;
    const TResult r = TUsers::Add(acc.Dm(), in);
    QVERIFY(r.Ok);
    QCOMPARE(r.Message, QStringLiteral("添加用户成功，请返回用户帐户管理界面赋予该用户权限。"));
    QCOMPARE(r.Kind, TMsgKind::Info);

    const std::optional<TUserRow> bob = TUsers::Find(acc.Dm(), QStringLiteral("bob"));
    QVERIFY(bob);
    QCOMPARE(bob->Code, QStringLiteral("bob"));
    QCOMPARE(bob->Name, QStringLiteral("老王"));
    // The password and the answer are read back through StoredSecret because they are stored as
    // hashes; only Verify can check them.
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserPassWord"), QStringLiteral("pw1")));
    QCOMPARE(bob->UseState, 0);
    QCOMPARE(bob->WenTi, TUsers::RecoveryQuestions().first());
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserDaan"), QStringLiteral("答案")));
    QCOMPARE(bob->Note, QStringLiteral("仓库"));

    const int catalogue = int(FunModuleCatalogue().size());
    // First makes sure ZlFunModule holds as many rows as the catalogue. Bob's row count, his
    // zero-CanPop count and the joined count must then all equal that size.
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlFunModule").toInt(), catalogue);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob'").toInt(), catalogue);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=0").toInt(),
             catalogue);
    // Every row is a copy of its catalogue row.
    QCOMPARE(
        acc.Scalar("SELECT COUNT(*) FROM ZlUserModule u JOIN ZlFunModule f ON f.MainKey=u.MainKey AND "
                   "f.UpKey=u.UpKey AND f.ModuleEnName=u.ModuleEnName AND f.ModuleChName=u.ModuleChName AND "
                   "f.IfForm=u.IfForm WHERE u.UserCode='bob'")
            .toInt(),
        catalogue);
    // admin's rights stay as they were.
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='admin' AND CanPop=1").toInt(),
             catalogue);
}

// Add must write the operator and all rights rows together. The collision on the last key has to
// undo the ZlUserInfo insert, so bob has no row. Only the stray rights row remains (count 1), and
// no transaction is left open.
void TestRights::addIsOneTransaction() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    // A stray rights row makes the last catalogue insert collide with the key.
    const TFunModuleRow &last = FunModuleCatalogue().last();
    // Only UserCode and MainKey matter for the collision; the other values are filler.
    TQuery(acc.Dm().ADOCon(),
           "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
           "CanPop) VALUES ('bob', :k, 0, 'x', 'x', 0, 1)")
        .Bind("k", last.MainKey)
        .Exec();
    const TResult r = TUsers::Add(acc.Dm(), NewInput(QStringLiteral("bob"), QStringLiteral("老王")));
    QVERIFY(!r.Ok);
    QCOMPARE(r.Message, QStringLiteral("添加用户失败，请关闭该窗口重试。"));
    QCOMPARE(r.Kind, TMsgKind::Error);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode='bob'").toInt(), 0);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob'").toInt(), 1);
    QVERIFY(!acc.Dm().InTransaction());
}

void TestRights::pageChecks_data() {
    // current is the logged-in code; selected is the code of the list row, with empty meaning no
    // row. Actions are stored as int because that is the column type, and pageChecks casts them
    // back.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("current");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<QString>("message"); // empty: allowed

    const int mod = int(TUserPageAction::Modify), del = int(TUserPageAction::Delete),
              all = int(TUserPageAction::SelectAll), clr = int(TUserPageAction::ClearAll),
              save = int(TUserPageAction::SaveRights);
    const QString notOthers =
        QStringLiteral("您不是系统管理员，不能更改其它操作员信息，请联系管理员来操作。");

    // Expected rules for modify: a missing row is tested before rights, and a non-admin may change
    // only his own row, compared in any letter case.
    QTest::newRow("modify: no row") << mod << "admin"
                                    << "" << QStringLiteral("请选中列表中的用户。");
    QTest::newRow("modify: other by non-admin")
        << mod << "bob"
        << "amy" << QStringLiteral("您不是系统管理员，不能修改其它操作员信息。");
    QTest::newRow("modify: admin by non-admin")
        << mod << "bob"
        << "admin" << QStringLiteral("您不是系统管理员，不能修改其它操作员信息。");
    QTest::newRow("modify: self, other letter case") << mod << "bob"
                                                     << "BOB"
                                                     << "";
    QTest::newRow("modify: other by admin") << mod << "admin"
                                            << "bob"
                                            << "";
    QTest::newRow("modify: admin by admin") << mod << "admin"
                                            << "admin"
                                            << "";

    // Expected rules for delete: the current code counts as admin when trimmed but only in exact
    // lower case. The selected row counts as admin in any case and can never be deleted, even by
    // admin.
    QTest::newRow("delete: no row") << del << "bob"
                                    << "" << QStringLiteral("请选择一个操作员。");
    QTest::newRow("delete: by non-admin")
        << del << "bob"
        << "bob" << QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
    // The current operator is the administrator only with the code written exactly so.
    QTest::newRow("delete: current ADMIN is not admin")
        << del << "ADMIN"
        << "bob" << QStringLiteral("不是系统管理员，不能删除操作员，请用系统管理员登陆再操作。");
    QTest::newRow("delete: current with blanks is admin") << del << " admin "
                                                          << "bob"
                                                          << "";
    // ... while the selected row is admin in any letter case.
    QTest::newRow("delete: selected Admin") << del << "admin"
                                            << "Admin" << QStringLiteral("系统内置的管理员帐号不能删除。");
    QTest::newRow("delete: other by admin") << del << "admin"
                                            << "bob"
                                            << "";

    // Expected rules for select all: a non-admin picking another operator gets notOthers before
    // any admin test. That is why selecting admin as bob gives notOthers too.
    QTest::newRow("select all: other by non-admin") << all << "bob"
                                                    << "amy" << notOthers;
    QTest::newRow("select all: admin by non-admin, first test wins") << all << "bob"
                                                                     << "admin" << notOthers;
    QTest::newRow("select all: admin by admin")
        << all << "admin"
        << "ADMIN" << QStringLiteral("当前选中的为系统操作员，已捅有全权，不需再执行此操作。");
    QTest::newRow("select all: self") << all << "bob"
                                      << "bob"
                                      << "";
    QTest::newRow("select all: other by admin") << all << "admin"
                                                << "bob"
                                                << "";

    // Clearing all follows the same order; admin clearing admin gets the built-in account message.
    QTest::newRow("clear all: other by non-admin") << clr << "bob"
                                                   << "amy" << notOthers;
    QTest::newRow("clear all: admin by admin")
        << clr << "admin"
        << "admin" << QStringLiteral("系经内置的管理员帐号，不能修改权限。");
    QTest::newRow("clear all: self") << clr << "bob"
                                     << "Bob"
                                     << "";

    // Saving tests for admin first, then for the other operator.
    QTest::newRow("save: admin by non-admin, admin test first")
        << save << "bob"
        << "admin" << QStringLiteral("当前选中的为系统管理员，不能更改权限。");
    QTest::newRow("save: admin by admin")
        << save << "admin"
        << "Admin" << QStringLiteral("当前选中的为系统管理员，不能更改权限。");
    QTest::newRow("save: other by non-admin")
        << save << "bob"
        << "amy" << QStringLiteral("您不是系统管理员，不能保存其它操作员信息，请联系管理员来操作。");
    QTest::newRow("save: no row") << save << "admin"
                                  << "" << QStringLiteral("请选中列表中的用户。");
    QTest::newRow("save: self") << save << "bob"
                                << "bob"
                                << "";
    QTest::newRow("save: other by admin") << save << "admin"
                                          << "bob"
                                          << "";
}

// CheckPageAction takes only codes, so no account is built. Every refusal must have the Warning
// kind, and success must have an empty message.
void TestRights::pageChecks() {
    QFETCH(int, action);
    QFETCH(QString, current);
    QFETCH(QString, selected);
    QFETCH(QString, message);
    const TResult r = TRights::CheckPageAction(static_cast<TUserPageAction>(action), current, selected);
    QCOMPARE(r.Ok, message.isEmpty());
    QCOMPARE(r.Message, message);
    if (!r.Ok)
        QCOMPARE(r.Kind, TMsgKind::Warning);
}

void TestRights::questions() {
    // The name is put between fixed text unchanged; the expected strings show no quoting or
    // trimming.
    QCOMPARE(TRights::SaveRightsQuestion(QStringLiteral("老王")),
             QStringLiteral("确定要更改用户：老王 的权限吗？"));
    QCOMPARE(TRights::DeleteUserQuestion(QStringLiteral("老王")),
             QStringLiteral("确定要从系统中删除操作员：老王 吗？"));
}

// Ticks three nodes: the N20 entry, the mmCKJH form and the btnAdd control under mmCKJH. So
// exactly three of bob's rows end with CanPop 1. Saving as " BOB " expects the code to be trimmed
// and matched in any letter case.
void TestRights::saveRightsWritesTheTreeState() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    QVERIFY(TUsers::Add(acc.Dm(), NewInput(QStringLiteral("amy"), QStringLiteral("小李"))).Ok);

    // The page saves every node of the tree: some ticked, the rest not.
    QList<TRightNode> tree = TRights::LoadTree(acc.Dm(), QStringLiteral("bob"));
    QCOMPARE(tree.size(), FunModuleCatalogue().size());
    // A QSet, so the expected count of 3 rests on these being three different keys.
    const QSet<int> ticked{MainKeyOf("N20"), MainKeyOf("mmCKJH"), ControlKeys("mmCKJH").value("btnAdd")};
    QList<TRightChoice> choices;
    for (const TRightNode &n : tree)
        choices.append({n.MainKey, ticked.contains(n.MainKey)});
    const TResult r = TRights::SaveRights(acc.Dm(), QStringLiteral(" BOB "), choices);
    QVERIFY(r.Ok);
    QCOMPARE(r.Message, QStringLiteral("操作员权限已分配成功，该操作员在下次登陆系统后设置方可生效。"));
    QCOMPARE(r.Kind, TMsgKind::Info);

    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(), 3);
    const TMenuRights menu = TRights::MenuRights(acc.Dm(), QStringLiteral("bob"));
    QCOMPARE(menu.Enabled("mmCKJH"), std::optional<bool>(true));
    // mmCKTH was left unticked, so it reads false rather than having no row.
    QCOMPARE(menu.Enabled("mmCKTH"), std::optional<bool>(false));
    for (const TRightNode &n : TRights::LoadTree(acc.Dm(), QStringLiteral("bob")))
        QCOMPARE(n.CanPop, ticked.contains(n.MainKey));
    // Only bob's rows changed.
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='amy' AND CanPop=1").toInt(), 0);

    // Saving again with everything cleared takes the ticks away.
    for (TRightChoice &c : choices)
        c.CanPop = false;
    // A second save with the same keys now all false brings the count back to 0. This shows that
    // saving sets a ticked value back to false, not only that it can set values to true.
    QVERIFY(TRights::SaveRights(acc.Dm(), QStringLiteral("bob"), choices).Ok);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(), 0);
}

// The trigger refuses the update of the mmViewStock row partway through the save. The count of 0
// afterwards means the updates written before it were undone, and no transaction is left open.
void TestRights::saveRightsAllOrNothing() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    const int failing = MainKeyOf("mmViewStock");
    FailUpdatesOf(acc, failing);

    QList<TRightChoice> choices;
    for (const TRightNode &n : TRights::LoadTree(acc.Dm(), QStringLiteral("bob")))
        choices.append({n.MainKey, true});
    // Checks that the failing key is not the first choice, so at least one update is written
    // before the refusal and the rollback is really tested.
    QVERIFY(choices.first().MainKey != failing);
    const TResult r = TRights::SaveRights(acc.Dm(), QStringLiteral("bob"), choices);
    QVERIFY(!r.Ok);
    QCOMPARE(r.Message, QStringLiteral("保存操作员权限失败，请重试。"));
    QCOMPARE(r.Kind, TMsgKind::Error);
    // The nodes before the failing one are not left saved.
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob' AND CanPop=1").toInt(), 0);
    QVERIFY(!acc.Dm().InTransaction());
}

// Adds an orphan whose UpKey 888888 belongs to no row, and whose name has blanks that the test
// expects trimmed. It loads the tree with "BOB" to expect the code matched in any letter case, and
// the tree grows by that one node.
void TestRights::rightsTreeParentsBeforeChildren() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    // A row whose parent is missing stays visible at the top level.
    TQuery(acc.Dm().ADOCon(),
           "INSERT INTO ZlUserModule (UserCode, MainKey, UpKey, ModuleEnName, ModuleChName, IfForm, "
           "CanPop) VALUES ('bob', 999999, 888888, ' btnLost ', '孤立', 0, 1)")
        .Exec();

    const QList<TRightNode> tree = TRights::LoadTree(acc.Dm(), QStringLiteral("BOB"));
    QCOMPARE(tree.size(), FunModuleCatalogue().size() + 1);
    // indexOfKey is filled only after each node is checked. Finding a parent's key in it therefore
    // proves the parent sits earlier in the list, and ParentIndex must point at it.
    QHash<int, int> indexOfKey;
    for (int i = 0; i < tree.size(); ++i) {
        const TRightNode &n = tree[i];
        // The orphan is picked out by its key because its UpKey is not 0, yet it must still be top
        // level (ParentIndex -1).
        if (n.UpKey == 0 || n.MainKey == 999999) {
            QCOMPARE(n.ParentIndex, -1);
        } else {
            QVERIFY2(indexOfKey.contains(n.UpKey), qPrintable(n.ModuleEnName));
            QCOMPARE(n.ParentIndex, indexOfKey.value(n.UpKey));
            QVERIFY(n.ParentIndex < i);
        }
        indexOfKey.insert(n.MainKey, i);
    }
    const TRightNode &lost = tree[indexOfKey.value(999999)];
    QCOMPARE(lost.ModuleEnName, QStringLiteral("btnLost"));
    QCOMPARE(lost.ModuleChName, QStringLiteral("孤立"));
    QVERIFY(lost.CanPop);
    // Captions and kinds come from the rows; brothers keep the menu's order.
    const TRightNode &ckjh = tree[indexOfKey.value(MainKeyOf("mmCKJH"))];
    QCOMPARE(ckjh.ModuleChName, QStringLiteral("采购收货入库管理"));
    QCOMPARE(ckjh.IfForm, 1);
    QVERIFY(!ckjh.CanPop);
    // Brothers keep the menu's order: mmCKJH comes before mmSXTH.
    QVERIFY(indexOfKey.value(MainKeyOf("mmCKJH")) < indexOfKey.value(MainKeyOf("mmSXTH")));
    QVERIFY(TRights::LoadTree(acc.Dm(), QStringLiteral("nobody")).isEmpty());
}

// mmOperMan has six controls. Bob gets only btnAdd and btnSave, from a list that names just those
// two keys, so SaveRights takes a subset of the tree. The other four come back as denied, sorted
// because no order is promised.
void TestRights::deniedControls() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    QVERIFY(TUsers::Add(acc.Dm(), NewInput(QStringLiteral("amy"), QStringLiteral("小李"))).Ok);
    const QHash<QString, int> keys = ControlKeys("mmOperMan");
    QCOMPARE(keys.size(), 6);
    QVERIFY(
        TRights::SaveRights(acc.Dm(), "bob", {{keys.value("btnAdd"), true}, {keys.value("btnSave"), true}})
            .Ok);
    // amy's rights do not reach bob's forms.
    QList<TRightChoice> amyAll;
    // Iterating a QHash gives its values, here the six control keys.
    for (int k : keys)
        amyAll.append({k, true});
    QVERIFY(TRights::SaveRights(acc.Dm(), "amy", amyAll).Ok);

    QStringList denied = TRights::DeniedControls(acc.Dm(), "bob", "mmOperMan");
    denied.sort();
    QCOMPARE(denied, QStringList({"btnClearAll", "btnDel", "btnMod", "btnSelAll"}));
    // The code is trimmed and matched in any letter case, and the entry name is matched in any
    // case.
    QStringList anyCase = TRights::DeniedControls(acc.Dm(), " bob ", "MMOPERMAN");
    anyCase.sort();
    QCOMPARE(anyCase, denied);
    QVERIFY(TRights::DeniedControls(acc.Dm(), "amy", "mmOperMan").isEmpty());
    // Admin, an unknown entry and an operator without rows each give an empty list, so nothing is
    // hidden.
    QVERIFY(TRights::DeniedControls(acc.Dm(), "admin", "mmOperMan").isEmpty());
    QVERIFY(TRights::DeniedControls(acc.Dm(), "bob", "mmNoSuchEntry").isEmpty());
    QVERIFY(TRights::DeniedControls(acc.Dm(), "nobody", "mmOperMan").isEmpty());
    // Another module's controls.
    QCOMPARE(TRights::DeniedControls(acc.Dm(), "bob", "mmCKJH").size(), ControlKeys("mmCKJH").size());
}

// Each row gives an input, whether it is new, and the expected message and the field to focus,
// with an empty message meaning accepted. The rows expect code before name. For new operators the
// recovery question comes before any password test, and a change needs no question. Passwords
// compare with letter case. Admin cannot be stopped in any case. Codes already in use match in any
// case, and a built-in name is refused on the code field.
void TestRights::editChecks_data() {
    QTest::addColumn<bool>("isNew");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("pwd1");
    QTest::addColumn<QString>("pwd2");
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("wenTi");
    QTest::addColumn<QString>("daan");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");

    // q is the fourth recovery question, so the list must hold at least four.
    const QString use = TUsers::StateInUse, stop = TUsers::StateStopped,
                  q = TUsers::RecoveryQuestions().at(3);
    const int none = int(TUserField::None), fCode = int(TUserField::Code), fName = int(TUserField::Name),
              fWen = int(TUserField::WenTi), fDaan = int(TUserField::Daan),
              fPwd2 = int(TUserField::Password2), fState = int(TUserField::State);

    QTest::newRow("new ok") << true << "amy"
                            << "小李"
                            << "a"
                            << "a" << use << q << "x"
                            << "" << none;
    QTest::newRow("code empty, name empty: code first")
        << true << "  "
        << ""
        << "a"
        << "b" << use << q << "x" << QStringLiteral("用户编码不能为空。") << fCode;
    QTest::newRow("name empty") << true << "amy"
                                << " "
                                << "a"
                                << "a" << use << q << "x" << QStringLiteral("用户名称不能为空。") << fName;
    QTest::newRow("new: question before passwords")
        << true << "amy"
        << "小李"
        << "a"
        << "b" << use << ""
        << "" << QStringLiteral("请输入密码提示问题，用于找回密码。") << fWen;
    QTest::newRow("new: answer") << true << "amy"
                                 << "小李"
                                 << "a"
                                 << "a" << use << q << " "
                                 << QStringLiteral("请输入密码提示问题的回答，用于找回客码。") << fDaan;
    QTest::newRow("change: no question needed") << false << "bob"
                                                << "老王"
                                                << "a"
                                                << "a" << use << ""
                                                << ""
                                                << "" << none;
    QTest::newRow("passwords differ")
        << false << "bob"
        << "老王"
        << "a"
        << "A" << use << ""
        << "" << QStringLiteral("两次输入的用户密码不一致，请重新输入。") << fPwd2;
    QTest::newRow("state empty") << true << "amy"
                                 << "小李"
                                 << ""
                                 << ""
                                 << "" << q << "x" << QStringLiteral("请选择该用户的状态。") << fState;
    QTest::newRow("admin stopped") << false << "Admin"
                                   << "超级管理员"
                                   << ""
                                   << "" << stop << ""
                                   << "" << QStringLiteral("系统内置帐号，不能停用。") << fState;
    QTest::newRow("other stopped") << false << "bob"
                                   << "老王"
                                   << ""
                                   << "" << stop << ""
                                   << ""
                                   << "" << none;
    QTest::newRow("new: code exists in another case")
        << true << "BOB"
        << "别人"
        << ""
        << "" << use << q << "x" << QStringLiteral("系统已存在相同的用户编码，请重新输入。") << fCode;
    QTest::newRow("new: admin exists")
        << true << "ADMIN"
        << "别人"
        << ""
        << "" << use << q << "x" << QStringLiteral("系统已存在相同的用户编码，请重新输入。") << fCode;
    QTest::newRow("new: built-in name")
        << true << "amy"
        << "超级管理员"
        << ""
        << "" << use << q << "x" << QStringLiteral("该用户为系统内置帐户，不能添加，请重新输入。") << fCode;
}

// Bob exists in every row, so the duplicate-code rows have something to collide with.
void TestRights::editChecks() {
    QFETCH_GLOBAL(QString, engine);
    QFETCH(bool, isNew);
    QFETCH(QString, code);
    QFETCH(QString, name);
    QFETCH(QString, pwd1);
    QFETCH(QString, pwd2);
    QFETCH(QString, state);
    QFETCH(QString, wenTi);
    QFETCH(QString, daan);
    QFETCH(QString, message);
    QFETCH(int, focus);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    // The braces follow the members' order: code, name, both passwords, state, note (left empty),
    // question, answer.
    const TUserInput in{code, name, pwd1, pwd2, state, QString(), wenTi, daan};
    // field starts at Daan, so the rows that expect None show that Check writes it.
    TUserField field = TUserField::Daan;
    const TResult r = TUsers::Check(acc.Dm(), in, isNew, &field);
    QCOMPARE(r.Message, message);
    QCOMPARE(r.Ok, message.isEmpty());
    QCOMPARE(int(field), focus);
    if (!r.Ok) {
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // The save itself refuses the same way and writes nothing.
        const int before = acc.Scalar("SELECT COUNT(*) FROM ZlUserModule").toInt();
        // A refused input given to Add or Change must give the same message and leave the rights
        // row count as it was.
        const TResult saved = isNew ? TUsers::Add(acc.Dm(), in) : TUsers::Change(acc.Dm(), in);
        QCOMPARE(saved.Message, message);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule").toInt(), before);
    }
}

// ReadForEdit with "BOB" returns the code as stored. A change with empty passwords, question and
// answer must keep the stored hashes and question. The name, note and state are still written,
// with Stopped as 0.
void TestRights::changeKeepsStoredValuesWhenLeftEmpty() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    TUserRow row;
    QVERIFY(TUsers::ReadForEdit(acc.Dm(), QStringLiteral("BOB"), row).Ok);
    QCOMPARE(row.Code, QStringLiteral("bob"));

    TUserInput in{QStringLiteral("bob"), QStringLiteral("王师傅"), QString(), QString(),
                  TUsers::StateStopped,  QStringLiteral("新备注"), QString(), QString()};
    TResult r = TUsers::Change(acc.Dm(), in);
    QVERIFY(r.Ok);
    QCOMPARE(r.Message, QStringLiteral("修改用户成功，请您记住该用户的新信息。"));
    std::optional<TUserRow> bob = TUsers::Find(acc.Dm(), QStringLiteral("bob"));
    QCOMPARE(bob->Name, QStringLiteral("王师傅"));
    QCOMPARE(bob->Note, QStringLiteral("新备注"));
    QCOMPARE(bob->UseState, 0);
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserPassWord"), QStringLiteral("pw1")));
    QCOMPARE(bob->WenTi, TUsers::RecoveryQuestions().first());
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserDaan"), QStringLiteral("答案")));

    // Filled-in values are written this time: a new password and answer, a question from outside
    // the list, and in use as 1.
    in.Password1 = in.Password2 = QStringLiteral("new.pw");
    in.WenTi = QStringLiteral("自己的问题");
    in.Daan = QStringLiteral("新答案");
    in.State = TUsers::StateInUse;
    QVERIFY(TUsers::Change(acc.Dm(), in).Ok);
    bob = TUsers::Find(acc.Dm(), QStringLiteral("bob"));
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserPassWord"), QStringLiteral("new.pw")));
    QCOMPARE(bob->WenTi, QStringLiteral("自己的问题"));
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserDaan"), QStringLiteral("新答案")));
    QCOMPARE(bob->UseState, 1);

    // Bob changing his own row: his name on bills and the password change follow at once.
    ActiveSession().sUserCode = QStringLiteral("bob");
    in.Name = QStringLiteral("王建");
    in.Password1 = in.Password2 = QStringLiteral("third.pw");
    QVERIFY(TUsers::Change(acc.Dm(), in).Ok);
    QCOMPARE(ActiveSession().sUserName, QStringLiteral("王建"));
    QVERIFY(TUsers::ChangeCurrentPassword(acc.Dm(), "bob", ActiveSession().sUserPwd, "third.pw", "4th", "4th").Ok);
}

// ghost has no row. ReadForEdit warns about it, and Change passes its input checks (in use, and no
// question needed on a change) but fails at the write with an Error.
void TestRights::changeOfAVanishedOperatorFails() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    TUserRow row;
    const TResult read = TUsers::ReadForEdit(acc.Dm(), QStringLiteral("ghost"), row);
    QCOMPARE(read.Message, QStringLiteral("没有此用户信息。"));
    QCOMPARE(read.Kind, TMsgKind::Warning);
    const TResult r = TUsers::Change(acc.Dm(), {"ghost", "鬼", "", "", TUsers::StateInUse, "", "", ""});
    QVERIFY(!r.Ok);
    QCOMPARE(r.Message, QStringLiteral("修改用户失败，请关闭该窗口重试"));
    QCOMPARE(r.Kind, TMsgKind::Error);
}

// Deleting "Bob" must remove bob's ZlUserInfo row and all his rights rows in any letter case, and
// leave amy's full set. Adding bob again then succeeds because no old rights row is left to
// collide, unlike the stray row in addIsOneTransaction.
void TestRights::deleteRemovesTheRightsRows() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    QVERIFY(TUsers::Add(acc.Dm(), NewInput(QStringLiteral("amy"), QStringLiteral("小李"))).Ok);
    const TResult r = TUsers::Delete(acc.Dm(), QStringLiteral("Bob"));
    QVERIFY(r.Ok);
    QCOMPARE(r.Message, QStringLiteral("已成功删除该操作员。"));
    QCOMPARE(r.Kind, TMsgKind::Info);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode='bob'").toInt(), 0);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='bob'").toInt(), 0);
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='amy'").toInt(),
             int(FunModuleCatalogue().size()));
    // The code can be used again, with fresh rows.
    QVERIFY(AddBob(acc));
}

void TestRights::deleteRefusals() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    {
        // While the guard holds a transaction open, Delete answers busy. The braces end the guard
        // before the admin refusal is tried.
        TTransactionGuard busy(acc.Dm());
        const TResult r = TUsers::Delete(acc.Dm(), QStringLiteral("bob"));
        QCOMPARE(r.Message, QStringLiteral("系统正忙。。。请稍后再试。"));
        QCOMPARE(r.Kind, TMsgKind::Warning);
    }
    QCOMPARE(TUsers::Delete(acc.Dm(), QStringLiteral("ADMIN")).Message,
             QStringLiteral("系统内置的管理员帐号不能删除。"));
    // Two rows, admin and bob, so neither call deleted anything.
    QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserInfo").toInt(), 2);
}

void TestRights::passwordChange_data() {
    // stored is the password bob must have afterwards; it stays pw1 for every refusal.
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("oldTyped");
    QTest::addColumn<QString>("new1");
    QTest::addColumn<QString>("new2");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("focus");
    QTest::addColumn<QString>("stored"); // bob's password afterwards

    QTest::newRow("ok") << "bob"
                        << "pw1"
                        << "pw2"
                        << "pw2" << QStringLiteral("已成功修改当前用户密码，请您记住新密码。")
                        << int(TPasswordField::None) << "pw2";
    QTest::newRow("blanks around the new one are not kept")
        << "bob"
        << "pw1"
        << " pw2"
        << "pw2 " << QStringLiteral("已成功修改当前用户密码，请您记住新密码。") << int(TPasswordField::None)
        << "pw2";
    // The expected order: a blank operator code first, then the old password compared exactly (and
    // even when empty, before the new ones), then the two new ones must match. The new password is
    // trimmed before comparing and storing.
    QTest::newRow("no operator") << " "
                                 << "x"
                                 << "a"
                                 << "b" << QStringLiteral("当前用户不能为空。")
                                 << int(TPasswordField::CurrentUser) << "pw1";
    QTest::newRow("old compared exactly")
        << "bob"
        << "PW1"
        << "a"
        << "a" << QStringLiteral("旧密码不正确。") << int(TPasswordField::OldPassword) << "pw1";
    QTest::newRow("old before the new ones")
        << "bob"
        << ""
        << "a"
        << "b" << QStringLiteral("旧密码不正确。") << int(TPasswordField::OldPassword) << "pw1";
    QTest::newRow("new ones differ") << "bob"
                                     << "pw1"
                                     << "a"
                                     << "b" << QStringLiteral("两次输入的新密码不一致，请重新输入。")
                                     << int(TPasswordField::NewPassword2) << "pw1";
}

// "pw1" is the password the session knows, and oldTyped is compared against it. field starts at
// OldPassword, so the ok rows show it is set to None on success. Success has the Info kind and
// every refusal the Warning kind.
void TestRights::passwordChange() {
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QString, code);
    QFETCH(QString, oldTyped);
    QFETCH(QString, new1);
    QFETCH(QString, new2);
    QFETCH(QString, message);
    QFETCH(int, focus);
    QFETCH(QString, stored);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    TPasswordField field = TPasswordField::OldPassword;
    const TResult r =
        TUsers::ChangeCurrentPassword(acc.Dm(), code, QStringLiteral("pw1"), oldTyped, new1, new2, &field);
    QCOMPARE(r.Message, message);
    QCOMPARE(r.Kind, focus == int(TPasswordField::None) ? TMsgKind::Info : TMsgKind::Warning);
    QCOMPARE(int(field), focus);
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserPassWord"), stored));
    // Checks that admin's stored password is left as it was when bob's changes.
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserPassWord", "admin"), QString()));
}

// After a successful change the session's password becomes the new one. So the next change refuses
// the first password and accepts the second. When bob's row has been deleted directly, the change
// fails with an Error and the session keeps pw3.
void TestRights::passwordChangeTwiceInOneRun() {
    QFETCH_GLOBAL(QString, engine);
    TTestAccount acc(engine);
    QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
    QVERIFY(AddBob(acc));
    ActiveSession().sUserCode = QStringLiteral("bob");
    ActiveSession().sUserPwd = QStringLiteral("pw1");
    QVERIFY(TUsers::ChangeCurrentPassword(acc.Dm(), "bob", ActiveSession().sUserPwd, "pw1", "pw2", "pw2").Ok);
    // The second change asks for the password set by the first.
    QCOMPARE(ActiveSession().sUserPwd, QStringLiteral("pw2"));
    QCOMPARE(TUsers::ChangeCurrentPassword(acc.Dm(), "bob", ActiveSession().sUserPwd, "pw1", "pw3", "pw3").Message,
             QStringLiteral("旧密码不正确。"));
    QVERIFY(TUsers::ChangeCurrentPassword(acc.Dm(), "bob", ActiveSession().sUserPwd, "pw2", "pw3", "pw3").Ok);
    QVERIFY(TPasswordHash::Verify(StoredSecret(acc, "UserPassWord"), QStringLiteral("pw3")));
    // An operator that is gone on the database.
    TQuery(acc.Dm().ADOCon(), "DELETE FROM ZlUserInfo WHERE UserCode='bob'").Exec();
    const TResult gone = TUsers::ChangeCurrentPassword(acc.Dm(), "bob", ActiveSession().sUserPwd, "pw3", "x", "x");
    QCOMPARE(gone.Message, QStringLiteral("修改失败，错误信息：没有此用户信息。"));
    QCOMPARE(gone.Kind, TMsgKind::Error);
    QCOMPARE(ActiveSession().sUserPwd, QStringLiteral("pw3"));
}

void TestRights::keys_data() {
    // Each string is tested one character at a time. Codes take only ASCII digits and letters.
    // Passwords also take ! . _ ~. Blanks, other marks, full-width letters and digits, Chinese and
    // accented letters are refused by both.
    QTest::addColumn<QString>("chars");
    QTest::addColumn<bool>("code");
    QTest::addColumn<bool>("password");
    QTest::newRow("digits") << "0123456789" << true << true;
    QTest::newRow("letters") << "azAZmq" << true << true;
    QTest::newRow("password marks") << "!._~" << false << true;
    QTest::newRow("blank") << " " << false << false;
    QTest::newRow("other marks") << "-@#$%^&*()+=/'\"," << false << false;
    QTest::newRow("wide letters and Chinese") << QStringLiteral("ａＡ１中é") << false << false;
}

void TestRights::keys() {
    QFETCH(QString, chars);
    QFETCH(bool, code);
    QFETCH(bool, password);
    // The key filters and the edits' patterns agree on every character.
    const QRegularExpression codePattern(QRegularExpression::anchoredPattern(TUsers::CodePattern));
    const QRegularExpression passwordPattern(QRegularExpression::anchoredPattern(TUsers::PasswordPattern));
    for (QChar c : chars) {
        QVERIFY2(TUsers::IsCodeChar(c) == code, qPrintable(QString(c)));
        QVERIFY2(TUsers::IsPasswordChar(c) == password, qPrintable(QString(c)));
        QVERIFY2(codePattern.match(QString(c)).hasMatch() == code, qPrintable(QString(c)));
        QVERIFY2(passwordPattern.match(QString(c)).hasMatch() == password, qPrintable(QString(c)));
    }
}

QTEST_GUILESS_MAIN(TestRights)
#include "tst_Rights.moc"
