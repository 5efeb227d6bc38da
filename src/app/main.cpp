// Start-up: formats, configuration, account set, data module, then the main window.
#include "datastore/Common.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "shell/TMaker.h"
#include "shell/TProgramHome.h"
#include "shell/Tdm.h"
#include "shell/TMessageBoxes.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmBase.h"
#include "shell/TStartup.h"
#include "shell/TfrmLogin.h"
#include "shell/TfrmMain.h"

#include <QApplication>
#include <QFontDatabase>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <cstdio>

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

// --check-start: starts as usual up to the login window, then closes it. Exit 0 and a line on
// stdout when the login window was shown; messages go to stderr instead of boxes, and any other
// window in its place is closed and fails the check. Used to try an installed program.
bool CheckStartRequested(const QStringList &args) { return args.contains(QStringLiteral("--check-start")); }

void ArmStartCheck(bool *loginShown) {
    QTimer::singleShot(0, [loginShown] {
        QWidget *w = QApplication::activeModalWidget();
        *loginShown = qobject_cast<TfrmLogin *>(w) != nullptr;
        if (*loginShown)
            std::printf("login window shown; program data in %s\n", qPrintable(Glob().sAppPath));
        else
            std::fprintf(stderr, "wms: no login window (%s)\n", w ? qPrintable(w->windowTitle()) : "no window");
        if (w)
            w->close();
    });
}

} // namespace

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    app.setApplicationName(TMaker::AppTitle);
    ForceRegionalFormats();
    LoadChinese(app);
    const bool check = CheckStartRequested(app.arguments());
    TMessageBoxes boxes;
    if (!check)
        SetMessages(&boxes);

    QString appPath;
    if (const TResult r = TProgramHome::Resolve(QCoreApplication::applicationDirPath(), TProgramHome::UserDataDir(), &appPath);
        !r) {
        ShowError(r.Message, TMsgCaption::Error);
        return 1;
    }
    Tdm dm(appPath);
    bool loginShown = false;
    if (check)
        ArmStartCheck(&loginShown);
    const std::optional<int> exitCode = StartUp(appPath, dm);
    if (check)
        return loginShown ? 0 : 1;
    if (exitCode)
        return *exitCode;
    TfrmMain main;
    main.showMaximized();
    return app.exec();
}
