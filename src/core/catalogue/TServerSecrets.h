#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The operators' secrets of a server account set, kept where the workstations' shared login
// cannot read them. The workstations all log in as one login whose password sits in every
// SysSet.ini, so anyone at a workstation can connect as it: the hashes of ZlUserInfo stay with
// Keeper, which owns the table, and the login, the password change, the recovery and the change
// of the recovery question verify them through functions that run as Keeper (PBKDF2-HMAC-SHA256
// in PL/pgSQL, the very form TPasswordHash writes). The workstations read every other column and
// write the table as before.
namespace TServerSecrets {

// A role that cannot log in: owner of ZlUserInfo, of the schema and of its functions.
inline const QString Keeper = QStringLiteral("wms_keeper");
// The functions' schema: only Keeper creates in it, so no workstation puts a function of the
// same name in the way of the program's calls.
inline const QString Schema = QStringLiteral("wms_secrets");
// The columns no workstation login reads.
inline const QStringList HashColumns = {QStringLiteral("UserPassWord"), QStringLiteral("UserDaan")};

// The program's calls, each a SELECT of one value. check_password: true when the password is
// the operator's. set_password (the current operator's change): 1 set, 2 old password wrong,
// 0 no such operator. recover_password: true when question and answer matched and the new hash
// was set (the wrong-password count goes back to 0). change_question: true when password, old
// question and old answer matched and the new question and answer hash were set. Codes and
// questions compare without regard to case, passwords and answers exactly.
inline const QString CheckPasswordCall = QStringLiteral("wms_secrets.check_password(:c, :p)");
inline const QString CheckPasswordSql = QStringLiteral("SELECT ") + CheckPasswordCall;
inline const QString SetPasswordSql = QStringLiteral("SELECT wms_secrets.set_password(:c, :old, :h)");
inline const QString RecoverPasswordSql = QStringLiteral("SELECT wms_secrets.recover_password(:c, :q, :a, :h)");
inline const QString ChangeQuestionSql =
    QStringLiteral("SELECT wms_secrets.change_question(:c, :p, :oq, :oa, :nq, :na)");

// Whether a database error says the functions are not there: an account set that an older
// version prepared, which the administrator upgrades with NotUpgradedText's command.
bool IsMissing(const QString &errorCode);
// What the program shows then (%1 the account set).
QString NotUpgradedText(const QString &accountSet);

// The schema and its functions (CREATE OR REPLACE), owned by the login that runs it until Secure
// hands them to Keeper. Throws TDbError.
void CreateFunctions(const QSqlDatabase &db);
// Makes Keeper unless it is there (a superuser's work, outside a transaction: a preparation
// running beside this one may make it first). Throws TDbError.
void EnsureKeeper(const QSqlDatabase &db);
// Run by the administrator (a superuser) on an account-set database, after EnsureKeeper: ZlUserInfo and
// the functions given to it, and each workstation login allowed to read the table's other
// columns, to write it and to call the functions. Throws TDbError.
void Secure(const QSqlDatabase &db, const QStringList &stationRoles);
// The logins that own tables of the account set without being superusers (the workstations'
// login an older preparation made the owner of everything), Keeper aside. Throws TDbError.
QStringList StationRoles(const QSqlDatabase &db);
// Whether the connected login may read the hash columns (the file engine always may).
bool HashesReadable(const QSqlDatabase &db);

} // namespace TServerSecrets
