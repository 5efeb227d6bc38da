// The account-set registry: connecting, the list, entering, creating, deleting and changing
// the password of account sets, with every refusal; the registry on the server when one runs.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "datastore/TClock.h"
#include "datastore/TPasswordHash.h"
#include "shell/TAccountStore.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "shell/TAccountSets.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TMaker.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

// Lets std::optional<QString> be a QTest data column; an empty optional stands for no row selected
// in the list.
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// The one clock time used by the registry and by TClock, so the dates that the listing and new
// rows show can be compared exactly.
const QDateTime FixedNow(QDate(2024, 3, 5), QTime(8, 9, 10));

// Runs statements on the registry file beside the object under test, as another program would.
void RegistrySql(const QString &file, const QStringList &statements) {
    // A connection name of its own, so it never clashes with the connection of the object under
    // test on the same file.
    const QString conn = QStringLiteral("tst_registry_side");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        QVERIFY(db.open());
        for (const QString &sql : statements)
            TQuery::ExecText(db, sql);
        db.close();
    }
    // The QSqlDatabase handle goes out of scope before removeDatabase, which Qt needs for the
    // connection to be removed while nothing uses it.
    QSqlDatabase::removeDatabase(conn);
}

QString RegistryText(const QString &file, const QString &sql) {
    const QString conn = QStringLiteral("tst_registry_read");
    QString value;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), conn);
        db.setDatabaseName(file);
        if (db.open()) {
            TQuery q(db, sql);
            q.Exec();
            value = q.Next() ? q.Value(0).toString() : QStringLiteral("<none>");
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(conn);
    return value;
}

QStringList Listing(const QString &dir) {
    // Hidden entries are included so leftover dot-files show up, and the name order lets two
    // listings be compared as lists.
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestAccountSets : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TAccountSets> FSets;

    // Every path ends in a slash, so names are appended straight on: App()/data/ holds the account
    // files and the registry.
    QString App() const { return FDir->path() + QLatin1Char('/'); }
    QString Data() const { return App() + QStringLiteral("data/"); }
    QString Registry() const { return Data() + TAccountStore::RegistryName; }
    QString Password(const QString &name) {
        return RegistryText(Registry(),
                            QStringLiteral("SELECT DBPwd FROM MultiDBTable WHERE DBName='%1'").arg(name));
    }
    bool Registered(const QString &name) { return Password(name) != QLatin1String("<none>"); }
    // Whether the stored password (a hash, or text an older version wrote) is this one.
    bool PasswordIs(const QString &name, const QString &password) {
        return Registered(name) && TPasswordHash::Verify(Password(name), password);
    }
    // Registers an account set with a file made from the template.
    void AddAccount(const QString &name, const QString &password, bool withFile = true) {
        // The password goes into the row as given, not hashed, as an older registry holds it; a
        // caller must double any single quote, as deletePassword does. With withFile false the
        // name is registered but has no .MDB file.
        RegistrySql(Registry(),
                    {QStringLiteral("INSERT INTO MultiDBTable (DBName, DBData, DBNote, DBPwd) VALUES "
                                    "('%1', '2020-01-01 00:00:00', '', '%2')")
                         .arg(name, password)});
        if (withFile)
            QVERIFY(
                QFile::copy(Data() + TAccountStore::TemplateName, Data() + name + QStringLiteral(".MDB")));
    }

private slots:
    // Each test starts from a fresh folder: reset globals and session, write the template, create
    // the registry with its default row, copy the template as the default account set, then
    // connect.
    void init() {
        ResetGlobals();
        ResetSession();
        FDir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir(FDir->path()).mkpath(QStringLiteral("data")));
        QVERIFY(TAccountStore::WriteTemplate(Data() + TAccountStore::TemplateName).Ok);
        QVERIFY(TAccountStore::EnsureRegistry(Registry(), FixedNow).Ok);
        QVERIFY(QFile::copy(Data() + TAccountStore::TemplateName,
                            Data() + TAccountStore::DefaultAccountSet + ".MDB"));
        FSets = std::make_unique<TAccountSets>(App(), DBTypeAccess);
        // Fixed before Connect and before any Create, so every date written is FixedNow.
        TClock::Set([] { return FixedNow; });
        const TResult r = FSets->Connect();
        QVERIFY2(r.Ok, qPrintable(r.Message));
    }
    void cleanup() {
        // FSets goes before FDir, so the registry connection is closed before its folder is
        // removed.
        FSets.reset();
        FDir.reset();
    }

    void connectFailures() {
        // The fixture's own connection is closed before the registry file is deleted under it.
        FSets->Close();
        QVERIFY(QFile::remove(Registry()));
        TAccountSets sets(App(), DBTypeAccess);
        TResult r = sets.Connect();
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QCOMPARE(r.Message, QStringLiteral("账套管理文件不存在，不能启动应用程序！请您与软件开发商联系 ") +
                                TMaker::WebAddress + QStringLiteral("。"));
        QVERIFY(!QFile::exists(Registry())); // never created by connecting
        {
            QFile f(Registry());
            QVERIFY(f.open(QIODevice::WriteOnly));
            // A file that exists but is not a SQLite database, so the driver's open or first read
            // fails.
            f.write(QByteArray(4096, 'x'));
        }
        r = sets.Connect();
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // The prefix is five characters, so a longer message shows the driver's error text follows
        // it.
        QVERIFY2(r.Message.startsWith(QStringLiteral("连接失败：")) && r.Message.size() > 5,
                 qPrintable(r.Message));
        // After a failed Connect, List must refuse with an Error rather than read through a stale
        // connection.
        QVERIFY(!sets.Connected());
        TAccountSets::TListing listing;
        r = sets.List(listing);
        QVERIFY(!r.Ok);
        QVERIFY(r.Message.startsWith(QStringLiteral("读取账套管理文件失败。")));
        QCOMPARE(r.Kind, TMsgKind::Error);
    }

    // The default account set's row comes from EnsureRegistry, with its date from FixedNow; the
    // added row follows it.
    void listShowsTheRegistry() {
        AddAccount(QStringLiteral("华东分公司"), QStringLiteral("x"));
        TAccountSets::TListing listing;
        QVERIFY(FSets->List(listing).Ok);
        QCOMPARE(listing.Titles, (QStringList{"账套名称", "建日时间", "账套说明"}));
        QCOMPARE(listing.Rows.size(), 2);
        QCOMPARE(listing.Rows[0], (QStringList{"默认账套", "2024-03-05 08:09:10", "演示公司账套"}));
        QCOMPARE(listing.Rows[1][0], QStringLiteral("华东分公司"));
    }

    // When Enter refuses, chosen keeps the session's default name; when it accepts, chosen becomes
    // the trimmed name. The demo account set is accepted (Ok) but still carries a Warning.
    void enter_data() {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("dbName");
        const QString missing = QStringLiteral("当前选中的账套文件不存在。");
        QTest::newRow("no row") << std::optional<QString>() << false << int(TMsgKind::Error)
                                << QStringLiteral("当前没有账套信息，不能进入系统。")
                                << QStringLiteral("默认账套");
        QTest::newRow("blank name") << std::optional<QString>(QStringLiteral("   ")) << false
                                    << int(TMsgKind::Warning) << QStringLiteral("请选择一个账套。")
                                    << QStringLiteral("默认账套");
        QTest::newRow("file removed") << std::optional<QString>(QStringLiteral("无文件")) << false
                                      << int(TMsgKind::Error) << missing << QStringLiteral("默认账套");
        // A real file is placed at App()/outside.MDB, so this refusal shows that a registered name
        // cannot reach a file outside the data folder.
        QTest::newRow("outside data") << std::optional<QString>(QStringLiteral("../outside")) << false
                                      << int(TMsgKind::Error) << missing << QStringLiteral("默认账套");
        QTest::newRow("demo")
            << std::optional<QString>(QStringLiteral(" 默认账套 ")) << true << int(TMsgKind::Warning)
            << QStringLiteral(
                   "当前账套为系统默认的演示账套，仅供学习演示使用，如要新开帐请新建一个公司账套。")
            << QStringLiteral("默认账套");
        QTest::newRow("company") << std::optional<QString>(QStringLiteral(" 华东分公司")) << true
                                 << int(TMsgKind::None) << QString() << QStringLiteral("华东分公司");
    }
    void enter() {
        QFETCH(std::optional<QString>, selected);
        QFETCH(bool, ok);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, dbName);
        AddAccount(QStringLiteral("华东分公司"), QStringLiteral("x"));
        AddAccount(QStringLiteral("无文件"), QStringLiteral("x"), false);
        AddAccount(QStringLiteral("../outside"), QStringLiteral("x"), false);
        QVERIFY(QFile::copy(Data() + TAccountStore::TemplateName, App() + "outside.MDB"));
        // chosen starts as a fresh session's default name, so the rows that refuse can check that
        // it was left alone.
        QString chosen = TSession().sDBName;
        const TResult r = FSets->Enter(selected, &chosen);
        QCOMPARE(r.Ok, ok);
        QCOMPARE(int(r.Kind), kind);
        QCOMPARE(r.Message, message);
        QCOMPARE(chosen, dbName);
    }

    // Expected text for each name: empty means the name is accepted.
    void nameProblems_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("problem");
        const QString chars = QStringLiteral("账套名称中不能含有 \\ / : * ? \" < > | 等字符，请重新输入。");
        // "x/../../y" has no leading dot, so it is refused for its slash.
        for (const char *n : {"x/../../y", "a/b", "a\\b", "c:d", "a*", "a?", "a\"b", "<a", "a>", "a|b"})
            QTest::newRow(n) << QString::fromUtf8(n) << chars;
        QTest::newRow("control") << QStringLiteral("a\tb") << chars;
        QTest::newRow("newline") << QStringLiteral("a\nb") << chars;
        QTest::newRow("hidden") << QStringLiteral(".公司")
                                << QStringLiteral("账套名称不能以“.”开头，请重新输入。");
        QTest::newRow("dots") << QStringLiteral("..")
                              << QStringLiteral("账套名称不能以“.”开头，请重新输入。");
        // "../x" holds a slash too, but the leading-dot message wins, so that check comes before
        // the character check.
        QTest::newRow("parent") << QStringLiteral("../x")
                                << QStringLiteral("账套名称不能以“.”开头，请重新输入。");
        // 51 copies of one character, each a single UTF-16 unit, so the limit counts characters;
        // exactly 50 passes.
        QTest::newRow("51") << QString(51, QChar(0x8D26))
                            << QStringLiteral("账套名称不能超过50个字符，请重新输入。");
        QTest::newRow("50") << QString(50, QChar(0x8D26)) << QString();
        // Dots, blanks, brackets and a hyphen inside a name are all allowed.
        QTest::newRow("plain") << QStringLiteral("A公司-2024 (总部).bak") << QString();
    }
    void nameProblems() {
        QFETCH(QString, name);
        QFETCH(QString, problem);
        QCOMPARE(TAccountSets::NameProblem(name), problem);
    }

    // Each row names the field that should take focus after the refusal. Names are trimmed before
    // checks, and the template and registry names are refused in either letter case.
    void createRefusals_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("password");
        QTest::addColumn<QString>("note");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("empty") << QStringLiteral("  ") << QString() << QString()
                               << QStringLiteral("请输入账套名称！") << "edtName";
        QTest::newRow("template") << QStringLiteral(" diVEZI.mdb ") << QString() << QString()
                                  << QStringLiteral("系统演示账套，不能建立，请重新输入。") << "edtName";
        QTest::newRow("template file") << QStringLiteral("diVezi") << QString() << QString()
                                       << QStringLiteral("该账套文件已存在，请重新输入。") << "edtName";
        QTest::newRow("registry file") << QStringLiteral("MultiDB") << QString() << QString()
                                       << QStringLiteral("该账套文件已存在，请重新输入。") << "edtName";
        QTest::newRow("existing") << QStringLiteral("默认账套") << QString() << QString()
                                  << QStringLiteral("该账套文件已存在，请重新输入。") << "edtName";
        QTest::newRow("parent folder") << QStringLiteral("../x") << QString() << QString()
                                       << QStringLiteral("账套名称不能以“.”开头，请重新输入。") << "edtName";
        QTest::newRow("escapes data")
            << QStringLiteral("x/../../y") << QString() << QString()
            << QStringLiteral("账套名称中不能含有 \\ / : * ? \" < > | 等字符，请重新输入。") << "edtName";
        // "abc" is registered without a file, so "ABC" clashes only through a registry lookup that
        // ignores letter case.
        QTest::newRow("registered in other case")
            << QStringLiteral("ABC") << QString() << QString()
            << QStringLiteral("该账套名称已在账套列表中，请重新输入。") << "edtName";
        // One over each limit: 51 characters of password, 256 of note.
        QTest::newRow("long password") << QStringLiteral("新公司") << QString(51, 'p') << QString()
                                       << QStringLiteral("账套密码不能超过50个字符。") << "edtPWD";
        QTest::newRow("long note") << QStringLiteral("新公司") << QString() << QString(256, QChar(0x8BF4))
                                   << QStringLiteral("账套说明不能超过255个字符。") << "mmNote";
    }
    // CheckNew and Create must give the same refusal, and Create must change nothing: both folder
    // listings and the registry's row count stay as they were.
    void createRefusals() {
        QFETCH(QString, name);
        QFETCH(QString, password);
        QFETCH(QString, note);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        AddAccount(QStringLiteral("abc"), QStringLiteral("x"), false);
        const QStringList dataBefore = Listing(Data());
        const QStringList appBefore = Listing(App());
        const QString registryBefore = RegistryText(Registry(), "SELECT COUNT(*) FROM MultiDBTable");
        QString gotFocus;
        TResult r = FSets->CheckNew(name, password, note, &gotFocus);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QCOMPARE(r.Message, message);
        QCOMPARE(gotFocus, focus);
        r = FSets->Create(name, password, note);
        QCOMPARE(r.Message, message);
        QCOMPARE(Listing(Data()), dataBefore);
        QCOMPARE(Listing(App()), appBefore);
        QCOMPARE(RegistryText(Registry(), "SELECT COUNT(*) FROM MultiDBTable"), registryBefore);
    }

    // Name and note are trimmed, and a blank password stands for DefaultPassword, stored as a
    // hash.
    void createCopiesAndRegisters() {
        const TResult r =
            FSets->Create(QStringLiteral("  恒达五金 "), QStringLiteral("  "), QStringLiteral(" 苏州店 "));
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(r.Message, QStringLiteral("建立账套成功。"));
        const QString file = Data() + QStringLiteral("恒达五金.MDB");
        QVERIFY(QFileInfo(file).isFile());
        QVERIFY(QFileInfo(file).isWritable());
        QCOMPARE(RegistryText(Registry(),
                              "SELECT DBData || '|' || DBNote FROM MultiDBTable WHERE DBName='恒达五金'"),
                 QStringLiteral("2024-03-05 08:09:10|苏州店"));
        QVERIFY(TPasswordHash::IsHash(Password(QStringLiteral("恒达五金"))));
        QVERIFY(PasswordIs(QStringLiteral("恒达五金"), QStringLiteral("88888888")));
        // The copy is a complete account set that the data module opens.
        Tdm dm(App());
        const TResult open = dm.OpenAccountFile(file);
        QVERIFY2(open.Ok, qPrintable(open.Message));
        dm.Close();
        // The typed password is kept trimmed.
        QVERIFY(FSets->Create(QStringLiteral("二号"), QStringLiteral(" s3cret "), QString()).Ok);
        QVERIFY(PasswordIs(QStringLiteral("二号"), QStringLiteral("s3cret")));
        // Entering it works straight away.
        QString chosen;
        // Enter finds the new row and file at once, with no reconnect.
        QVERIFY(FSets->Enter(QStringLiteral("恒达五金"), &chosen).Ok);
        QCOMPARE(chosen, QStringLiteral("恒达五金"));
    }

    void createNeverLeavesAnUnregisteredFile() {
        // The template missing: the copy fails.
        QVERIFY(QFile::rename(Data() + TAccountStore::TemplateName, App() + "t.MDB"));
        TResult r = FSets->Create(QStringLiteral("甲"), QString(), QString());
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QCOMPARE(r.Message, QStringLiteral("建立账套失败。"));
        QVERIFY(!QFile::exists(Data() + QStringLiteral("甲.MDB")));
        QVERIFY(QFile::rename(App() + "t.MDB", Data() + TAccountStore::TemplateName));
        // The registry refuses the row: the copy goes again.
        RegistrySql(Registry(), {"CREATE TRIGGER refuse BEFORE INSERT ON MultiDBTable BEGIN "
                                 "SELECT RAISE(ABORT, 'registry locked'); END"});
        const QStringList before = Listing(Data());
        r = FSets->Create(QStringLiteral("甲"), QString(), QString());
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QVERIFY2(r.Message.startsWith(QStringLiteral("建立账套失败。")) &&
                     r.Message.contains("registry locked"),
                 qPrintable(r.Message));
        QCOMPARE(Listing(Data()), before);
    }

    void createReplacesAStaleJournal() {
        // A journal without its file must not be played into the new copy.
        {
            // A journal with arbitrary bytes and no account file beside it; Create must remove it,
            // since SQLite would treat a journal beside a database as one to roll back on open.
            QFile j(Data() + QStringLiteral("乙.MDB-journal"));
            QVERIFY(j.open(QIODevice::WriteOnly));
            j.write(QByteArray(2048, '\xd9'));
        }
        QVERIFY(FSets->Create(QStringLiteral("乙"), QString(), QString()).Ok);
        QVERIFY(!QFile::exists(Data() + QStringLiteral("乙.MDB-journal")));
        Tdm dm(App());
        QVERIFY(dm.OpenAccountFile(Data() + QStringLiteral("乙.MDB")).Ok);
    }

    // Each row refuses; an empty optional stands for no selected row.
    void deleteChecks_data() {
        QTest::addColumn<std::optional<QString>>("selected");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        const QString missing = QStringLiteral("当前选中的账套文件不存在，删除失败。");
        QTest::newRow("no row") << std::optional<QString>() << int(TMsgKind::Warning)
                                << QStringLiteral("当前没有账套信息。");
        QTest::newRow("blank") << std::optional<QString>(QStringLiteral(" ")) << int(TMsgKind::Warning)
                               << QStringLiteral("请在列表中选择一个账套。");
        QTest::newRow("file removed")
            << std::optional<QString>(QStringLiteral("无文件")) << int(TMsgKind::Error) << missing;
        QTest::newRow("outside data")
            << std::optional<QString>(QStringLiteral("../outside")) << int(TMsgKind::Error) << missing;
    }
    void deleteChecks() {
        QFETCH(std::optional<QString>, selected);
        QFETCH(int, kind);
        QFETCH(QString, message);
        AddAccount(QStringLiteral("无文件"), QString(), false);
        AddAccount(QStringLiteral("../outside"), QString(), false);
        QVERIFY(QFile::copy(Data() + TAccountStore::TemplateName, App() + "outside.MDB"));
        TResult r = FSets->CheckDelete(selected);
        QVERIFY(!r.Ok);
        QCOMPARE(int(r.Kind), kind);
        QCOMPARE(r.Message, message);
        // An empty optional has no name to pass to Delete; for the other rows Delete with an empty
        // password must stop at the same check, before any password check.
        if (selected) {
            r = FSets->Delete(*selected, QString());
            QCOMPARE(r.Message, message);
        }
        // The file outside the data folder must survive both calls.
        QVERIFY(QFile::exists(App() + "outside.MDB"));
    }

    // Stored passwords are plain text; the typed one is trimmed but letter case counts, and an
    // empty typed one is a cancel that succeeds only when the stored password is empty too. The
    // last row is refused like any wrong password.
    void deletePassword_data() {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("deleted");
        QTest::newRow("wrong") << "abc"
                               << "abd" << false;
        QTest::newRow("other case") << "abc"
                                    << "ABC" << false;
        QTest::newRow("cancelled") << "abc"
                                   << "" << false;
        QTest::newRow("right, blanks around") << "abc"
                                              << "  abc " << true;
        QTest::newRow("empty stored, cancelled") << ""
                                                 << "" << true;
        QTest::newRow("quote") << "a'b"
                               << "a'b" << true;
        QTest::newRow("injection") << "abc"
                                   << "' OR '1'='1" << false;
    }
    void deletePassword() {
        QFETCH(QString, stored);
        QFETCH(QString, typed);
        QFETCH(bool, deleted);
        // AddAccount splices the password into an SQL literal, so single quotes are doubled for
        // "a'b" to be stored as typed.
        QString quoted = stored;
        quoted.replace("'", "''");
        AddAccount(QStringLiteral("丙"), quoted);
        AddAccount(QStringLiteral("丁"), quoted);
        // The blanks around the name are trimmed, so the row for 丙 is the one checked.
        const TResult r = FSets->Delete(QStringLiteral(" 丙 "), typed);
        if (deleted) {
            QVERIFY2(r.Ok, qPrintable(r.Message));
            QCOMPARE(r.Kind, TMsgKind::Info);
            QCOMPARE(r.Message, QStringLiteral("该账套已删除。"));
        } else {
            QVERIFY(!r.Ok);
            QCOMPARE(r.Kind, TMsgKind::Warning);
            QCOMPARE(r.Message, QStringLiteral("您提供的账套密码不正确，不能删除。"));
        }
        QCOMPARE(QFile::exists(Data() + QStringLiteral("丙.MDB")), !deleted);
        QCOMPARE(Registered(QStringLiteral("丙")), !deleted);
        // Only that account set goes; nothing is left beside it.
        QVERIFY(QFile::exists(Data() + QStringLiteral("丁.MDB")));
        QVERIFY(Registered(QStringLiteral("丁")));
        // A leading dot would be a temporary or backup file left by the delete.
        for (const QString &f : Listing(Data()))
            QVERIFY2(!f.startsWith(QLatin1Char('.')), qPrintable(f));
    }

    // A registry an older version wrote keeps its passwords as text, in a column its stored
    // table statement checks for 50 characters: the next connection widens the check and hashes
    // them, and they still delete exactly as before (letter case counts).
    void olderPlainPasswordsHashedOnConnect() {
        AddAccount(QStringLiteral("戊"), QStringLiteral("Plain1"));
        AddAccount(QStringLiteral("己"), QString());
        QCOMPARE(Password(QStringLiteral("戊")), QStringLiteral("Plain1"));
        // With writable_schema on, the UPDATE rewrites the table's stored CREATE statement in
        // place, restoring the older 50-character check for Connect to find.
        RegistrySql(Registry(), {QStringLiteral("PRAGMA writable_schema=ON"),
                                 QStringLiteral("UPDATE sqlite_master SET sql=replace(sql, 'length(DBPwd)<=128', "
                                                "'length(DBPwd)<=50') WHERE name='MultiDBTable'"),
                                 QStringLiteral("PRAGMA writable_schema=OFF")});
        QVERIFY(FSets->Connect().Ok);
        for (const QString &n : {QStringLiteral("戊"), QStringLiteral("己")})
            QVERIFY2(TPasswordHash::IsHash(Password(n)), qPrintable(Password(n)));
        // After hashing, letter case still counts: "plain1" is refused and "Plain1" accepted.
        QVERIFY(!FSets->Delete(QStringLiteral("戊"), QStringLiteral("plain1")).Ok);
        QVERIFY(FSets->Delete(QStringLiteral("戊"), QStringLiteral("Plain1")).Ok);
        QVERIFY(FSets->Delete(QStringLiteral("己"), QString()).Ok);
    }

    void newAccountSetDeletesWithTheDefaultPassword() {
        QVERIFY(FSets->Create(QStringLiteral("戊"), QString(), QString()).Ok);
        // A row made with a blank password deletes with DefaultPassword, since that is what was
        // stored.
        QVERIFY(FSets->Delete(QStringLiteral("戊"), TAccountSets::DefaultPassword).Ok);
        QVERIFY(!QFile::exists(Data() + QStringLiteral("戊.MDB")));
        QVERIFY(!Registered(QStringLiteral("戊")));
        // The name is free again.
        QVERIFY(FSets->Create(QStringLiteral("戊"), QString(), QString()).Ok);
    }

    // An account set stored with an empty password takes the empty password, as typed.
    void emptyPasswordIsAPassword() {
        AddAccount(QStringLiteral("庚"), QString());
        AddAccount(QStringLiteral("辛"), QString());
        // The empty old password matches the empty stored one, and after the change only the new
        // one deletes.
        QVERIFY(FSets->ChangePassword(QStringLiteral("庚"), QString(), QStringLiteral("new"), QStringLiteral("new")).Ok);
        QVERIFY(FSets->Delete(QStringLiteral("庚"), QStringLiteral("new")).Ok);
        QVERIFY(FSets->Delete(QStringLiteral("辛"), QString()).Ok);
        QVERIFY(!Registered(QStringLiteral("辛")));
        // Stored as NULL by an older registry: the empty password too.
        AddAccount(QStringLiteral("壬"), QString());
        // A NULL DBPwd must count as the empty password: "x" is refused and an empty one accepted.
        RegistrySql(Registry(), {QStringLiteral("UPDATE MultiDBTable SET DBPwd=NULL WHERE DBName='壬'")});
        QVERIFY(!FSets->Delete(QStringLiteral("壬"), QStringLiteral("x")).Ok);
        QVERIFY(FSets->Delete(QStringLiteral("壬"), QString()).Ok);
    }

    // A trigger blocks the row's removal; the file and the row must both stay, and entering must
    // still work.
    void deleteKeepsFileWhenTheRegistryRefuses() {
        AddAccount(QStringLiteral("己"), QStringLiteral("pw"));
        RegistrySql(Registry(), {"CREATE TRIGGER keep BEFORE DELETE ON MultiDBTable BEGIN "
                                 "SELECT RAISE(ABORT, 'registry locked'); END"});
        const QStringList before = Listing(Data());
        const TResult r = FSets->Delete(QStringLiteral("己"), QStringLiteral("pw"));
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QVERIFY2(r.Message.startsWith(QStringLiteral("删除账套发生错误:")) &&
                     r.Message.contains("registry locked"),
                 qPrintable(r.Message));
        QCOMPARE(Listing(Data()), before);
        QVERIFY(Registered(QStringLiteral("己")));
        QVERIFY(FSets->Enter(QStringLiteral("己")).Ok);
    }

    // The journal beside an account file goes with it, so a later Create of that name cannot meet
    // it.
    void deleteRemovesTheJournal() {
        AddAccount(QStringLiteral("庚"), QStringLiteral("pw"));
        {
            QFile j(Data() + QStringLiteral("庚.MDB-journal"));
            QVERIFY(j.open(QIODevice::WriteOnly));
            j.write("x");
        }
        QVERIFY(FSets->Delete(QStringLiteral("庚"), QStringLiteral("pw")).Ok);
        QVERIFY(!QFile::exists(Data() + QStringLiteral("庚.MDB-journal")));
    }

    // The stored column is the password expected afterwards. Typed passwords are trimmed: " n1 "
    // equals "n1", and the old " old " matches, while "OLD" does not. "" and " " both trim to an
    // empty new password, which is then stored.
    void changePassword_data() {
        QTest::addColumn<QString>("oldPwd");
        QTest::addColumn<QString>("new1");
        QTest::addColumn<QString>("new2");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::newRow("differ") << "old"
                                << "n1"
                                << "n2" << int(TMsgKind::Warning)
                                << QStringLiteral("两次输入的新密码不一致，请重新输入。") << "old";
        QTest::newRow("wrong old") << "olx"
                                   << "n1"
                                   << " n1 " << int(TMsgKind::Warning)
                                   << QStringLiteral("输入的账套旧密码不正确，请重试。") << "old";
        QTest::newRow("old in other case")
            << "OLD"
            << "n1"
            << "n1" << int(TMsgKind::Warning) << QStringLiteral("输入的账套旧密码不正确，请重试。") << "old";
        QTest::newRow("too long") << "old" << QString(51, 'n') << QString(51, 'n') << int(TMsgKind::Warning)
                                  << QStringLiteral("账套密码不能超过50个字符。") << "old";
        QTest::newRow("changed") << " old "
                                 << " New1 "
                                 << "New1" << int(TMsgKind::Info)
                                 << QStringLiteral("该账套的新密码修改成功，请记住新密码。") << "New1";
        QTest::newRow("to empty") << "old"
                                  << ""
                                  << " " << int(TMsgKind::Info)
                                  << QStringLiteral("该账套的新密码修改成功，请记住新密码。") << "";
    }
    void changePassword() {
        QFETCH(QString, oldPwd);
        QFETCH(QString, new1);
        QFETCH(QString, new2);
        QFETCH(int, kind);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        AddAccount(QStringLiteral("辛"), QStringLiteral("old"));
        AddAccount(QStringLiteral("壬"), QStringLiteral("old"));
        const TResult r = FSets->ChangePassword(QStringLiteral("辛"), oldPwd, new1, new2);
        // Only an Info result counts as success; every refusal is a Warning.
        QCOMPARE(r.Ok, kind == int(TMsgKind::Info));
        QCOMPARE(int(r.Kind), kind);
        QCOMPARE(r.Message, message);
        QVERIFY(PasswordIs(QStringLiteral("辛"), stored));
        // The second account set with the same password is unchanged, so the update touches only
        // the named row.
        QVERIFY(PasswordIs(QStringLiteral("壬"), QStringLiteral("old")));
    }

    void changePasswordChecks() {
        AddAccount(QStringLiteral("无文件"), QString(), false);
        TResult r = FSets->CheckChangePassword(std::nullopt);
        QCOMPARE(r.Message, QStringLiteral("当前没有账套信息。"));
        QCOMPARE(r.Kind, TMsgKind::Warning);
        r = FSets->CheckChangePassword(QStringLiteral(" "));
        QCOMPARE(r.Message, QStringLiteral("请选择一个账套。"));
        QCOMPARE(r.Kind, TMsgKind::Warning);
        // The missing file is refused before any password check, and the stored empty password
        // stays.
        r = FSets->ChangePassword(QStringLiteral("无文件"), QString(), "a", "a");
        QCOMPARE(r.Message, QStringLiteral("当前选中的账套文件不存在。"));
        QCOMPARE(r.Kind, TMsgKind::Error);
        QVERIFY(PasswordIs(QStringLiteral("无文件"), QString()));
        // The new password counts for deleting, the old one no longer.
        AddAccount(QStringLiteral("癸"), QStringLiteral("old"));
        QVERIFY(FSets->ChangePassword(QStringLiteral("癸"), "old", "new", "new").Ok);
        QVERIFY(!FSets->Delete(QStringLiteral("癸"), "old").Ok);
        QVERIFY(FSets->Delete(QStringLiteral("癸"), "new").Ok);
    }

    // DeleteQuestion keeps the name untrimmed inside the brackets; the prompts show the default
    // password.
    void prompts() {
        QCOMPARE(TAccountSets::DefaultPassword.size(), 8);
        QCOMPARE(TAccountSets::DeleteQuestion(QStringLiteral(" 甲 ")),
                 QStringLiteral("是否真的要删除当前选中的账套文件：[ 甲 ]"));
        QCOMPARE(TAccountSets::DeletePasswordPrompt(), QStringLiteral("输入账套密码:(默认为 88888888)"));
        QCOMPARE(TAccountSets::OldPasswordPrompt(), QStringLiteral("请输入旧密码：(默认为 88888888)"));
    }
};

// The registry database on the server: listing and entering only.
class TestServerRegistry : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    // The registry database name carries the process id, so two runs on one server never share it;
    // it stays empty without a server, and then nothing is dropped.
    QString FRegistryDb;
    QString App() const { return FDir.path() + QLatin1Char('/'); }
    void Config(const QString &port) {
        // The ini file is removed first so no key from an earlier Config survives.
        QFile::remove(App() + "SysSet.ini");
        TIniFile ini(App() + "SysSet.ini");
        ini.WriteString("SysSet", "DBType", "929");
        ini.WriteString("Servercfg", "ServerIP", TTestEngines::Host());
        ini.WriteString("Servercfg", "ServerPort", port);
        ini.WriteString("Servercfg", "LoginNetName", TTestEngines::User());
        ini.WriteString("Servercfg", "PWD", TTestEngines::Password());
    }

private slots:
    void initTestCase() {
        // Returns without skipping, so unreachableServer, which needs no server, still runs.
        if (!TTestEngines::ServerAvailable())
            return;
        FRegistryDb = QStringLiteral("wmstest_registry_%1").arg(QCoreApplication::applicationPid());
        QString error;
        QVERIFY2(TTestServer::CreateDatabase(FRegistryDb, &error), qPrintable(error));
        const QString conn = QStringLiteral("tst_server_registry");
        {
            QSqlDatabase db = TTestServer::Connection(conn, FRegistryDb);
            QVERIFY2(db.open(), qPrintable(db.lastError().text()));
            // The registry table is made with the PostgreSQL dialect, with one row bound by name.
            TSchema::CreateRegistry(db, TDialect(TDBEngine::PostgreSQL));
            TQuery(db, "INSERT INTO MultiDBTable (DBName, DBData, DBNote, DBPwd) VALUES (:n, :d, :note, 'x')")
                .Bind("n", QStringLiteral("总部账套"))
                .Bind("d", "2024-01-02 03:04:05")
                .Bind("note", QStringLiteral("服务器上的账套"))
                .Exec();
            db.close();
        }
        QSqlDatabase::removeDatabase(conn);
    }
    void cleanupTestCase() {
        if (!FRegistryDb.isEmpty())
            TTestServer::DropDatabase(FRegistryDb);
    }

    void unreachableServer() {
        ResetGlobals();
        ResetSession();
        // Port 1 is used as a port where no server answers.
        Config(QStringLiteral("1"));
        TScriptedMessages msgs;
        // msgs records the busy texts instead of showing them; the pointer is cleared again right
        // after Connect, while msgs is still alive.
        SetMessages(&msgs);
        TAccountSets sets(App(), DBTypeServer, QStringLiteral("MutilDB"));
        const TResult r = sets.Connect();
        SetMessages(nullptr);
        const QString prefix = QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。");
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QVERIFY2(r.Message.startsWith(prefix) && r.Message.size() > prefix.size(), qPrintable(r.Message));
        // The error text follows the prefix at once, with no line break between them.
        QVERIFY(r.Message.at(prefix.size()) != QLatin1Char('\n')); // the error follows directly
        QVERIFY(!sets.Connected());
        // The busy text is shown once during Connect and hidden again after the failure.
        QCOMPARE(msgs.BusyTexts,
                 QStringList{QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ ")});
        QVERIFY(!msgs.BusyVisible);
    }

    void listAndEnter() {
        if (!TTestEngines::ServerAvailable())
            QSKIP("no server");
        ResetGlobals();
        ResetSession();
        Config(QString::number(TTestEngines::Port()));
        TAccountSets sets(App(), DBTypeServer, FRegistryDb);
        const TResult c = sets.Connect();
        QVERIFY2(c.Ok, qPrintable(c.Message));
        TAccountSets::TListing listing;
        QVERIFY(sets.List(listing).Ok);
        QCOMPARE(listing.Titles, (QStringList{"账套名称", "建日时间", "账套说明"}));
        QCOMPARE(listing.Rows, (QList<QStringList>{{"总部账套", "2024-01-02 03:04:05", "服务器上的账套"}}));
        // No file is looked for on the server.
        QString chosen;
        // On the server no file is looked for, and the name is trimmed as for local account sets.
        const TResult r = sets.Enter(QStringLiteral(" 总部账套 "), &chosen);
        QVERIFY(r.Ok);
        QVERIFY(r.Message.isEmpty());
        QCOMPARE(chosen, QStringLiteral("总部账套"));
        // The server's own tools maintain its account sets.
        const QString serverOnly =
            QStringLiteral("网络版的账套由服务器管理，请在服务器上建立、删除账套或修改账套密码。");
        QCOMPARE(sets.Create(QStringLiteral("新"), QString(), QString()).Message, serverOnly);
        QCOMPARE(sets.Delete(QStringLiteral("总部账套"), "x").Message, serverOnly);
        QCOMPARE(sets.ChangePassword(QStringLiteral("总部账套"), "x", "y", "y").Message, serverOnly);
        // Server mode never makes the local data folder, even after the refused calls.
        QVERIFY(!QDir(App() + "data").exists());
    }
};

// Both test classes run in one process, each in its own scope so the first is destroyed before the
// second starts; OR-ing the statuses makes any failure give a nonzero exit.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestAccountSets t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestServerRegistry t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_AccountSets.moc"
