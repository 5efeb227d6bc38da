#pragma once

#include "TAccountStore.h"
#include "../datastore/TResult.h"

#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

// The account-set registry behind the account-set form: its own connection (the form runs
// before the data module exists), the list, and entering, creating, deleting and re-passwording
// account sets. Every refusal comes back as a result with the text the form shows.
class TAccountSets {
public:
    // What a new account set gets when no password is typed.
    static inline const QString &DefaultPassword = TAccountStore::DefaultPassword;
    static inline const QString ListSql =
        QStringLiteral("SELECT DBName AS 账套名称, DBData AS 建日时间, DBNote AS 账套说明 FROM MultiDBTable");
    // The registry's column widths; longer texts are refused before anything is written.
    static constexpr int NameWidth = 50;
    static constexpr int PasswordWidth = 50;
    static constexpr int NoteWidth = 255;

    // appPath: the program folder; dbType: 326 (registry file) or 929 (registry database on the
    // server of SysSet.ini, named registryDb).
    TAccountSets(const QString &appPath, int dbType, const QString &registryDb = QStringLiteral("MutilDB"));
    ~TAccountSets();
    TAccountSets(const TAccountSets &) = delete;
    TAccountSets &operator=(const TAccountSets &) = delete;

    bool IsServer() const { return FDBType == 929; }
    // The data folder, ending in '/'.
    const QString &DBPath() const { return FDBPath; }
    QString FileOf(const QString &name) const { return FDBPath + name.trimmed() + QStringLiteral(".MDB"); }

    TResult Connect();
    bool Connected() const;
    void Close();

    struct TListing {
        QStringList Titles;
        QList<QStringList> Rows; // name, creation text, note
    };
    TResult List(TListing &listing) const;

    // selected: the name of the current row, nullopt when the list has none. On success *chosen
    // (when given) holds the account set's name and Message may hold the demo warning (Kind says
    // which box).
    TResult Enter(const std::optional<QString> &selected, QString *chosen = nullptr) const;

    // The checks of the new-account-set dialog; focus receives the object name of the control
    // to put the cursor in when a check refuses.
    TResult CheckNew(const QString &name, const QString &password, const QString &note,
                     QString *focus = nullptr) const;
    // Copies the template to the new name (never over an existing file) and registers it.
    // Success carries "建立账套成功。".
    TResult Create(const QString &name, const QString &password, const QString &note);

    // The checks before the delete question and before the password boxes.
    TResult CheckDelete(const std::optional<QString> &selected) const;
    static QString DeleteQuestion(const QString &name);
    static QString DeletePasswordPrompt();
    TResult Delete(const QString &name, const QString &typedPassword);

    TResult CheckChangePassword(const std::optional<QString> &selected) const;
    static QString OldPasswordPrompt();
    static inline const QString NewPasswordPrompt = QStringLiteral("请输入新密码：");
    static inline const QString RepeatPasswordPrompt = QStringLiteral("请再次输入新密码：");
    static inline const QString PasswordCaption = QStringLiteral("账套密码");
    TResult ChangePassword(const QString &name, const QString &oldPassword, const QString &newPassword,
                           const QString &repeatPassword);

    // A name usable as a file name in the data folder; empty when fine, else the refusal.
    static QString NameProblem(const QString &name);

private:
    QSqlDatabase Db() const;
    // True when the stored password is exactly the given one; throws TDbError.
    bool PasswordMatches(const QString &name, const QString &password) const;
    // Hashes the passwords an older version kept as text in the file registry.
    void HashPlainPasswords() const;
    bool IsRegistered(const QString &name) const;

    QString FAppPath;
    QString FDBPath;
    int FDBType;
    QString FRegistryDb;
    QString FConnName;
};
