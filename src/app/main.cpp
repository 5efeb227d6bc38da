// Start-up: formats, configuration, account set, data module, then the main window.
#include "datastore/Common.h"
#include "datastore/TMessages.h"
#include "shell/TMaker.h"
#include "shell/Tdm.h"
#include "shell/TMessageBoxes.h"
#include "shell/TFormRegistry.h"
#include "shell/TfrmBase.h"
#include "shell/TStartup.h"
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
    Tdm dm(appPath);
    if (const std::optional<int> exitCode = StartUp(appPath, dm))
        return *exitCode;
    TfrmMain main;
    main.showMaximized();
    return app.exec();
}
