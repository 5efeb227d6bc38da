#pragma once

#include "../datastore/TResult.h"
#include "../datastore/TServerTls.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>

class Tdm;

// Creating account-set files and the registry from the one schema definition, for the build,
// the program folder and the server preparation tool.
namespace TAccountStore {

inline const QString TemplateName = QStringLiteral("diVezi.MDB");
inline const QString RegistryName = QStringLiteral("MultiDB.MDB");
inline const QString DefaultAccountSet = QStringLiteral("默认账套");
inline const QString RegistryServerDb = QStringLiteral("MutilDB");
// What a new account set gets when no password is typed.
inline const QString DefaultPassword = QStringLiteral("88888888");

// Fills a new account set with a company's data (the tools pass the demo company).
using TFill = std::function<void(Tdm &)>;

// Writes a new template file: built beside the target and renamed over it, so a failure
// leaves the old file untouched.
TResult WriteTemplate(const QString &fileName);
// Creates the registry file with the row of the default account set, unless it exists.
TResult EnsureRegistry(const QString &fileName, const QDateTime &now);
// Creates an account-set file from the template and fills it with demo, unless it exists (data
// is never overwritten).
TResult EnsureDemoAccountSet(const QString &templateFile, const QString &fileName, const TFill &demo);
// The folders of a program folder, the empty ones included.
const QStringList &ProgramFolders();
// The program folder: template refreshed, registry and default account set (filled with demo)
// when missing.
TResult AssembleProgramDir(const QString &programDir, const TFill &demo);

struct TServerLogin {
    QString Host = QStringLiteral("127.0.0.1");
    int Port = 5432;
    QString User;
    QString Password;
    TServerTls Tls;
};
struct TPrepareOptions {
    // Drop and recreate an existing account-set database. Refused while workstations are
    // connected to it, unless Force ends their sessions first.
    bool Replace = false;
    bool Force = false;
    // A login of the workstations' own, without superuser rights: created (or its password
    // changed), made owner of the account-set database and allowed to read the registry.
    QString Role;
    QString RolePassword;
};
// Prepares a PostgreSQL server for the network set-up: the registry database with its table,
// and an account-set database from the schema with the seed rows (filled with demo unless it is
// empty). An existing account set is left alone and reported as prepared already (success);
// a database of that name that is no account set is refused.
TResult PrepareServer(const TServerLogin &login, const QString &accountSet, const QString &note, const TFill &demo,
                      const TPrepareOptions &options = {});
// A role name the preparation refuses (the server's own names); empty when fine.
QString RoleProblem(const QString &role);

} // namespace TAccountStore
