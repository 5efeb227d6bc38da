#pragma once

#include "../datastore/TResult.h"
#include "../datastore/TServerTls.h"

#include <QString>

class Tdm;

// What the system settings and server settings dialogs read and write: the company row, the
// number patterns and switches of SysSet.ini, and the server section. Saved values reach the
// running program at its next start.
namespace TSysSettings {

// ---- company page ----
struct TCompany {
    QString Name;  // CompanyName
    QString Addr;  // CompanyAddr
    QString Man;   // CompanyMan
    QString Phone; // CompanyPhone
    QString Fax;   // CompanyFax
    QString Email; // CompanyEmail
    QString YB;    // CompanyYB
    QString Url;   // CompanyUrl
    QString Note;  // CompanyNote
};
// The first company row; empty texts when the table has none.
TResult ReadCompany(Tdm &dm, TCompany &company);
// Refuses an empty name (focus "edtName"); writes the trimmed texts into the company row,
// creating it when the table is empty. Success carries "保存成功。".
TResult SaveCompany(Tdm &dm, const TCompany &company, QString *focus = nullptr);

// ---- decimals page ----
constexpr int MaxDecimals = 8;
// Decimal places of a pattern as the settings form shows them: the length after the first ".",
// the whole length without one; limited to the 0..8 the lists offer.
int DecimalsOf(const QString &pattern);
// "0." followed by that many zeros.
QString PatternOf(int decimals);

struct TDecimals {
    int Price = 2;
    int Count = 0;
    int Money = 2;
};
TDecimals ReadDecimals(const QString &appPath);
// Writes PriceSet, CountSet, MoneySet; success carries "保存成功".
TResult SaveDecimals(const QString &appPath, const TDecimals &decimals);

// ---- system page ----
struct TSwitches {
    bool OutIfTip = false;
    bool IfZeroStock = false;
    bool NoOutStock = false;
    bool StartWarning = false;
    bool IfLogin = false;
    bool AutoBackup = false;
    bool LastPrice = true; // picking goods proposes the partner's last price
};
TSwitches ReadSwitches(const QString &appPath);
TResult SaveSwitches(const QString &appPath, const TSwitches &switches);

// ---- server settings ----
struct TServer {
    bool Local = true; // LinkFlag 1: "登陆到本机"; 2: "登陆到其它服务器"
    QString ServerIP;
    QString ServerPort;
    QString LoginNetName;
    QString PWD;
    QString SSLMode = TServerTls::DefaultMode; // one of TServerTls::Modes()
    QString SSLRootCert;                       // the CA file, relative to the program folder or absolute
};
inline const QString LocalServer = QStringLiteral("127.0.0.1");
TServer ReadServer(const QString &appPath);
// Checks the trimmed values (focus names the control to correct) and writes LinkFlag, ServerIP,
// ServerPort, LoginNetName, PWD, SSLMode and SSLRootCert. Success carries the restart notice.
TResult SaveServer(const QString &appPath, const TServer &server, QString *focus = nullptr);
// A CA file chosen in the file dialog as SSLRootCert keeps it: relative when it lies in the
// program folder (which may move with it), else the full path.
QString RootCertForIni(const QString &appPath, const QString &chosen);

} // namespace TSysSettings
