#pragma once

struct TSession;

class QSqlDatabase;

#include "../datastore/TIniFile.h"
#include "../datastore/TResult.h"
#include "../datastore/TServerAddress.h"
#include "../datastore/TServerTls.h"

#include <QString>

// SysSet.ini beside the executable: its sections, keys, creation values and read defaults.
namespace TSysSetIni {

inline const QString FileName = QStringLiteral("SysSet.ini");
inline const QString SecFloat = QStringLiteral("FloatSet");
inline const QString SecSys = QStringLiteral("SysSet");
inline const QString SecServer = QStringLiteral("Servercfg");

QString PathIn(const QString &appPath);

struct TStartSwitches {
    int MultiDB = 326;
    int DBType = 326;
};
// Program start: both switches are off unless the file has a SysSet section; DBType 929 forces
// MultiDB 929. The file is not created here.
TStartSwitches ReadStartSwitches(const QString &appPath);

// Writes every key with its creation value, in the program's order, when the file is missing.
// Returns true when it created the file.
bool CreateIfMissing(const QString &appPath);

// The start-up settings read of the configuration part: file created when missing, then the
// formats and switches copied into the session, the engine switches into the global values.
void ReadSettings(const QString &appPath, TSession &session);

// The settings form shows CountSet with another default than start-up does.
QString CountSetForSettingsForm(const QString &appPath);

// The login the workstations use by default: the one `wmsdb server --create-role` is shown with.
inline const QString DefaultLoginName = QStringLiteral("wms");

struct TServerCfg {
    int LinkFlag = 1;
    QString ServerIP = QStringLiteral("127.0.0.1");
    QString ServerPort = QStringLiteral("5432");
    QString LoginNetName = DefaultLoginName;
    QString PWD;
    // Encryption of the connection: libpq's sslmode, and the CA file as written (relative to
    // the program folder unless absolute).
    QString SSLMode = TServerTls::DefaultMode;
    QString SSLRootCert;

    // Where to connect: ServerIP and ServerPort as TServerAddress reads them (an empty address
    // is this machine; a primary and its standby separated by a comma).
    TServerAddress Address() const;
    // The encryption settings with the CA file's full path.
    TServerTls Tls(const QString &appPath) const;
    // Sets a server connection (not yet opened) to these settings and the database named.
    // Refused, with the reason, when the encryption settings cannot be used.
    TResult ApplyTo(QSqlDatabase &db, const QString &dbName, const QString &appPath) const;
};
TServerCfg ReadServerCfg(const QString &appPath);
// What the program says while it connects to the server, and when it cannot.
inline const QString ServerBusyText = QStringLiteral("正在从数据库读取数据...因使用环境因素，需少许时间，请稍后！ ");
inline const QString ServerConnectFailed = QStringLiteral("连接到远程服务器失败，请正确配置服务器信息。");

} // namespace TSysSetIni
