/*
 * Walks start-up stage by stage against the globals and the data module. Each stage that fails, or
 * that the user leaves, returns an exit code at once, and only a completed login returns empty.
 */
#include "TStartup.h"

#include "TFormRegistry.h"
#include "TfrmLogin.h"
#include "TfrmSelectDB.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "shell/TAccountStore.h"
#include "shell/TSysSetIni.h"
#include "shell/Tdm.h"

namespace {

constexpr int ExitLeft = 0;
constexpr int ExitFailed = 1;

} // namespace

std::optional<int> StartUp(const QString &appPath, Tdm &dm) {
    TGlobals &g = Glob();
    const TSysSetIni::TStartSwitches sw = TSysSetIni::ReadStartSwitches(appPath);
    g.iMultiDB = sw.MultiDB;
    g.iDBType = sw.DBType;
    // If either switch names the server type, the user picks an account set in the form; the
    // form's CanLogin and ConnectFailed choose between continuing, exit 0 and exit 1.
    if (g.iMultiDB == DBTypeServer || g.iDBType == DBTypeServer) {
        g.sAppPath = appPath;
        RegisterAllForms();
        TfrmSelectDB form(appPath, g.iDBType);
        form.exec();
        if (!form.CanLogin())
            return form.ConnectFailed() ? ExitFailed : ExitLeft;
    } else {
        // Outside the server set-up, the default account set is taken without asking.
        dm.Session().sDBName = TAccountStore::DefaultAccountSet;
    }

    const TResult r = dm.DataModuleCreate();
    if (!r) {
        ShowError(r.Message, TMsgCaption::Error);
        // In the network set-up the user can correct the server settings for the next start.
        if (g.iDBType == DBTypeServer) {
            RegisterAllForms();
            TFormRegistry::Instance().Run(QStringLiteral("mmNetConn"));
        }
        return ExitFailed;
    }
    // A note from reading the settings is only a warning, and start-up goes on after it.
    if (!dm.Session().sSettingsNote.isEmpty())
        ShowWarning(dm.Session().sSettingsNote);

    TfrmLogin login;
    login.exec();
    if (!login.CanLogin())
        return ExitLeft;
    // Empty means the login was accepted and the caller should open the main window.
    return std::nullopt;
}
