// Registrations of backup, restore, compaction and initialisation.
#include "TfrmCleanData.h"
#include "admin/TMaintenance.h"
#include "datastore/TMessages.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "shell/TfrmBase.h"
#include "shell/TfrmMain.h"
#include "shell/Tdm.h"

#include <QApplication>
#include "datastore/TClock.h"

namespace {

// Pages read through the shared connection; they go before it is closed or rebuilt.
void CloseAllPages() {
    if (auto *main = qobject_cast<TfrmMain *>(MainFormWidget()))
        main->CloseAllPages();
}

// The pre-check runs first, so a refused backup never opens the save dialog. An empty chosen path
// means the operator cancelled.
void RunBackup(Tdm &dm) {
    if (const TResult r = TMaintenance::CheckBackup(dm); !r) {
        ShowResult(r);
        return;
    }
    const QString chosen = AskSaveFile(TMaintenance::BackupDialogTitle(), TMaintenance::BackupFolder(dm.AppPath()),
                                       TMaintenance::FileFilter());
    if (chosen.isEmpty())
        return;
    TResult r;
    {
        // The busy scope ends at the closing brace, so the indicator is gone before the outcome
        // message appears.
        TBusyScope busy(QStringLiteral("正在备份当前账套，请稍候..."));
        r = TMaintenance::Backup(dm, chosen);
    }
    ShowOutcome(r);
}

void RunRestore(Tdm &dm) {
    if (const TResult r = TMaintenance::CheckFileSetup(dm, TMaintenance::TFileOp::Restore); !r) {
        ShowResult(r);
        return;
    }
    const QString chosen = AskOpenFile(TMaintenance::RestoreDialogTitle(), TMaintenance::BackupFolder(dm.AppPath()),
                                       TMaintenance::FileFilter());
    if (chosen.isEmpty())
        return;
    // Restore is given a callback for its confirmation. Answering no returns false with the pages
    // still open. Answering yes closes every page before returning true.
    const TResult r = TMaintenance::Restore(dm, chosen, TClock::Now(), [](const QString &question) {
        if (!AskYesNo(question))
            return false;
        CloseAllPages();
        return true;
    });
    ShowOutcome(r);
}

void RunCompact(Tdm &dm) {
    if (const TResult r = TMaintenance::CheckFileSetup(dm, TMaintenance::TFileOp::Compact); !r) {
        ShowResult(r);
        return;
    }
    // Declining compaction does not simply cancel; it goes on to the backup flow instead.
    if (!AskYesNo(TMaintenance::CompactQuestion())) {
        RunBackup(dm);
        return;
    }
    // Pages close only after the operator agrees, so declining leaves them open.
    CloseAllPages();
    TResult r;
    {
        TBusyScope busy(QStringLiteral("正在维护当前账套，请稍候..."));
        r = TMaintenance::Compact(dm);
    }
    ShowOutcome(r);
}

// Each action does nothing when no data module instance exists, so the run functions can rely on a
// live module.
void WithDm(void (*run)(Tdm &)) {
    if (Tdm *dm = Tdm::Instance())
        run(*dm);
}

} // namespace

void RegisterMaintenanceForms() {
    TFormRegistry &reg = TFormRegistry::Instance();
    reg.RegisterAction(QStringLiteral("mmBackup"), [] { WithDm(RunBackup); });
    reg.RegisterAction(QStringLiteral("mmRest"), [] { WithDm(RunRestore); });
    reg.RegisterAction(QStringLiteral("mmReBuildData"), [] { WithDm(RunCompact); });
    // The initialisation dialog is modal and lives on the stack, so it is destroyed as soon as
    // exec returns.
    reg.RegisterAction(QStringLiteral("mmClean"), [] {
        if (Tdm *dm = Tdm::Instance()) {
            TfrmCleanData form(*dm, MainFormWidget());
            form.exec();
        }
    });
}
