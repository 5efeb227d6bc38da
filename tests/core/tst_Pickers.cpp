// The pickers (which rows each offers, its search, what a pick returns), the three word lists
// with their refusals, and the two bank account views, on both engines.
#include "TTestAccount.h"
#include "basedata/TClassTree.h"
#include "basedata/TPickLists.h"
#include "basedata/TPickers.h"
#include "listing/TGridSource.h"
#include "datastore/TQuery.h"
#include "money/TBankViews.h"

#include <QTest>

namespace {

// Finds the MainID of the class row with the given ClassName in the given class table, or -1 when
// no row matches. Only the name is bound; the table name goes into the SQL text as given.
int ClassId(TTestAccount &acc, const QString &table, const QString &name) {
    TQuery q(acc.Dm().ADOCon(),
             QStringLiteral("SELECT MainID FROM ") + table + QStringLiteral(" WHERE ClassName=:n"));
    q.Bind("n", name).Exec();
    return q.Next() ? q.Value(0).toInt() : -1;
}

// Turns a class name into the id text that ShowClass takes: the class and every class below it,
// read from the loaded tree. In classFilterTakesSubclasses, 五金工具 gives the DD and SD goods of its
// subclasses.
QString Ids(TTestAccount &acc, const QString &table, const QString &className) {
    return TClassTree::DescendantIds(TClassTree::Load(acc.Dm(), table), ClassId(acc, table, className));
}

// Every value of one column of the picker's rows, in order.
QStringList Column(const TPicker &p, const QString &field) {
    QStringList out;
    for (int i = 0; i < p.RowCount(); ++i)
        out << p.Source()->Value(i, field).toString().trimmed();
    // The list is sorted before it is returned, so the expected lists below hold whatever order
    // the engine gives the rows.
    out.sort();
    return out;
}

// Adds one goods row with an empty SpKg and ClassID 0. The state text decides whether pickers
// offer it: search adds Q2 as 停用 and expects it to be missing from every result.
void AddGoods(TTestAccount &acc, const QString &code, const QString &name, const QString &state) {
    TQuery(acc.Dm().ADOCon(),
           "INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpState, ClassID) VALUES (:c, :n, '', :s, 0)")
        .Bind("c", code)
        .Bind("n", name)
        .Bind("s", state)
        .Exec();
}

// One money bill header with what the bank views read.
void AddMoneyBill(TTestAccount &acc, const QString &table, const QString &code, const QDateTime &date,
                  bool audited, int bankId, const QString &money) {
    // Receipts and payments (SXSK, JHFK) keep their amount in GetedMoney; the other money bills
    // keep it in BillMoney.
    const QString moneyColumn =
        (table == QLatin1String("SXSK") || table == QLatin1String("JHFK")) ? "GetedMoney" : "BillMoney";
    // The date goes through the dialect so each engine gets its own date form. The bank name
    // becomes 银行N and the code 62N, so bank 1 reads as "1)银行1)621" in movementsOfThePeriod. The
    // money text must parse, because Parse's result is dereferenced.
    TQuery(acc.Dm().ADOCon(),
           QStringLiteral("INSERT INTO %1 (BillCode, dDate, IsSH, BankID, BankName, BankCode, %2) "
                          "VALUES (:c, :d, :sh, :b, :bn, :bc, :m)")
               .arg(table, moneyColumn))
        .Bind("c", code)
        .Bind("d", acc.Dm().Dialect().DateTimeValue(date))
        .Bind("sh", audited)
        .Bind("b", bankId)
        .Bind("bn", QStringLiteral("银行%1").arg(bankId))
        .Bind("bc", QStringLiteral("62%1").arg(bankId))
        .Bind("m", *TDecimal::Parse(money))
        .Exec();
}

// Inserts a bank account and returns its iID by looking the row up again by name. The name is put
// into the SQL text unescaped, so it must hold no quote and be unique among the accounts. A null
// QVariant for bankMoney stores no movement at all.
int AddBank(TTestAccount &acc, const QString &name, const QVariant &initMoney, const QVariant &bankMoney) {
    TQuery(acc.Dm().ADOCon(),
           "INSERT INTO ZlBank (BankName, BankCode, BankInitMoney, BankMoney) VALUES (:n, :c, :i, :m)")
        .Bind("n", name)
        .Bind("c", name + "-code")
        .Bind("i", initMoney)
        .Bind("m", bankMoney)
        .Exec();
    return acc.Scalar(QStringLiteral("SELECT iID FROM ZlBank WHERE BankName='%1'").arg(name)).toInt();
}

} // namespace

// Each slot below runs once for each engine row added by initTestCase_data and read through
// QFETCH_GLOBAL(engine). Every slot builds its own account, so no state passes from one test to
// the next.
class TestPickers : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // ---- Pickers ----

    void stoppedRowsAreNeverOffered() {
        QFETCH_GLOBAL(QString, engine);
        // With true the account holds the demo rows that the counts below rely on. pickRefusals
        // builds it without the flag and gets no rows.
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Stopping KH003 takes it out of every partner view below. The 简码 search on "KH00"
        // therefore returns 3 rows, without KH003.
        TQuery::ExecText(acc.Dm().ADOCon(), "UPDATE ZlCustom SET CusState='停用' WHERE CusCode='KH003'");

        TPicker goods(acc.Dm(), TPickerKind::Goods);
        QVERIFY(goods.Open());
        // Open already leaves the stopped goods out, not only the class view or the search.
        QCOMPARE(goods.RowCount(), 12); // thirteen goods, LB003 stopped
        QVERIFY(!Column(goods, "SpCode").contains("LB003"));
        // The class of the stopped goods: the others of that class, not it.
        QVERIFY(goods.ShowClass(Ids(acc, "ZlSpClass", QStringLiteral("劳保用品"))));
        QCOMPARE(Column(goods, "SpCode"), QStringList({"LB001", "LB002"}));
        // A search keeps the stopped filter as well. The expected zero relies on no goods in use
        // holding this name.
        QVERIFY(goods.Search(QStringLiteral("商品名称"), QStringLiteral("口罩")));
        QCOMPARE(goods.RowCount(), 0);

        TPicker partners(acc.Dm(), TPickerKind::Partner);
        QVERIFY(partners.Open());
        QCOMPARE(partners.RowCount(), 7);
        QVERIFY(partners.ShowClass(Ids(acc, "ZlCustomClass", QStringLiteral("零售客户"))));
        QCOMPARE(Column(partners, "CusCode"), QStringList({"KH004"}));
        QVERIFY(partners.Search(QStringLiteral("往来单位简码"), "KH00"));
        QCOMPARE(partners.RowCount(), 3);

        TPicker staff(acc.Dm(), TPickerKind::Employee);
        QVERIFY(staff.Open());
        // An employee who has left is treated like stopped goods. The search on 刘 further down
        // finds nobody.
        QCOMPARE(staff.RowCount(), 6); // 刘洋 has left
        QVERIFY(staff.ShowClass(Ids(acc, "ZlEmployeeClass", QStringLiteral("销售部"))));
        QCOMPARE(Column(staff, "EmpName"), QStringList({QStringLiteral("李娜")}));
        QVERIFY(staff.Search(QStringLiteral("姓名"), QStringLiteral("刘")));
        QCOMPARE(staff.RowCount(), 0);
    }

    void classFilterTakesSubclasses() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TPicker goods(acc.Dm(), TPickerKind::Goods);
        QVERIFY(goods.Open());
        // The class filter takes the class with every class below it, so the seven goods of its
        // subclasses appear.
        QVERIFY(goods.ShowClass(Ids(acc, "ZlSpClass", QStringLiteral("五金工具"))));
        QCOMPARE(Column(goods, "SpCode"),
                 QStringList({"DD001", "DD002", "DD003", "SD001", "SD002", "SD003", "SD004"}));
        // Back to the root: every goods in use again.
        QVERIFY(goods.ShowClass(QString()));
        QCOMPARE(goods.RowCount(), 12);
        // Typing filters and an emptied key box returns to the class that was selected.
        QVERIFY(goods.ShowClass(Ids(acc, "ZlSpClass", QStringLiteral("紧固件"))));
        // Filter searches across every class, not only 紧固件, so SD001 is found outside the selected
        // class.
        QVERIFY(goods.Filter(QStringLiteral("商品名称"), QStringLiteral("钳")));
        QCOMPARE(Column(goods, "SpCode"), QStringList({"SD001"})); // a search looks at every class
        // A key of blanks counts as empty and restores the selected class: 紧固件 holds 3 goods in
        // use.
        QVERIFY(goods.Filter(QStringLiteral("商品名称"), "  "));
        QCOMPARE(goods.RowCount(), 3);
    }

    void search_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("expected"); // result texts of the rows found
        // The kinds are stored as int because the data table holds plain values; search casts them
        // back with TPickerKind(kind).
        const int goods = int(TPickerKind::Goods), partner = int(TPickerKind::Partner),
                  staff = int(TPickerKind::Employee);
        QTest::newRow("goods by unit, contains") << goods << QStringLiteral("单位") << QStringLiteral("台")
                                                 << QStringList({"DD001", "DD002", "DD003"});
        // The key " M8 " is trimmed before it is compared.
        QTest::newRow("goods by model (规格), key trimmed")
            << goods << QStringLiteral("规格型号") << QStringLiteral(" M8 ") << QStringList({"JG001"});
        QTest::newRow("goods code, any case") << goods << QStringLiteral("商品编码") << "sd00"
                                              << QStringList({"SD001", "SD002", "SD003", "SD004"});
        QTest::newRow("quote in the key")
            << goods << QStringLiteral("商品名称") << QStringLiteral("O'Neil") << QStringList({"Q1"});
        // The key is used as data, so the quotes match no name, and the OR does not widen the
        // search.
        QTest::newRow("injection finds nothing")
            << goods << QStringLiteral("商品名称") << "x' OR '1'='1" << QStringList();
        // 全部, the entry chosen at opening: code, name, model and unit contain the key, the bar
        // code equals it.
        const QString all = TPickers::AllFieldsCaption;
        // The all-fields caption makes code, name, model and unit a contains match, but makes the
        // bar code an exact match.
        QTest::newRow("all: a code") << goods << all << "sd00" << QStringList({"SD001", "SD002", "SD003", "SD004"});
        QTest::newRow("all: a name, stopped goods missing") << goods << all << QStringLiteral("O'Neil")
                                                            << QStringList({"Q1"});
        QTest::newRow("all: the whole bar code") << goods << all << "6901234567892" << QStringList({"Q1"});
        // Nine leading digits of Q1's bar code find nothing, because the bar code must match in
        // full.
        QTest::newRow("all: part of a bar code finds nothing") << goods << all << "690123456" << QStringList();
        QTest::newRow("all: injection finds nothing") << goods << all << "x' OR '1'='1" << QStringList();
        QTest::newRow("all: partner code") << partner << all << "gy002"
                                           << QStringList({QStringLiteral("GY002)永康市恒力电动工具厂")});
        QTest::newRow("all: partner name") << partner << all << QStringLiteral("恒力")
                                           << QStringList({QStringLiteral("GY002)永康市恒力电动工具厂")});
        QTest::newRow("all: staff code") << staff << all << "YG004" << QStringList({QStringLiteral("王建国")});
        QTest::newRow("partner by contact") << partner << QStringLiteral("联系人") << QStringLiteral("林")
                                            << QStringList({QStringLiteral("GY003)温州固特标准件有限公司")});
        QTest::newRow("partner by fax") << partner << QStringLiteral("传真") << "0579"
                                        << QStringList({QStringLiteral("GY002)永康市恒力电动工具厂")});
        QTest::newRow("staff by phone")
            << staff << QStringLiteral("电话") << "760077" << QStringList({QStringLiteral("周敏")});
        // The expected list holds only staff still in service; the one who has left is missing
        // even though the sex matches.
        QTest::newRow("staff by sex, the one who left missing")
            << staff << QStringLiteral("性别") << QStringLiteral("男")
            << QStringList({QStringLiteral("张伟"), QStringLiteral("王建国"), QStringLiteral("陈刚")});
    }
    void search() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QStringList, expected);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The two O'Neil goods share a name prefix and differ in state, so the name rows test the
        // stopped filter and the quote handling together.
        AddGoods(acc, "Q1", QStringLiteral("O'Neil's 扳手"), QStringLiteral("启用"));
        AddGoods(acc, "Q2", QStringLiteral("O'Neil 旧款"), QStringLiteral("停用"));
        TQuery::ExecText(acc.Dm().ADOCon(), "UPDATE ZlSpInfo SET SpSN='6901234567892' WHERE SpCode='Q1'");
        TPicker p(acc.Dm(), TPickerKind(kind));
        QVERIFY(p.Open());
        // The search must succeed even when it finds no row; the injection rows expect an empty
        // list with an ok result.
        const TResult r = p.Search(field, key);
        QVERIFY2(r, qPrintable(r.Message));
        QStringList found;
        // Each row found is turned into its pick text through Choose, the same text a user's pick
        // would return.
        for (int i = 0; i < p.RowCount(); ++i) {
            QString text;
            QVERIFY(p.Choose(i, text));
            found << text;
        }
        // Both lists are sorted, since the rows may come back in any order.
        found.sort();
        expected.sort();
        QCOMPARE(found, expected);
    }

    void searchRefusals_data() {
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("message");
        // An empty field and a field of another picker kind (联系人 belongs to partners) get the same
        // refusal.
        QTest::newRow("no field") << QString() << "SD" << QStringLiteral("请选择一个查询字段。");
        QTest::newRow("not a field of this picker")
            << QStringLiteral("联系人") << "SD" << QStringLiteral("请选择一个查询字段。");
        QTest::newRow("blank key") << QStringLiteral("商品编码") << "   "
                                   << QStringLiteral("请输入查询关键字。");
    }
    void searchRefusals() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, field);
        QFETCH(QString, key);
        QFETCH(QString, message);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TPicker p(acc.Dm(), TPickerKind::Goods);
        // ShowClass is called without an earlier Open, and the test then expects the three goods
        // of 紧固件.
        QVERIFY(p.ShowClass(Ids(acc, "ZlSpClass", QStringLiteral("紧固件"))));
        const TResult r = p.Search(field, key);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // A refused search leaves the rows unchanged: still the 3 goods of 紧固件.
        QCOMPARE(p.RowCount(), 3); // the list stays as it was
    }

    void pickResults_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("field"); // the column that finds the one row
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("result");
        QTest::newRow("goods: the code, trimmed")
            << int(TPickerKind::Goods) << "SpName" << QStringLiteral("钢卷尺") << "SD004";
        QTest::newRow("partner: code)name")
            << int(TPickerKind::Partner) << "CusName" << QStringLiteral("永康市恒力电动工具厂")
            << QStringLiteral("GY002)永康市恒力电动工具厂");
        QTest::newRow("employee: the name") << int(TPickerKind::Employee) << "EmpCode"
                                            << "YG004" << QStringLiteral("王建国");
        // The fee picker is matched by its caption column. The value keeps the blanks it is stored
        // with, while the pick result comes back trimmed.
        QTest::newRow("fee: the name, trimmed") << int(TPickerKind::Fee) << QStringLiteral("费用项目名称")
                                                << QStringLiteral("  运输费 ") << QStringLiteral("运输费");
    }
    void pickResults() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, field);
        QFETCH(QString, value);
        QFETCH(QString, result);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Stored with blanks around them, as old data may hold them.
        TQuery::ExecText(acc.Dm().ADOCon(), "UPDATE ZlSpInfo SET SpCode=' SD004 ' WHERE SpCode='SD004'");
        TQuery::ExecText(acc.Dm().ADOCon(),
                         "UPDATE ZlFeeClass SET FeeName='  运输费 ' WHERE FeeName='运输费'");
        TPicker p(acc.Dm(), TPickerKind(kind));
        QVERIFY(p.Open());
        int row = -1;
        // The loop compares untrimmed values; when several rows match, the last one wins, and row
        // stays -1 when none does.
        for (int i = 0; i < p.RowCount(); ++i)
            if (p.Source()->Value(i, field).toString() == value)
                row = i;
        QVERIFY(row >= 0);
        // The text starts non-empty so the compare shows that Choose wrote the result.
        QString text = "stale";
        QVERIFY(p.Choose(row, text));
        QCOMPARE(text, result);
    }

    void pickRefusals_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("goods") << int(TPickerKind::Goods) << QStringLiteral("没有商品信息。");
        QTest::newRow("partner") << int(TPickerKind::Partner) << QStringLiteral("没有往来单位信息。");
        QTest::newRow("employee") << int(TPickerKind::Employee) << QStringLiteral("没有经手人信息。");
        QTest::newRow("fee") << int(TPickerKind::Fee)
                             << QStringLiteral("当前没有费用项目，请在基础资料中新增。");
    }
    void pickRefusals() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, message);
        // An account without demo rows: every picker opens with no rows, and Choose(0) has nothing
        // to pick.
        TTestAccount acc(engine); // no rows at all
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TPicker p(acc.Dm(), TPickerKind(kind));
        QVERIFY(p.Open());
        QString text = "stale";
        const TResult r = p.Choose(0, text);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, message);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // A refused pick clears the text instead of leaving "stale" in it.
        QVERIFY(text.isEmpty());
    }

    void feeRowWithBlankNameIsRefused() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // A fee name made only of blanks is refused at pick time with its own message, and the
        // text stays empty.
        TQuery::ExecText(acc.Dm().ADOCon(), "INSERT INTO ZlFeeClass (FeeName) VALUES ('   ')");
        TPicker p(acc.Dm(), TPickerKind::Fee);
        QVERIFY(p.Open());
        QString text;
        const TResult r = p.Choose(0, text);
        QCOMPARE(r.Message, QStringLiteral("费用项目名称非法。"));
        QVERIFY(text.isEmpty());
    }

    void openFailureCarriesItsText() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery::ExecText(acc.Dm().ADOCon(), "DROP TABLE ZlFeeClass");
        TQuery::ExecText(acc.Dm().ADOCon(), "DROP TABLE ZlSpInfo");
        TPicker fee(acc.Dm(), TPickerKind::Fee);
        TResult r = fee.Open();
        QVERIFY(!r.Ok);
        // The fixed prefix is 9 characters long, so a size above 9 shows that the engine's own
        // error text follows it.
        QVERIFY2(r.Message.startsWith(QStringLiteral("获取费用项目失败。")) && r.Message.size() > 9,
                 qPrintable(r.Message));
        QCOMPARE(r.Kind, TMsgKind::Error);
        TPicker goods(acc.Dm(), TPickerKind::Goods);
        r = goods.Open();
        // The goods picker reports a failed open with a connect message and is left with no rows.
        QVERIFY(r.Message.startsWith(QStringLiteral("连接数据源失败，请重试。")));
        QCOMPARE(goods.RowCount(), 0);
    }

    // ---- Word lists ----

    void wordLists_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("column");
        // A word the demo list already holds; renaming it later shows that goods rows keep the old
        // word.
        QTest::addColumn<QString>("existing"); // a word of the demo list
        QTest::addColumn<QString>("noun");
        QTest::newRow("colours") << 1 << "ZlSpColor"
                                 << "SpColor" << QStringLiteral("红色") << QStringLiteral("商品颜色");
        QTest::newRow("brands") << 2 << "ZlSpPinPai"
                                << "SpPinPai" << QStringLiteral("精工") << QStringLiteral("商品品牌");
        QTest::newRow("models") << 3 << "ZlSpKg"
                                        << "SpKg" << QStringLiteral("8寸") << QStringLiteral("商品规格");
    }
    void wordLists() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(int, kind);
        QFETCH(QString, table);
        QFETCH(QString, column);
        QFETCH(QString, existing);
        QFETCH(QString, noun);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const TPickLists::TListDef *def = TPickLists::Find(kind);
        QVERIFY(def);
        QCOMPARE(def->Table, table);
        // The list query shows the word column under the caption 名称 and reads the kind's own
        // table.
        QCOMPARE(TPickLists::ListSql(*def), QStringLiteral("SELECT %1 AS 名称 FROM %2").arg(column, table));
        // Counts stored rows that equal the word exactly, or gives -1 when the query returns no
        // row.
        auto count = [&](const QString &word) {
            TQuery q(acc.Dm().ADOCon(),
                     QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2=:w").arg(table, column));
            q.Bind("w", word).Exec();
            return q.Next() ? q.Value(0).toInt() : -1;
        };
        const int before = TPickLists::Words(acc.Dm(), kind).size();
        QVERIFY(before > 0);
        // The goods count before any change. The word is put into the SQL text unescaped, which
        // holds only because the demo words contain no quote.
        const QString goodsBefore =
            acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo WHERE " + column + "='" + existing + "'").toString();

        // Add: trimmed; blank does nothing; a quote is data; a duplicate (any case) and an
        // over-long word are refused with nothing written.
        QVERIFY(TPickLists::Add(acc.Dm(), kind, QStringLiteral("  O'Neil 新 ")));
        QCOMPARE(count(QStringLiteral("O'Neil 新")), 1);
        // A blank word returns success but writes nothing, so the count grows by only one.
        QVERIFY(TPickLists::Add(acc.Dm(), kind, "   "));
        QCOMPARE(TPickLists::Words(acc.Dm(), kind).size(), before + 1);
        TResult r = TPickLists::Add(acc.Dm(), kind, " " + existing);
        QCOMPARE(r.Message, QStringLiteral("系统已存在相同的%1，请重新录入。").arg(noun));
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // The lower-case spelling clashes with "O'Neil 新", so the duplicate check ignores case.
        r = TPickLists::Add(acc.Dm(), kind, QStringLiteral("o'neil 新"));
        QVERIFY(!r.Ok);
        // The limit counts characters: 51 are refused and 50 accepted, which brings the list to
        // before + 2.
        r = TPickLists::Add(acc.Dm(), kind, QString(51, QChar(0x7EA2)));
        QCOMPARE(r.Message, QStringLiteral("%1不能超过50个字符。").arg(noun));
        QVERIFY(TPickLists::Add(acc.Dm(), kind, QString(50, QChar(0x7EA2))));
        QCOMPARE(TPickLists::Words(acc.Dm(), kind).size(), before + 2);

        // Change: to another word's name refused; to its own name in other letters allowed.
        r = TPickLists::Change(acc.Dm(), kind, QStringLiteral("O'Neil 新"), existing);
        QCOMPARE(r.Message, QStringLiteral("系统已存在相同的%1，请重新录入。").arg(noun));
        // A change to the word's own name in other letters is no clash, because the check skips
        // the row being changed.
        QVERIFY(TPickLists::Change(acc.Dm(), kind, QStringLiteral("O'Neil 新"), QStringLiteral("O'NEIL 新")));
        // The doubled quote in the LIKE pattern stands for one quote in the stored word.
        QCOMPARE(acc.Scalar(QStringLiteral("SELECT %1 FROM %2 WHERE %1 LIKE 'O''NEIL%'").arg(column, table))
                     .toString(),
                 QStringLiteral("O'NEIL 新"));
        QVERIFY(TPickLists::Change(acc.Dm(), kind, existing, QStringLiteral(" 改名 ")));
        QCOMPARE(count(existing), 0);
        QCOMPARE(count(QStringLiteral("改名")), 1);
        // Goods rows keep the word they hold.
        QCOMPARE(
            acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo WHERE " + column + "='" + existing + "'").toString(),
            goodsBefore);

        // Delete takes one row, even where old data holds the word twice.
        TQuery(acc.Dm().ADOCon(), QStringLiteral("INSERT INTO %1 (%2) VALUES (:w)").arg(table, column))
            .Bind("w", QStringLiteral("改名"))
            .Exec();
        QVERIFY(TPickLists::Delete(acc.Dm(), kind, QStringLiteral("改名")));
        QCOMPARE(count(QStringLiteral("改名")), 1);
        QVERIFY(TPickLists::Delete(acc.Dm(), kind, QStringLiteral("改名")));
        QCOMPARE(count(QStringLiteral("改名")), 0);

        // CheckCurrent only looks at whether a row is current: false warns that there is no
        // record, and true passes.
        r = TPickLists::CheckCurrent(kind, false);
        QCOMPARE(r.Message, QStringLiteral("当前没有%1记录。").arg(noun));
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QVERIFY(TPickLists::CheckCurrent(kind, true));
    }

    void wordListDatabaseErrorCarriesItsText() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery::ExecText(acc.Dm().ADOCon(), "DROP TABLE ZlSpKg");
        // The missing ZlSpKg table comes back as an error result with the engine's text, not as a
        // warning.
        const TResult r = TPickLists::Add(acc.Dm(), TPickLists::Specs, QStringLiteral("M6"));
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QVERIFY(!r.Message.isEmpty());
        // Only kinds that have a list definition are found. Kind 4 has none, and Add with kind 0
        // fails.
        QVERIFY(!TPickLists::Find(4));
        QVERIFY(!TPickLists::Add(acc.Dm(), 0, QStringLiteral("x")));
    }

    // ---- Bank views ----

    void balanceIsExact() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine, true);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The balance is the opening money plus the movement, worked out exactly. A null movement
        // counts as zero (1000 + nothing = 1000), 0.2 + 0.1 gives exactly 0.3, and 100.0001 −
        // 250.5 gives −150.4999.
        const int fresh =
            AddBank(acc, QStringLiteral("新账户"), QStringLiteral("1000"), QVariant()); // never moved
        const int tenths = AddBank(acc, QStringLiteral("零头"), QStringLiteral("0.2"), QStringLiteral("0.1"));
        const int minus =
            AddBank(acc, QStringLiteral("透支"), QStringLiteral("100.0001"), QStringLiteral("-250.5"));
        // The page's statement: every account by id with its balance, the never-moved one included.
        struct TRow {
            QString Name;
            TDecimal Movement;
            TDecimal Balance;
        };
        QHash<int, TRow> rows;
        int firstId = -1;
        TQuery q(acc.Dm().ADOCon(), TBankViews::BalanceSql());
        q.Exec();
        // Rows are kept by iID. The smallest iID is the demo account, and the three added accounts
        // make four rows in all.
        while (q.Next()) {
            const int id = q.Value("iID").toInt();
            rows.insert(id, {q.Text("BankName").trimmed(), q.Dec("BankMoney"), q.Dec("BMoney")});
            if (firstId < 0 || id < firstId)
                firstId = id;
        }
        QCOMPARE(rows.size(), 4);
        QCOMPARE(rows[firstId].Name, QStringLiteral("中国工商银行苏州分行"));
        QCOMPARE(rows[firstId].Balance, TDecimal::FromInt(50000));
        QCOMPARE(rows[fresh].Movement, TDecimal());
        QCOMPARE(rows[fresh].Balance, TDecimal::FromInt(1000));
        QCOMPARE(rows[tenths].Balance, *TDecimal::Parse("0.3"));
        QCOMPARE(rows[minus].Balance, *TDecimal::Parse("-150.4999"));
        // An account text is built as id)name)code, the same form that AccountCondition reads
        // back.
        QCOMPARE(TBankViews::AccountTexts(acc.Dm()).first(),
                 QStringLiteral("%1)中国工商银行苏州分行)1102020109001234567").arg(firstId));
    }

    void movementsOfThePeriod() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QDate first(2024, 2, 1);
        // The period runs over the whole month of the given date: February 2024 ends on the 29th,
        // and the 17th belongs to the period starting on the 1st.
        const QDate last = TBankViews::PeriodLast(first);
        QCOMPARE(last, QDate(2024, 2, 29));
        QCOMPARE(TBankViews::PeriodFirst(QDate(2024, 2, 17)), first);
        auto at = [](int month, int day, int h, int m, int s) {
            return QDateTime(QDate(2024, month, day), QTime(h, m, s));
        };
        AddMoneyBill(acc, "SRDJ", "SR.1", at(2, 3, 9, 0, 0), true, 1, "500");
        AddMoneyBill(acc, "ZCDJ", "ZC.1", at(2, 5, 10, 0, 0), true, 1, "200");
        // A bill at 23:59:59 on the last day falls inside the period, and so does FK.1 at midnight
        // on the first day. The draft, the March bill and the January bill fall outside.
        AddMoneyBill(acc, "SXSK", "SK.1", at(2, 29, 23, 59, 59), true, 2, "300.05"); // the last day, late
        AddMoneyBill(acc, "JHFK", "FK.1", at(2, 1, 0, 0, 0), true, 2, "0.05");
        AddMoneyBill(acc, "SRDJ", "SR.2", at(2, 4, 9, 0, 0), false, 1, "999");  // a draft
        AddMoneyBill(acc, "SRDJ", "SR.3", at(3, 1, 0, 0, 0), true, 1, "777");   // the next month
        AddMoneyBill(acc, "ZCDJ", "ZC.2", at(1, 31, 23, 59, 59), true, 1, "5"); // the month before

        auto check = [&](const QString &account, const QStringList &codes, const QStringList &kinds,
                         const QStringList &amounts, const QString &total) {
            const QList<TBankViews::TMovementRow> rows =
                TBankViews::Movements(acc.Dm(), first, last, account);
            QStringList c, k, a;
            TDecimal sum;
            for (const TBankViews::TMovementRow &r : rows) {
                c << r.BillCode;
                k << r.Kind;
                // Expenses and payments come out negative. The rows are ordered by date, FK.1
                // first.
                a << r.Money.ToString(2);
                sum += r.Money;
            }
            QCOMPARE(c, codes);
            QCOMPARE(k, kinds);
            QCOMPARE(a, amounts);
            QCOMPARE(sum, *TDecimal::Parse(total));
        };
        // Sum of all accounts: −0.05 + 500 − 200 + 300.05 = 600.
        check(QString(), {"FK.1", "SR.1", "ZC.1", "SK.1"},
              {QStringLiteral("采购支出"), QStringLiteral("日常收入"), QStringLiteral("日常支出"),
               QStringLiteral("销售收入")},
              {"-0.05", "500.00", "-200.00", "300.05"}, "600");
        // Only BankID 1 is taken: 500 − 200 = 300.
        check(QStringLiteral("1)银行1)621"), {"SR.1", "ZC.1"},
              {QStringLiteral("日常收入"), QStringLiteral("日常支出")}, {"500.00", "-200.00"}, "300");
        // A text with no ")" matches no account, so there are no rows and the sum is zero.
        check(QStringLiteral("没有括号"), {}, {}, {}, "0");

        QCOMPARE(TBankViews::AccountCondition("  "), QString());
        // The id is the text before the first ")". A blank text gives no condition, and a
        // non-numeric id gives −1, which matches no account.
        QCOMPARE(TBankViews::AccountCondition(QStringLiteral("12)工行)62")),
                 QStringLiteral(" WHERE 帐户编号=12"));
        QCOMPARE(TBankViews::AccountCondition(QStringLiteral("x)工行)62")),
                 QStringLiteral(" WHERE 帐户编号=-1"));

        // The page reads through its row source: the same rows, the same exact sum.
        TGridSource src(acc.Dm().ADOCon(), TBankViews::MovementSql(acc.Dm().Dialect(), first, last));
        // Bank 2 holds SK.1 and FK.1, so there are 2 rows and 300.05 − 0.05 = 300, summed exactly
        // through the row source.
        src.SetWhere(TBankViews::AccountCondition(QStringLiteral("2)银行2)622")));
        src.Open();
        QCOMPARE(src.RowCount(), 2);
        QCOMPARE(src.Sums({QStringLiteral("收支金额")}).value(0), *TDecimal::Parse("300"));
    }
};

QTEST_GUILESS_MAIN(TestPickers)
#include "tst_Pickers.moc"
