#pragma once

#include "TIniFile.h"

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
// formats and switches copied into the global values.
void ReadIntoGlobals(const QString &appPath);

// The settings form shows CountSet with another default than start-up does.
QString CountSetForSettingsForm(const QString &appPath);

struct TServerCfg {
    int LinkFlag = 1;
    QString ServerIP = QStringLiteral("127.0.0.1");
    QString ServerPort = QStringLiteral("5432");
    QString LoginNetName = QStringLiteral("sa");
    QString PWD;
};
TServerCfg ReadServerCfg(const QString &appPath);

} // namespace TSysSetIni
