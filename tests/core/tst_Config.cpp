// The INI file class and SysSet.ini: creation content, read defaults and the start switches.
#include "datastore/TDecimal.h"
#include "shell/Tdm.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TSysSetIni.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Tests TIniFile and TSysSetIni against a SysSet.ini in a temporary folder that lives as long as
// the test object. Because init deletes the file and resets the globals and session before every
// slot, a test sees a file only if it writes one through WriteFile. The slots first check the INI
// class itself: case-blind lookup, write order, CRLF output and tolerant parsing of hand-made
// files. They then check the fixed content CreateIfMissing writes, and the fallbacks of
// ReadStartSwitches, ReadSettings and ReadServerCfg. Several slots compare the exact bytes on
// disk, so key order and line endings are part of what they pin down.
class TestConfig : public QObject {
    Q_OBJECT

    QTemporaryDir FDir;
    // The trailing slash matters because TSysSetIni receives a folder and file names are appended
    // to it directly, as Ini does here.
    QString App() const { return FDir.path() + QLatin1Char('/'); }
    QString Ini() const { return App() + QStringLiteral("SysSet.ini"); }
    // Truncate makes each call replace the whole file, so a test's content never mixes with an
    // earlier write.
    void WriteFile(const QByteArray &content) {
        QFile f(Ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
    }
    // A file that cannot be opened yields an empty string, so a comparison with expected text
    // fails instead of erroring.
    QString ReadFile() {
        QFile f(Ini());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private slots:
    // Qt Test calls init before every slot and every data row, so no slot inherits a file, global
    // or session value from another.
    void init() {
        QFile::remove(Ini());
        ResetGlobals();
        ResetSession();
    }

    // The file does not exist until the first WriteString creates it. The mixed-case rewrite of
    // ServerIP keeps the first spelling and position of both section and key, which is why
    // ReadSection lists ServerIP before LoginNetName and the file shows "[Servercfg]". Every
    // section ends with a blank CRLF line.
    void iniIgnoresCaseAndKeepsOrder() {
        TIniFile ini(Ini());
        QVERIFY(!ini.Exists());
        QVERIFY(ini.WriteString("Servercfg", "ServerIP", "10.1.1.1"));
        ini.WriteString("Servercfg", "LoginNetName", "sa");
        ini.WriteString("SERVERCFG", "serverip", "192.168.0.9"); // same key, other case: replaced in place
        ini.WriteInteger("SysSet", "DBType", 929);
        QCOMPARE(ini.ReadString("servercfg", "ServerIp", "x"), QStringLiteral("192.168.0.9"));
        QCOMPARE(ini.ReadSection("Servercfg"), (QStringList{"ServerIP", "LoginNetName"}));
        QCOMPARE(ini.ReadInteger("sysset", "dbtype", 0), 929);
        QVERIFY(ini.SectionExists("SYSSET"));
        QVERIFY(!ini.ValueExists("SysSet", "Missing"));
        QCOMPARE(ReadFile(), QStringLiteral("[Servercfg]\r\nServerIP=192.168.0.9\r\nLoginNetName=sa\r\n\r\n"
                                            "[SysSet]\r\nDBType=929\r\n\r\n"));
    }

    void iniReadsForeignFiles() {
        // Blanks around names, comments, lines outside a section, Chinese values.
        WriteFile("junk=1\n; comment\n [ FloatSet ] \n PriceSet = 0.000 \nCountSet\n=x\n[SysSet]\nLastLoginUser=张三\n"
                  "OutIfTip=abc\nIfLogin= 1 \nAutoBackup=1.5\n");
        // The file uses bare LF endings. Traced: " [ FloatSet ] " trims to FloatSet and " PriceSet
        // = 0.000 " reads as "0.000". "junk" sits before any section, so even the empty section
        // name does not find it. " 1 " parses as 1, while "abc" and "1.5" fall back to the
        // default.
        TIniFile ini(Ini());
        QCOMPARE(ini.ReadString("floatset", "priceset", ""), QStringLiteral("0.000"));
        QCOMPARE(ini.ReadString("SysSet", "LastLoginUser", ""), QStringLiteral("张三"));
        QCOMPARE(ini.ReadString("", "junk", "none"), QStringLiteral("none"));
        QCOMPARE(ini.ReadInteger("SysSet", "OutIfTip", 7), 7);   // not a number: default
        QCOMPARE(ini.ReadInteger("SysSet", "IfLogin", 7), 1);
        QCOMPARE(ini.ReadInteger("SysSet", "AutoBackup", 7), 7); // not an integer: default
        QCOMPARE(ini.ReadInteger("SysSet", "Nothing", -3), -3);
    }

    // CreateIfMissing returns true only when it wrote the file; the second call finds it and
    // changes nothing. The fixed content writes CountSet as "0.", unlike the "0.00" read default
    // seen in readIntoGlobalsDefaults.
    void creationWritesEveryKeyInOrder() {
        QVERIFY(TSysSetIni::CreateIfMissing(App()));
        QVERIFY(!TSysSetIni::CreateIfMissing(App())); // never overwritten
        QCOMPARE(ReadFile(), QStringLiteral("[FloatSet]\r\nPriceSet=0.00\r\nCountSet=0.\r\nMoneySet=0.00\r\n\r\n"
                                            "[SysSet]\r\nUpdataCnt=0\r\nSelectPrice=1\r\nMultiDB=326\r\nOutIfTip=0\r\n"
                                            "IfZeroStock=0\r\nNoOutStock=0\r\nStartWarning=0\r\nIfLogin=0\r\n"
                                            "AutoBackup=0\r\nFirstRun=0\r\nHelpTip=0\r\nDBType=326\r\n"
                                            "LastLoginUser=admin\r\n\r\n"
                                            "[Servercfg]\r\nLinkFlag=1\r\nServerIP=127.0.0.1\r\nLoginNetName=wms\r\n"
                                            "PWD=\r\n\r\n"));
    }

    // Traced from the rows: no file or no SysSet section gives 326 for both values. MultiDB 326
    // with DBType 929 turns MultiDB into 929. When MultiDB reads 929, DBType stays as read (326
    // when absent). Values that are not numbers give 326, and an unrecognised DBType such as 5 is
    // passed through unchanged.
    void startSwitches_data() {
        QTest::addColumn<QByteArray>("content"); // empty: no file
        QTest::addColumn<int>("multi");
        QTest::addColumn<int>("dbType");
        QTest::newRow("no file") << QByteArray() << 326 << 326;
        QTest::newRow("no SysSet section") << QByteArray("[FloatSet]\nPriceSet=0.00\n") << 326 << 326;
        QTest::newRow("server forces the choice") << QByteArray("[SysSet]\nMultiDB=326\nDBType=929\n") << 929 << 929;
        QTest::newRow("choice on a file") << QByteArray("[SysSet]\nMultiDB=929\nDBType=326\n") << 929 << 326;
        QTest::newRow("odd case") << QByteArray("[sysset]\nmultidb=929\n") << 929 << 326;
        QTest::newRow("garbage") << QByteArray("[SysSet]\nMultiDB=yes\nDBType=\n") << 326 << 326;
        QTest::newRow("unknown kind kept") << QByteArray("[SysSet]\nDBType=5\n") << 326 << 5;
    }
    // An empty content column means no file is written. The last check proves that
    // ReadStartSwitches only reads and never creates SysSet.ini.
    void startSwitches() {
        QFETCH(QByteArray, content);
        QFETCH(int, multi);
        QFETCH(int, dbType);
        if (!content.isEmpty())
            WriteFile(content);
        const auto sw = TSysSetIni::ReadStartSwitches(App());
        QCOMPARE(sw.MultiDB, multi);
        QCOMPARE(sw.DBType, dbType);
        QCOMPARE(QFile::exists(Ini()), !content.isEmpty()); // never created at program start
    }

    void readIntoGlobalsDefaults() {
        // A file that lacks keys: the read defaults apply, and CountSet differs between start-up
        // and the settings form.
        WriteFile("[FloatSet]\nPriceSet=0.000\n[SysSet]\nOutIfTip=1\nIfLogin=1\nLastLoginUser=u01\nDBType=929\n");
        // FloatSet holds only PriceSet, so CountSet and MoneySet take the read default "0.00",
        // while CountSetForSettingsForm answers "0." for the same missing key. DBType lands in
        // Glob() rather than in the session passed in, and the absent MultiDB reads as 326.
        TSession g;
        TSysSetIni::ReadSettings(App(), g);
        QCOMPARE(g.sPriceFormat, QStringLiteral("0.000"));
        QCOMPARE(g.sCountFormat, QStringLiteral("0.00"));
        QCOMPARE(g.sMoneyFormat, QStringLiteral("0.00"));
        QCOMPARE(TSysSetIni::CountSetForSettingsForm(App()), QStringLiteral("0."));
        QCOMPARE(g.iOutIfTip, 1);
        QCOMPARE(g.iIfLogin, 1);
        QCOMPARE(g.iAutoBackup, 0);
        QCOMPARE(g.sLastLoginUser, QStringLiteral("u01"));
        QCOMPARE(Glob().iDBType, 929);
        QCOMPARE(Glob().iMultiDB, 326);
    }

    // A pattern the program cannot read: the default in its place and one note for start-up,
    // never amounts silently shown as whole numbers.
    void badNumberPatterns_data() {
        // Columns: the FloatSet body, the MoneySet format expected afterwards, and the words the
        // start-up note must contain. Third row traced: "0.0.0" and the empty PriceSet are both
        // rejected, so MoneySet becomes "0.00" and the note names both keys and the bad value;
        // CountSet "0.00" is accepted.
        QTest::addColumn<QByteArray>("floatSet");
        QTest::addColumn<QString>("money");
        QTest::addColumn<QStringList>("noted");
        QTest::newRow("good ones kept") << QByteArray("MoneySet=#,##0.000\nPriceSet=0.\nCountSet=0")
                                        << "#,##0.000" << QStringList{};
        QTest::newRow("letters") << QByteArray("MoneySet=abc") << "0.00" << QStringList{"MoneySet", "abc"};
        QTest::newRow("two points and empty")
            << QByteArray("MoneySet=0.0.0\nPriceSet=\nCountSet=0.00")
            << "0.00" << QStringList{"MoneySet", "0.0.0", "PriceSet"};
    }
    void badNumberPatterns() {
        QFETCH(QByteArray, floatSet);
        QFETCH(QString, money);
        QFETCH(QStringList, noted);
        WriteFile("[FloatSet]\n" + floatSet + "\n");
        TSession g;
        // Whether a format was taken from the file or defaulted, all three must pass
        // IsNumberPattern. The note is empty exactly when nothing was rejected, and reading the
        // file back shows ReadSettings did not rewrite the user's value.
        TSysSetIni::ReadSettings(App(), g);
        QCOMPARE(g.sMoneyFormat, money);
        for (const QString &p : {g.sMoneyFormat, g.sPriceFormat, g.sCountFormat})
            QVERIFY2(TDecimal::IsNumberPattern(p), qPrintable(p));
        QCOMPARE(g.sSettingsNote.isEmpty(), noted.isEmpty());
        for (const QString &n : noted)
            QVERIFY2(g.sSettingsNote.contains(n), qPrintable(g.sSettingsNote));
        // The file is left as the user wrote it.
        QVERIFY(ReadFile().contains(QString::fromUtf8(floatSet.split('\n').first())));
    }

    // Keys are found by an index: a file of 400,000 keys (and a key written many times over) is
    // read in one pass, the last value of a key winning as always.
    void manyKeys() {
        // The SysSet section gets 400,000 distinct keys, and FloatSet repeats MoneySet in another
        // case, so the later "0.000" must replace "0.0".
        QByteArray content("[SysSet]\n");
        for (int i = 0; i < 400000; ++i)
            content += "Key" + QByteArray::number(i) + "=" + QByteArray::number(i) + "\n";
        content += "[FloatSet]\nMoneySet=0.0\nmoneyset=0.000\n";
        WriteFile(content);
        TSysSetIni::ReadSettings(App(), ActiveSession());
        QCOMPARE(ActiveSession().sMoneyFormat, QStringLiteral("0.000"));
        TIniFile ini(Ini());
        ini.Hold();
        // The upper-case lookup finds the last key written, and a section size of exactly 400,000
        // shows that no two keys were merged.
        QCOMPARE(ini.ReadInteger("sysset", "KEY399999", -1), 399999);
        QCOMPARE(ini.ReadSection("SysSet").size(), 400000);
    }

    void readSettingsCreatesTheFile() {
        // init removed the file, so ReadSettings writes the creation content first. CountSet
        // therefore reads "0." and LastLoginUser "admin", not the read defaults.
        TSysSetIni::ReadSettings(App(), ActiveSession());
        QVERIFY(QFile::exists(Ini()));
        QCOMPARE(ActiveSession().sCountFormat, QStringLiteral("0.")); // as created
        QCOMPARE(ActiveSession().sLastLoginUser, QStringLiteral("admin"));
    }

    void serverCfgDefaults() {
        // Section and key match in any case, and " db.local " comes back trimmed. ServerPort,
        // LoginNetName and LinkFlag are absent from this file, so "5432", "wms" and 1 are
        // ReadServerCfg's own defaults.
        WriteFile("[SERVERCFG]\nserverip= db.local \nPWD=secret\n");
        const auto c = TSysSetIni::ReadServerCfg(App());
        QCOMPARE(c.ServerIP, QStringLiteral("db.local"));
        QCOMPARE(c.ServerPort, QStringLiteral("5432"));
        QCOMPARE(c.LoginNetName, QStringLiteral("wms"));
        QCOMPARE(c.PWD, QStringLiteral("secret"));
        QCOMPARE(c.LinkFlag, 1);
    }
};

// QTEST_GUILESS_MAIN supplies a main built on QCoreApplication, so these tests need no display.
QTEST_GUILESS_MAIN(TestConfig)
#include "tst_Config.moc"
