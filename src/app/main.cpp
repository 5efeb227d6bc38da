// Start-up: formats, configuration, account set, data module, then the main window.
#include "datastore/Common.h"
#include "datastore/TMessages.h"
#include "datastore/TGlobals.h"
#include "shell/TMaker.h"
#include "shell/TSysSetIni.h"
#include "shell/Tdm.h"
#include "shell/TMessageBoxes.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmBase.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmSelectDB.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

void ForceRegionalFormats() {
    // Dates are always written yyyy-MM-dd by the program's own helpers; the locale only decides
    // what Qt's own widgets and dialogs say.
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

void LoadChinese(QApplication &app) {
    auto *qt = new QTranslator(&app);
    if (qt->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(qt);
    if (const QString family = InstalledChineseFont(); !family.isEmpty()) {
        QFont f(family);
        f.setPointSize(10);
        app.setFont(f);
    }
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(TMaker::AppTitle);
    ForceRegionalFormats();
    LoadChinese(app);
    TMessageBoxes boxes;
    SetMessages(&boxes);

    const QString appPath = QCoreApplication::applicationDirPath() + QLatin1Char('/');
    TGlobals &g = Glob();
    const TSysSetIni::TStartSwitches sw = TSysSetIni::ReadStartSwitches(appPath);
    g.iMultiDB = sw.MultiDB;
    g.iDBType = sw.DBType;
    if (g.iMultiDB == DBTypeServer || g.iDBType == DBTypeServer) {
        g.sAppPath = appPath;
        RegisterAllForms();
        TfrmSelectDB form(appPath, g.iDBType);
        form.exec();
        if (!form.CanLogin())
            return 0;
    } else {
        g.sDBName = QStringLiteral("默认账套");
    }

    Tdm dm(appPath);
    TResult r = dm.DataModuleCreate();
    if (!r) {
        ShowError(r.Message, TMsgCaption::Error);
        // In the network set-up the user can correct the server settings for the next start.
        if (g.iDBType == DBTypeServer) {
            RegisterAllForms();
            TFormRegistry::Instance().Run(QStringLiteral("mmNetConn"));
        }
        return 1;
    }
    if (!g.sSettingsNote.isEmpty())
        ShowWarning(g.sSettingsNote);

    {
        TfrmLogin login;
        login.exec();
        if (!login.CanLogin())
            return 0;
    }
    TfrmMain main;
    main.showMaximized();
    return app.exec();
}
