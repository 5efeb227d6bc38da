#pragma once

#include <QString>

// The two values the switches MultiDB and DBType use for off/on.
constexpr int DBTypeAccess = 326; // single-user: an SQLite account-set file
constexpr int DBTypeServer = 929; // network: a PostgreSQL database per account set

// What the whole run shares before and beside any account set: where the program lives and which
// engine it was started for. Everything of the account set and its operator is the data module's
// session (TSession).
struct TGlobals {
    QString sAppPath; // program folder, always ending in '/'
    QString sHelpFile;
    int iDBType = DBTypeAccess;
    int iMultiDB = DBTypeAccess;
};

TGlobals &Glob();
// Back to the values a fresh start has (tests run several set-ups in one process).
void ResetGlobals();
