#pragma once

#include "../datastore/TDecimal.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"
#include "../datastore/TResult.h"
#include "../datastore/TServerAddress.h"
#include "TSession.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <functional>
#include <optional>

// The next bill code cannot be given: the day's numbers are used up, or a stored code's
// sequence is not a number. The text says which, for the operator.
class TBillCodeError : public TDbError {
public:
    using TDbError::TDbError;
};

// The data module: owns the one connection of the run and the services every form shares.
class Tdm : public QObject {
    Q_OBJECT
public:
    // appPath: the program folder with its trailing '/'. The instance becomes Tdm::Instance().
    explicit Tdm(const QString &appPath, QObject *parent = nullptr);
    ~Tdm() override;

    static Tdm *Instance();

    // Connect by iDBType, then read the settings into the global values.
    TResult DataModuleCreate();
    TResult ConnToAccess();
    TResult ConnToMSSQL2000();
    // The same connections with the location given directly (tools and tests). tls: the
    // encryption of the server connection; settings that cannot be used are refused.
    TResult OpenAccountFile(const QString &fileName);
    TResult OpenServerDatabase(const QString &host, int port, const QString &user, const QString &password,
                               const QString &dbName, const TServerTls &tls = {});
    // The same on a primary and its standby: the one that takes writes.
    TResult OpenServerDatabase(const TServerAddress &address, const QString &user, const QString &password,
                               const QString &dbName, const TServerTls &tls = {});
    // Settings read of start-up: company values, SysSet.ini (created when missing), switches;
    // with the company, the operators for the login dialog that follows.
    void StartupSettingsRead();
    // The operators (code, name, as stored) read at start-up, once: the first login dialog shows
    // them without asking the server again; nothing after that, or after a login.
    std::optional<QList<QPair<QString, QString>>> TakeStartOperators();
    void Close();

    QSqlDatabase ADOCon() const;
    bool Connected() const;
    const TDialect &Dialect() const { return FDialect; }
    const QString &AppPath() const { return FAppPath; }
    // The account-set file of the single-user set-up.
    QString AccountFileName() const;
    // A cheap look at a file's header before any connection touches it: empty when it looks
    // like a whole SQLite database, otherwise the reason in the user's words.
    static QString CheckAccountFileHeader(const QString &fileName);

    // True when the table has a row whose column equals the text. Throws TDbError.
    bool HaveValue(const QString &tableName, const QString &fieldName, const QString &fieldValue) const;

    // Next bill code for the prefix and today's date. Throws TDbError (database error, or a
    // stored code whose sequence is not a number, or the daily sequence used up).
    QString GetBillCode(const QString &tableName, const QString &fieldName, const QString &billCodeHeader) const;
    // Average purchase cost over all warehouses; 0 without purchases or on error.
    TDecimal GetCosPrice(const QString &spCode) const;

    // "1)主仓库"; empty when there is no such warehouse or on error.
    QString GetCKInfo(int ckID) const;
    // "3)华东区"; empty when not found or on error. tableName is one of the three class tables.
    QString GetZlClassCodeAndName(const QString &tableName, int id) const;

    // The run's account set, operator, settings and company.
    TSession &Session() { return FSession; }
    const TSession &Session() const { return FSession; }

    // An entry of the operation log signed by the session's operator, on this connection and so
    // inside the running unit of work (TOpLog::Write). Throws TDbError.
    void WriteLog(const QString &kind, const QString &table, const QString &key, const QString &text);

    // One open transaction at a time: audits and imports refuse while one is open.
    bool InTransaction() const { return FTransactionDepth > 0; }
    void NoteTransaction(int delta) { FTransactionDepth += delta; }
    // An inner unit of work gave up: the running transaction may only be rolled back.
    bool RollbackOnly() const { return FRollbackOnly; }
    void SetRollbackOnly(bool on) { FRollbackOnly = on; }

private:
    // opened: a further check of the database once it has been read, before anything is written;
    // empty when it passes, otherwise the reason.
    TResult OpenWith(const QString &driver, const std::function<void(QSqlDatabase &)> &setup,
                     const QString &failPrefix, const std::function<QString()> &opened = {});

    QString FAppPath;
    QString FConnName;
    TSession FSession;
    std::optional<QList<QPair<QString, QString>>> FStartOperators;
    TDialect FDialect;
    int FTransactionDepth = 0;
    bool FRollbackOnly = false;
};

// The session of the running program's data module: for forms and tools. Before there is a data
// module it is the start-up's session (the account set chosen), which a new data module starts
// from. Core decisions read the session of the data module they are given.
TSession &ActiveSession();
// The start-up's session back to its defaults (tests run several set-ups in one process).
void ResetSession();
