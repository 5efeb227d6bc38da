// Texts an attacker or a careless paste would type, through the paths that store, check, find
// and log in with them, on both engines and on a server whose standard_conforming_strings is
// off (where a backslash in a hand-quoted literal would escape the closing quote): stored and
// read back exactly, found exactly (LIKE takes '%', '_' and '\' literally), refused with the
// program's own message where the database cannot take them.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TSafetyWorkload.h"
#include "admin/TSysSettings.h"
#include "admin/TUsers.h"
#include "basedata/TBaseInfo.h"
#include "basedata/TClassTree.h"
#include "basedata/TPickLists.h"
#include "basedata/TPickers.h"
#include "bills/TBillSearch.h"
#include "datastore/Common.h"
#include "listing/TGridSource.h"
#include "datastore/TQuery.h"
#include "datastore/TSqlText.h"
#include "datastore/TGlobals.h"
#include "shell/TLogin.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTest>

using namespace TBaseInfo;

namespace {

// Stored as they are; each also names its decoy, a text a wrong pattern would find too.
struct THostile {
    const char *Tag;
    QString Text;
    QString Decoy;
};

QList<THostile> Kept() {
    return {
        {"quote", "O'Neil", "ONeil"},
        {"doubled quotes", "a''b", "a'b"},
        {"backslash quote", "x\\'y", "x'y"},
        {"trailing backslash", "end\\", "end"},
        {"backslash and percent", "\\%", "\\x"},
        {"percent", "100%", "1000"},
        {"underscore", "A_B", "AxB"},
        {"escape character", "!%", "!x"},
        {"emoji and extension B", QStringLiteral("😀𠀀𠮷"), QStringLiteral("😀𠮷")},
        {"widest name", QString(50, QChar(0x957F)), QString(49, QChar(0x957F))},
        {"statement", "x'); DROP TABLE ZlSpInfo; --", "x"},
    };
}

TValues Goods(const QString &code, const QString &name) {
    return {{"edtCode", code},       {"edtSN", ""},         {"edtName", name},     {"edtClass", "1)工具"},
            {"edtKg", "K"},           {"cbbColor", ""},      {"cbbPinPai", ""},     {"cbbState", QStringLiteral("启用")},
            {"edtDw", ""},           {"edtPrices", "1"},    {"edtOutPrice", "2"},  {"edtRemark", ""},
            {"edtHi", ""},           {"edtLow", ""}};
}

QStringList Codes(Tdm &dm, const TSqlText &where) {
    TQuery q(dm.ADOCon(), "SELECT SpCode FROM ZlSpInfo" + where + QStringLiteral(" ORDER BY SpCode"));
    q.Exec();
    QStringList out;
    while (q.Next())
        out << q.Text("SpCode");
    return out;
}

// The account set of the engine row; "pg-scs-off" is the server with the database's
// standard_conforming_strings off before the data module opens it.
struct TFixture {
    explicit TFixture(const QString &engine) : Acc(engine == "sqlite" ? "sqlite" : "pg") {
        if (!Acc.Ok() || engine != "pg-scs-off")
            return;
        TQuery::ExecText(Acc.Dm().ADOCon(),
                         QStringLiteral("ALTER DATABASE \"%1\" SET standard_conforming_strings = off").arg(Acc.DbName()));
        const TResult r = Acc.Dm().DataModuleCreate();
        Reopened = r.Ok;
    }
    bool Ok() const { return Acc.Ok() && Reopened; }
    TTestAccount Acc;
    bool Reopened = true;
};

} // namespace

class TestHostileTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() {
        TTestEngines::AddRows();
        if (TTestEngines::ServerAvailable())
            QTest::newRow("pg-scs-off") << QStringLiteral("pg-scs-off");
    }

    // The server's own default is off there; the program's connection pins it on, and Qt's
    // driver, which reads the setting when it connects, quotes bound values accordingly.
    void serverSettingsPinned() {
        QFETCH_GLOBAL(QString, engine);
        if (engine == "sqlite")
            QSKIP("server only");
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Acc.Error()));
        QCOMPARE(f.Acc.Scalar("SELECT current_setting('standard_conforming_strings')").toString(), QStringLiteral("on"));
        QCOMPARE(f.Acc.Scalar("SELECT pg_encoding_to_char(pg_char_to_encoding(current_setting('client_encoding')))").toString(), QStringLiteral("UTF8"));
        // Not a matter of quoting, but pinned the same way: reports group in memory.
        QCOMPARE(f.Acc.Scalar("SELECT current_setting('work_mem')").toString(), QString::fromLatin1(TDialect::ServerWorkMem));
        if (engine != "pg-scs-off")
            return;
        const QString conn = QStringLiteral("raw_scs");
        {
            QSqlDatabase db = TTestServer::Connection(conn, f.Acc.DbName());
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            QVERIFY(q.exec("SHOW standard_conforming_strings") && q.next());
            QCOMPARE(q.value(0).toString(), QStringLiteral("off")); // the trap is really set
        }
        QSqlDatabase::removeDatabase(conn);
    }

    void keptTexts() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Acc.Error()));
        Tdm &dm = f.Acc.Dm();
        const TMember &sp = Member("Sp");
        const QList<THostile> texts = Kept();
        QStringList names;
        // Every text is saved twice through the edit dialog's path: as a name (code N<i>) and
        // its decoy (code D<i>); the texts that fit a code are saved as codes too.
        for (int i = 0; i < texts.size(); ++i) {
            for (const auto &[code, name] : {std::pair{QStringLiteral("N%1").arg(i, 2, 10, QChar('0')), texts[i].Text},
                                             std::pair{QStringLiteral("D%1").arg(i, 2, 10, QChar('0')), texts[i].Decoy}}) {
                TValues v = Goods(code, name);
                const TOutcome checked = Validate(dm, sp, 0, v);
                QVERIFY2(checked.Result.Ok, qPrintable(texts[i].Tag + QStringLiteral(": ") + checked.Result.Message));
                const TOutcome saved = SaveNew(dm, sp, v);
                QVERIFY2(saved.Result.Ok, qPrintable(texts[i].Tag + QStringLiteral(": ") + saved.Result.Message));
                names << name;
            }
        }
        for (int i = 0; i < texts.size(); ++i) {
            const THostile &h = texts[i];
            const QString code = QStringLiteral("N%1").arg(i, 2, 10, QChar('0'));
            // Read back exactly.
            TQuery q(dm.ADOCon(), "SELECT SpName FROM ZlSpInfo WHERE SpCode=:c");
            q.Bind("c", code).Exec();
            QVERIFY(q.Next());
            QCOMPARE(q.Text("SpName"), h.Text);
            // The duplicate check and the exact search find the text and nothing else.
            QVERIFY2(dm.HaveValue("ZlSpInfo", "SpName", h.Text), h.Tag);
            QVERIFY2(!dm.HaveValue("ZlSpInfo", "SpName", h.Text + "~"), h.Tag);
            TSqlText where;
            QVERIFY(SearchCondition(sp, dm.Dialect(), "SpName", h.Text, true, where).Ok);
            QCOMPARE(Codes(dm, where), QStringList{code});
            // A contains search finds the names holding the text literally, never the decoy.
            QStringList expected;
            for (int j = 0; j < names.size(); ++j)
                if (names[j].contains(h.Text, Qt::CaseInsensitive))
                    expected << QStringLiteral("%1%2").arg(j % 2 ? "D" : "N").arg(j / 2, 2, 10, QChar('0'));
            expected.sort();
            QVERIFY(SearchCondition(sp, dm.Dialect(), "SpName", h.Text, false, where).Ok);
            QCOMPARE(Codes(dm, where), expected);
            QVERIFY2(!expected.contains(QStringLiteral("D%1").arg(i, 2, 10, QChar('0'))), h.Tag);
            // The goods picker's search.
            TPicker picker(dm, TPickerKind::Goods);
            QVERIFY(picker.Search(QStringLiteral("商品名称"), h.Text).Ok);
            QCOMPARE(picker.RowCount(), expected.size());
        }
    }

    // The register's search over a bill's texts, substring and exact.
    void registerSearch() {
        QFETCH_GLOBAL(QString, engine);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Acc.Error()));
        Tdm &dm = f.Acc.Dm();
        const QList<THostile> texts = Kept();
        for (int i = 0; i < texts.size(); ++i)
            for (int decoy = 0; decoy < 2; ++decoy)
                TQuery(dm.ADOCon(), "INSERT INTO CKJH (BillCode, dDate, TheUnit, IsSH) VALUES (:c, :d, :u, :s)")
                    .Bind("c", QStringLiteral("JH.20240305-%1").arg(i * 2 + decoy, 5, 10, QChar('0')))
                    .Bind("d", dm.Dialect().DateTimeValue(QDateTime(QDate(2024, 3, 5), QTime(9, 0))))
                    .Bind("u", decoy ? texts[i].Decoy : texts[i].Text)
                    .Bind("s", false)
                    .Exec();
        const TBillTypeInfo &type = *FindBillType("CKJH");
        for (int i = 0; i < texts.size(); ++i) {
            TSearchObj s;
            s.BeginDate = QDate(2024, 3, 1);
            s.EndDate = QDate(2024, 3, 31);
            s.FieldName = "TheUnit";
            s.FieldValue = texts[i].Text;
            const QString mine = QStringLiteral("JH.20240305-%1").arg(i * 2, 5, 10, QChar('0'));
            for (bool like : {false, true}) {
                s.Like = like;
                QVERIFY(TBillSearch::CheckSearch(type, s).Ok);
                TQuery q(dm.ADOCon(), TBillSearch::Statement(type, dm.Dialect(), s));
                q.Exec();
                QStringList found;
                while (q.Next())
                    found << q.Text("BillCode");
                QVERIFY2(found.contains(mine), texts[i].Tag);
                QVERIFY2(!found.contains(QStringLiteral("JH.20240305-%1").arg(i * 2 + 1, 5, 10, QChar('0'))),
                         texts[i].Tag);
                if (!like)
                    QCOMPARE(found, QStringList{mine});
            }
        }
    }

    // Texts the database cannot take: the program's own message naming the field, nothing stored,
    // no statement cut short.
    void refusedTexts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("saveMessage");
        QTest::addColumn<QString>("searchMessage");
        const QString nul = QStringLiteral("“商品名称”中含有不能保存的控制字符（NUL），请删除后再试。");
        QTest::newRow("NUL") << QStringLiteral("ab") + QChar(0) + QStringLiteral("' OR '1'='1") << nul << nul;
        QTest::newRow("one character too many")
            << QString(51, QChar(0x957F)) << QStringLiteral("“商品名称”最多只能输入 50 个字符，请缩短后再试。")
            << QString();
        QTest::newRow("far too long") << QString(5000, QLatin1Char('x'))
                                      << QStringLiteral("“商品名称”最多只能输入 50 个字符，请缩短后再试。")
                                      << QStringLiteral("“商品名称”最多只能输入 255 个字符，请缩短后再试。");
    }
    void refusedTexts() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, text);
        QFETCH(QString, saveMessage);
        QFETCH(QString, searchMessage);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Acc.Error()));
        Tdm &dm = f.Acc.Dm();
        const TMember &sp = Member("Sp");
        TValues v = Goods("R1", text);
        const TOutcome o = Validate(dm, sp, 0, v);
        QCOMPARE(o.Result.Message, saveMessage);
        QCOMPARE(o.Field, QStringLiteral("edtName"));
        TSqlText where;
        const TResult r = SearchCondition(sp, dm.Dialect(), "SpName", text, false, where);
        QCOMPARE(r.Message, searchMessage);
        if (r.Ok)
            QCOMPARE(Codes(dm, where), QStringList{});
        TPicker picker(dm, TPickerKind::Goods);
        QCOMPARE(picker.Search(QStringLiteral("商品名称"), text).Message, searchMessage);
        TSearchObj s = TBillSearch::CurrentMonth(QDate(2024, 3, 5));
        s.FieldName = "TheUnit";
        s.FieldValue = text;
        QCOMPARE(TBillSearch::CheckSearch(*FindBillType("CKJH"), s).Message,
                 QString(searchMessage).replace(QStringLiteral("商品名称"), QStringLiteral("往来单位名称")));
        // Whatever a path forgets, no statement runs with a NUL in it.
        if (text.contains(QChar(0))) {
            try {
                dm.HaveValue("ZlSpInfo", "SpName", text);
                QFAIL("a NUL value reached the database");
            } catch (const TDbError &e) {
                QCOMPARE(e.Text(), TSqlText::NulRefused);
            }
        }
        QCOMPARE(f.Acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo").toInt(), 0);
    }

    // The other save paths of typed texts: operators, the company, classes, the word lists.
    void otherSavePaths_data() {
        QTest::addColumn<QString>("text");
        QTest::newRow("NUL") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
        QTest::newRow("too long") << QString(300, QChar(0x957F));
    }
    void otherSavePaths() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, text);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Acc.Error()));
        Tdm &dm = f.Acc.Dm();
        TUserInput user{"u1", text, "", "", QStringLiteral("使用"), "", "q", "a"};
        TSysSettings::TCompany company;
        company.Name = text;
        const struct {
            const char *Path;
            TResult Result;
            QString Caption;
            QString Count;
        } paths[] = {
            {"operator", TUsers::Add(dm, user), QStringLiteral("用户名称"), "SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode='u1'"},
            {"company", TSysSettings::SaveCompany(dm, company), QStringLiteral("企业名称"),
             "SELECT COUNT(*) FROM ZlCompany WHERE CompanyName<>''"},
            {"class", TClassTree::AddSubLevel(dm, "ZlSpClass", 0, text), QStringLiteral("分类名称"),
             "SELECT COUNT(*) FROM ZlSpClass"},
            {"word list", TPickLists::Add(dm, 1, text), TPickLists::Find(1)->Noun, "SELECT COUNT(*) FROM ZlSpColor"},
        };
        for (const auto &p : paths) {
            QVERIFY2(!p.Result.Ok, p.Path);
            QVERIFY2(p.Result.Message.contains(p.Caption), qPrintable(p.Path + QStringLiteral(": ") + p.Result.Message));
            QVERIFY2(!TSafety::IsRawEngineText(p.Result.Message), qPrintable(p.Result.Message));
            QVERIFY2(f.Acc.Scalar(p.Count).toInt() == 0, p.Path);
        }
    }

    // Login with hostile codes and passwords.
    void login_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("password");
        QTest::newRow("quote") << "o'k" << "p'w";
        QTest::newRow("backslash") << "a\\" << "\\'--";
        QTest::newRow("wildcards") << "%_" << "%";
        QTest::newRow("emoji") << QStringLiteral("😀") << QStringLiteral("𠮷😀");
    }
    void login() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, password);
        TFixture f(engine);
        QVERIFY2(f.Ok(), qPrintable(f.Acc.Error()));
        Tdm &dm = f.Acc.Dm();
        TQuery(dm.ADOCon(), "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState) VALUES (:c, :n, :p, 1)")
            .Bind("c", code)
            .Bind("n", QStringLiteral("测试员"))
            .Bind("p", password)
            .Exec();
        TLogin login(dm);
        QVERIFY(login.Login(code, QStringLiteral("测试员"), password).Result.Ok);
        QCOMPARE(ActiveSession().sUserCode, code);
        QCOMPARE(login.Login(code, QStringLiteral("测试员"), password + "x").Result.Message, TLoginText::WrongPassword);
        QCOMPARE(login.Login(code + "x", QStringLiteral("测试员"), password).Result.Message, TLoginText::UnknownCode);
        QCOMPARE(login.Login(code + QChar(0), QStringLiteral("测试员"), password).Result.Message,
                 TLoginText::UnknownCode);
        QCOMPARE(login.Login("admin' --", QStringLiteral("超级管理员"), "").Result.Message, TLoginText::UnknownCode);
    }
};

QTEST_GUILESS_MAIN(TestHostileTexts)
#include "tst_HostileTexts.moc"
