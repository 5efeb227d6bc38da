// The settings dialogs' data: the company row on both engines, the decimal patterns, the
// switches and the server section of SysSet.ini, with every refusal and the file as written.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "admin/TSysSettings.h"
#include "datastore/TQuery.h"
#include "shell/Tdm.h"
#include "datastore/TGlobals.h"
#include "shell/TSysSetIni.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QSqlDatabase>
#include <QTest>

namespace {

// An unreadable file yields a marker rather than an empty string, so a comparison against the
// expected text fails visibly.
QString FileText(const QString &file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("<unreadable>");
    return QString::fromUtf8(f.readAll());
}

// The file as the program creates it, with the given lines in place of the creation values.
QString CreatedIni(const QMap<QString, QString> &changed, const QStringList &appendServer = {}) {
    // These are the sections and lines the program writes when it creates the file, in that order.
    // appendServer adds lines after PWD, for keys that saving the server section appends because
    // creation does not write them.
    const QList<QPair<QString, QStringList>> sections = {
        {"FloatSet", {"PriceSet=0.00", "CountSet=0.", "MoneySet=0.00"}},
        {"SysSet",
         {"UpdataCnt=0", "SelectPrice=1", "MultiDB=326", "OutIfTip=0", "IfZeroStock=0", "NoOutStock=0",
          "StartWarning=0", "IfLogin=0", "AutoBackup=0", "FirstRun=0", "HelpTip=0", "DBType=326",
          "LastLoginUser=admin"}},
        {"Servercfg",
         QStringList{"LinkFlag=1", "ServerIP=127.0.0.1", "LoginNetName=wms", "PWD="} + appendServer}};
    QString out;
    for (const auto &[name, lines] : sections) {
        out += "[" + name + "]\r\n";
        for (const QString &line : lines) {
            // The key is the text before the first '='. A changed key keeps its place and takes
            // the new value, so the comparisons also check that saving keeps the order of the
            // lines.
            const QString key = line.section('=', 0, 0);
            out += (changed.contains(key) ? key + "=" + changed.value(key) : line) + "\r\n";
        }
        // Each section ends with a blank line, the last one too, so the expected file ends in
        // "\r\n\r\n" with CRLF line ends throughout.
        out += "\r\n";
    }
    return out;
}

} // namespace

// These tests cover the single company row on each engine: a refusal, a saved row read back, an
// empty table, and a database failure.
class TestCompany : public QObject {
    Q_OBJECT
private slots:
    void initTestCase_data() { TTestEngines::AddRows(); }

    // A name made only of spaces counts as empty. The save is refused as a warning, focus goes to
    // edtName, and no column is written.
    void emptyNameRefused() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Known old values let the test confirm that a refused save leaves the address untouched,
        // not just the name.
        TQuery(acc.Dm().ADOCon(), "UPDATE ZlCompany SET CompanyName='旧名', CompanyAddr='旧址'").Exec();
        TSysSettings::TCompany c;
        c.Name = QStringLiteral("   ");
        c.Addr = QStringLiteral("新址");
        QString focus;
        const TResult r = TSysSettings::SaveCompany(acc.Dm(), c, &focus);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QCOMPARE(r.Message, QStringLiteral("企业名称不能为空，这里将作为所有报表的标题信息打印。"));
        QCOMPARE(focus, QStringLiteral("edtName"));
        QCOMPARE(acc.Scalar("SELECT CompanyAddr FROM ZlCompany").toString(), QStringLiteral("旧址"));
    }

    void savedAndReadBack() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        // Every field is padded with spaces to show trimming. The aggregate's order is the order
        // of TCompany's members, and the concatenated SELECT below shows which column each value
        // reaches.
        TSysSettings::TCompany c{" 恒达五金 ", " 苏州市 ", " 王明 ",      " 0512-1 ",  " 0512-2 ",
                                 " a@b.cn ",   " 215000 ", " www.hd.cn ", " 五金批发 "};
        const TResult r = TSysSettings::SaveCompany(acc.Dm(), c);
        QVERIFY2(r.Ok, qPrintable(r.Message));
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(r.Message, QStringLiteral("保存成功。"));
        // Saving updates the existing single row rather than adding a second one.
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlCompany").toInt(), 1);
        // Each edit reaches its own column, trimmed.
        QCOMPARE(
            acc.Scalar(
                   "SELECT CompanyName || '|' || CompanyAddr || '|' || CompanyMan || '|' || CompanyPhone || "
                   "'|' || CompanyFax || '|' || CompanyEmail || '|' || CompanyYB || '|' || CompanyUrl || '|' "
                   "|| CompanyNote FROM ZlCompany")
                .toString(),
            QStringLiteral("恒达五金|苏州市|王明|0512-1|0512-2|a@b.cn|215000|www.hd.cn|五金批发"));
        // ReadCompany gives back the stored values, which were trimmed on save.
        TSysSettings::TCompany back;
        QVERIFY(TSysSettings::ReadCompany(acc.Dm(), back).Ok);
        QCOMPARE(back.Name, QStringLiteral("恒达五金"));
        QCOMPARE(back.Man, QStringLiteral("王明"));
        QCOMPARE(back.YB, QStringLiteral("215000"));
        QCOMPARE(back.Url, QStringLiteral("www.hd.cn"));
        QCOMPARE(back.Note, QStringLiteral("五金批发"));
    }

    // With the table emptied, reading still succeeds and gives empty fields. The first save
    // creates the row and the second updates it, so exactly one row remains.
    void emptyTableGetsItsRow() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery::ExecText(acc.Dm().ADOCon(), "DELETE FROM ZlCompany");
        TSysSettings::TCompany c;
        QVERIFY(TSysSettings::ReadCompany(acc.Dm(), c).Ok);
        QVERIFY(c.Name.isEmpty() && c.Note.isEmpty());
        c.Name = QStringLiteral("新公司");
        QVERIFY(TSysSettings::SaveCompany(acc.Dm(), c).Ok);
        QVERIFY(TSysSettings::SaveCompany(acc.Dm(), c).Ok);
        QCOMPARE(acc.Scalar("SELECT COUNT(*) FROM ZlCompany").toInt(), 1);
        QCOMPARE(acc.Scalar("SELECT CompanyName FROM ZlCompany").toString(), QStringLiteral("新公司"));
    }

    // RefuseWrites makes writes to ZlCompany fail. The error message starts with a 10-character
    // prefix, so size() > 10 requires some driver text after it.
    void databaseErrorReported() {
        QFETCH_GLOBAL(QString, engine);
        TTestAccount acc(engine);
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TQuery::ExecText(acc.Dm().ADOCon(), "UPDATE ZlCompany SET CompanyName='旧名'");
        acc.RefuseWrites("ZlCompany");
        TSysSettings::TCompany c;
        c.Name = QStringLiteral("新名");
        const TResult r = TSysSettings::SaveCompany(acc.Dm(), c);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QVERIFY2(r.Message.startsWith(QStringLiteral("保存失败，错误信息：")) && r.Message.size() > 10,
                 qPrintable(r.Message));
        QCOMPARE(acc.Scalar("SELECT CompanyName FROM ZlCompany").toString(), QStringLiteral("旧名"));
        // After the failed write, no transaction may be left open on the connection.
        QVERIFY(!acc.Dm().InTransaction());
    }
};

// Each test gets a new temporary folder from init(), so SysSet.ini does not exist when the test
// starts unless the test writes it.
class TestIniSettings : public QObject {
    Q_OBJECT
    std::unique_ptr<QTemporaryDir> FDir;
    // The program folder always ends with '/', since the settings functions and Ini() append file
    // names directly.
    QString App() const { return FDir->path() + QLatin1Char('/'); }
    QString Ini() const { return App() + QStringLiteral("SysSet.ini"); }

private slots:
    void init() { FDir = std::make_unique<QTemporaryDir>(); }

    // The cases show how DecimalsOf counts. Digits after the point count ("0.00" gives 2, "0."
    // gives 0). A pattern without a point counts its zeros ("00" gives 2). Grouping before the
    // point is ignored. The count is capped at 8. An empty pattern gives 0.
    void decimalsOf_data() {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("decimals");
        QTest::newRow("two") << "0.00" << 2;
        QTest::newRow("none") << "0." << 0;
        QTest::newRow("three") << "0.000" << 3;
        QTest::newRow("no point") << "00" << 2;
        QTest::newRow("grouped") << "#,##0.0000" << 4;
        QTest::newRow("more than the list") << "0.0000000000" << 8;
        QTest::newRow("empty") << "" << 0;
    }
    void decimalsOf() {
        QFETCH(QString, pattern);
        QFETCH(int, decimals);
        QCOMPARE(TSysSettings::DecimalsOf(pattern), decimals);
    }

    // Zero decimals is written "0." with the point, and every count from 0 to 8 survives the round
    // trip through DecimalsOf.
    void patternOf() {
        QCOMPARE(TSysSettings::PatternOf(0), QStringLiteral("0."));
        QCOMPARE(TSysSettings::PatternOf(3), QStringLiteral("0.000"));
        QCOMPARE(TSysSettings::PatternOf(8), QStringLiteral("0.00000000"));
        for (int n = 0; n <= 8; ++n)
            QCOMPARE(TSysSettings::DecimalsOf(TSysSettings::PatternOf(n)), n);
    }

    // A file holding only PriceSet and MoneySet leaves Count at its default of 0, while MoneySet
    // "0." changes Money from 2 to 0.
    void decimalsDefaults() {
        // Without the keys the form shows prices and amounts with two decimals, quantities with none.
        TSysSettings::TDecimals d = TSysSettings::ReadDecimals(App());
        QCOMPARE(d.Price, 2);
        QCOMPARE(d.Count, 0);
        QCOMPARE(d.Money, 2);
        QFile f(Ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[FloatSet]\r\nPriceSet=0.0000\r\nMoneySet=0.\r\n");
        f.close();
        d = TSysSettings::ReadDecimals(App());
        QCOMPARE(d.Price, 4);
        QCOMPARE(d.Count, 0);
        QCOMPARE(d.Money, 0);
    }

    // The values are given as Price, Count, Money. Only the three FloatSet lines may change, and
    // the rest of the created file must stay byte for byte the same.
    void decimalsWritten() {
        TSysSetIni::CreateIfMissing(App());
        const TResult r = TSysSettings::SaveDecimals(App(), {3, 0, 8});
        QVERIFY(r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(r.Message, QStringLiteral("保存成功"));
        QCOMPARE(FileText(Ini()),
                 CreatedIni({{"PriceSet", "0.000"}, {"CountSet", "0."}, {"MoneySet", "0.00000000"}}));
        const TSysSettings::TDecimals d = TSysSettings::ReadDecimals(App());
        QCOMPARE(d.Price, 3);
        QCOMPARE(d.Count, 0);
        QCOMPARE(d.Money, 8);
        // What start-up reads.
        TSysSetIni::ReadSettings(App(), ActiveSession());
        QCOMPARE(ActiveSession().sPriceFormat, QStringLiteral("0.000"));
        QCOMPARE(ActiveSession().sCountFormat, QStringLiteral("0."));
    }

    // The created file has every switch at 0, so OutIfTip starts unticked. Saving changes only the
    // three lines that were ticked.
    void switchesWritten() {
        TSysSetIni::CreateIfMissing(App());
        TSysSettings::TSwitches s;
        QVERIFY(!TSysSettings::ReadSwitches(App()).OutIfTip);
        s.OutIfTip = true;
        s.StartWarning = true;
        s.AutoBackup = true;
        const TResult r = TSysSettings::SaveSwitches(App(), s);
        QVERIFY(r.Ok);
        QCOMPARE(r.Message, QStringLiteral("保存成功"));
        QCOMPARE(FileText(Ini()),
                 CreatedIni({{"OutIfTip", "1"}, {"StartWarning", "1"}, {"AutoBackup", "1"}}));
        const TSysSettings::TSwitches back = TSysSettings::ReadSwitches(App());
        QVERIFY(back.OutIfTip && back.StartWarning && back.AutoBackup);
        QVERIFY(!back.IfZeroStock && !back.NoOutStock && !back.IfLogin);
        // Any value but 0 ticks the box.
        QFile::remove(Ini());
        QFile f(Ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[sysset]\r\nifzerostock=2\r\nIfLogin=x\r\n");
        f.close();
        QVERIFY(TSysSettings::ReadSwitches(App()).IfZeroStock);
        QVERIFY(!TSysSettings::ReadSwitches(App()).IfLogin);
    }

    // Without a file, only the SysSet section is written, and all six switches appear in the
    // page's order, including those that are 0.
    void newFileKeepsTheOrder() {
        // Saved before the file exists: the keys in the order the page writes them.
        TSysSettings::TSwitches s;
        s.IfLogin = true;
        QVERIFY(TSysSettings::SaveSwitches(App(), s).Ok);
        QCOMPARE(FileText(Ini()), QStringLiteral("[SysSet]\r\nOutIfTip=0\r\nIfZeroStock=0\r\nNoOutStock=0\r\n"
                                                 "StartWarning=0\r\nIfLogin=1\r\nAutoBackup=0\r\n\r\n"));
    }

    // Without a file, the defaults are a local server, port 5432, user wms and an empty password.
    void serverDefaults() {
        TSysSettings::TServer s = TSysSettings::ReadServer(App());
        QVERIFY(s.Local);
        QCOMPARE(s.ServerIP, QStringLiteral("127.0.0.1"));
        QCOMPARE(s.ServerPort, QStringLiteral("5432"));
        QCOMPARE(s.LoginNetName, QStringLiteral("wms"));
        QCOMPARE(s.PWD, QString());
        // Key names in any letter case; any LinkFlag but 1 is the other server.
        QFile f(Ini());
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("[servercfg]\r\nLINKFLAG=3\r\nServerIp=10.0.0.9\r\nserverport=6000\r\n");
        f.close();
        s = TSysSettings::ReadServer(App());
        QVERIFY(!s.Local);
        QCOMPARE(s.ServerIP, QStringLiteral("10.0.0.9"));
        QCOMPARE(s.ServerPort, QStringLiteral("6000"));
    }

    // Each refused input names its message and the control that gets the focus. Ports must lie
    // between 1 and 65535, so 0 and 65536 are refused. "db1, " splits into "db1" and an empty
    // item. Three ports for two servers is refused because the count must be one, or one per
    // server.
    void serverRefusals_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        const QString badPort = QStringLiteral("服务器端口号必须是1到65535之间的数字。");
        QTest::newRow("no server") << " "
                                   << "5432"
                                   << "sa" << QStringLiteral("服务器名或IP地址不能为空。") << "edtIP";
        QTest::newRow("no port") << "db"
                                 << " "
                                 << "sa" << QStringLiteral("请输入服务器端口号。") << "edtPort";
        QTest::newRow("port text") << "db"
                                   << "54x"
                                   << "sa" << badPort << "edtPort";
        QTest::newRow("port 0") << "db"
                                << "0"
                                << "sa" << badPort << "edtPort";
        QTest::newRow("port too big") << "db"
                                      << "65536"
                                      << "sa" << badPort << "edtPort";
        QTest::newRow("empty second server") << "db1, "
                                             << "5432"
                                             << "sa"
                                             << QStringLiteral("服务器地址“db1,”中有空的一项，多个地址请用逗号分开，例如：192.168.1.10,192.168.1.11。")
                                             << "edtIP";
        QTest::newRow("bad second port") << "db1,db2"
                                         << "5432,x"
                                         << "sa" << badPort << "edtPort";
        QTest::newRow("three ports, two servers")
            << "db1,db2"
            << "5432,5433,5434"
            << "sa" << QStringLiteral("服务器地址有2个，端口号请填一个（各服务器相同）或2个（用逗号分开）。") << "edtPort";
        QTest::newRow("no user") << "db"
                                 << "5432"
                                 << "  " << QStringLiteral("数据库用户名不能为空。默认为：wms") << "edtName";
    }
    // The braced values are Local, ServerIP, ServerPort, LoginNetName, PWD, SSLMode and
    // SSLRootCert. Comparing the file with its earlier text shows that a refusal writes nothing.
    void serverRefusals() {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, user);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        TSysSetIni::CreateIfMissing(App());
        const QString before = FileText(Ini());
        QString gotFocus;
        const TResult r =
            TSysSettings::SaveServer(App(), {false, ip, port, user, "pw", "prefer", ""}, &gotFocus);
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Warning);
        QCOMPARE(r.Message, message);
        QCOMPARE(gotFocus, focus);
        QCOMPARE(FileText(Ini()), before);
    }

    // The values are trimmed but the space inside the password is kept. A non-local server writes
    // LinkFlag 2. ServerPort, SSLMode and SSLRootCert are appended after PWD because the created
    // file has no such lines.
    void serverWritten() {
        TSysSetIni::CreateIfMissing(App());
        const TResult r = TSysSettings::SaveServer(
            App(), {false, " db.example.cn ", " 6543 ", " wms ", " p w ", "prefer", ""});
        QVERIFY(r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Info);
        QCOMPARE(r.Message, QStringLiteral("服务器配置信息保存成功，请重新启动本软件。"));
        QCOMPARE(
            FileText(Ini()),
            CreatedIni(
                {{"LinkFlag", "2"}, {"ServerIP", "db.example.cn"}, {"LoginNetName", "wms"}, {"PWD", "p w"}},
                {"ServerPort=6543", "SSLMode=prefer", "SSLRootCert="}));
        const TSysSettings::TServer s = TSysSettings::ReadServer(App());
        QVERIFY(!s.Local);
        QCOMPARE(s.ServerIP, QStringLiteral("db.example.cn"));
        QCOMPARE(s.ServerPort, QStringLiteral("6543"));
        QCOMPARE(s.LoginNetName, QStringLiteral("wms"));
        QCOMPARE(s.PWD, QStringLiteral("p w"));
        // What the connection reads.
        QCOMPARE(TSysSetIni::ReadServerCfg(App()).ServerPort, QStringLiteral("6543"));
        // Saving a local server afterwards sets LinkFlag back to 1.
        QVERIFY(TSysSettings::SaveServer(App(), {true, "127.0.0.1", "5432", "sa", "", "prefer", ""}).Ok);
        QCOMPARE(TIniFile(Ini()).ReadString("Servercfg", "LinkFlag", ""), QStringLiteral("1"));
    }

    // A primary and its standby: written as typed; the connection gets libpq's host list, the
    // ports (one for both, or one each) and the choice of the server that takes writes.
    void twoServers_data() {
        QTest::addColumn<QString>("ip");
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("host");
        QTest::addColumn<int>("driverPort");
        QTest::addColumn<QString>("options");
        QTest::newRow("one server") << "db" << "6543" << "db" << 6543 << "";
        QTest::newRow("one port for both") << "db1, db2" << "6543" << "db1,db2" << 6543
                                           << ";target_session_attrs=read-write";
        QTest::newRow("a port each") << "10.0.0.1,10.0.0.2" << "5432, 5433" << "10.0.0.1,10.0.0.2" << -1
                                     << ";port=5432,5433;target_session_attrs=read-write";
    }
    // The QSqlDatabase copy lives in an inner scope so that it is destroyed before removeDatabase,
    // which Qt otherwise reports as a connection still in use.
    void twoServers() {
        QFETCH(QString, ip);
        QFETCH(QString, port);
        QFETCH(QString, host);
        QFETCH(int, driverPort);
        QFETCH(QString, options);
        TSysSetIni::CreateIfMissing(App());
        QVERIFY(TSysSettings::SaveServer(App(), {false, ip, port, "wms", "pw", "prefer", ""}).Ok);
        const TSysSetIni::TServerCfg cfg = TSysSetIni::ReadServerCfg(App());
        {
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("two"));
            QVERIFY(cfg.ApplyTo(db, QStringLiteral("wms"), App()).Ok);
            QCOMPARE(db.hostName(), host);
            QCOMPARE(db.port(), driverPort);
            // The options before them (the encryption's) stay whole.
            QVERIFY2(db.connectOptions().endsWith(QStringLiteral("sslmode=prefer") + options), qPrintable(db.connectOptions()));
            QCOMPARE(db.connectOptions().contains(QStringLiteral("target_session_attrs")), !options.isEmpty());
        }
        QSqlDatabase::removeDatabase(QStringLiteral("two"));
    }

    // The encryption settings: written as the connection reads them, or refused by name with
    // the cursor on the control and the file untouched. %APP% is the program folder.
    void serverEncryption_data() {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("rootCert");
        QTest::addColumn<QString>("writtenMode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("focus");
        QTest::newRow("verify-full, CA file in the program folder")
            << " Verify-Full " << " certs/ca.crt " << "verify-full" << "" << "";
        QTest::newRow("require, no CA file") << "require" << "" << "require" << "" << "";
        QTest::newRow("disable") << "disable" << "" << "disable" << "" << "";
        QTest::newRow("unknown mode")
            << "verify-ca" << "certs/ca.crt" << ""
            << QStringLiteral("加密方式 SSLMode=“verify-ca”无效，只能是 disable（不加密）、prefer（尽量加密）、"
                              "require（必须加密）或 verify-full（加密并验证服务器）。")
            << "cbSSLMode";
        QTest::newRow("CA file missing") << "verify-full" << "certs/none.crt" << ""
                                         << QStringLiteral("CA证书文件“%APP%certs/none.crt”不存在。")
                                         << "edtSSLRootCert";
        QTest::newRow("semicolon in the CA file")
            << "verify-full" << "certs/a;b.crt" << ""
            << QStringLiteral("CA证书文件“certs/a;b.crt”的路径中有分号（;），数据库驱动不能使用这样的路径。"
                              "请把证书文件放到路径中没有分号的文件夹中。")
            << "edtSSLRootCert";
    }
    void serverEncryption() {
        QFETCH(QString, mode);
        QFETCH(QString, rootCert);
        QFETCH(QString, writtenMode);
        QFETCH(QString, message);
        QFETCH(QString, focus);
        // Expected messages are written with %APP%; the placeholder is replaced here by this
        // test's temporary folder.
        message.replace(QStringLiteral("%APP%"), App());
        QVERIFY(QDir(App()).mkpath(QStringLiteral("certs")));
        // Both certificate files are created empty, so only certs/none.crt fails the existence
        // check and a;b.crt is refused for its semicolon alone.
        for (const char *name : {"certs/ca.crt", "certs/a;b.crt"}) {
            QFile f(App() + QLatin1String(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        TSysSetIni::CreateIfMissing(App());
        const QString before = FileText(Ini());
        const TSysSettings::TServer s{.Local = false,
                                      .ServerIP = "db.example.cn",
                                      .ServerPort = "5432",
                                      .LoginNetName = "wms",
                                      .PWD = "pw",
                                      .SSLMode = mode,
                                      .SSLRootCert = rootCert};
        QString gotFocus;
        const TResult r = TSysSettings::SaveServer(App(), s, &gotFocus);
        QCOMPARE(r.Message, message.isEmpty() ? QStringLiteral("服务器配置信息保存成功，请重新启动本软件。") : message);
        QCOMPARE(gotFocus, focus);
        if (!message.isEmpty()) {
            QVERIFY(!r.Ok);
            QCOMPARE(r.Kind, TMsgKind::Warning);
            QCOMPARE(FileText(Ini()), before);
            return;
        }
        QVERIFY(r.Ok);
        TIniFile ini(Ini());
        QCOMPARE(ini.ReadString("Servercfg", "SSLMode", ""), writtenMode);
        QCOMPARE(ini.ReadString("Servercfg", "SSLRootCert", "<none>"), rootCert.trimmed());
        const TSysSettings::TServer back = TSysSettings::ReadServer(App());
        QCOMPARE(back.SSLMode, writtenMode);
        QCOMPARE(back.SSLRootCert, rootCert.trimmed());
        // The connection takes the CA file from the program folder.
        const TServerTls tls = TSysSetIni::ReadServerCfg(App()).Tls(App());
        // Tls joins a relative CA path onto the program folder and leaves an empty path empty.
        QCOMPARE(tls.RootCert, rootCert.trimmed().isEmpty() ? QString() : App() + rootCert.trimmed());
    }

    // The file dialog's choice as SSLRootCert keeps it. %APP% is the program folder, %BESIDE% a
    // folder beside it whose name starts with the program folder's.
    void rootCertForIni_data() {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("kept");
        QTest::newRow("in the program folder") << "%APP%certs/ca.crt" << "certs/ca.crt";
        QTest::newRow("elsewhere") << "/etc/wms/ca.crt" << "/etc/wms/ca.crt";
        QTest::newRow("beside it, same start of name") << "%BESIDE%/ca.crt" << "%BESIDE%/ca.crt";
        QTest::newRow("cancelled") << "" << "";
    }
    void rootCertForIni() {
        QFETCH(QString, chosen);
        QFETCH(QString, kept);
        // The placeholders are replaced in both the input and the expected value, %BESIDE% before
        // %APP%.
        for (QString *s : {&chosen, &kept}) {
            s->replace(QStringLiteral("%BESIDE%"), FDir->path() + QLatin1Char('x'));
            s->replace(QStringLiteral("%APP%"), App());
        }
        QCOMPARE(TSysSettings::RootCertForIni(App(), chosen), kept);
    }

    // A folder at the file's path makes every write fail. Each save returns an error whose message
    // names that path.
    void unwritableFileIsNoSuccess() {
        // A folder where the file should be: nothing can be written.
        QVERIFY(QDir(App()).mkdir(QStringLiteral("SysSet.ini")));
        const QString fail =
            QStringLiteral("保存失败，错误信息：不能写入配置文件 ") + Ini() + QStringLiteral("。");
        TResult r = TSysSettings::SaveDecimals(App(), {2, 2, 2});
        QVERIFY(!r.Ok);
        QCOMPARE(r.Kind, TMsgKind::Error);
        QCOMPARE(r.Message, fail);
        // Default-constructed switches are enough here, since the failure does not depend on the
        // values.
        r = TSysSettings::SaveSwitches(App(), {});
        QCOMPARE(r.Message, fail);
        r = TSysSettings::SaveServer(App(), {true, "127.0.0.1", "5432", "sa", "", "prefer", ""});
        QVERIFY(!r.Ok);
        QCOMPARE(r.Message, fail);
    }
};

// This one executable holds two test classes, so main runs each with qExec in its own scope and
// combines their exit codes; any failure makes the status nonzero.
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    int status = 0;
    {
        TestCompany t;
        status |= QTest::qExec(&t, argc, argv);
    }
    {
        TestIniSettings t;
        status |= QTest::qExec(&t, argc, argv);
    }
    return status;
}
#include "tst_SysSettings.moc"
