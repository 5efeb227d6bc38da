// The data module on both engines: connection failures and their messages, the start-up read,
// HaveValue, the dialect's statements, and the schema the template carries.
#include "TTestAccount.h"
#include "datastore/TPasswordHash.h"
#include "shell/Tdm.h"
#include "shell/TAccountStore.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "catalogue/TSchema.h"
#include "shell/TTransactionGuard.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TMaker.h"

#include <QDir>
#include <QFile>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>

namespace {
// Tests the data module Tdm once per engine row from TTestEngines::AddRows: start-up reads, seed
// rows, schema, keys, typed columns, HaveValue, dialect snippets, transaction guards and lookups,
// each slot on a fresh TTestAccount. Two more fixtures provoke connection failures. They write
// broken database files or server settings, call DataModuleCreate, and require the message to
// start with AccessFail or ServerFail. They also require the file to be left untouched and no
// SysSet.ini to be written. MadeFile and RollbackJournal build real SQLite bytes, so truncation
// and a half-finished commit can be reproduced exactly. main runs the three fixtures in turn in
// one process.
const QString AccessFail = QStringLiteral("连接系统数据库发生错误，不能启动应用程序，请您重新启动！\n");
const QString ServerFail = QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。\n");

// A missing file gives an empty array, so comparing it with expected bytes fails rather than
// erroring.
QByteArray ReadAll(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// A rollback journal as SQLite writes it before it changes page 1: the header (magic, one
// record, checksum seed 0, the database's size in pages before the change, sector and page
// size), padded to a sector, then the record: page number, the page as it was, checksum.
QByteArray RollbackJournal(const QByteArray &page1, quint32 originalPages, int pageSize) {
    QByteArray j;
    // Appends the value big-endian, most significant byte first; 512 becomes 00 00 02 00.
    auto u32 = [&j](quint32 v) {
        for (int shift = 24; shift >= 0; shift -= 8)
            j.append(char((v >> shift) & 0xFF));
    };
    j.append(QByteArray::fromHex("d9d505f920a163d7"));
    u32(1);
    u32(0);
    u32(originalPages);
    u32(512);
    u32(quint32(pageSize));
    // The header so far is 8 + 5 × 4 = 28 bytes, so 484 zero bytes pad it to the 512-byte sector
    // written just above; the page record must start on that boundary.
    j.append(QByteArray(512 - j.size(), '\0'));
    // The record's page number is 1, the page that crashed in grownCommitCutAfterFirstPage
    // overwrites.
    u32(1);
    j.append(page1);
    // The checksum is the seed written above (0) plus single bytes of the saved page, taken every
    // 200 bytes backwards from pageSize - 200 while the index is above zero. For 4096-byte pages
    // that is indexes 3896, 3696, … 96: twenty bytes.
    quint32 sum = 0;
    for (int i = pageSize - 200; i > 0; i -= 200)
        sum += uchar(page1[i]);
    u32(sum);
    return j;
}

// The bytes of a database file: the template or an empty file, after the statements ran on it.
QByteArray MadeFile(bool fromTemplate, const QStringList &statements) {
    // The temporary folder and the file vanish when the function returns, so the bytes are read
    // out before that.
    QTemporaryDir d;
    const QString file = d.path() + "/t.MDB";
    if (fromTemplate)
        TAccountStore::WriteTemplate(file);
    QSqlDatabase::addDatabase("QSQLITE", "mk").setDatabaseName(file);
    {
        QSqlDatabase db = QSqlDatabase::database("mk");
        // If the file cannot be opened, the statements are skipped and the returned bytes are
        // whatever the file already held.
        if (db.open())
            for (const QString &sql : statements)
                TQuery::ExecText(db, sql);
        db.close();
    }
    QSqlDatabase::removeDatabase("mk");
    return ReadAll(file);
}
} // namespace

class TestDataModule : public QObject {
    Q_OBJECT
private slots:
    // Adds the global engine column. Qt Test then runs every slot once per engine, and each slot
    // reads it with QFETCH_GLOBAL.
    void initTestCase_data() { TTestEngines::AddRows(); }

    void startupReadsCompanyAndCreatesIni() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Building TTestAccount already ran start-up, so SysSet.ini exists and Glob() holds the
        // app path and the database kind for this engine.
        QVERIFY(QFile::exists(acc.AppPath() + "SysSet.ini"));
        QCOMPARE(Glob().sAppPath, acc.AppPath());
        QCOMPARE(Glob().iDBType, acc.IsServer() ? DBTypeServer : DBTypeAccess);
        // Company values come from the one ZlCompany row, column names in any letter case.
        TQuery(acc.Dm().ADOCon(), "UPDATE ZlCompany SET CompanyName=:n, CompanyEMail=:m, COMPANYADDR=:a")
            .Bind("n", QStringLiteral("恒达五金"))
            .Bind("m", "a@b.cn")
            .Bind("a", QStringLiteral("苏州"))
            .Exec();
        // The UPDATE has no WHERE because ZlCompany holds one row (seedRows checks this). The
        // upper-case COMPANYADDR confirms column names match in any case, and StartupSettingsRead
        // must read the new values into ActiveSession.
        acc.Dm().StartupSettingsRead();
        QCOMPARE(ActiveSession().sCompanyName, QStringLiteral("恒达五金"));
        QCOMPARE(ActiveSession().sCompanyEmail, QStringLiteral("a@b.cn"));
        QCOMPARE(ActiveSession().sCompanyAddr, QStringLiteral("苏州"));
        // The file database's folder had no SysSet.ini, so it was created ("0." for quantities);
        // the server fixture wrote one without FloatSet, so the read default applies.
        QCOMPARE(ActiveSession().sCountFormat, acc.IsServer() ? QStringLiteral("0.00") : QStringLiteral("0."));
    }

    void seedRows() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The template must ship exactly one company row and an active admin operator.
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlCompany").toInt(), 1);
        QCOMPARE(acc.Scalar("SELECT UserName FROM ZlUserInfo WHERE UserCode='admin' AND UseState=1").toString(),
                 QStringLiteral("超级管理员"));
        // The built-in operator's empty password, kept as a hash like any other.
        const QString admin = acc.Scalar("SELECT UserPassWord FROM ZlUserInfo WHERE UserCode='admin'").toString();
        QVERIFY(TPasswordHash::IsHash(admin));
        QVERIFY(TPasswordHash::Verify(admin, QString()));
        // Admin must hold CanPop=1 on every module; equal counts show none was left out. More than
        // 100 modules guards against a seed that loaded nothing.
        const int modules = acc.Scalar("SELECT COUNT(*) FROM ZlFunModule").toInt();
        QVERIFY(modules > 100);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlUserModule WHERE UserCode='admin' AND CanPop=1").toInt(), modules);
        QCOMPARE(acc.Scalar("SELECT IfForm FROM ZlFunModule WHERE ModuleEnName='MMCKJH'").toInt(), 1);
    }

    void schemaHasEveryTableAndColumn() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // The table count is pinned, so adding a table to the schema means changing this number.
        QCOMPARE(TSchema::AccountTables().size(), 58); // with the goods units and partner prices
        QVERIFY(TSchema::MissingAccountTables(acc.Dm().ADOCon(), acc.Dm().Dialect()).isEmpty());
        // "WHERE 1=2" returns the column layout without rows. An equal count with every name found
        // means the database has neither missing nor extra columns.
        for (const TTableDef &t : TSchema::AccountTables()) {
            TQuery q(acc.Dm().ADOCon(), "SELECT * FROM " + t.Name + " WHERE 1=2");
            q.Exec();
            const QSqlRecord rec = q.Raw().record();
            QVERIFY2(!q.Next(), qPrintable(t.Name));
            QCOMPARE(rec.count(), t.Columns.size());
            for (const TColumnDef &c : t.Columns)
                QVERIFY2(rec.indexOf(c.Name) >= 0, qPrintable(t.Name + "." + c.Name));
        }
        // Spot checks of the layouts.
        for (const char *col : {"SpQty", "SpPrice", "SpMoney", "JK", "JKPrice"})
            QVERIFY(TSchema::FindTable("CKJH_2")->Column(col));
        QVERIFY(TSchema::FindTable("SCRK_2")->Column("SpMoney") && !TSchema::FindTable("SCRK_2")->Column("JK"));
        QVERIFY(TSchema::FindTable("KCPD_2")->Column("SpSysQty") && TSchema::FindTable("KCPD_2")->Column("SpPDQty"));
        QVERIFY(TSchema::FindTable("JHFK")->Column("FKMoney") && TSchema::FindTable("SXSK")->Column("SKMoney"));
        QVERIFY(TSchema::FindTable("CKDB")->Column("OutCKName") && TSchema::FindTable("CKDB")->Column("InCK"));
        // BillCode widths differ by table, 20 here and 255 in CKTH, so widths are set per table.
        QCOMPARE(TSchema::FindTable("CKJH")->Column("BillCode")->Width, 20);
        QCOMPARE(TSchema::FindTable("CKTH")->Column("BillCode")->Width, 255);
    }

    void keysCascadeAndCase() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        const QSqlDatabase db = acc.Dm().ADOCon();
        // Returns true only when ExecText throws TDbError; any other exception escapes the slot.
        auto fails = [&db](const QString &sql) {
            try {
                TQuery::ExecText(db, sql);
            } catch (const TDbError &) {
                return true;
            }
            return false;
        };
        TQuery::ExecText(db, "INSERT INTO CKJH (BillCode, IsSH) VALUES ('JH.20240101-00001', FALSE)");
        // The lower-case bill code clashing with the upper-case one shows the unique key ignores
        // case.
        QVERIFY(fails("INSERT INTO CKJH (BillCode, IsSH) VALUES ('jh.20240101-00001', FALSE)")); // unique, any case
        TQuery::ExecText(db, "INSERT INTO CKJH_2 (BillCode, SH, SpCode) VALUES ('JH.20240101-00001', 1, 'A')");
        TQuery::ExecText(db, "INSERT INTO CKJH_2 (BillCode, SH, SpCode) VALUES ('JH.20240101-00001', 2, 'B')");
        QVERIFY(fails("INSERT INTO CKJH_2 (BillCode, SH) VALUES ('JH.20240101-00001', 2)")); // (BillCode, SH)
        QVERIFY(fails("INSERT INTO CKJH_2 (BillCode, SH) VALUES ('JH.NOHEADER', 1)"));       // no orphan lines
        TQuery::ExecText(db, "INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'A', 1)");
        // StockInfo refuses the same StockID with SpCode 'a' after 'A', so its key also ignores
        // case.
        QVERIFY(fails("INSERT INTO StockInfo (StockID, SpCode, SpCount) VALUES (1, 'a', 1)"));
        // Fifty-one copies of one character must be refused by the SpColor column on both engines,
        // so the file engine enforces text widths too.
        QVERIFY(fails(QStringLiteral("INSERT INTO ZlSpColor (SpColor) VALUES ('%1')").arg(QString(51, QChar(0x7EA2)))));
        // The lines go with their header.
        TQuery::ExecText(db, "DELETE FROM CKJH WHERE BillCode='JH.20240101-00001'");
        // Deleting the header must remove its two lines, so removing a bill needs no separate
        // delete of CKJH_2.
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM CKJH_2").toInt(), 0);
        // Text compares without regard to case, in = and LIKE alike.
        TQuery::ExecText(db, "INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('Ab-01', 'Hammer')");
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo WHERE SpCode='AB-01'").toInt(), 1);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo WHERE SpName LIKE '%HAMM%'").toInt(), 1);
    }

    // Number, yes/no and date columns take what the server takes, on the file too.
    void typedColumns_data() {
        // stored true means the insert succeeds and leaves one row. The file engine must refuse
        // what the server refuses: letters, empty text, a comma decimal, a fraction in an integer,
        // and a bare number or letters in a date. A null string variant is stored as NULL.
        QTest::addColumn<QString>("column");
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<bool>("stored");
        QTest::newRow("money from text") << "SpPrice" << QVariant("12.5000") << true;
        QTest::newRow("money, letters") << "SpPrice" << QVariant("abc") << false;
        QTest::newRow("money, empty text") << "SpPrice" << QVariant("") << false;
        QTest::newRow("double, letters") << "SpLow" << QVariant("1,5") << false;
        QTest::newRow("integer") << "ClassID" << QVariant(3) << true;
        QTest::newRow("integer, fraction") << "ClassID" << QVariant("1.5") << false;
        QTest::newRow("integer, letters") << "ClassID" << QVariant("x") << false;
        QTest::newRow("date") << "InputDate" << QVariant("2024-03-05 10:20:30") << true;
        QTest::newRow("date, letters") << "InputDate" << QVariant("abc") << false;
        QTest::newRow("date, a number") << "InputDate" << QVariant(45000) << false;
        QTest::newRow("null") << "SpPrice" << QVariant(QMetaType::fromType<QString>()) << true;
    }
    void typedColumns() {
        QFETCH_GLOBAL(QString, engine);
        QFETCH(QString, column);
        QFETCH(QVariant, value);
        QFETCH(bool, stored);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Only a TDbError sets refused; the row count that follows shows a refused insert left
        // nothing behind.
        bool refused = false;
        try {
            TQuery(acc.Dm().ADOCon(), "INSERT INTO ZlSpInfo (SpCode, " + column + ") VALUES ('X', :v)")
                .Bind("v", value)
                .Exec();
        } catch (const TDbError &) {
            refused = true;
        }
        QCOMPARE(!refused, stored);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpInfo").toInt(), stored ? 1 : 0);
    }

    void haveValue() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        // An empty table returns false rather than throwing.
        QVERIFY(!dm.HaveValue("ZlCustom", "CusCode", "C01")); // empty table
        TQuery(dm.ADOCon(), "INSERT INTO ZlCustom (CusCode, CusName) VALUES (:c, :n)")
            .Bind("c", "O'Neil")
            .Bind("n", QStringLiteral("欧尼尔'贸易"))
            .Exec();
        // Blanks around table, column and value are ignored, and the apostrophe is matched as a
        // character in the value.
        QVERIFY(dm.HaveValue(" ZlCustom ", " CusCode ", " O'Neil "));
        QVERIFY(dm.HaveValue("ZlCustom", "CusName", QStringLiteral("欧尼尔'贸易")));
        // The lower-case value matches the stored "O'Neil", so the comparison ignores case.
        QVERIFY(dm.HaveValue("ZlCustom", "CusCode", "o'neil"));
        // The whole string is compared as one value, so the OR clause in it matches nothing.
        QVERIFY(!dm.HaveValue("ZlCustom", "CusCode", "O'Neil' OR '1'='1"));
        // An unknown table throws instead of returning false.
        QVERIFY_THROWS_EXCEPTION(TDbError, dm.HaveValue("NoSuchTable", "X", "1"));
        // Names come from the schema only.
        QVERIFY_THROWS_EXCEPTION(TDbError, dm.HaveValue("ZlCustom", "CusCode=CusCode OR 1", "1"));
    }

    // An empty text is stored and compared as an empty text on every way a value is bound; NULL
    // only when asked for.
    void emptyTextBindsAsText() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        // A null QString bound with Bind is stored as '', while BindNull stores NULL. The count
        // below needs both at once on the same row.
        TQuery(dm.ADOCon(), "INSERT INTO ZlCustom (CusCode, CusName, CusNote) VALUES ('A', :n, :t)")
            .Bind("n", QString())
            .BindNull("t")
            .Exec();
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlCustom WHERE CusName='' AND CusNote IS NULL").toInt(), 1);
        // Param returns placeholder text bound to the given value. Appending it builds
        // "CusName=<param>", the second way a value is bound, and it must also compare as ''.
        TSqlText where(QStringLiteral("SELECT COUNT(*) FROM ZlCustom WHERE CusName="));
        where += where.Param(QString());
        TQuery q(dm.ADOCon(), where);
        QVERIFY(q.Exec().Next());
        QCOMPARE(q.Value(0).toInt(), 1);
    }

    void dateRangeCoversWholeDays() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        // The five moments sit on both sides of each day boundary of the range below; leap day
        // 2012-02-29 is included.
        const QList<QDateTime> moments = {
            QDateTime(QDate(2012, 1, 31), QTime(23, 59, 59, 999)), QDateTime(QDate(2012, 2, 1), QTime(0, 0)),
            QDateTime(QDate(2012, 2, 29), QTime(23, 59, 59, 500)), QDateTime(QDate(2012, 3, 1), QTime(0, 0)),
            QDateTime(QDate(2012, 2, 15), QTime(12, 0))};
        int n = 0;
        for (const QDateTime &m : moments) {
            ++n;
            // BillCode is the text "1" to "5", and IsSH is true for rows 2 and 4. Dates are bound
            // as text with milliseconds.
            TQuery(dm.ADOCon(), "INSERT INTO SXCH (BillCode, dDate, IsSH) VALUES (:c, :d, :s)")
                .Bind("c", QString::number(n))
                .Bind("d", m.toString("yyyy-MM-dd hh:mm:ss.zzz"))
                .Bind("s", n % 2 == 0)
                .Exec();
        }
        // Traced: the range 2012-02-01 to 2012-02-29 takes Feb 1 00:00, Feb 29 23:59:59.500 and
        // Feb 15 12:00, three rows. It leaves out Jan 31 23:59:59.999 and Mar 1 00:00, so the last
        // day counts whole, up to its final millisecond.
        const QString range = dm.Dialect().DateRange("dDate", QDate(2012, 2, 1), QDate(2012, 2, 29));
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM SXCH WHERE " + range).toInt(), 3);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM SXCH WHERE IsSH=" + dm.Dialect().Bool(true)).toInt(), 2);
        // Row 2 has IsSH true, so the Iif expression returns the first text.
        const QString iif = dm.Dialect().Iif("IsSH=" + dm.Dialect().Bool(true), dm.Dialect().Text("已审核"),
                                             dm.Dialect().Text("未审核"));
        QCOMPARE(acc.Scalar("SELECT " + iif + " FROM SXCH WHERE BillCode='2'").toString(), QStringLiteral("已审核"));
        // FirstRow limits the descending query to one row, which is "5" because BillCode sorts as
        // text.
        QCOMPARE(acc.Scalar(dm.Dialect().FirstRow("SELECT BillCode FROM SXCH ORDER BY BillCode DESC")).toString(),
                 QStringLiteral("5"));
        // A date written by the program reads back as the same moment on either engine.
        QCOMPARE(TDialect::ToDateTime(acc.Scalar("SELECT dDate FROM SXCH WHERE BillCode='5'")),
                 QDateTime(QDate(2012, 2, 15), QTime(12, 0)));
    }

    void transactionGuardRollsBack() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        try {
            // The second statement throws, so the guard is destroyed without Commit and must roll
            // back the first insert and end the transaction.
            TTransactionGuard guard(dm);
            QVERIFY(dm.InTransaction());
            TQuery::ExecText(dm.ADOCon(), "INSERT INTO ZlSpColor (SpColor) VALUES ('红')");
            TQuery::ExecText(dm.ADOCon(), "INSERT INTO NoSuchTable VALUES (1)");
            guard.Commit();
            // Reached only if the insert into the missing table did not throw.
            QFAIL("the second statement must fail");
        } catch (const TDbError &) {
        }
        QVERIFY(!dm.InTransaction());
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpColor").toInt(), 0);
        {
            TTransactionGuard guard(dm);
            TQuery::ExecText(dm.ADOCon(), "INSERT INTO ZlSpColor (SpColor) VALUES ('蓝')");
            guard.Commit();
        }
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlSpColor").toInt(), 1);
    }

    // A guard inside a running unit of work joins it: its commit is the outer guard's; an inner
    // part that gives up dooms the whole unit.
    void transactionGuardNests() {
        // Three units of work on ZlSpColor: a nested commit, a nested abandon, then a plain unit,
        // counting rows after each.
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        auto insert = [&](const char *colour) {
            TQuery(dm.ADOCon(), "INSERT INTO ZlSpColor (SpColor) VALUES (:c)").Bind("c", QString(colour)).Exec();
        };
        auto count = [&] { return acc.Scalar("SELECT COUNT(*) FROM ZlSpColor").toInt(); };
        {
            TTransactionGuard outer(dm);
            insert("红");
            {
                TTransactionGuard inner(dm);
                // The inner guard is not outermost, so its Commit only marks its part done and
                // leaves the transaction open.
                QVERIFY(!inner.Outermost());
                insert("蓝");
                inner.Commit();
            }
            QVERIFY(dm.InTransaction()); // the inner commit committed nothing yet
            outer.Commit();
        }
        QCOMPARE(count(), 2);

        // The inner part ends without its commit: the outer commit rolls everything back and says so.
        bool threw = false;
        try {
            TTransactionGuard outer(dm);
            insert("绿");
            {
                TTransactionGuard inner(dm);
                insert("黄");
            }
            outer.Commit();
        } catch (const TDbError &) {
            threw = true;
        }
        QVERIFY(threw);
        QVERIFY(!dm.InTransaction());
        QCOMPARE(count(), 2);

        // The next unit of work starts clean.
        {
            TTransactionGuard guard(dm);
            insert("紫");
            guard.Commit();
        }
        QCOMPARE(count(), 3);
    }

    void lookups() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        Tdm &dm = acc.Dm();
        // The warehouse name is stored with blanks around it; GetCKInfo returns "<id>)<name>" with
        // the blanks removed.
        TQuery(dm.ADOCon(), "INSERT INTO ZlCKInfo (CKName) VALUES (:n)").Bind("n", QStringLiteral(" 主仓库 ")).Exec();
        TQuery(dm.ADOCon(), "INSERT INTO ZlSpClass (ParentID, ClassName) VALUES (0, :n)")
            .Bind("n", QStringLiteral("五金"))
            .Exec();
        const int ck = acc.Scalar("SELECT MAX(ID) FROM ZlCKInfo").toInt();
        const int cls = acc.Scalar("SELECT MAX(MainID) FROM ZlSpClass").toInt();
        QCOMPARE(dm.GetCKInfo(ck), QString::number(ck) + QStringLiteral(")主仓库"));
        // An id with no row gives an empty string rather than throwing.
        QCOMPARE(dm.GetCKInfo(ck + 100), QString());
        // The table name matches in any case. The same id in another class table gives empty, and
        // a name that is not a table also gives empty, unlike HaveValue, which throws for unknown
        // names.
        QCOMPARE(dm.GetZlClassCodeAndName("zlspclass", cls), QString::number(cls) + QStringLiteral(")五金"));
        QCOMPARE(dm.GetZlClassCodeAndName("ZlCustomClass", cls), QString());
        QCOMPARE(dm.GetZlClassCodeAndName("ZlSpInfo; DROP TABLE ZlSpInfo", cls), QString());
    }
};

// Failures of the file database: each gives its message and leaves the file as it was.
class TestAccessFailures : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString App() const { return FDir.path() + "/"; }
    // init sets sDBName with blanks around it, yet badFiles expects the module to read this path,
    // so DataModuleCreate trims the account name and looks for "<name>.MDB" under data.
    QString File() const { return App() + "data/坏账套.MDB"; }

private slots:
    // Runs once for the fixture, so every slot can write into the data folder.
    void initTestCase() { QDir(FDir.path()).mkpath("data"); }
    void init() {
        ResetGlobals();
        ResetSession();
        ActiveSession().sDBName = QStringLiteral("  坏账套 ");
        QFile::remove(File());
    }

    // No file: the message ends with the maker's web address. Start-up stops before reading or
    // creating SysSet.ini.
    void missingFile() {
        Tdm dm(App());
        const TResult r = dm.DataModuleCreate();
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, QStringLiteral("账套文件不存在，不能启动应用程序！请您与软件开发商联系 ") + TMaker::WebAddress +
                                QStringLiteral("。"));
        QVERIFY(!QFile::exists(File()));
        QVERIFY(!QFile::exists(App() + "SysSet.ini")); // nothing read, nothing written
    }

    void badFiles_data() {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QString>("detail");
        // Each variant is built once, here, from real SQLite bytes. The dropped variant removes
        // the two indexes first because SQLite refuses to drop a column that an index uses.
        const QByteArray tpl = MadeFile(true, {});
        const QByteArray emptyDb = MadeFile(false, {"CREATE TABLE Other (x INTEGER)"});
        const QByteArray dropped = MadeFile(true, {"DROP INDEX IX_ZlSpInfo_SpNote_SpCode", "DROP INDEX IX_ZlSpInfo_SpNote_SpCodeDesc",
                                                  "ALTER TABLE ZlSpInfo DROP COLUMN SpNote"});
        QTest::newRow("empty") << QByteArray() << QStringLiteral("账套文件是空文件。");
        QTest::newRow("dropped column") << dropped << QStringLiteral("数据库不是有效的账套，缺少字段：ZlSpInfo.SpNote");
        QTest::newRow("text") << QByteArray(4096, 'x') << QStringLiteral("账套文件不是有效的数据库文件（文件已损坏或格式不对）。");
        // Half the template and the template minus 100 bytes, which cuts through the last page,
        // must both be reported as truncated. A file of 4096 'x' bytes is reported as not being a
        // database.
        QTest::newRow("truncated") << tpl.left(tpl.size() / 2) << QStringLiteral("账套文件不完整（文件已被截断或损坏）。");
        QTest::newRow("cut mid-page") << tpl.left(tpl.size() - 100) << QStringLiteral("账套文件不完整（文件已被截断或损坏）。");
        QTest::newRow("other database") << emptyDb << QStringLiteral("数据库不是有效的账套，缺少数据表：ZlCompany");
    }
    void badFiles() {
        QFETCH(QByteArray, content);
        QFETCH(QString, detail);
        {
            QFile f(File());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(content);
        }
        // The hash taken here must match after the attempt, which shows a failed start only reads
        // the file. The message must begin with AccessFail followed by the detail for this row.
        const QByteArray before = FileHash(File());
        Tdm dm(App());
        const TResult r = dm.DataModuleCreate();
        QVERIFY(!r.Ok);
        QVERIFY2(r.Message.startsWith(AccessFail + detail), qPrintable(r.Message));
        QVERIFY(!dm.Connected());
        QCOMPARE(FileHash(File()), before);
        QVERIFY(!QFile::exists(App() + "SysSet.ini"));
    }

    // A crash in a commit that grows the file: the first page (with the new page count) is on
    // disk, the appended pages are not, and the journal holds the first page as it was. SQLite
    // plays the journal back on opening; the program must let it and then open the file.
    void grownCommitCutAfterFirstPage() {
        // before is the template. grown is the template after 300 inserts of 200-character notes
        // in one transaction, so it is larger.
        const QByteArray before = MadeFile(true, {});
        QStringList inserts{"BEGIN"};
        for (int i = 0; i < 300; ++i)
            inserts << QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpNote) VALUES ('G%1', '%2')")
                           .arg(i)
                           .arg(QString(200, QLatin1Char('n')));
        inserts << "COMMIT";
        const QByteArray grown = MadeFile(true, inserts);
        // The page size is stored big-endian in bytes 16 and 17 of the SQLite header; for example
        // 0x10 0x00 gives 4096.
        const int pageSize = (uchar(before[16]) << 8) | uchar(before[17]);
        QVERIFY(grown.size() > before.size());
        // The old file with the new first page: its header claims more pages than the file holds,
        // as after a crash between writing page 1 and the appended pages.
        QByteArray crashed = before;
        crashed.replace(0, pageSize, grown.left(pageSize));
        {
            QFile f(File());
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(crashed);
        }
        {
            QFile j(File() + "-journal");
            QVERIFY(j.open(QIODevice::WriteOnly));
            // The journal saves the old page 1 and the old page count, before.size() / pageSize,
            // so playing it back restores the file exactly.
            j.write(RollbackJournal(before.left(pageSize), quint32(before.size() / pageSize), pageSize));
        }
        Tdm dm(App());
        const TResult r = dm.DataModuleCreate();
        QVERIFY2(r.Ok, qPrintable(r.Message));
        dm.Close();
        // After a successful open and Close, the file must equal before byte for byte and the
        // journal must be gone, so the module let SQLite play it back instead of rejecting the
        // file.
        QCOMPARE(ReadAll(File()), before);
        QVERIFY(!QFile::exists(File() + "-journal"));
        QFile::remove(File());
    }

    void unknownDatabaseKind() {
        // The message must name the unrecognised kind, and no connection is left open.
        Glob().iDBType = 5;
        Tdm dm(App());
        const TResult r = dm.DataModuleCreate();
        QVERIFY(!r.Ok);
        QVERIFY(r.Message.contains("DBType=5"));
        QVERIFY(!dm.Connected());
    }
};

// Failures of the server connection: unreachable, wrong login, missing database.
class TestServerFailures : public QObject {
    Q_OBJECT
    QTemporaryDir FDir;
    QString App() const { return FDir.path() + "/"; }
    // Any earlier file is deleted first, so only these four Servercfg keys exist; the first
    // WriteString creates the file.
    void Config(const QString &port, const QString &user, const QString &pwd) {
        QFile::remove(App() + "SysSet.ini");
        TIniFile ini(App() + "SysSet.ini");
        ini.WriteString("Servercfg", "ServerIP", "127.0.0.1");
        ini.WriteString("Servercfg", "ServerPort", port);
        ini.WriteString("Servercfg", "LoginNetName", user);
        ini.WriteString("Servercfg", "PWD", pwd);
    }

private slots:
    // The first row targets port 1, where nothing is expected to listen. The other rows need a
    // live server and are added only when one is available. The last row connects to an existing
    // database that is not an account set.
    void failures_data() {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("pwd");
        QTest::addColumn<QString>("db");
        QTest::newRow("nobody listens") << "1" << "postgres" << "x" << "MutilDB";
        if (TTestEngines::ServerAvailable()) {
            const QString port = QString::number(TTestEngines::Port());
            QTest::newRow("wrong password") << port << TTestEngines::User() << "wrong" << "postgres";
            QTest::newRow("missing database") << port << TTestEngines::User() << TTestEngines::Password()
                                              << QStringLiteral("没有这个账套");
            QTest::newRow("not an account set") << port << TTestEngines::User() << TTestEngines::Password()
                                                << "postgres";
        }
    }
    void failures() {
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, pwd);
        QFETCH(QString, db);
        ResetGlobals();
        ResetSession();
        Config(port, user, pwd);
        Glob().iDBType = DBTypeServer;
        ActiveSession().sDBName = db;
        // The scripted message sink records the busy texts. It is removed right after
        // DataModuleCreate, before any check can return from the slot while the local object is
        // still installed.
        TScriptedMessages msgs;
        SetMessages(&msgs);
        Tdm dm(App());
        const TResult r = dm.DataModuleCreate();
        SetMessages(nullptr);
        QVERIFY(!r.Ok);
        // The message must add a detail after the ServerFail prefix, not consist of the prefix
        // alone.
        QVERIFY2(r.Message.startsWith(ServerFail) && r.Message.size() > ServerFail.size(), qPrintable(r.Message));
        QVERIFY(!dm.Connected());
        // Exactly one busy text was shown, and it was hidden by the time DataModuleCreate
        // returned, on every failure path.
        QCOMPARE(msgs.BusyTexts.size(), 1); // the busy window while connecting, gone afterwards
        QVERIFY(!msgs.BusyVisible);
    }
};

// One QCoreApplication serves all three fixtures. Each fixture lives in its own block, so its
// temporary folder is deleted before the next runs. qExec returns the failure count, so the OR is
// non-zero whenever any fixture failed.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestDataModule t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestAccessFailures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestServerFailures t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_DataModule.moc"
