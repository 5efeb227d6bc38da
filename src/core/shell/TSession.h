#pragma once

#include "../datastore/TNumberPatterns.h"

#include <QString>

// What one run knows of its account set and operator: the chosen account set, who logged in,
// the number patterns and switches of the settings, and the company. The data module owns it;
// the start-up, the login and the settings fill it, and core decisions read it from the data
// module they are given.
struct TSession {
    QString sDBName = QStringLiteral("默认账套");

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
    int iLastPrice = 1; // picking goods proposes the partner's last price (TPriceProposal)
    int iFirstRun = 0;
    int iHelpTip = 0;
    QString sLastLoginUser = QStringLiteral("admin");

    TNumberPatterns Patterns() const { return {sPriceFormat, sCountFormat, sMoneyFormat}; }
};
