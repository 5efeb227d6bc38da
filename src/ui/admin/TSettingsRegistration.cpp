// Registrations of the settings dialogs.
#include "TfrmNetConfig.h"
#include "TfrmSysSet.h"
#include "datastore/TMessages.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QCoreApplication>
#include <exception>

void RegisterSettingsForms() {
    TFormRegistry &reg = TFormRegistry::Instance();
    reg.RegisterAction(QStringLiteral("mmSysSet"), [] {
        // A missing data module and any standard exception from building or running the dialog
        // both end in the same failure message.
        const QString failed = QStringLiteral("打开窗体失败。");
        Tdm *dm = Tdm::Instance();
        if (!dm) {
            ShowError(failed);
            return;
        }
        try {
            TfrmSysSet form(*dm);
            form.exec();
        } catch (const std::exception &) {
            ShowError(failed);
        }
    });
    reg.RegisterAction(QStringLiteral("mmNetConn"), [] {
        // Start-up may show it before the data module has set the program folder.
        const QString appPath = Glob().sAppPath.isEmpty()
                                    ? QCoreApplication::applicationDirPath() + QLatin1Char('/')
                                    : Glob().sAppPath;
        // Unlike the settings dialog, this one is built from the program folder alone and needs no
        // data module instance.
        TfrmNetConfig form(appPath);
        form.exec();
    });
}
