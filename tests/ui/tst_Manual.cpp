// The manual in the program folder: every page there, every link and picture found, every menu
// path it names leads to something built; the help entry and the home page's 使用说明 open it.
#include "TTestAccount.h"
#include "TUiTest.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "periphery/THelpTopics.h"
#include "periphery/TfrmHelp.h"
#include "shell/TFormRegistry.h"
#include "shell/TMainMenu.h"
#include "shell/Tdm.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmUI.h"

#include <QAbstractButton>
#include <QAction>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMenuBar>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QToolButton>
#include <QUrl>

#include <memory>

namespace {

const QString HelpDir = QStringLiteral(WMS_PROGRAM_DIR "help/");

// One page per area of the program.
const QStringList Pages = {"index.html",    "start.html",   "basedata.html",  "bills.html",
                           "purchase.html", "sales.html",   "warehouse.html", "stock.html",
                           "money.html",    "reports.html", "printing.html",  "backup.html",
                           "network.html",  "keyboard.html", "owner.html",    "units.html"};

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

// Chooses "【heading】→entry→…" from the main window's menu by its captions, as a user would.
bool ChoosePath(TfrmMain &main, const QString &path) {
    const QStringList parts = path.split(QStringLiteral("→"));
    QMenu *menu = nullptr;
    for (QAction *a : main.menuBar()->actions())
        if (a->text() == parts.first() && a->isVisible())
            menu = a->menu();
    for (int i = 1; menu && i < parts.size(); ++i) {
        QAction *entry = TUiTest::MenuEntry(menu, parts[i]);
        if (i + 1 == parts.size())
            return TUiTest::Choose(entry);
        menu = entry->menu();
    }
    return false;
}

// What a page of the manual says to the reader, its tags left out.
QString PlainText(const QString &page) {
    QTextDocument doc;
    doc.setHtml(Read(HelpDir + page));
    return doc.toPlainText();
}

// The captions of the controls a window hides on purpose: they are there, but never shown.
QStringList HiddenCaptions(QWidget *window) {
    QStringList captions;
    for (QAbstractButton *b : window->findChildren<QAbstractButton *>())
        if (b->testAttribute(Qt::WA_WState_ExplicitShowHide) && b->isHidden() && !b->text().isEmpty())
            captions << QString(b->text()).remove(QLatin1Char('&'));
    return captions;
}

} // namespace

class TestManual : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

    // The administrator on a fresh account set, with the manual where the program finds it.
    bool SignIn() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        if (!FAcc->Ok())
            return false;
        TUiTest::SignInAdmin(*FAcc);
        Glob().sHelpFile = HelpDir + "index.html";
        return true;
    }

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterAllForms();
    }
    void cleanup() { FAcc.reset(); }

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

    // Every picture is shown at least at 80 % of its own width, in the program's viewer and in a
    // browser alike: a screenshot scaled down further blurs its text.
    void picturesAreShownReadable() {
        QTextBrowser browser;
        int pictures = 0;
        for (const QString &page : Pages) {
            const QString html = Read(HelpDir + page);
            for (const QString &img : Captures(html, "(<img[^>]*>)")) {
                const QString file = Captures(img, "src=\"([^\"]*)\"").value(0);
                const int natural = QImage(HelpDir + file).width();
                const QString where = page + ": " + file;
                QVERIFY2(natural > 0, qPrintable(where));
                const QStringList width = Captures(img, "width=\"?(\\d+)");
                QVERIFY2(width.isEmpty() || width.first().toInt() * 5 >= natural * 4, qPrintable(where));
                QVERIFY2(!img.contains("style="), qPrintable(where));
            }
            browser.setSource(QUrl::fromLocalFile(HelpDir + page));
            for (QTextBlock b = browser.document()->begin(); b.isValid(); b = b.next())
                for (auto it = b.begin(); !it.atEnd(); ++it) {
                    const QTextCharFormat f = it.fragment().charFormat();
                    if (!f.isImageFormat())
                        continue;
                    ++pictures;
                    const QTextImageFormat image = f.toImageFormat();
                    const int natural = QImage(HelpDir + image.name()).width();
                    const QString where = page + ": " + image.name();
                    QVERIFY2(image.width() <= 0 || image.width() * 5 >= natural * 4, qPrintable(where));
                }
        }
        QVERIFY(pictures > 10);
        // The style sheet does not shrink them either.
        QVERIFY(!Read(HelpDir + "manual.css").contains(QRegularExpression("img[^{]*\\{[^}]*width")));
    }

    // No page tells the reader to tick or press a control that its window hides.
    void noHiddenControlIsNamed_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("dialog");
        QTest::newRow("系统参数设置") << QStringLiteral("【系统管理】→系统参数设置") << true;
        QTest::newRow("服务器连接设置") << QStringLiteral("【系统管理】→服务器连接设置") << true;
        QTest::newRow("操作员") << QStringLiteral("【系统管理】→系统操作员管理") << false;
        QTest::newRow("货品") << QStringLiteral("【基础资料】→货品基础资料管理") << false;
        QTest::newRow("采购收货") << QStringLiteral("【入库管理】→采购收货入库管理") << false;
        QTest::newRow("查看库存") << QStringLiteral("【仓库管理】→查看商品库存") << false;
        QTest::newRow("客户销售明细") << QStringLiteral("【报表中心】→货品销售报表→客户销售明细表") << false;
    }
    void noHiddenControlIsNamed() {
        QFETCH(QString, path);
        QFETCH(bool, dialog);
        QVERIFY(SignIn());
        TfrmMain main;
        main.show();
        auto hidden = std::make_shared<QStringList>();
        if (dialog)
            TUiTest::WhenModal<QDialog>([hidden](QDialog *d) {
                *hidden = HiddenCaptions(d);
                d->reject();
            });
        QVERIFY(ChoosePath(main, path));
        if (dialog)
            QTRY_VERIFY(!QApplication::activeModalWidget());
        else
            *hidden = HiddenCaptions(main.ActivePage());
        if (path.endsWith(QStringLiteral("系统参数设置")))
            QVERIFY(hidden->contains(QStringLiteral("不允许负库存"))); // the case that went wrong once
        // A paragraph that names the window may not send the reader to a control it hides.
        const QString window = path.section(QStringLiteral("→"), -1);
        for (const QString &page : Pages) {
            for (const QString &paragraph : PlainText(page).split('\n')) {
                if (!paragraph.contains(window))
                    continue;
                for (const QString &caption : *hidden) {
                    const QRegularExpression told(QStringLiteral("(勾选|选中|取消|按|点击?)了?“") +
                                                  QRegularExpression::escape(caption) + QStringLiteral("”"));
                    QVERIFY2(!paragraph.contains(told), qPrintable(page + " names the hidden " + caption));
                }
            }
        }
        main.CloseAllPages();
    }

    // Every entry of the menu and every page has a section of the manual that F1 finds.
    void everyWindowHasATopic() {
        const QSet<QString> ownPages = {"n40", "n24", "n9", "qqqq1", "n26", "n65", "mmout"};
        QStringList entries = TFormRegistry::Instance().PageEntries();
        for (const TMainMenu::TItem &i : TMainMenu::Items())
            if (i.Level > 0 && !i.HasChildren)
                entries << i.Name;
        for (const QString &entry : entries) {
            const QString topic = THelpTopics::PageOfEntry(entry);
            if (ownPages.contains(entry.toLower()))
                continue;
            QVERIFY2(topic != THelpTopics::Index, qPrintable(entry));
            const QString file = HelpDir + topic.section('#', 0, 0);
            QVERIFY2(QFileInfo::exists(file), qPrintable(entry + " -> " + topic));
            QVERIFY2(Read(file).contains("id=\"" + topic.section('#', 1) + "\""),
                     qPrintable(entry + " -> " + topic));
        }
        // A bill's entry window is explained where its register is.
        QCOMPARE(THelpTopics::PageOfWindow("TfrmSXCHBill"), QStringLiteral("sales.html#sxch"));
        QCOMPARE(THelpTopics::PageOfWindow("TfrmSPRKBill"), THelpTopics::PageOfEntry("mmRKDJ"));
    }

    // F1 opens the manual at the page of the window in front: in the main window's help page for
    // one of its pages, in a window of its own over a dialog (which holds the main window back).
    void f1OpensThePageInFront_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("topic");
        QTest::newRow("home") << QString() << "start.html#main";
        QTest::newRow("purchase") << "【入库管理】→采购收货入库管理"
                                  << "purchase.html#ckjh";
        QTest::newRow("stock") << "【仓库管理】→查看商品库存"
                               << "stock.html#view";
        QTest::newRow("report") << "【报表中心】→货品销售报表→客户销售汇总表"
                                << "reports.html#list";
        QTest::newRow("dialog") << "【系统管理】→系统参数设置"
                                << "backup.html#settings";
    }
    void f1OpensThePageInFront() {
        QFETCH(QString, path);
        QFETCH(QString, topic);
        QVERIFY(SignIn());
        TfrmMain main;
        main.show();
        QApplication::setActiveWindow(&main);
        QUrl expected = QUrl::fromLocalFile(HelpDir + topic.section('#', 0, 0));
        expected.setFragment(topic.section('#', 1));
        const bool dialog = path.endsWith(QStringLiteral("系统参数设置"));
        if (dialog) {
            QUrl shown;
            bool overDialog = false;
            TUiTest::WhenModal<QDialog>([&](QDialog *d) {
                QTest::keyClick(d->focusWidget() ? d->focusWidget() : d, Qt::Key_F1);
                if (auto *help = d->findChild<TfrmHelp *>()) {
                    overDialog = help->isVisible() && help->isWindow();
                    shown = help->Browser()->source();
                }
                d->reject();
            });
            QVERIFY(ChoosePath(main, path));
            QTRY_VERIFY(!QApplication::activeModalWidget());
            QVERIFY(overDialog);
            QCOMPARE(shown, expected);
        } else {
            if (!path.isEmpty())
                QVERIFY(ChoosePath(main, path));
            QWidget *focus = QApplication::focusWidget() ? QApplication::focusWidget() : &main;
            QTest::keyClick(focus, Qt::Key_F1);
            auto *help = qobject_cast<TfrmHelp *>(main.ActivePage());
            QVERIFY(help);
            QCOMPARE(help->Browser()->source(), expected);
            // F1 on the manual itself stays where it is.
            QTest::keyClick(help->Browser(), Qt::Key_F1);
            QCOMPARE(help->Browser()->source(), expected);
        }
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
