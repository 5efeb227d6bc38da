// Login, password recovery and the change of the recovery question on both engines: the checks
// in their order and texts, exact passwords and answers, and what a success leaves behind.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TMessages.h"
#include "datastore/TClock.h"
#include "datastore/TPasswordHash.h"
#include "datastore/TQuery.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TLogin.h"

#include <QDir>
#include <QRegularExpression>
#include <QTest>

// QTest::addColumn and QFETCH can only carry a type that Qt's meta-type system knows, and the
// focus columns below hold TLoginField values.
Q_DECLARE_METATYPE(TLoginField)
Q_DECLARE_METATYPE(TMsgKind)

namespace {
// This question is stored for u1 and is the one the recovery and question-change rows must type.
// The rows' variants of it show that a match is exact once blanks are trimmed.
const QString Birthday = QStringLiteral("我的生日是多少");

// Writes the operator row with SQL, so a fixture can hold states such as 2 that the login rules
// must still handle. The password is always stored as TPasswordHash::Make of the plain text. The
// answer is hashed only when one is given, so operators without a question keep an empty UserDaan,
// which the question-change test counts on.
void AddOperator(TTestAccount &acc, const QString &code, const QString &name, const QString &password,
                 int state, const QString &question = QString(), const QString &answer = QString()) {
    // Bound parameters keep names with blanks, such as u4's " 张三 ", exactly as given, so trimming
    // can only come from the login code.
    TQuery(acc.Dm().ADOCon(),
           "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
           "VALUES (:c, :n, :p, :s, :q, :a)")
        .Bind("c", code)
        .Bind("n", name)
        .Bind("p", TPasswordHash::Make(password))
        .Bind("s", state)
        .Bind("q", question)
        .Bind("a", answer.isEmpty() ? answer : TPasswordHash::Make(answer))
        .Exec();
}

// admin (empty password), u1 张三 "Secret" with a question, u2 李四 stopped, u3 in an unknown state.
void AddStaff(TTestAccount &acc) {
    // u1 is the only operator with a question and answer, so it serves every recovery and
    // question-change row.
    AddOperator(acc, "u1", QStringLiteral("张三"), "Secret", 1, Birthday, "Mayday");
    // State 0 is a stopped operator: the refusals expect Stopped whatever password is typed.
    AddOperator(acc, "u2", QStringLiteral("李四"), "pw", 0);
    // State 2 is neither active nor stopped, and login treats it as a wrong password rather than
    // as stopped.
    AddOperator(acc, "u3", QStringLiteral("王五"), "pw", 2);
}

QString LastLoginUser(const TTestAccount &acc) {
    return TIniFile(acc.AppPath() + "SysSet.ini").ReadString("SysSet", "LastLoginUser", "<none>");
}
} // namespace

// Each slot that reads QFETCH_GLOBAL runs once per engine row. startValues and operatorText build
// their own Tdm on the temp directory and use no database.
class TestLogin : public QObject {
    Q_OBJECT
private slots:
    // TTestEngines::AddRows supplies the global "engine" column that every database-backed slot
    // fetches.
    void initTestCase_data() { TTestEngines::AddRows(); }

    // The rows set out the order of the checks. Code emptiness comes first, then name emptiness,
    // then the code lookup, then the stopped state, and only then the password.
    void refusals_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("message");
        QTest::addColumn<TLoginField>("focus");
        const QString admin = QStringLiteral("超级管理员");
        const QString zs = QStringLiteral("张三");
        // A code of blanks counts as empty, so the code is trimmed before the check.
        QTest::newRow("empty code") << "  " << admin << "" << TLoginText::NoCode << TLoginField::Code;
        // The code is unknown, yet the message is NoName, which shows that the name is checked
        // before the code is looked up.
        QTest::newRow("empty name before unknown code") << "nobody"
                                                        << " "
                                                        << "" << TLoginText::NoName << TLoginField::Name;
        QTest::newRow("unknown code")
            << "nobody" << admin << "" << TLoginText::UnknownCode << TLoginField::Code;
        // A stopped operator is refused as stopped even with a wrong password, so the state check
        // runs before the password check.
        QTest::newRow("stopped, wrong password")
            << "u2" << QStringLiteral("李四") << "wrong" << TLoginText::Stopped << TLoginField::None;
        QTest::newRow("stopped, right password")
            << "u2" << QStringLiteral("李四") << "pw" << TLoginText::Stopped << TLoginField::None;
        // An unknown state such as 2 is refused as a wrong password, with focus on the password
        // field, even though the password "pw" is right.
        QTest::newRow("state neither 0 nor 1")
            << "u3" << QStringLiteral("王五") << "pw" << TLoginText::WrongPassword << TLoginField::Password;
        QTest::newRow("wrong password")
            << "u1" << zs << "Secret1" << TLoginText::WrongPassword << TLoginField::Password;
        // Passwords are compared case-sensitively: "secret" and "SECRET" both fail against
        // "Secret".
        QTest::newRow("lower case") << "u1" << zs << "secret" << TLoginText::WrongPassword
                                    << TLoginField::Password;
        QTest::newRow("upper case") << "u1" << zs << "SECRET" << TLoginText::WrongPassword
                                    << TLoginField::Password;
        // An empty edit against a set password is a wrong password, not a missing one.
        QTest::newRow("empty edit, password set")
            << "u1" << zs << "" << TLoginText::WrongPassword << TLoginField::Password;
        // admin's stored password is empty, and typing anything at all is refused.
        QTest::newRow("typed for an empty password")
            << "admin" << admin << "x" << TLoginText::WrongPassword << TLoginField::Password;
    }
    // Every refusal is a warning with the caption "提示" and the field to focus. It must leave the
    // session with no user and the remembered last login untouched.
    void refusals() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, message);
        QFETCH(TLoginField, focus);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddStaff(acc);
        // The ini value is read before the attempt, so the comparison afterwards proves a refusal
        // writes nothing to SysSet.ini.
        const QString lastBefore = LastLoginUser(acc);

        const TLoginReply r = TLogin(acc.Dm()).Login(code, name, password);
        QVERIFY(!r.Result.Ok);
        QCOMPARE(r.Result.Message, message);
        QCOMPARE(r.Result.Kind, TMsgKind::Warning);
        QCOMPARE(r.Caption, QStringLiteral("提示"));
        QCOMPARE(r.Focus, focus);
        QVERIFY(ActiveSession().sUserCode.isEmpty() && ActiveSession().sUserName.isEmpty());
        QCOMPARE(LastLoginUser(acc), lastBefore);
    }

    // Code, name and password are all trimmed before use: " Secret  " becomes "Secret". The code
    // matches in any case, and the session always takes the stored code and name.
    void success_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("userCode");
        QTest::addColumn<QString>("userName");
        QTest::addColumn<QString>("userPwd");
        QTest::newRow("empty stored password") << "admin" << QStringLiteral("超级管理员") << ""
                                               << "admin" << QStringLiteral("超级管理员") << "";
        QTest::newRow("blanks around") << "  u1 " << QStringLiteral(" 张三 ") << " Secret  "
                                       << "u1" << QStringLiteral("张三") << "Secret";
        // The stored code and name are the operator's, whatever the dialog still shows.
        QTest::newRow("code in other case, stale name") << "U1" << QStringLiteral("超级管理员") << "Secret"
                                                        << "u1" << QStringLiteral("张三") << "Secret";
    }
    void success() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, userCode);
        QFETCH(QString, userName);
        QFETCH(QString, userPwd);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddStaff(acc);
        // A known value is seeded first, so the test sees the success overwrite it with the stored
        // code rather than merely finding it there.
        TIniFile(acc.AppPath() + "SysSet.ini").WriteString("SysSet", "LastLoginUser", "someone");

        const TLoginReply r = TLogin(acc.Dm()).Login(code, name, password);
        QVERIFY2(r.Result.Ok, qPrintable(r.Result.Message));
        QVERIFY(r.Result.Message.isEmpty());
        QCOMPARE(ActiveSession().sUserCode, userCode);
        QCOMPARE(ActiveSession().sUserName, userName);
        // The session keeps the trimmed typed password, so " Secret  " is held as "Secret".
        QCOMPARE(ActiveSession().sUserPwd, userPwd);
        // The remembered user is the stored code, "u1" even when "U1" was typed.
        QCOMPARE(LastLoginUser(acc), userCode);
    }

    void lookups() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddStaff(acc);
        // This operator has the same name as u1, stored with blanks, and must still be listed
        // separately under its own code.
        AddOperator(acc, "u4", QStringLiteral(" 张三 "), "", 1); // same name, stored with blanks
        TLogin login(acc.Dm());

        // A code typed with blanks or in another case is found; the stored code replaces it.
        for (const QString &typed : {QStringLiteral("  u1 "), QStringLiteral("U1")}) {
            // FindByCode returns an empty result when there is no match, and the code after the
            // lookup is the stored one, not the typed text.
            const auto op = login.FindByCode(typed);
            QVERIFY2(op, qPrintable(typed));
            QCOMPARE(op->Code, QStringLiteral("u1"));
            QCOMPARE(op->Name, QStringLiteral("张三"));
        }
        QVERIFY(!login.FindByCode("nobody"));
        // An empty code finds no operator rather than matching any row.
        QVERIFY(!login.FindByCode(""));

        // Every operator with its own code, names trimmed: the two 张三 stay apart. The first
        // dialog shows the list the start-up read with the company; a later one reads it again.
        acc.Dm().StartupSettingsRead();
        // The list is turned into sorted "code)name" strings, so the comparisons do not depend on
        // the order Operators returns.
        const auto operators = [&] {
            QStringList seen;
            for (const TLoginOperator &op : login.Operators())
                seen << op.Code + ")" + op.Name;
            seen.sort();
            return seen;
        };
        const QStringList all = {QStringLiteral("admin)超级管理员"), QStringLiteral("u1)张三"),
                                 QStringLiteral("u2)李四"), QStringLiteral("u3)王五"),
                                 QStringLiteral("u4)张三")};
        // This first call after the start-up read gives that read's list, which holds all five
        // operators.
        QCOMPARE(operators(), all);
        AddOperator(acc, "u5", QStringLiteral("赵六"), "", 1);
        // u5 was added after the start-up read, yet it appears, so this second call read the table
        // again.
        QCOMPARE(operators(), all + QStringList{QStringLiteral("u5)赵六")});

        // The start-up's list served the login of the start only: a dialog after it reads afresh.
        acc.Dm().StartupSettingsRead();
        // After a login, the start-up list is no longer used, so the operator added next shows up
        // in the following call.
        QVERIFY(login.Login("admin", QStringLiteral("超级管理员"), "").Result.Ok);
        AddOperator(acc, "u6", QStringLiteral("孙七"), "", 1);
        QVERIFY(operators().contains(QStringLiteral("u6)孙七")));
    }

    // With iIfLogin 0, the dialog starts on "admin" with the names filled in. With 1, it starts on
    // the remembered user, even an empty one, and leaves the names unfilled.
    void startValues_data() {
        QTest::addColumn<int>("ifLogin");
        QTest::addColumn<QString>("last");
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("fillNames");
        QTest::newRow("not remembered") << 0 << "u1"
                                        << "admin" << true;
        QTest::newRow("remembered") << 1 << "u1"
                                    << "u1" << false;
        QTest::newRow("remembered, empty") << 1 << ""
                                           << "" << false;
    }
    // ResetGlobals and ResetSession clear what earlier slots' logins left behind, since
    // StartValues reads only the session fields set here.
    void startValues() {
        QFETCH(int, ifLogin);
        QFETCH(QString, last);
        QFETCH(QString, code);
        QFETCH(bool, fillNames);
        ResetGlobals();
        ResetSession();
        Tdm dm(QDir::tempPath());
        dm.Session().iIfLogin = ifLogin;
        dm.Session().sLastLoginUser = last;
        const TLoginStart s = TLogin(dm).StartValues();
        QCOMPARE(s.Code, code);
        QCOMPARE(s.FillNames, fillNames);
    }

    // Recovery checks code, question and answer presence in that order, each with its own focus.
    // An unknown code, a wrong question, a wrong answer and an answer in another case all share
    // one FindFailed message, so the reply does not show which part was wrong.
    void findPassword_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("answer");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<TLoginField>("focus");
        QTest::addColumn<QString>("new2"); // the second entry of the new password "N3w.pw"
        const QString found = TLoginText::FindOk;
        const QString info = QStringLiteral("友情提示");
        const QString warn = QStringLiteral("系统警告");
        // An empty new2 stands for a second entry equal to the first with a leading blank, so the
        // two entries must be compared after trimming.
        QTest::newRow("right") << "u1" << Birthday << "Mayday" << true << found << info << TLoginField::None << QString();
        // "N3w.pW" differs from "N3w.pw" only in case, and it is still refused with focus on the
        // second entry, so the comparison is case-sensitive.
        QTest::newRow("new entries differ") << "u1" << Birthday << "Mayday" << false << TLoginText::FindNewDiffer
                                            << warn << TLoginField::NewPassword2 << "N3w.pW";
        // Blanks around all three fields and a code in upper case still succeed, so code, question
        // and answer are trimmed before they are compared.
        QTest::newRow("right, blanks, code case") << " U1 "
                                                  << " " + Birthday + " "
                                                  << " Mayday " << true << found << info << TLoginField::None << QString();
        QTest::newRow("answer in other case")
            << "u1" << Birthday << "mayday" << false << TLoginText::FindFailed << warn << TLoginField::None << QString();
        QTest::newRow("wrong answer")
            << "u1" << Birthday << "June" << false << TLoginText::FindFailed << warn << TLoginField::None << QString();
        // The question must match the stored text exactly; only its last two characters differ
        // here.
        QTest::newRow("question typed differently")
            << "u1" << QStringLiteral("我的生日是什么") << "Mayday" << false << TLoginText::FindFailed << warn
            << TLoginField::None << QString();
        QTest::newRow("unknown code") << "nobody" << Birthday << "Mayday" << false << TLoginText::FindFailed
                                      << warn << TLoginField::None << QString();
        QTest::newRow("no code") << " " << Birthday << "Mayday" << false << TLoginText::FindNoCode << warn
                                 << TLoginField::Code << QString();
        QTest::newRow("no question") << "u1"
                                     << " "
                                     << "Mayday" << false << TLoginText::FindNoQuestion << warn
                                     << TLoginField::Question << QString();
        QTest::newRow("no answer") << "u1" << Birthday << "" << false << TLoginText::FindNoAnswer << warn
                                   << TLoginField::Answer << QString();
    }
    // Success is an Info reply captioned "友情提示". Every failure is a Warning captioned "系统警告".
    void findPassword() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, code);
        QFETCH(QString, question);
        QFETCH(QString, answer);
        QFETCH(bool, ok);
        QFETCH(QString, message);
        QFETCH(QString, caption);
        QFETCH(TLoginField, focus);
        QFETCH(QString, new2);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddStaff(acc);
        TLogin login(acc.Dm());
        // QuestionOf trims the code, and it returns empty for an unknown code, so value_or
        // supplies a text the comparison could never take for the question.
        QCOMPARE(login.QuestionOf(" u1 ").value_or("<none>"), Birthday);
        QVERIFY(!login.QuestionOf("nobody"));

        const QString newPassword = QStringLiteral("N3w.pw");
        // The first new entry is "N3w.pw", and the second is either the row's new2 or the same
        // text with a leading blank.
        const TLoginReply r = login.FindPassword(code, question, answer, newPassword,
                                                 new2.isEmpty() ? " " + newPassword : new2);
        QCOMPARE(r.Result.Ok, ok);
        QCOMPARE(r.Result.Message, message);
        QCOMPARE(r.Result.Kind, ok ? TMsgKind::Info : TMsgKind::Warning);
        QCOMPARE(r.Caption, caption);
        QCOMPARE(r.Focus, focus);
        // The old password stops working only where the new one was set, and nothing readable is kept.
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), newPassword).Result.Ok, ok);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "Secret").Result.Ok, !ok);
        // The stored value is checked as a hash and for holding neither plain text, so success and
        // failure both keep only the hash.
        const QString stored = acc.Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='u1'").toString();
        QVERIFY(TPasswordHash::IsHash(stored));
        QVERIFY(!stored.contains(newPassword) && !stored.contains("Secret"));
    }

    // operatorText uses the "code)name" form that OperatorText builds. The password and the old
    // answer are trimmed yet compared case-sensitively, and ")" or "" carries no code, so both
    // give NoOperator.
    void changeQuestion_data() {
        QTest::addColumn<QString>("operatorText");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("oldQuestion");
        QTest::addColumn<QString>("oldAnswer");
        QTest::addColumn<QString>("message");
        const QString wrong = TLoginText::QuestionWrong;
        QTest::newRow("right") << QStringLiteral("u1)张三") << " Secret " << Birthday << " Mayday "
                               << TLoginText::QuestionChanged;
        QTest::newRow("password in other case")
            << QStringLiteral("u1)张三") << "secret" << Birthday << "Mayday" << wrong;
        QTest::newRow("answer in other case")
            << QStringLiteral("u1)张三") << "Secret" << Birthday << "MAYDAY" << wrong;
        QTest::newRow("old question differs")
            << QStringLiteral("u1)张三") << "Secret" << QStringLiteral("我的家乡在那里") << "Mayday" << wrong;
        QTest::newRow("no operator") << ")"
                                     << "Secret" << Birthday << "Mayday" << TLoginText::NoOperator;
        QTest::newRow("empty operator") << ""
                                        << "Secret" << Birthday << "Mayday" << TLoginText::NoOperator;
    }
    void changeQuestion() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, operatorText);
        QFETCH(QString, password);
        QFETCH(QString, oldQuestion);
        QFETCH(QString, oldAnswer);
        QFETCH(QString, message);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddStaff(acc);
        // The expected outcome follows from the message alone: only QuestionChanged means the
        // change went through.
        const bool ok = message == TLoginText::QuestionChanged;

        // The new question and answer are given with blanks around them, and the checks below
        // expect them stored trimmed.
        const TLoginReply r = TLogin(acc.Dm()).ChangeQuestion(operatorText, password, oldQuestion, oldAnswer,
                                                              QStringLiteral(" 我的家乡在那里 "), " Suzhou ");
        QCOMPARE(r.Result.Ok, ok);
        QCOMPARE(r.Result.Message, message);
        QCOMPARE(r.Caption, ok ? QStringLiteral("友情提示") : QStringLiteral("系统警告"));
        // A failure must leave the old question in place, and a success stores the trimmed new
        // one.
        QCOMPARE(acc.Scalar("SELECT UserWenTi FROM ZlUserInfo WHERE UserCode='u1'").toString(),
                 ok ? QStringLiteral("我的家乡在那里") : Birthday);
        // The answer always stays hashed. It verifies against "Suzhou" after a change, and against
        // the old "Mayday" otherwise.
        const QString answer = acc.Scalar("SELECT UserDaan FROM ZlUserInfo WHERE UserCode='u1'").toString();
        QVERIFY(TPasswordHash::IsHash(answer));
        QVERIFY(TPasswordHash::Verify(answer, ok ? QStringLiteral("Suzhou") : QStringLiteral("Mayday")));
        // Nobody else's row moves.
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserInfo WHERE UserCode<>'u1' AND COALESCE(UserDaan, '')<>''")
                     .toInt(),
                 0);
    }

    // OperatorCode takes the text before the first ")" and trims it, so " a1 )名)字" gives "a1".
    // Text with no ")" gives an empty code.
    void operatorText() {
        ResetGlobals();
        ResetSession();
        Tdm dm(QDir::tempPath());
        dm.Session().sUserCode = "admin";
        dm.Session().sUserName = QStringLiteral("超级管理员");
        const TLogin login(dm);
        QCOMPARE(login.OperatorText(), QStringLiteral("admin)超级管理员"));
        QCOMPARE(TLogin::OperatorCode(login.OperatorText()), QStringLiteral("admin"));
        QCOMPARE(TLogin::OperatorCode(QStringLiteral(" a1 )名)字")), QStringLiteral("a1"));
        QCOMPARE(TLogin::OperatorCode("admin"), QString());
        // With an empty session, OperatorText still joins the two empty fields, leaving ")".
        dm.Session() = TSession();
        QCOMPARE(login.OperatorText(), QStringLiteral(")"));
    }

    // An account set an older version wrote: passwords and answers as text, the narrow length
    // checks (the file's in its stored table statement), no columns counting wrong passwords. The first open hashes and widens
    // it in one go, the operators log in as before, and a second open changes nothing.
    void olderPlainSecretsHashedOnOpen() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        {
        // The block lets this copy of the connection go before Close and the reopen below.
        const QSqlDatabase db = acc.Dm().ADOCon();
        // admin's password is set to the empty text, as plain storage would hold it. After the
        // reopen, it must be a hash that still accepts an empty password.
        TQuery::ExecText(db, "UPDATE ZlUserInfo SET UserPassWord='' WHERE UserCode='admin'");
        // The columns counting wrong passwords are dropped, recreating the older layout that the
        // open has to bring up to date.
        TQuery::ExecText(db, "ALTER TABLE ZlUserInfo DROP COLUMN LoginFails");
        TQuery::ExecText(db, "ALTER TABLE ZlUserInfo DROP COLUMN LastLoginFail");
        if (acc.IsServer()) {
            // Unquoted identifiers fold to lower case on the server, hence 'zluserinfo' and the
            // ILIKE on the constraint text. The found check is swapped for one allowing 20
            // characters.
            TQuery q(db, "SELECT conname FROM pg_constraint WHERE contype = 'c' AND conrelid = 'zluserinfo'::regclass "
                         "AND pg_get_constraintdef(oid) ILIKE '%userpassword%'");
            q.Exec();
            QVERIFY(q.Next());
            TQuery::ExecText(db, "ALTER TABLE ZlUserInfo DROP CONSTRAINT " + q.Value(0).toString());
            TQuery::ExecText(db, "ALTER TABLE ZlUserInfo ADD CHECK (char_length(UserPassWord)<=20)");
        } else {
            // The file's checks as an older version wrote them: room for 20 characters only.
            TQuery q(db, "SELECT sql FROM sqlite_master WHERE type='table' AND name='ZlUserInfo'");
            q.Exec();
            QVERIFY(q.Next());
            // The regular expression finds "length(Column)<=N" in the stored CREATE TABLE text,
            // and group 1, the digits N, is replaced by 20. The match must exist for each column,
            // or the layout could not be narrowed.
            QString sql = q.Value(0).toString();
            for (const QString c : {QStringLiteral("UserPassWord"), QStringLiteral("UserDaan")}) {
                const QRegularExpressionMatch m =
                    QRegularExpression("length\\(" + c + "\\)<=(\\d+)").match(sql);
                QVERIFY2(m.hasMatch(), qPrintable(sql));
                sql.replace(m.capturedStart(1), m.capturedLength(1), "20");
            }
            // SQLite re-reads a table's definition only when schema_version changes, so it is
            // raised by one after sqlite_master is edited under writable_schema.
            const int version = acc.Scalar("PRAGMA schema_version").toInt();
            TQuery::ExecText(db, "PRAGMA writable_schema=ON");
            TQuery(db, "UPDATE sqlite_master SET sql=:s WHERE type='table' AND name='ZlUserInfo'").Bind("s", sql).Exec();
            TQuery::ExecText(db, "PRAGMA schema_version=" + QString::number(version + 1));
            TQuery::ExecText(db, "PRAGMA writable_schema=OFF");
        }
        // These plain texts fit the narrow 20-character checks that were just put back.
        TQuery::ExecText(db, "INSERT INTO ZlUserInfo (UserCode, UserName, UserPassWord, UseState, UserWenTi, UserDaan) "
                             "VALUES ('u1', 'Zhang', 'Secret', 1, 'q', 'Mayday')");
        }
        // Closing and recreating the data module runs the open that must hash and widen the older
        // account set.
        acc.Dm().Close();
        QVERIFY(acc.Dm().DataModuleCreate().Ok);
        const QString password = acc.Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='u1'").toString();
        const QString answer = acc.Scalar("SELECT UserDaan FROM ZlUserInfo WHERE UserCode='u1'").toString();
        const QString admin = acc.Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='admin'").toString();
        for (const QString &v : {password, answer, admin})
            QVERIFY2(TPasswordHash::IsHash(v), qPrintable(v));
        TLogin login(acc.Dm());
        // The plain "Secret" still logs in and "secret" does not, so hashing kept the exact,
        // case-sensitive password.
        QVERIFY(login.Login("u1", "Zhang", "Secret").Result.Ok);
        QVERIFY(!login.Login("u1", "Zhang", "secret").Result.Ok);
        QVERIFY(login.Login("admin", QStringLiteral("超级管理员"), "").Result.Ok);
        // Recovery works against the answer that was stored as plain text, so the answer was
        // hashed as well.
        QVERIFY(login.FindPassword("u1", "q", "Mayday", "n3w", "n3w").Result.Ok);

        // A second open must leave the hash as it is; hashing it again would change the text and
        // lose the password "n3w".
        const QString before = acc.Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='u1'").toString();
        acc.Dm().Close();
        QVERIFY(acc.Dm().DataModuleCreate().Ok);
        QCOMPARE(acc.Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='u1'").toString(), before);
        QVERIFY(TLogin(acc.Dm()).Login("u1", "Zhang", "n3w").Result.Ok);
    }

    // Five wrong passwords in a row for one code: each further try waits 30 seconds from the
    // last, whatever is typed; a right one after the wait starts the count again. Another code
    // is not held up.
    void wrongPasswordsMakeTheNextTryWait() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        AddStaff(acc);
        // The lambda captures now by reference, so every change to now below moves the clock that
        // login reads.
        QDateTime now(QDate(2026, 5, 6), QTime(9, 0));
        TClock::Set([&now] { return now; });
        TLogin login(acc.Dm());
        // Each of the first FailsBeforeWait failures gets the plain WrongPassword message.
        for (int i = 0; i < TLoginText::FailsBeforeWait; ++i)
            QCOMPARE(login.Login("u1", QStringLiteral("张三"), "wrong").Result.Message, TLoginText::WrongPassword);
        now = now.addSecs(10);
        // 10 seconds after the fifth failure, even the right password is held, and the message
        // reports 5 failures and 20 seconds left (30 − 10).
        const TLoginReply held = login.Login("u1", QStringLiteral("张三"), "Secret");
        QVERIFY(!held.Result.Ok);
        QCOMPARE(held.Result.Message, TLoginText::TooManyFails.arg(5).arg(20));
        // The wait belongs to u1 alone, and admin logs in meanwhile.
        QVERIFY(login.Login("admin", QStringLiteral("超级管理员"), "").Result.Ok);
        // At 30 seconds the wait is over. This wrong try counts as the sixth failure and restarts
        // a full 30-second wait, so the next try gets 6 and 30.
        now = now.addSecs(20);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "wrong").Result.Message, TLoginText::WrongPassword);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "Secret").Result.Message,
                 TLoginText::TooManyFails.arg(6).arg(30));
        now = now.addSecs(30);
        // After the wait, the right password succeeds and LoginFails is reset to 0, so a single
        // wrong try afterwards gets the plain message again.
        QVERIFY(login.Login("u1", QStringLiteral("张三"), "Secret").Result.Ok);
        QCOMPARE(acc.Scalar("SELECT LoginFails FROM ZlUserInfo WHERE UserCode='u1'").toInt(), 0);
        QCOMPARE(login.Login("u1", QStringLiteral("张三"), "wrong").Result.Message, TLoginText::WrongPassword);
        TClock::Reset();
    }

    // Renaming the table makes every statement on ZlUserInfo fail, which exercises each path's
    // handling of a database error.
    void databaseErrors() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery::ExecText(acc.Dm().ADOCon(), "ALTER TABLE ZlUserInfo RENAME TO ZlUserGone");
        TLogin login(acc.Dm());

        // The recovery error is the FindErrorPrefix followed by more text, with Kind Error and the
        // caption "错误提示".
        const TLoginReply find = login.FindPassword("admin", Birthday, "x", "n", "n");
        QVERIFY(find.Result.Message.startsWith(TLoginText::FindErrorPrefix));
        QVERIFY(find.Result.Message.size() > TLoginText::FindErrorPrefix.size());
        QCOMPARE(find.Result.Kind, TMsgKind::Error);
        QCOMPARE(find.Caption, QStringLiteral("错误提示"));

        // A login that hits a database error fails with the DbErrorPrefix message and leaves the
        // session without a user.
        const TLoginReply in = login.Login("admin", QStringLiteral("超级管理员"), "");
        QVERIFY(!in.Result.Ok);
        QVERIFY(in.Result.Message.startsWith(TLoginText::DbErrorPrefix));
        QCOMPARE(in.Result.Kind, TMsgKind::Error);
        QVERIFY(ActiveSession().sUserCode.isEmpty());

        const TLoginReply change = login.ChangeQuestion("admin)x", "", "", "", Birthday, "a");
        QVERIFY(!change.Result.Ok);
        QCOMPARE(change.Result.Kind, TMsgKind::Error);
        QCOMPARE(change.Caption, QStringLiteral("错误提示"));

        // Look-ups fail quietly: the dialogs keep what they show. The first dialog's list was read
        // at start-up, before the table went.
        QVERIFY(!login.FindByCode("admin"));
        QVERIFY(!login.QuestionOf("admin"));
        QCOMPARE(login.Operators().size(), 1);
        QVERIFY(login.Operators().isEmpty());
    }
};

// QTEST_GUILESS_MAIN runs the slots under a core application, with no GUI.
QTEST_GUILESS_MAIN(TestLogin)
#include "tst_Login.moc"
