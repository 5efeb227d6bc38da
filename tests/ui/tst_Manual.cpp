// The manual in the program folder: every page there, every link and picture found, every menu
// path it names leads to something built; the help entry and the home page's 使用说明 open it.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "periphery/TfrmHelp.h"
#include "shell/TFormRegistry.h"
#include "shell/TMainMenu.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmUI.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

namespace {

const QString HelpDir = QStringLiteral(WMS_PROGRAM_DIR "help/");

// One page per area of the program.
const QStringList Pages = {"index.html",    "start.html",   "basedata.html",  "bills.html",
                           "purchase.html", "sales.html",   "warehouse.html", "stock.html",
                           "money.html",    "reports.html", "printing.html",  "backup.html",
                           "network.html",  "keyboard.html", "owner.html"};

QString Read(const QString &file) {
    QFile f(file);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Captures(const QString &text, const QString &pattern) {
    QStringList found;
    QRegularExpressionMatchIterator it = QRegularExpression(pattern).globalMatch(text);
    while (it.hasNext())
        found << it.next().captured(1);
    return found;
}

// The entries the main window runs itself rather than through the form registry.
bool RunByMainWindow(const QString &name) {
    static const QStringList names = {"mmClose", "mmOut", "N3", "N4", "N24", "N9", "QQQQ1"};
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterAllForms();
    }

    // Links between pages (with their anchors), pictures and the style sheet all resolve; every
    // page is reached from the index; no picture lies unused.
    void linksResolve() {
        const QDir help(HelpDir);
        for (const QString &p : Pages)
            QVERIFY2(help.exists(p), qPrintable(p));
        QSet<QString> reached{"index.html"}, pictures;
        QStringList queue{"index.html"};
        for (const QString &page : help.entryList({"*.html"})) {
            const QString html = Read(help.filePath(page));
            QVERIFY2(html.contains("<title>"), qPrintable(page));
            for (const QString &target : Captures(html, "(?:href|src)=\"([^\"]*)\"")) {
                const QString where = page + " -> " + target;
                if (target.startsWith("http:") || target.startsWith("https:") || target.startsWith("mailto:"))
                    continue;
                const QString file = target.section('#', 0, 0);
                const QString anchor = target.section('#', 1);
                const QString path = file.isEmpty() ? help.filePath(page) : help.filePath(file);
                QVERIFY2(!file.contains("..") && QFileInfo(path).isFile(), qPrintable(where));
                if (!anchor.isEmpty())
                    QVERIFY2(Read(path).contains("id=\"" + anchor + "\""), qPrintable(where));
                if (file.endsWith(".png")) {
                    QVERIFY2(!QImage(path).isNull(), qPrintable(where));
                    pictures.insert(file);
                }
            }
        }
        while (!queue.isEmpty()) {
            const QString page = queue.takeFirst();
            for (const QString &target : Captures(Read(help.filePath(page)), "href=\"([^\"#]+\\.html)"))
                if (!reached.contains(target)) {
                    reached.insert(target);
                    queue << target;
                }
        }
        for (const QString &page : help.entryList({"*.html"}))
            QVERIFY2(reached.contains(page), qPrintable(page + " is not linked from the index"));
        for (const QString &png : QDir(help.filePath("img")).entryList({"*.png"}))
            QVERIFY2(pictures.contains("img/" + png), qPrintable(png + " is not shown on any page"));
    }

    // A menu path the manual names (【heading】→entry→…) is in the menu as written, shown, and
    // opens or runs something.
    void menuPathsAreBuilt() {
        const QList<TMainMenu::TItem> &items = TMainMenu::Items();
        int paths = 0;
        for (const QString &page : Pages) {
            const QString html = Read(HelpDir + page);
            for (const QString &path : Captures(html, "<span class=\"menu\">([^<]*)</span>")) {
                ++paths;
                const QStringList parts = path.split(QStringLiteral("→"));
                const QString where = page + ": " + path;
                qsizetype at = -1;
                for (int level = 0; level < parts.size(); ++level) {
                    // The item of this level below the one found before, in menu order.
                    qsizetype found = -1;
                    for (qsizetype i = at + 1; i < items.size() && (level == 0 || items[i].Level >= level);
                         ++i)
                        if (items[i].Level == level && items[i].Caption == parts[level].trimmed()) {
                            found = i;
                            break;
                        }
                    QVERIFY2(found >= 0 && !items[found].Hidden, qPrintable(where));
                    at = found;
                }
                const TMainMenu::TItem &last = items[at];
                QVERIFY2(parts.size() > 1, qPrintable(where));
                const TFormRegistry &reg = TFormRegistry::Instance();
                QVERIFY2(last.HasChildren || reg.HasPage(last.Name) || reg.HasAction(last.Name) ||
                             RunByMainWindow(last.Name),
                         qPrintable(where + " opens nothing"));
            }
        }
        QVERIFY(paths > 40);
    }

    // 系统帮助手册 and 使用说明 open the index in the program's own viewer, whose links and back
    // button move through the manual; one page however often it is asked for.
    void helpEntryOpensTheIndex() {
        TTestAccount acc(QStringLiteral("sqlite"));
        QVERIFY2(acc.Ok(), qPrintable(acc.Error()));
        TUiTest::InstallHomePages(acc);
        ActiveSession().sUserCode = QStringLiteral("admin");
        Glob().sHelpFile = HelpDir + "index.html";
        TfrmMain main;
        main.show();
        QAction *entry = main.Entry("N40");
        QVERIFY(TUiTest::Choose(entry));
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->tabText(1), QStringLiteral("系统帮助手册"));
        auto *help = qobject_cast<TfrmHelp *>(main.ActivePage());
        QVERIFY(help);
        QTextBrowser *browser = help->Browser();
        QCOMPARE(browser->source(), QUrl::fromLocalFile(HelpDir + "index.html"));
        QCOMPARE(browser->documentTitle(), QStringLiteral("岑渥仓库管理软件 使用手册"));

        // The keyboard follows the first link (入门) and the back button returns.
        auto *back = TUiTest::Child<QToolButton>(help, "btnBack");
        QVERIFY(!back->isEnabled());
        browser->setFocus();
        QTest::keyClick(browser, Qt::Key_Tab);
        QTest::keyClick(browser, Qt::Key_Return);
        QCOMPARE(browser->source(), QUrl::fromLocalFile(HelpDir + "start.html"));
        QVERIFY(TUiTest::Press(back));
        QCOMPARE(browser->source(), QUrl::fromLocalFile(HelpDir + "index.html"));

        main.Tabs()->setCurrentIndex(0);
        QVERIFY(TUiTest::ClickLink(main.HomePage()->Browser(), "$help$"));
        QCOMPARE(main.Tabs()->count(), 2);
        QVERIFY(main.ActivePage() == help);
        main.Tabs()->setCurrentIndex(0);
        QVERIFY(TUiTest::ClickLink(main.HomePage()->Browser(), "$help$"));
        QVERIFY(main.ActivePage() == help);
        QVERIFY(FMsgs.Shown.isEmpty());
        main.CloseAllPages();
    }

    // Without its files the page says which file is missing and offers nothing to press.
    void missingManual() {
        TfrmHelp page(QDir::tempPath() + "/no-such-folder/help/index.html");
        QVERIFY(page.Browser()->toPlainText().contains("no-such-folder"));
        QVERIFY(!TUiTest::Child<QToolButton>(&page, "btnHome")->isEnabled());
        QVERIFY(!TUiTest::Child<QToolButton>(&page, "btnBrowser")->isEnabled());
    }
};

QTEST_MAIN(TestManual)
#include "tst_Manual.moc"
