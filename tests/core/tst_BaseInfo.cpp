// Master tables on both engines: search and class conditions, the checks of a save in each
// member's order, what a save writes, the reference checks before a delete.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TClock.h"
#include "basedata/TBaseInfo.h"
#include "basedata/TClassTree.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "datastore/TGlobals.h"

#include <QSqlRecord>
#include <QTest>

using namespace TBaseInfo;

namespace {

// The fixed moment handed to TClock::Set in the save tests, so that InputDate, LastModDate and
// LastDate can be compared exactly.
const QDateTime Clock(QDate(2024, 5, 17), QTime(9, 30, 15));

// Codes of the rows the statement finds, sorted.
QStringList Codes(TTestAccount &acc, const TSqlText &sql, const QString &column);
// Wraps plain text in TSqlText and hands it to the overload declared just above.
QStringList Codes(TTestAccount &acc, const QString &sql, const QString &column) {
    return Codes(acc, TSqlText(sql), column);
}
// Appends ORDER BY on the given column so that the result is sorted and can be compared with a
// fixed list. Only column 0 of each row is returned, so the statement must select the code first;
// the column argument only sets the order.
QStringList Codes(TTestAccount &acc, const TSqlText &sql, const QString &column) {
    TQuery q(acc.Dm().ADOCon(), sql + QStringLiteral(" ORDER BY ") + column);
    q.Exec();
    QStringList out;
    while (q.Next())
        out << q.Value(0).toString();
    return out;
}

// Inserts a class under the given parent (0 for a top-level class) and returns its id, read back
// as the largest MainID. This relies on ids growing with each insert on the one test connection.
int AddClass(TTestAccount &acc, const QString &table, int parent, const QString &name) {
    TQuery(acc.Dm().ADOCon(), "INSERT INTO " + table + " (ParentID, ClassName) VALUES (:p, :n)")
        .Bind("p", parent)
        .Bind("n", name)
        .Exec();
    return acc.Scalar("SELECT MAX(MainID) FROM " + table).toInt();
}

// Inserts one goods row with count 0 and state 启用. The price is bound as text, defaulting to "1",
// so that number columns get values such as "12.5" exactly.
void AddGoods(TTestAccount &acc, const QString &code, const QString &name, int classId,
              const QString &price = "1") {
    TQuery(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, SpName, ClassID, SpPrice, SpCount, SpState) "
                              "VALUES (:c, :n, :k, :p, 0, :s)")
        .Bind("c", code)
        .Bind("n", name)
        .Bind("k", classId)
        .Bind("p", price)
        .Bind("s", QStringLiteral("启用"))
        .Exec();
}

// Runs a statement on the test account's connection, ignoring its result.
void Exec(TTestAccount &acc, const QString &sql) {
    TQuery::ExecText(acc.Dm().ADOCon(), sql);
}

// Dialog values for a valid goods entry, keyed by control name. The blanks around texts and the
// empty number boxes are deliberate: the save tests check that texts are trimmed and that blank
// numbers become 0. The class text has the form id)name.
TValues GoodsValues() {
    return {{"edtCode", " G-01 "},
            {"edtSN", " 6900001 "},
            {"edtName", QStringLiteral(" 扳手 ")},
            {"edtClass", "1)工具"},
            {"edtKg", QStringLiteral("10寸")},
            {"cbbColor", QStringLiteral("红色")},
            {"cbbPinPai", QStringLiteral("精工")},
            {"cbbState", QStringLiteral("启用")},
            {"edtDw", QStringLiteral("把")},
            {"edtPrices", "12.3456"},
            {"edtOutPrice", ""},
            {"edtRemark", " note "},
            {"edtHi", ""},
            {"edtLow", "5"}};
}

// Valid dialog values for each member name. Any other name, FeeClass included, gets the fee
// dialog's single field.
TValues Values(const QString &member) {
    if (member == "Sp")
        return GoodsValues();
    if (member == "Custom")
        return {{"edtClass", "1)客户"},
                {"edtCode", "C-01"},
                {"edtName", QStringLiteral("宏远")},
                {"cbbState", QStringLiteral("启用")},
                {"edtMan", ""},
                {"edtJK", ""},
                {"edtPhone", ""},
                {"edtAddr", ""},
                {"edtEmail", ""},
                {"edtFax", ""},
                {"edtUrl", ""},
                {"edtBank", ""},
                {"edtTax", ""},
                {"edtAcc", ""},
                {"edtRemark", ""}};
    // The hire date is a leap day, which the save test reads back as that day at midnight.
    if (member == "Employee")
        return {{"edtCode", "E-01"},
                {"edtName", QStringLiteral("张伟")},
                {"cbbSex", QStringLiteral("男性")},
                {"edtClass", "1)采购部"},
                {"edtPhone", ""},
                {"cbbState", QStringLiteral("在职")},
                {"edtAddr", ""},
                {"dDate", "2020-02-29"},
                {"mmNote", ""}};
    if (member == "CKInfo")
        return {{"edtCode", QStringLiteral("主仓库")},
                {"edtCKMan", QStringLiteral("王建国")},
                {"edtLinkMan", QStringLiteral("赵丽")},
                {"edtPhone", ""},
                {"edtAddr", ""},
                {"edtNote", ""}};
    if (member == "Bank")
        return {{"edtName", QStringLiteral("工商银行")},
                {"edtCode", "6222"},
                {"edtMan", ""},
                {"edtAddr", ""},
                {"edtInitMoney", ""},
                {"edtNote", ""}};
    return {{"edtCode", QStringLiteral("房租")}};
}

} // namespace

// Each test reads the engine from the global data row and builds its own TTestAccount, so no rows
// carry from one test to the next.
class TestBaseInfo : public QObject {
    Q_OBJECT
private slots:
    // Gives every test function one run per engine listed by TTestEngines::AddRows.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // Checks each of the six members against the schema. List columns, dialog fields and search
    // fields must name real columns of the member's table. Required rules and the code field must
    // name dialog fields, and both forms must lead back to the same member object.
    void membersAreComplete() {
        QCOMPARE(Members().size(), 6);
        for (const TMember &m : Members()) {
            const TTableDef *t = TSchema::FindTable(m.Table);
            QVERIFY2(t, qPrintable(m.Table));
            // Every column of the table is in the list, once, and every field writes one.
            QCOMPARE(m.Columns.size(), t->Columns.size());
            for (const TListColumn &c : m.Columns)
                QVERIFY2(t->Column(c.Field), qPrintable(m.Table + "." + c.Field));
            for (const TInputField &f : m.Fields)
                QVERIFY2(t->Column(f.Column), qPrintable(m.Table + "." + f.Column));
            for (const TFieldObj &f : m.SearchFields)
                QVERIFY2(t->Column(f.FEnName), qPrintable(m.Table + "." + f.FEnName));
            // A required rule names a dialog field of the member, not a table column.
            for (const TRequired &r : m.Required)
                QVERIFY2(m.Field(r.Field), qPrintable(r.Field));
            QVERIFY(m.Field(m.CodeField));
            // Pointer comparison: FindMember must return the entry in Members() itself, not a
            // copy.
            QVERIFY(FindMember(m.ListForm) == &m && FindMember(m.EditForm) == &m);
        }
        // The base statement lists the table's columns in the member's list order, with no WHERE
        // and no ORDER BY.
        QCOMPARE(BaseSql(Member("FeeClass")),
                 QStringLiteral("SELECT ID, FeeName, OperMan, InputDate FROM ZlFeeClass"));
    }

    // An empty message marks a row that must succeed and give exactly the listed codes. A message
    // marks a row that must fail.
    void searchConditions_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<bool>("exact");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("codes");
        // A key of blanks counts as no key: every goods row is returned, even with exact on.
        QTest::newRow("empty key: all") << "SpName"
                                        << "  " << true << "" << QStringList{"A1", "A2", "A3", "B1"};
        QTest::newRow("contains") << "SpName" << QStringLiteral("钳") << false << ""
                                  << QStringList{"A1", "A2"};
        // Exact means the whole name. 钢丝钳 finds A1 but not A2, whose name only shares a character
        // with it.
        QTest::newRow("exact whole text only")
            << "SpName" << QStringLiteral("钢丝钳") << true << "" << QStringList{"A1"};
        // Exact search trims the key and ignores case, so " a3 " finds A3.
        QTest::newRow("exact, trimmed, any case") << "SpCode"
                                                  << " a3 " << true << "" << QStringList{"A3"};
        QTest::newRow("quote in key, exact") << "SpName"
                                             << "O'Neil" << true << "" << QStringList{"B1"};
        QTest::newRow("contains, any case") << "SpName"
                                            << "nEI" << false << "" << QStringList{"B1"};
        // A quote in the key is taken as a character in both exact and contains searches.
        QTest::newRow("quote in key, contains") << "SpName"
                                                << "'Ne" << false << "" << QStringList{"B1"};
        // The whole key is matched as one text, so the OR part selects nothing.
        QTest::newRow("injection stays a text") << "SpName"
                                                << "x' OR '1'='1" << false << "" << QStringList{};
        // A contains search on a number column matches its text: "12.5" finds only A2.
        QTest::newRow("number column, contains") << "SpPrice"
                                                 << "12.5" << false << "" << QStringList{"A2"};
        // An exact search on a number column compares numbers, so "12.50" equals the stored 12.5.
        QTest::newRow("number column, exact") << "SpPrice"
                                              << "12.50" << true << "" << QStringList{"A2"};
        // An exact key that is no number gives no rows, and no message.
        QTest::newRow("number column, exact non-number") << "SpPrice"
                                                         << "abc" << true << "" << QStringList{};
        // A field name outside the member's search fields is refused with a message before any SQL
        // is built.
        QTest::newRow("unknown column") << "SpName; DROP TABLE ZlSpInfo"
                                        << "x" << true << QStringLiteral("请选择查询字段。") << QStringList{};
    }
    // Four goods rows without a class are searched under each data row. A1 and A2 share a
    // character in their names, and B1 holds a quote.
    void searchConditions() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(bool, exact);
        QFETCH(QString, message);
        QFETCH(QStringList, codes);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddGoods(acc, "A1", QStringLiteral("钢丝钳"), 0, "3");
        AddGoods(acc, "A2", QStringLiteral("尖嘴钳子"), 0, "12.5");
        AddGoods(acc, "A3", QStringLiteral("扳手"), 0, "7");
        AddGoods(acc, "B1", "O'Neil", 0, "1");
        const TMember &m = Member("Sp");
        // Preset to a text so that the check below proves a failed call clears the condition
        // rather than leaving it as it was.
        TSqlText where(QStringLiteral("unchanged"));
        const TResult r = SearchCondition(m, acc.Dm().Dialect(), field, key, exact, where);
        QCOMPARE(r.Message, message);
        if (!message.isEmpty()) {
            QVERIFY(!r.Ok);
            QVERIFY(where.isEmpty());
            return;
        }
        QVERIFY(r.Ok);
        // The condition is appended straight onto the member's base statement, and the sorted
        // codes must match the row's list.
        QCOMPARE(Codes(acc, BaseSql(m) + where, "SpCode"), codes);
    }

    // Texts whose matches do not depend on case: the server may compare them with a column's
    // plain text instead of its citext.
    void caseFree_data() {
        // The rows show that Chinese, digits, signs and characters outside the basic plane are
        // case free. Any letter makes a text not case free, even a full-width one, one with only a
        // lower form, or a numeral letter.
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("free");
        QTest::newRow("Chinese") << QStringLiteral("钢丝钳") << true;
        QTest::newRow("digits and signs") << "0123-%_ ." << true;
        QTest::newRow("outside the basic plane") << QStringLiteral("𠮷野家") << true;
        QTest::newRow("latin letter") << "sd0" << false;
        QTest::newRow("upper case") << "SD" << false;
        QTest::newRow("full width letter") << QStringLiteral("ＡＢ") << false;
        QTest::newRow("lower case without upper") << QStringLiteral("ß") << false;
        QTest::newRow("roman numeral") << QStringLiteral("Ⅻ") << false;
    }
    // Calls CaseFree directly; it needs no account.
    void caseFree() {
        QFETCH(QString, text);
        QFETCH(bool, free);
        QCOMPARE(CaseFree(text), free);
    }

    // The key names one whole day. 2020-02-29 must catch both ends of that day, and 2021-02-29 is
    // refused as a day that does not exist.
    void dateSearch_data() {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("codes");
        QTest::newRow("whole day") << "2020-02-29"
                                   << "" << QStringList{"E1", "E2"};
        QTest::newRow("blanks around") << " 2020-03-01 "
                                       << "" << QStringList{"E3"};
        QTest::newRow("no such day") << "2021-02-29"
                                     << QStringLiteral("日期非法，请重新输入。格式如：2011-01-01")
                                     << QStringList{};
        // Only the dash pattern is accepted; slashes give the same warning as an invalid day.
        QTest::newRow("other pattern")
            << "2020/02/29" << QStringLiteral("日期非法，请重新输入。格式如：2011-01-01") << QStringList{};
    }
    // Four employees are stored at the edges of the days searched: both ends of 2020-02-29, the
    // first second of 2020-03-01 and the last second of 2020-02-28.
    void dateSearch() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, key);
        QFETCH(QString, message);
        QFETCH(QStringList, codes);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QStringList days{"2020-02-29 00:00:00", "2020-02-29 23:59:59", "2020-03-01 00:00:00",
                               "2020-02-28 23:59:59"};
        for (int i = 0; i < days.size(); ++i)
            TQuery(acc.Dm().ADOCon(),
                   "INSERT INTO ZlEmployee (EmpCode, EmpName, EmpInDate) VALUES (:c, :n, :d)")
                .Bind("c", QStringLiteral("E%1").arg(i + 1))
                .Bind("n", QStringLiteral("员工%1").arg(i + 1))
                .Bind("d", days[i])
                .Exec();
        const TMember &m = Member("Employee");
        TSqlText where;
        // The exact box plays no part in a date search.
        for (bool exact : {false, true}) {
            // The same where is reused for both exact settings, so each call must set the
            // condition afresh rather than add to it.
            const TResult r = SearchCondition(m, acc.Dm().Dialect(), "EmpInDate", key, exact, where);
            QCOMPARE(r.Message, message);
            if (message.isEmpty())
                QCOMPARE(Codes(acc, BaseSql(m) + where, "EmpCode"), codes);
            else
                QCOMPARE(r.Kind, TMsgKind::Warning);
        }
    }

    // Builds the class tree tools → hand → tiny and tools → power, plus a separate top class
    // other, with one goods row in each. Filtering by a class must take the goods of all its
    // descendants.
    void classFilterTakesDescendants() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const int tools = AddClass(acc, "ZlSpClass", 0, QStringLiteral("工具"));
        const int other = AddClass(acc, "ZlSpClass", 0, QStringLiteral("其他"));
        const int hand = AddClass(acc, "ZlSpClass", tools, QStringLiteral("手动"));
        const int tiny = AddClass(acc, "ZlSpClass", hand, QStringLiteral("小件"));
        const int power = AddClass(acc, "ZlSpClass", tools, QStringLiteral("电动"));
        AddGoods(acc, "T", "t", tools);
        AddGoods(acc, "H", "h", hand);
        AddGoods(acc, "S", "s", tiny);
        AddGoods(acc, "P", "p", power);
        AddGoods(acc, "O", "o", other);
        // The class rows are loaded once; ClassCondition works from this list, not from the
        // database.
        const QList<TClassTree::TClassRow> rows = TClassTree::Load(acc.Dm(), "ZlSpClass");
        const QString sql = BaseSql(Member("Sp"));
        // The id list holds the class and then its descendants in depth-first order: hand, then
        // its child tiny, then power.
        QCOMPARE(ClassCondition(rows, tools),
                 QStringLiteral(" WHERE ClassID IN(%1,%2,%3,%4)").arg(tools).arg(hand).arg(tiny).arg(power));
        QCOMPARE(Codes(acc, sql + ClassCondition(rows, tools), "SpCode"), (QStringList{"H", "P", "S", "T"}));
        QCOMPARE(Codes(acc, sql + ClassCondition(rows, hand), "SpCode"), (QStringList{"H", "S"}));
        // Class 0 gives no condition at all.
        QCOMPARE(ClassCondition(rows, 0), QString()); // the root: every row
        // The text overload takes a ready list of ids.
        QCOMPARE(ClassCondition("3,4"), QStringLiteral(" WHERE ClassID IN(3,4)"));
        // A text that is not a plain list of numbers gives an empty condition.
        QCOMPARE(ClassCondition("3) OR (1=1"), QString());
    }

    // An empty message means the check passes. focus names the control to be focused, and dropDown
    // says whether its list should open. confirm is the question asked before a save that
    // otherwise passes.
    void validation_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<int>("opt");
        QTest::addColumn<QString>("field");  // emptied before the check (or set by change)
        QTest::addColumn<QString>("change"); // new text for field
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<bool>("dropDown");
        QTest::addColumn<QString>("confirm");
        const QString none;
        // Goods, in the order of its rules: code, name, model, class, state, then numbers.
        QTest::newRow("sp code") << "Sp" << 0 << "edtCode"
                                 << "  " << QStringLiteral("商品编码不能为空。") << "edtCode" << false
                                 << none;
        // The rows for each member follow the order of its rules: each row empties one field while
        // the fields checked earlier stay valid.
        QTest::newRow("sp name") << "Sp" << 0 << "edtName"
                                 << "" << QStringLiteral("商品名称不能为空。") << "edtName" << false << none;
        // The model is checked before the class, so an empty model is reported even though the
        // class text is valid.
        QTest::newRow("sp model before class")
            << "Sp" << 0 << "edtKg"
            << "" << QStringLiteral("规格型号不能为空。") << "edtKg" << false << none;
        QTest::newRow("sp class") << "Sp" << 0 << "edtClass"
                                  << ""
                                  << QStringLiteral("该商品所属分类不能为空，请检查是否添加了商品分类信息。")
                                  << "edtClass" << false << none;
        // A class text without the id) part fails just like an empty one.
        QTest::newRow("sp class without key")
            << "Sp" << 0 << "edtClass" << QStringLiteral("工具")
            << QStringLiteral("该商品所属分类不能为空，请检查是否添加了商品分类信息。") << "edtClass" << false
            << none;
        // A combo box left empty also asks for its list to be opened.
        QTest::newRow("sp state") << "Sp" << 0 << "cbbState"
                                  << "" << QStringLiteral("使用状态不能为空。") << "cbbState" << true << none;
        // "1.2.3" fails the number check, and the message comes with the text selected.
        QTest::newRow("sp price not a number")
            << "Sp" << 0 << "edtPrices"
            << "1.2.3" << QStringLiteral("入库价必须是数字。") << "edtPrices" << false << none;
        QTest::newRow("sp limit not a number")
            << "Sp" << 0 << "edtHi"
            << "x" << QStringLiteral("库存上限必须是数字。") << "edtHi" << false << none;
        // With opt 0 (adding), a code already stored as dup is refused.
        QTest::newRow("sp duplicate code")
            << "Sp" << 0 << "edtCode"
            << "dup"
            << QStringLiteral("注：商品编码具有唯一性，不能重复。系统已存在了相同的商品资料编码，重新录入。")
            << "edtCode" << false << none;
        // With opt 1 (changing), the goods code is not checked for duplicates.
        QTest::newRow("sp duplicate only when adding") << "Sp" << 1 << "edtCode"
                                                       << "dup" << none << none << false << none;
        // Stopping goods passes the check but asks for confirmation, both when adding and when
        // changing.
        QTest::newRow("sp stopped asks")
            << "Sp" << 0 << "cbbState" << QStringLiteral("停用") << none << none << false
            << QStringLiteral("是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？");
        QTest::newRow("sp stopped asks when changing")
            << "Sp" << 1 << "cbbState" << QStringLiteral("停用") << none << none << false
            << QStringLiteral("是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？");
        // Partners: code, name, state, class.
        QTest::newRow("cus code") << "Custom" << 0 << "edtCode"
                                  << "" << QStringLiteral("往来单位编码不能为空。") << "edtCode" << false
                                  << none;
        QTest::newRow("cus name") << "Custom" << 0 << "edtName"
                                  << "" << QStringLiteral("往来单位名称不能为空。") << "edtName" << false
                                  << none;
        // For partners the state is checked before the class.
        QTest::newRow("cus state before class")
            << "Custom" << 0 << "cbbState"
            << "" << QStringLiteral("使用状态不能为空。") << "cbbState" << true << none;
        QTest::newRow("cus class") << "Custom" << 0 << "edtClass"
                                   << "" << QStringLiteral("所属分类不能为空。") << "edtClass" << false
                                   << none;
        QTest::newRow("cus duplicate") << "Custom" << 0 << "edtCode"
                                       << "dup" << QStringLiteral("系统已存在相同的往来单位名称，重新录入。")
                                       << "edtCode" << false << none;
        QTest::newRow("cus stopped asks")
            << "Custom" << 1 << "cbbState" << QStringLiteral("停用") << none << none << false
            << QStringLiteral("是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？");
        // Employees: code, name, sex, class, state.
        QTest::newRow("emp code") << "Employee" << 0 << "edtCode"
                                  << "" << QStringLiteral("工号不能为空。") << "edtCode" << false << none;
        QTest::newRow("emp name") << "Employee" << 0 << "edtName"
                                  << "" << QStringLiteral("姓名不能为空。") << "edtName" << false << none;
        QTest::newRow("emp sex") << "Employee" << 0 << "cbbSex"
                                 << "" << QStringLiteral("请选择性别。") << "cbbSex" << true << none;
        QTest::newRow("emp class") << "Employee" << 0 << "edtClass"
                                   << "" << QStringLiteral("请选择所属分类。") << "edtClass" << false << none;
        QTest::newRow("emp state") << "Employee" << 0 << "cbbState"
                                   << "" << QStringLiteral("请选择职员状态。") << "cbbState" << true << none;
        QTest::newRow("emp duplicate")
            << "Employee" << 0 << "edtCode"
            << "dup" << QStringLiteral("系统已存在相同的工号。") << "edtCode" << false << none;
        // Unlike stopping goods or partners, setting an employee to 离职 asks nothing.
        QTest::newRow("emp left asks nothing")
            << "Employee" << 0 << "cbbState" << QStringLiteral("离职") << none << none << false << none;
        // Warehouses: name, keeper, contact; names may repeat when changing.
        QTest::newRow("ck name") << "CKInfo" << 0 << "edtCode"
                                 << "" << QStringLiteral("仓库名称不能为空。") << "edtCode" << false << none;
        QTest::newRow("ck keeper") << "CKInfo" << 0 << "edtCKMan"
                                   << "" << QStringLiteral("仓库管理员不能为空。") << "edtCKMan" << false
                                   << none;
        QTest::newRow("ck contact") << "CKInfo" << 0 << "edtLinkMan"
                                    << "" << QStringLiteral("联系人不能为空。") << "edtLinkMan" << false
                                    << none;
        QTest::newRow("ck duplicate") << "CKInfo" << 0 << "edtCode"
                                      << "dup" << QStringLiteral("系统已存在相同的仓库名称，请重新录入一个。")
                                      << "edtCode" << false << none;
        // A warehouse may keep an existing name when changing; renameKeepsNamesUnique shows that
        // the save itself still refuses another row's name.
        QTest::newRow("ck duplicate name when changing") << "CKInfo" << 1 << "edtCode"
                                                         << "dup" << none << none << false << none;
        // Bank accounts: name; the card number must be new when adding.
        QTest::newRow("bank name") << "Bank" << 0 << "edtName"
                                   << "" << QStringLiteral("帐户名称不能为空。") << "edtName" << false
                                   << none;
        QTest::newRow("bank duplicate")
            << "Bank" << 0 << "edtCode"
            << "dup" << QStringLiteral("系统已存在了相同的银行帐户，请输入另外一个。") << "edtCode" << false
            << none;
        // A blank card number passes even though a row with a blank number exists, because a blank
        // is not a number to keep unique.
        QTest::newRow("bank blank number is no number") << "Bank" << 0 << "edtCode"
                                                        << "" << none << none << false << none;
        QTest::newRow("bank opening not a number")
            << "Bank" << 0 << "edtInitMoney"
            << "1..5" << QStringLiteral("期初余额必须是数字。") << "edtInitMoney" << false << none;
        // Fee items.
        QTest::newRow("fee name") << "FeeClass" << 0 << "edtCode"
                                  << " " << QStringLiteral("类别名称不能为空。") << "edtCode" << false
                                  << none;
        // The name is trimmed before the duplicate check, so " dup " matches the stored dup.
        QTest::newRow("fee duplicate trimmed")
            << "FeeClass" << 0 << "edtCode"
            << " dup " << QStringLiteral("系统已存在相同的费用类别名称。") << "edtCode" << false << none;
    }
    // Every table gets a row coded dup, which the duplicate rows run into. The member's valid
    // values are then changed in one field and Validate is called with the row's opt. Every part
    // of the outcome is compared with the row.
    void validation() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, member);
        QFETCH(int, opt);
        QFETCH(QString, field);
        QFETCH(QString, change);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        QFETCH(bool, dropDown);
        QFETCH(QString, confirm);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // One row whose code is "dup" (and a blank card number) in every table.
        Exec(acc, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('dup', 'x')");
        Exec(acc, "INSERT INTO ZlCustom (CusCode, CusName) VALUES ('dup', 'x')");
        Exec(acc, "INSERT INTO ZlEmployee (EmpCode, EmpName) VALUES ('dup', 'x')");
        Exec(acc, "INSERT INTO ZlCKInfo (CKName) VALUES ('dup')");
        Exec(acc, "INSERT INTO ZlBank (BankName, BankCode) VALUES ('x', 'dup')");
        // The blank card number that the row "bank blank number is no number" must not count as
        // taken.
        Exec(acc, "INSERT INTO ZlBank (BankName, BankCode) VALUES ('y', '')");
        Exec(acc, "INSERT INTO ZlFeeClass (FeeName) VALUES ('dup')");
        const TMember &m = Member(member);
        TValues values = Values(member);
        // For the rows whose change is empty, this empties the field under test.
        values[field] = change;
        const TOutcome o = Validate(acc.Dm(), m, opt, values);
        QCOMPARE(o.Result.Message, message);
        // A confirmation does not fail the check: Ok depends only on the message.
        QCOMPARE(o.Result.Ok, message.isEmpty());
        if (!message.isEmpty())
            QCOMPARE(o.Result.Kind, TMsgKind::Warning);
        QCOMPARE(o.Field, focus);
        QCOMPARE(o.DropDown, dropDown);
        // The text is selected only for duplicate and not-a-number messages.
        QCOMPARE(o.SelectAll, message == m.DuplicateText || message.endsWith(QStringLiteral("必须是数字。")));
        QCOMPARE(o.Confirm, confirm);
    }

    // Validate writes defaults back into the values it is given. Blank goods prices and limits
    // become "0", a blank partner price rate becomes "1", and a blank bank opening balance becomes
    // "0". Filled numbers such as 12.3456 are left as they are.
    void blankNumbersGetTheirDefaults() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TValues goods = GoodsValues();
        QVERIFY(Validate(acc.Dm(), Member("Sp"), 0, goods).Result.Ok);
        QCOMPARE(goods["edtOutPrice"], "0");
        QCOMPARE(goods["edtHi"], "0");
        QCOMPARE(goods["edtPrices"], "12.3456");
        TValues partner = Values("Custom");
        QVERIFY(Validate(acc.Dm(), Member("Custom"), 0, partner).Result.Ok);
        QCOMPARE(partner["edtJK"], "1");
        TValues bank = Values("Bank");
        QVERIFY(Validate(acc.Dm(), Member("Bank"), 0, bank).Result.Ok);
        QCOMPARE(bank["edtInitMoney"], "0");
    }

    // Saves a validated goods entry and reads every column back. Texts are trimmed, blank numbers
    // are zero and decimals are exact. The operator and both times come from the session and
    // TClock, and columns the dialog lacks stay null.
    void saveNewGoods() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The blanks around the user name must be gone from OperMan.
        ActiveSession().sUserName = QStringLiteral(" 超级管理员 ");
        TClock::Set([] { return Clock; });
        const int cls = AddClass(acc, "ZlSpClass", 0, QStringLiteral("工具"));
        TValues v = GoodsValues();
        // Points the class text at the class just made, since the 1)工具 of GoodsValues may not
        // exist in this account.
        v["edtClass"] = QStringLiteral("%1)工具").arg(cls);
        // Validate runs first because it is what turns the blank number boxes into "0" before
        // SaveNew writes them.
        QVERIFY(Validate(acc.Dm(), Member("Sp"), 0, v).Result.Ok);
        const TOutcome o = SaveNew(acc.Dm(), Member("Sp"), v);
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        // The row key is the trimmed code.
        QCOMPARE(o.RowKey, "G-01");
        TQuery q(acc.Dm().ADOCon(), "SELECT * FROM ZlSpInfo WHERE SpCode='G-01'");
        q.Exec();
        QVERIFY(q.Next());
        QCOMPARE(q.Text("SpName"), QStringLiteral("扳手"));
        QCOMPARE(q.Text("SpSN"), "6900001");
        QCOMPARE(q.Text("SpNote"), "note");
        QCOMPARE(q.Value("ClassID").toInt(), cls);
        QCOMPARE(q.Text("SpKg"), QStringLiteral("10寸"));
        QCOMPARE(q.Text("SpColor"), QStringLiteral("红色"));
        QCOMPARE(q.Text("SpPinPai"), QStringLiteral("精工"));
        QCOMPARE(q.Text("SpState"), QStringLiteral("启用"));
        // The raw value holds four decimal places: 12.3456 × 10000 = 123456.
        QCOMPARE(q.Dec("SpPrice"), TDecimal::FromRaw(123456)); // exact to the fourth decimal
        QCOMPARE(q.Dec("SpOutPrice"), TDecimal());
        QCOMPARE(q.Dec("SpHi"), TDecimal());
        QCOMPARE(q.Dec("SpLow"), TDecimal::FromInt(5));
        QCOMPARE(q.Dec("SpCount"), TDecimal());
        QCOMPARE(q.Text("OperMan"), QStringLiteral("超级管理员"));
        QCOMPARE(TDialect::ToDateTime(q.Value("InputDate")), Clock);
        QCOMPARE(TDialect::ToDateTime(q.Value("LastModDate")), Clock);
        // SpCosPrice is no dialog field, so the save leaves it null.
        QVERIFY(q.Value("SpCosPrice").isNull());
    }

    // Saves each other member straight through SaveNew, without Validate, and checks what each
    // writes: trimmed texts, exact decimals, counters as row keys, zero balances, the day of a
    // date, and the session user.
    void saveNewOtherMembers() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        ActiveSession().sUserName = QStringLiteral("张三");
        TClock::Set([] { return Clock; });
        TValues cus = Values("Custom");
        cus["edtJK"] = "0.95";
        cus["edtAcc"] = " 6222 0000 ";
        TOutcome o = SaveNew(acc.Dm(), Member("Custom"), cus);
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        // Only the ends of the account number are trimmed; the inner blank stays.
        QCOMPARE(acc.Scalar("SELECT CusAccNo FROM ZlCustom WHERE CusCode='C-01'").toString(), "6222 0000");
        // 0.95 is stored exactly: 0.95 × 10000 = 9500.
        QCOMPARE(TDecimal::FromVariant(acc.Scalar("SELECT CusPrice FROM ZlCustom WHERE CusCode='C-01'")),
                 TDecimal::FromRaw(9500));
        QCOMPARE(TDecimal::FromVariant(acc.Scalar("SELECT YsMoney + YfMoney FROM ZlCustom")), TDecimal());
        // Receivables and payables start as zero, not null.
        QVERIFY(!acc.Scalar("SELECT YsMoney FROM ZlCustom").isNull());
        // The class id is taken from the 1) part of the class text.
        QCOMPARE(acc.Scalar("SELECT ClassID FROM ZlCustom").toInt(), 1);

        o = SaveNew(acc.Dm(), Member("Employee"), Values("Employee"));
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        // Only the day part of the hire date is stored.
        QCOMPARE(TDialect::ToDateTime(acc.Scalar("SELECT EmpInDate FROM ZlEmployee")),
                 QDateTime(QDate(2020, 2, 29), QTime(0, 0))); // the day only
        QCOMPARE(acc.Scalar("SELECT EmpSex FROM ZlEmployee").toString(), QStringLiteral("男性"));

        o = SaveNew(acc.Dm(), Member("CKInfo"), Values("CKInfo"));
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        // The warehouse table is keyed by a counter, so the row key is the new ID as text.
        QCOMPARE(o.RowKey, acc.Scalar("SELECT ID FROM ZlCKInfo").toString());
        QCOMPARE(TDialect::ToDateTime(acc.Scalar("SELECT LastDate FROM ZlCKInfo")), Clock);
        QCOMPARE(acc.Scalar("SELECT CKLinkMan FROM ZlCKInfo").toString(), QStringLiteral("赵丽"));

        TValues bank = Values("Bank");
        bank["edtInitMoney"] = "1500.5";
        o = SaveNew(acc.Dm(), Member("Bank"), bank);
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        // Bank accounts are keyed by iID in the same way.
        QCOMPARE(o.RowKey, acc.Scalar("SELECT iID FROM ZlBank").toString());
        // 1500.5 × 10000 = 15005000.
        QCOMPARE(TDecimal::FromVariant(acc.Scalar("SELECT BankInitMoney FROM ZlBank")),
                 TDecimal::FromRaw(15005000));
        // The balance (movement + opening) is there from the start.
        QCOMPARE(TDecimal::FromVariant(acc.Scalar("SELECT BankMoney + BankInitMoney FROM ZlBank")),
                 TDecimal::FromRaw(15005000));

        // The fee name is stored trimmed, with OperMan from the session.
        TValues fee{{"edtCode", QStringLiteral("  运输费 ")}};
        o = SaveNew(acc.Dm(), Member("FeeClass"), fee);
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        QCOMPARE(acc.Scalar("SELECT FeeName FROM ZlFeeClass").toString(), QStringLiteral("运输费"));
        QCOMPARE(acc.Scalar("SELECT OperMan FROM ZlFeeClass").toString(), QStringLiteral("张三"));
        // The duplicate check matches the stored trimmed name against the new entry.
        fee["edtCode"] = QStringLiteral("运输费");
        QCOMPARE(Validate(acc.Dm(), Member("FeeClass"), 0, fee).Result.Message,
                 QStringLiteral("系统已存在相同的费用类别名称。"));
    }

    // A code taken between the check and the insert (another workstation) meets the duplicate
    // message, not a database error; for keyed and counter tables alike.
    void saveNewRefusesATakenCode_data() {
        // Each taken statement inserts a row that holds the same code, or unique name, as the
        // member's valid values.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("taken");
        // The taken goods code differs only in case and still collides.
        QTest::newRow("goods, key in another case") << "Sp"
                                                    << "INSERT INTO ZlSpInfo (SpCode) VALUES ('g-01')";
        QTest::newRow("partner") << "Custom"
                                 << "INSERT INTO ZlCustom (CusCode) VALUES ('C-01')";
        QTest::newRow("warehouse") << "CKInfo"
                                   << QStringLiteral("INSERT INTO ZlCKInfo (CKName) VALUES ('主仓库')");
        QTest::newRow("bank") << "Bank"
                              << "INSERT INTO ZlBank (BankName, BankCode) VALUES ('x', '6222')";
    }
    // The values pass Validate, then the taken row is inserted, then SaveNew runs. The save must
    // answer with the member's duplicate text aimed at the code field, add no row, and leave no
    // transaction open.
    void saveNewRefusesATakenCode() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, member);
        QFETCH(QString, taken);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TMember &m = Member(member);
        TValues v = Values(member);
        QVERIFY(Validate(acc.Dm(), m, 0, v).Result.Ok);
        Exec(acc, taken);
        const TOutcome o = SaveNew(acc.Dm(), m, v);
        QCOMPARE(o.Result.Message, m.DuplicateText);
        QCOMPARE(o.Result.Kind, TMsgKind::Warning);
        QCOMPARE(o.Field, m.CodeField);
        QVERIFY(o.SelectAll);
        // The only row left in the table is the taken one.
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM " + m.Table).toInt(), 1);
        QVERIFY(!acc.Dm().InTransaction());
    }

    // A phone number of 51 digits makes the database refuse the insert. The error comes back as a
    // warning whose message starts with 提示： and goes on with more text, and the table stays empty.
    void databaseErrorIsReportedAsATip() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TValues v = Values("CKInfo");
        v["edtPhone"] = QString(51, QLatin1Char('9')); // longer than the column allows
        const TOutcome o = SaveNew(acc.Dm(), Member("CKInfo"), v);
        QVERIFY(!o.Result.Ok);
        QVERIFY2(o.Result.Message.startsWith(QStringLiteral("提示：")) && o.Result.Message.size() > 3,
                 qPrintable(o.Result.Message));
        QCOMPARE(o.Result.Kind, TMsgKind::Warning);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlCKInfo").toInt(), 0);
    }

    // Adds goods as user 甲 and sets SpCount to 7 by hand. Three days later, as user 乙, it loads
    // the row, changes some fields and saves. The code, the count and InputDate must stay, while
    // the changed fields, OperMan and LastModDate are new.
    void saveEditWritesTheSameColumnsButTheInputTime() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        ActiveSession().sUserName = QStringLiteral("甲");
        TClock::Set([] { return Clock; });
        const int cls = AddClass(acc, "ZlSpClass", 0, QStringLiteral("工具"));
        const int cls2 = AddClass(acc, "ZlSpClass", 0, QStringLiteral("配件"));
        TValues v = GoodsValues();
        v["edtClass"] = QStringLiteral("%1)工具").arg(cls);
        QVERIFY(SaveNew(acc.Dm(), Member("Sp"), v).Result.Ok);
        // Set outside the dialog so that the check after the edit proves SaveEdit leaves the count
        // alone.
        Exec(acc, "UPDATE ZlSpInfo SET SpCount=7");

        ActiveSession().sUserName = QStringLiteral("乙");
        TClock::Set([] { return Clock.addDays(3); });
        TValues loaded;
        // The row is found under the lower-case key, so the lookup ignores case.
        QVERIFY(LoadRow(acc.Dm(), Member("Sp"), "g-01", loaded).Ok);
        // As the dialog shows the row: class text, plain numbers.
        QCOMPARE(loaded["edtClass"], QStringLiteral("%1)工具").arg(cls));
        QCOMPARE(loaded["edtPrices"], "12.3456");
        // A zero outgoing price loads as "0", not as an empty box.
        QCOMPARE(loaded["edtOutPrice"], "0");
        QCOMPARE(loaded["edtLow"], "5");
        QCOMPARE(loaded["edtName"], QStringLiteral("扳手"));
        loaded["edtName"] = QStringLiteral(" 活动扳手 ");
        loaded["edtClass"] = QStringLiteral("%1)配件").arg(cls2);
        loaded["edtOutPrice"] = "99.9";
        loaded["edtCode"] = "OTHER"; // fixed when changing: not written
        // The key passed is the stored code G-01; the OTHER in the values is ignored.
        const TOutcome o = SaveEdit(acc.Dm(), Member("Sp"), "G-01", loaded);
        QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
        TQuery q(acc.Dm().ADOCon(), "SELECT * FROM ZlSpInfo");
        q.Exec();
        QVERIFY(q.Next());
        QCOMPARE(q.Text("SpCode"), "G-01");
        QCOMPARE(q.Text("SpName"), QStringLiteral("活动扳手"));
        QCOMPARE(q.Value("ClassID").toInt(), cls2);
        QCOMPARE(q.Dec("SpOutPrice"), TDecimal::FromRaw(999000));
        QCOMPARE(q.Dec("SpCount"), TDecimal::FromInt(7));
        QCOMPARE(q.Text("OperMan"), QStringLiteral("乙"));
        // InputDate keeps the time of the add; only LastModDate takes the new clock.
        QCOMPARE(TDialect::ToDateTime(q.Value("InputDate")), Clock);
        QCOMPARE(TDialect::ToDateTime(q.Value("LastModDate")), Clock.addDays(3));
        QVERIFY(!q.Next());

        // A row deleted meanwhile is reported, not silently lost.
        Exec(acc, "DELETE FROM ZlSpInfo");
        // After the row is deleted, SaveEdit gives the not-found tip instead of a quiet success,
        // and LoadRow fails too.
        const TOutcome gone = SaveEdit(acc.Dm(), Member("Sp"), "G-01", loaded);
        QCOMPARE(gone.Result.Message, QStringLiteral("提示：该记录已经不存在，可能已被其他用户删除。"));
        QVERIFY(!LoadRow(acc.Dm(), Member("Sp"), "G-01", loaded).Ok);
    }

    // Counter-keyed rows are edited by their generated ids. Two warehouses must get distinct ids,
    // and saving the same values twice must succeed both times, so an edit that changes nothing is
    // not taken for a missing row.
    void saveEditOfCounterTables() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TValues a = Values("CKInfo");
        TValues b = Values("CKInfo");
        b["edtCode"] = QStringLiteral("二号仓库");
        const QString idA = SaveNew(acc.Dm(), Member("CKInfo"), a).RowKey;
        const QString idB = SaveNew(acc.Dm(), Member("CKInfo"), b).RowKey;
        QVERIFY(!idA.isEmpty() && idA != idB);
        b["edtCode"] = QStringLiteral("三号仓库");
        QVERIFY(SaveEdit(acc.Dm(), Member("CKInfo"), idB, b).Result.Ok);
        QVERIFY(SaveEdit(acc.Dm(), Member("CKInfo"), idB, b).Result.Ok);
        QCOMPARE(acc.Scalar("SELECT CKName FROM ZlCKInfo WHERE ID=" + idB).toString(), QStringLiteral("三号仓库"));

        TValues bank = Values("Bank");
        bank["edtInitMoney"] = "100";
        const QString bankId = SaveNew(acc.Dm(), Member("Bank"), bank).RowKey;
        // BankMoney stands for movements. Editing the opening balance and the card number must
        // leave it at 25.
        Exec(acc, "UPDATE ZlBank SET BankMoney=25");
        bank["edtInitMoney"] = "12.5";
        bank["edtCode"] = "7777";
        QVERIFY(SaveEdit(acc.Dm(), Member("Bank"), bankId, bank).Result.Ok);
        TValues loaded;
        QVERIFY(LoadRow(acc.Dm(), Member("Bank"), bankId, loaded).Ok);
        QCOMPARE(loaded["edtInitMoney"], "12.5");
        QCOMPARE(loaded["edtCode"], "7777");
        QCOMPARE(TDecimal::FromVariant(acc.Scalar("SELECT BankMoney FROM ZlBank")), TDecimal::FromInt(25));

        // Fee items are not changed: the change reports success and writes nothing.
        TValues fee{{"edtCode", QStringLiteral("房租")}};
        // The fee id is kept to show that an edit of it succeeds without writing.
        const QString feeId = SaveNew(acc.Dm(), Member("FeeClass"), fee).RowKey;
        fee["edtCode"] = QStringLiteral("租金");
        QVERIFY(SaveEdit(acc.Dm(), Member("FeeClass"), feeId, fee).Result.Ok);
        QCOMPARE(acc.Scalar("SELECT FeeName FROM ZlFeeClass").toString(), QStringLiteral("房租"));
    }

    // A name that must be unique and may be changed (warehouse name, bank account number) is
    // refused on change when another row has it, with the add-time message; its own name, or a
    // blank where blank is no number, is kept.
    void renameKeepsNamesUnique_data() {
        // first and second are the names of two rows saved in turn. renamed is the new name given
        // to the second row, and refused says whether that rename must fail.
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QString>("second");
        QTest::addColumn<QString>("renamed");
        QTest::addColumn<bool>("refused");
        // The blanks are trimmed before the comparison, so this still collides with the first
        // row's name.
        QTest::newRow("warehouse to another's name")
            << "CKInfo" << QStringLiteral("主仓库") << QStringLiteral("二号仓库")
            << QStringLiteral(" 主仓库 ") << true;
        QTest::newRow("warehouse keeps its own")
            << "CKInfo" << QStringLiteral("主仓库") << QStringLiteral("二号仓库")
            << QStringLiteral("二号仓库") << false;
        QTest::newRow("warehouse to a free name")
            << "CKInfo" << QStringLiteral("主仓库") << QStringLiteral("二号仓库")
            << QStringLiteral("三号仓库") << false;
        // Card numbers are compared without case.
        QTest::newRow("bank to another's number, other case") << "Bank"
                                                              << "AB-6222"
                                                              << "6223"
                                                              << "ab-6222" << true;
        // A blank card number is no number, so two blank rows may coexist.
        QTest::newRow("bank numbers both blank") << "Bank"
                                                 << ""
                                                 << "6223"
                                                 << "" << false;
    }
    // Saves two rows, renames the second, then reads its stored name back by the member's row key.
    // A refused rename must leave the second row's name as it was and end the transaction. An
    // accepted one must store the trimmed new name.
    void renameKeepsNamesUnique() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, member);
        QFETCH(QString, first);
        QFETCH(QString, second);
        QFETCH(QString, renamed);
        QFETCH(bool, refused);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TMember &m = Member(member);
        TValues a = Values(member);
        TValues b = Values(member);
        a[m.CodeField] = first;
        b[m.CodeField] = second;
        QVERIFY(SaveNew(acc.Dm(), m, a).Result.Ok);
        const QString idB = SaveNew(acc.Dm(), m, b).RowKey;
        QVERIFY(!idB.isEmpty());
        b[m.CodeField] = renamed;
        const TOutcome o = SaveEdit(acc.Dm(), m, idB, b);
        QVERIFY(!acc.Dm().InTransaction());
        // The statement is built from the member's own code column, table and key column, so the
        // same test covers warehouses and banks.
        const QString stored =
            acc.Scalar("SELECT " + m.CodeColumn + " FROM " + m.Table + " WHERE " + m.RowKey + "=" + idB)
                .toString();
        if (refused) {
            QCOMPARE(o.Result.Message, m.DuplicateText);
            QCOMPARE(o.Result.Kind, TMsgKind::Warning);
            QCOMPARE(o.Field, m.CodeField);
            QVERIFY(o.SelectAll);
            QCOMPARE(stored, second);
        } else {
            QVERIFY2(o.Result.Ok, qPrintable(o.Result.Message));
            QCOMPARE(stored, renamed.trimmed());
        }
    }

    // Two workstations rename two warehouses to the same name at once: the second waits for the
    // first's change and then meets the duplicate message.
    void renameRaceMeetsTheDuplicate() {
        QFETCH_GLOBAL(QString, engine);
        if (engine != "pg")
            QSKIP("workstations share the list only on the server");
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TMember &m = Member("CKInfo");
        TValues a = Values("CKInfo");
        TValues b = Values("CKInfo");
        a["edtCode"] = QStringLiteral("一号仓库");
        b["edtCode"] = QStringLiteral("二号仓库");
        QVERIFY(SaveNew(acc.Dm(), m, a).Result.Ok);
        const QString idB = SaveNew(acc.Dm(), m, b).RowKey;
        b["edtCode"] = QStringLiteral("主仓库");
        // The first workstation's rename holds the table, as every add or rename of a unique name does.
        const QString first = QStringLiteral("LOCK TABLE ZlCKInfo IN SHARE ROW EXCLUSIVE MODE; "
                                             "UPDATE ZlCKInfo SET CKName='主仓库' WHERE CKName='一号仓库'");
        // Set by TTestServer::Queued to the number of calls that had to wait for the first
        // statement; exactly one is expected.
        int waited = 0;
        const QList<TResult> r = TTestServer::Queued(
            acc, first, {[&](Tdm &dm) { return SaveEdit(dm, m, idB, b).Result; }}, &waited);
        QCOMPARE(waited, 1);
        // After waiting, the rename finds the name taken and refuses it. Exactly one 主仓库 remains,
        // and the second warehouse keeps its old name.
        QCOMPARE(r[0].Message, m.DuplicateText);
        QCOMPARE(acc.Scalar(QStringLiteral("SELECT COUNT(*) FROM ZlCKInfo WHERE CKName='主仓库'")).toInt(),
                 1);
        QCOMPARE(acc.Scalar("SELECT CKName FROM ZlCKInfo WHERE ID=" + idB).toString(),
                 QStringLiteral("二号仓库"));
    }

    // use holds statements separated by semicolons. Any %ID% in them is replaced by the saved row
    // key. inUse says whether the delete must be refused.
    void referenceChecks_data() {
        QTest::addColumn<QString>("member");
        QTest::addColumn<QString>("use");
        QTest::addColumn<bool>("inUse");
        // The bill head is a draft (IsSH FALSE), so draft bills count as uses as well.
        const QString jh = "INSERT INTO %1 (BillCode, IsSH) VALUES ('B1', FALSE);";
        // The line names the goods as 'k1', so references match codes without case.
        QTest::newRow("goods on a purchase line")
            << "Sp" << jh.arg("CKJH") + "INSERT INTO CKJH_2 (BillCode, SH, SpCode) VALUES ('B1', 1, 'k1')"
            << true;
        QTest::newRow("goods on a stock-taking line")
            << "Sp" << jh.arg("KCPD") + "INSERT INTO KCPD_2 (BillCode, SH, SpCode) VALUES ('B1', 1, 'K1')"
            << true;
        // Requisition lines are not checked, so these goods may go.
        QTest::newRow("goods only on a requisition")
            << "Sp" << jh.arg("LRCH") + "INSERT INTO LRCH_2 (BillCode, SH, SpCode) VALUES ('B1', 1, 'K1')"
            << false;
        QTest::newRow("goods on hand")
            << "Sp"
            << "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'K1', 3)" << true;
        // A stock row with count 0 is no use.
        QTest::newRow("goods with an empty stock row")
            << "Sp"
            << "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'K1', 0)" << false;
        QTest::newRow("partner on a receipt")
            << "Custom"
            << "INSERT INTO SXSK (BillCode, IsSH, UnitCode) VALUES ('B1', FALSE, 'K1')" << true;
        QTest::newRow("partner on a sales return")
            << "Custom"
            << "INSERT INTO SXTH (BillCode, IsSH, UnitCode) VALUES ('B1', TRUE, 'K1')" << true;
        // A lending bill does not hold the partner.
        QTest::newRow("partner only on a lending bill")
            << "Custom"
            << "INSERT INTO JHCH (BillCode, IsSH, CusCode) VALUES ('B1', FALSE, 'K1')" << false;
        // Employees are referred to by name (张伟), not by code.
        QTest::newRow("employee as payer")
            << "Employee"
            << QStringLiteral("INSERT INTO JHFK (BillCode, IsSH, FKMan) VALUES ('B1', FALSE, '张伟')")
            << true;
        QTest::newRow("employee on purchase return")
            << "Employee"
            << QStringLiteral("INSERT INTO CKTH (BillCode, IsSH, ThMan) VALUES ('B1', FALSE, '张伟')")
            << true;
        QTest::newRow("employee only on other bills")
            << "Employee"
            << QStringLiteral("INSERT INTO SPRK (BillCode, IsSH, RKMan) VALUES ('B1', FALSE, '张伟')")
            << false;
        QTest::newRow("warehouse on stock-taking")
            << "CKInfo"
            << "INSERT INTO KCPD (BillCode, IsSH, CKid) VALUES ('B1', FALSE, %ID%)" << true;
        // A transfer does not hold the warehouse, even when it names it on both sides.
        QTest::newRow("warehouse only in a transfer")
            << "CKInfo"
            << "INSERT INTO CKDB (BillCode, IsSH, OutCK, InCK) VALUES ('B1', FALSE, %ID%, %ID%)" << false;
        QTest::newRow("warehouse holding goods")
            << "CKInfo"
            << "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (%ID%, 'X', 2)" << true;
        QTest::newRow("bank on a draft expense")
            << "Bank"
            << "INSERT INTO ZCDJ (BillCode, IsSH, BankID) VALUES ('B1', FALSE, %ID%)" << true;
        QTest::newRow("bank on a payment")
            << "Bank"
            << "INSERT INTO JHFK (BillCode, IsSH, BankID) VALUES ('B1', TRUE, %ID%)" << true;
        // A bill of another account's id does not hold this one.
        QTest::newRow("bank on another account's bill")
            << "Bank"
            << "INSERT INTO SRDJ (BillCode, IsSH, BankID) VALUES ('B1', FALSE, %ID% + 1)" << false;
        // A fee item named on a bill line may still be deleted.
        QTest::newRow("fee item named by a bill")
            << "FeeClass"
            << QStringLiteral("INSERT INTO SRDJ (BillCode, IsSH) VALUES ('B1', FALSE); INSERT INTO SRDJ_2 "
                              "(BillCode, SH, FeeName) VALUES ('B1', 1, '房租')")
            << false;
    }
    // Saves one row of the member, using the code K1 for goods, partners and employees, and runs
    // the row's use statements. It then calls CheckDelete and Delete and counts the rows left.
    void referenceChecks() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, member);
        QFETCH(QString, use);
        QFETCH(bool, inUse);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TMember &m = Member(member);
        TValues v = Values(member);
        v[m.CodeField] = member == "Employee" || member == "Custom" || member == "Sp" ? "K1" : v[m.CodeField];
        const TOutcome saved = SaveNew(acc.Dm(), m, v);
        QVERIFY2(saved.Result.Ok, qPrintable(saved.Result.Message));
        const QString key = saved.RowKey;
        // Split on every semicolon, so no use statement may hold one inside a literal.
        for (const QString &sql : use.split(';', Qt::SkipEmptyParts)) {
            QString s = sql;
            Exec(acc, s.replace("%ID%", key));
        }
        const TResult check = CheckDelete(acc.Dm(), m, key);
        const TResult del = Delete(acc.Dm(), m, key);
        const int left = acc.Scalar("SELECT COUNT(*) FROM " + m.Table).toInt();
        if (inUse) {
            QCOMPARE(check.Message, m.InUseText);
            QCOMPARE(check.Kind, TMsgKind::Warning);
            QCOMPARE(del.Message, m.InUseText); // the delete itself checks again
            QCOMPARE(left, 1);
        } else {
            QVERIFY2(check.Ok, qPrintable(check.Message));
            QVERIFY(del.Ok);
            QCOMPARE(del.Message, QStringLiteral("删除成功。"));
            QCOMPARE(left, 0);
        }
        // Neither a refused nor a done delete leaves a transaction open.
        QVERIFY(!acc.Dm().InTransaction());
    }

    // The bill holds the employee by name, so renaming the employee frees them for deletion even
    // though the bill still names 张伟.
    void renamedEmployeeIsNoLongerInUse() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TMember &m = Member("Employee");
        TValues v = Values("Employee");
        QVERIFY(SaveNew(acc.Dm(), m, v).Result.Ok);
        Exec(acc, QStringLiteral("INSERT INTO SXCH (BillCode, IsSH, SXMan) VALUES ('B1', FALSE, '张伟')"));
        QCOMPARE(CheckDelete(acc.Dm(), m, "E-01").Message, m.InUseText);
        v["edtName"] = QStringLiteral("张伟伟");
        QVERIFY(SaveEdit(acc.Dm(), m, "E-01", v).Result.Ok);
        QVERIFY(CheckDelete(acc.Dm(), m, "E-01").Ok);
    }

    // Builds the account with the demo rows. Every row of every member must load into its dialog
    // with exactly one value per field. Demo goods SD001 and demo partner GY001 must be in use.
    void demoDataLoadsIntoTheDialogs() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Every demo row of every member reads back into its dialog and is in use as the demo
        // bills say (the goods and partners on audited bills cannot go).
        for (const TMember &m : Members()) {
            TQuery q(acc.Dm().ADOCon(), "SELECT " + m.RowKey + " FROM " + m.Table);
            q.Exec();
            int rows = 0;
            while (q.Next()) {
                ++rows;
                TValues v;
                const TResult r = LoadRow(acc.Dm(), m, q.Value(0).toString(), v);
                QVERIFY2(r.Ok, qPrintable(m.Table + ": " + r.Message));
                // LoadRow fills exactly one value for each dialog field.
                QCOMPARE(v.size(), m.Fields.size());
            }
            QVERIFY2(rows > 0, qPrintable(m.Table));
        }
        QCOMPARE(CheckDelete(acc.Dm(), Member("Sp"), "SD001").Message, Member("Sp").InUseText);
        QCOMPARE(CheckDelete(acc.Dm(), Member("Custom"), "GY001").Message, Member("Custom").InUseText);
    }

    // Trailing zeros go, a double gives its short text, and null gives an empty text.
    void plainNumbers_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("int") << QVariant(1500) << "1500";
        QTest::newRow("numeric text") << QVariant("12.5000") << "12.5";
        QTest::newRow("double") << QVariant(0.1) << "0.1";
        QTest::newRow("four places") << QVariant("3.1416") << "3.1416";
        QTest::newRow("null") << QVariant() << "";
    }
    void plainNumbers() {
        QFETCH(QVariant, value);
        QFETCH(QString, text);
        QCOMPARE(PlainNumber(value), text);
    }
};

QTEST_GUILESS_MAIN(TestBaseInfo)
#include "tst_BaseInfo.moc"
