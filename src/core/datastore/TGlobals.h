#pragma once

#include <QString>

// The two values the switches MultiDB and DBType use for off/on.
constexpr int DBTypeAccess = 326; // single-user: an SQLite account-set file
constexpr int DBTypeServer = 929; // network: a PostgreSQL database per account set

// Process-wide values set at start-up and login and read by every form.
struct TGlobals {
    QString sAppPath; // program folder, always ending in '/'
    QString sHelpFile;
    QString sDBName = QStringLiteral("默认账套");
    int iDBType = DBTypeAccess;
    int iMultiDB = DBTypeAccess;

    QString sUserCode;
    QString sUserName;
    QString sUserPwd;

    QString sPriceFormat = QStringLiteral("0.00");
    QString sCountFormat = QStringLiteral("0.00");
    QString sMoneyFormat = QStringLiteral("0.00");
    // What the settings read could not use and put right (a bad number pattern), said once at
    // start-up; empty when all was well.
    QString sSettingsNote;

    QString sCompanyName;
    QString sCompanyAddr;
    QString sCompanyPhone;
    QString sCompanyFax;
    QString sCompanyMan;
    QString sCompanyEmail;

    int iOutIfTip = 0;
    int iIfLogin = 0;
    int iAutoBackup = 0;
    int iStartWarning = 0;
    int iIfZeroStock = 0;
    int iNoOutStock = 0;
    int iFirstRun = 0;
    int iHelpTip = 0;
    QString sLastLoginUser = QStringLiteral("admin");
};

TGlobals &Glob();
// Back to the values a fresh start has (tests run several set-ups in one process).
void ResetGlobals();
