/*
 * Reads and seeds SysSet.ini in the program folder. It supplies the start switches before any
 * connection, and at start-up it reads the full settings into the session and the global values.
 * It also turns the server section into a connection set-up. ReadSettings creates the file with
 * its creation values first, so the reads that follow find every key written; the other readers
 * fall back to their own defaults when a key or the whole file is missing. TServerCfg checks its
 * encryption settings before ApplyTo touches the connection.
 */
#include "TSysSetIni.h"
#include "TSession.h"

#include <QDir>
#include <QSqlDatabase>

#include "../datastore/TGlobals.h"
#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"

#include <QList>
#include <QPair>

namespace TSysSetIni {

// The file name is appended to appPath as it stands, so appPath must already end with a separator,
// as Tdm's folder does.
QString PathIn(const QString &appPath) { return appPath + FileName; }

TStartSwitches ReadStartSwitches(const QString &appPath) {
    // Without a SysSet section the struct's own defaults stand for both switches.
    TStartSwitches sw;
    TIniFile ini(PathIn(appPath));
    ini.Hold();
    if (ini.SectionExists(SecSys)) {
        sw.MultiDB = ini.ReadInteger(SecSys, QStringLiteral("MultiDB"), DBTypeAccess);
        sw.DBType = ini.ReadInteger(SecSys, QStringLiteral("DBType"), DBTypeAccess);
    }
    // A server DBType overrides whatever MultiDB says, so the two switches cannot disagree on the
    // server set-up.
    if (sw.DBType == DBTypeServer)
        sw.MultiDB = DBTypeServer;
    return sw;
}

bool CreateIfMissing(const QString &appPath) {
    TIniFile ini(PathIn(appPath));
    // An existing file is left as it is, even when keys are missing from it.
    if (ini.Exists())
        return false;
    using KV = QList<QPair<QString, QString>>;
    ini.WriteSection(SecFloat, KV{{"PriceSet", "0.00"}, {"CountSet", "0."}, {"MoneySet", "0.00"}});
    ini.WriteSection(SecSys, KV{{"UpdataCnt", "0"},
                                {"SelectPrice", "1"},
                                {"MultiDB", "326"},
                                {"OutIfTip", "0"},
                                {"IfZeroStock", "0"},
                                {"NoOutStock", "0"},
                                {"StartWarning", "0"},
                                {"IfLogin", "0"},
                                {"AutoBackup", "0"},
                                {"FirstRun", "0"},
                                {"HelpTip", "0"},
                                {"DBType", "326"},
                                {"LastLoginUser", "admin"}});
    ini.WriteSection(SecServer, KV{{"LinkFlag", "1"}, {"ServerIP", "127.0.0.1"}, {"LoginNetName", DefaultLoginName}, {"PWD", ""}});
    return true;
}

void ReadSettings(const QString &appPath, TSession &g) {
    // Creating the file first means a new installation reads back the creation values rather than
    // the read defaults below.
    CreateIfMissing(appPath);
    TIniFile ini(PathIn(appPath));
    ini.Hold();
    // A pattern the program cannot read would show amounts as whole numbers without a word: the
    // default takes its place, and the start-up says so once.
    g.sSettingsNote.clear();
    // Each format key is checked as a number pattern. An unusable one is replaced by 0.00 and adds
    // one line to the start-up note, naming the file, the key, the caption and the text found.
    auto pattern = [&](const char *key, const char *caption) {
        const QString text = ini.ReadString(SecFloat, QLatin1String(key), QStringLiteral("0.00"));
        if (TDecimal::IsNumberPattern(text.trimmed()))
            return text;
        g.sSettingsNote += QStringLiteral("%1 中 %2 的%3格式“%4”无效，已按默认格式 0.00 显示。请在系统设置中改正。\n")
                               .arg(FileName, QLatin1String(key), QString::fromUtf8(caption), text);
        return QStringLiteral("0.00");
    };
    g.sPriceFormat = pattern("PriceSet", "单价");
    g.sMoneyFormat = pattern("MoneySet", "金额");
    g.sCountFormat = pattern("CountSet", "数量");
    // Drops the newline after the last line, leaving the note empty when all three patterns
    // passed.
    g.sSettingsNote = g.sSettingsNote.trimmed();
    Glob().iMultiDB = ini.ReadInteger(SecSys, "MultiDB", DBTypeAccess);
    g.iOutIfTip = ini.ReadInteger(SecSys, "OutIfTip", 0);
    g.iIfZeroStock = ini.ReadInteger(SecSys, "IfZeroStock", 0);
    g.iNoOutStock = ini.ReadInteger(SecSys, "NoOutStock", 0);
    g.iLastPrice = ini.ReadInteger(SecSys, "LastPrice", 1);
    g.iStartWarning = ini.ReadInteger(SecSys, "StartWarning", 0);
    g.iIfLogin = ini.ReadInteger(SecSys, "IfLogin", 0);
    g.iAutoBackup = ini.ReadInteger(SecSys, "AutoBackup", 0);
    g.sLastLoginUser = ini.ReadString(SecSys, "LastLoginUser", "admin");
    g.iFirstRun = ini.ReadInteger(SecSys, "FirstRun", 0);
    g.iHelpTip = ini.ReadInteger(SecSys, "HelpTip", 0);
    // Tdm::StartupSettingsRead puts iDBType back after this read, so the engine chosen at program
    // start keeps priority over the file for the run.
    Glob().iDBType = ini.ReadInteger(SecSys, "DBType", DBTypeAccess);
}

QString CountSetForSettingsForm(const QString &appPath) {
    // Reads straight from the file without creating it, with 0. as the default where start-up uses
    // 0.00.
    return TIniFile(PathIn(appPath)).ReadString(SecFloat, "CountSet", "0.");
}

TServerAddress TServerCfg::Address() const {
    return TServerAddress::FromSettings(ServerIP, ServerPort);
}

TServerTls TServerCfg::Tls(const QString &appPath) const {
    TServerTls tls;
    tls.Mode = SSLMode;
    // A blank CA path stays empty. A relative path is resolved against the program folder, an
    // absolute one is kept as written, and cleanPath folds dot segments and doubled separators.
    const QString cert = SSLRootCert.trimmed();
    if (!cert.isEmpty())
        tls.RootCert = QDir::cleanPath(QDir(appPath).absoluteFilePath(cert));
    return tls;
}

TResult TServerCfg::ApplyTo(QSqlDatabase &db, const QString &dbName, const QString &appPath) const {
    const TServerTls tls = Tls(appPath);
    // The encryption settings are checked before any field of db is set, so a refusal leaves the
    // connection as it was.
    if (const QString problem = tls.Problem(); !problem.isEmpty())
        return TResult::Fail(problem);
    const TServerAddress address = Address();
    address.ApplyTo(db);
    db.setUserName(LoginNetName);
    db.setPassword(PWD);
    db.setDatabaseName(dbName);
    db.setConnectOptions(TDialect::ServerConnectOptions(tls) + address.ConnectOptions());
    return TResult::Success();
}

TServerCfg ReadServerCfg(const QString &appPath) {
    TIniFile ini(PathIn(appPath));
    ini.Hold();
    TServerCfg c;
    c.LinkFlag = ini.ReadInteger(SecServer, "LinkFlag", 1);
    // Every value is trimmed, so spaces around an address, login or password in the file are not
    // passed to the connection.
    c.ServerIP = ini.ReadString(SecServer, "ServerIP", "127.0.0.1").trimmed();
    c.ServerPort = ini.ReadString(SecServer, "ServerPort", "5432").trimmed();
    c.LoginNetName = ini.ReadString(SecServer, "LoginNetName", DefaultLoginName).trimmed();
    c.PWD = ini.ReadString(SecServer, "PWD", "").trimmed();
    c.SSLMode = ini.ReadString(SecServer, "SSLMode", TServerTls::DefaultMode).trimmed();
    c.SSLRootCert = ini.ReadString(SecServer, "SSLRootCert", "").trimmed();
    return c;
}

} // namespace TSysSetIni
