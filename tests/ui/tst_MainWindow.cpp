// The main window: menus by name, pages one per form class, the home page's links with the
// rights check, closing with its question and the automatic backup.
#include "TTestAccount.h"
#include "shell/Tdm.h"
#include "TUiTest.h"
#include "datastore/TMessages.h"
#include "datastore/TQuery.h"
#include "shell/TFormRegistry.h"
#include "datastore/TGlobals.h"
#include "datastore/TIniFile.h"
#include "shell/TMainMenu.h"
#include "shell/TfrmMain.h"
#include "shell/TfrmPage.h"
#include "shell/TfrmUI.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTabBar>
#include <QTest>
#include <QTextBrowser>
#include <QToolButton>
#include <QUrl>

using TUiTest::Choose;

namespace {
int GCreated = 0;
class TFakePage : public TfrmPage {
public:
    explicit TFakePage(const QString &caption) {
        setWindowTitle(caption);
        ++GCreated;
    }
};
} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT
    TScriptedMessages FMsgs;
    std::unique_ptr<TTestAccount> FAcc;

private slots:
    void initTestCase() {
        SetMessages(&FMsgs);
        RegisterAllForms(); // the real forms first, so that the stand-ins below replace them
        TFormRegistry &r = TFormRegistry::Instance();
        r.RegisterPage("mmGYDetail", "TfrmGYGHDetail", [] { return new TFakePage(QStringLiteral(" 供应商供货明细表 ")); });
        r.RegisterPage("mmSPDetail", "TfrmGYGHDetail", [] { return new TFakePage(QStringLiteral("供应商供货明细表")); });
        r.RegisterPage("mmCKJH", "TfrmCKJH", [] { return new TFakePage(QStringLiteral("采购入库单管理")); });
        r.RegisterPage("mmSRDJ", "TfrmSRDJ", [] { return new TFakePage(QStringLiteral("收入单据管理")); });
    }
    void init() {
        FAcc = std::make_unique<TTestAccount>(QStringLiteral("sqlite"));
        QVERIFY2(FAcc->Ok(), qPrintable(FAcc->Error()));
        TUiTest::InstallHomePages(*FAcc);
        ActiveSession().sUserCode = QStringLiteral("admin");
        ActiveSession().sUserName = QStringLiteral("超级管理员");
        FMsgs.Shown.clear();
        FMsgs.Answers.clear();
        GCreated = 0;
    }
    void cleanup() { FAcc.reset(); }

    // The master-data dialogs of the registered program open the real pickers: the class
    // choice of the goods dialog, the employee picker of the warehouse dialog (the picker
    // registrations hand them over; the dialogs themselves know no picker).
    void masterDataDialogsOpenThePickers_data() {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("picker");
        QTest::newRow("goods class") << "mmSpInfo" << "btnAddCls" << "TfrmClassSelect";
        QTest::newRow("warehouse keeper") << "mmCkInfo" << "btnCKMan" << "TfrmSelectEmp";
    }
    void masterDataDialogsOpenThePickers() {
        QFETCH(QString, entry);
        QFETCH(QString, button);
        QFETCH(QString, picker);
        TfrmMain main;
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QString caption;
        for (const TMainMenu::TItem &i : TMainMenu::Items())
            if (i.Name == entry)
                caption = i.Caption;
        QAction *action = nullptr;
        for (QAction *a : main.menuBar()->findChildren<QAction *>())
            if (a->text() == caption && a->isVisible() && a->isEnabled())
                action = a;
        QVERIFY2(action, qPrintable(caption));
        QVERIFY(TUiTest::Choose(action));
        QString opened;
        TUiTest::WhenModal<QDialog>([&](QDialog *dialog) {
            TUiTest::WhenModal<QDialog>([&](QDialog *shown) {
                opened = shown->objectName();
                shown->reject();
            });
            TUiTest::Press(TUiTest::Child<QAbstractButton>(dialog, qPrintable(button)));
            dialog->reject();
        });
        QVERIFY(TUiTest::Press(TUiTest::Child<QAbstractButton>(main.ActivePage(), "btnAdd")));
        QCOMPARE(opened, picker);
    }

    void menusByName() {
        TfrmMain main;
        for (const TMainMenu::TItem &i : TMainMenu::Items()) {
            if (i.Level == 0) {
                auto *m = main.menuBar()->findChild<QMenu *>(i.Name);
                QVERIFY2(m, qPrintable(i.Name));
                QCOMPARE(m->title(), i.Caption);
                QCOMPARE(m->menuAction()->isVisible(), !i.Hidden);
                continue;
            }
            QAction *a = main.Entry(i.Name);
            QVERIFY2(a, qPrintable(i.Name));
            QCOMPARE(a->objectName(), i.Name);
            QCOMPARE(a->text(), i.Caption);
            QCOMPARE(a->isVisible(), !i.Hidden);
        }
        QVERIFY(main.windowTitle().startsWith(QStringLiteral("岑渥仓库管理软件")));
        QCOMPARE(main.Tabs()->count(), 1);
        QCOMPARE(main.Tabs()->tabText(0), QStringLiteral("软件首页"));
    }

    void onePagePerFormClass() {
        TfrmMain main;
        QVERIFY(Choose(main.Entry("mmGYDetail")));
        QVERIFY(Choose(main.Entry("mmCKJH")));
        QVERIFY(Choose(main.Entry("mmSPDetail"))); // the same form class: re-activated, not opened again
        QCOMPARE(GCreated, 2);
        QCOMPARE(main.Tabs()->count(), 3);
        QCOMPARE(main.Tabs()->currentIndex(), 1);
        QCOMPARE(main.Tabs()->tabText(1), QStringLiteral("供应商供货明细表"));
        QVERIFY(Choose(main.Entry("mmRest"))); // nothing registered yet: nothing happens
        QCOMPARE(main.Tabs()->count(), 3);
        // A double click on the tab strip closes the active page; the one before becomes active.
        QTest::mouseDClick(main.Tabs(), Qt::LeftButton, {}, main.Tabs()->tabRect(1).center());
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->currentIndex(), 0);
        // Closing all pages leaves the home page, which refuses.
        QVERIFY(Choose(main.Entry("mmGYDetail")));
        QVERIFY(Choose(main.Entry("mmClose")));
        QCOMPARE(main.Tabs()->count(), 1);
        QVERIFY(main.ActivePage() == main.HomePage());
    }

    void homePageLinksCheckRights() {
        TfrmMain main;
        main.show();
        QTextBrowser *home = main.HomePage()->Browser();
        const auto homeTab = [&] { QTest::mouseClick(main.Tabs(), Qt::LeftButton, {}, main.Tabs()->tabRect(0).center()); };
        main.Entry("mmCKJH")->setEnabled(false);
        QVERIFY(TUiTest::ClickLink(home, "$ckjh$"));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有分配此权限。"));
        QCOMPARE(FMsgs.Shown.last().Caption, QStringLiteral("系统警告"));
        main.Entry("mmCustomClass")->setEnabled(false);
        QVERIFY(TUiTest::ClickLink(home, "$zlcustomclass$"));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有分配此权限"));
        QVERIFY(TUiTest::ClickLink(home, "$srdj$")); // shown entry under the hidden heading: runs
        QCOMPARE(FMsgs.Shown.size(), 2);
        QCOMPARE(main.Tabs()->count(), 2);
        // An entry kept out of the menu runs from the home page by its rights.
        homeTab();
        QVERIFY(TUiTest::ClickLink(home, "$zlbank$"));
        QVERIFY2(FMsgs.Shown.size() == 2, qPrintable(FMsgs.LastText()));
        QCOMPARE(main.Tabs()->count(), 3);
        TQuery(FAcc->Dm().ADOCon(),
               "UPDATE ZlUserModule SET CanPop=0 WHERE UserCode='admin' AND ModuleEnName='mmFeeClass'")
            .Exec();
        homeTab();
        QVERIFY(TUiTest::ClickLink(home, "$zlfeeclass$"));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有分配此权限。"));
        QCOMPARE(main.Tabs()->count(), 3);
        QVERIFY(!main.HomePage()->close());
        main.CloseAllPages();
    }

    // Every link of the home page and of its help page opens something for admin: a page (shown
    // as the active tab), a registered action, another page beside the home page, a desktop
    // program or the maker's site; none is refused.
    void everyHomeLinkOpensSomething() {
        using namespace TMainMenu;
        TfrmMain main;
        main.show();
        const QString nav = QStringLiteral(WMS_SOURCE_DIR "/programdir/nav/");
        QList<QPair<QString, QString>> links; // page, href
        for (const char *page : {"index.html", "help.html"}) {
            QFile f(nav + QLatin1String(page));
            QVERIFY(f.open(QIODevice::ReadOnly));
            const QString html = QString::fromUtf8(f.readAll());
            for (const QRegularExpressionMatch &m :
                 QRegularExpression(QStringLiteral("href=\"([^\"]*)\"")).globalMatch(html))
                links << qMakePair(QString::fromLatin1(page), m.captured(1));
        }
        QTextBrowser *home = main.HomePage()->Browser();
        QVERIFY(links.size() > 60);
        const TFormRegistry &forms = TFormRegistry::Instance();
        QStringList dead; // every link that opens nothing, reported together
        for (const auto &[page, href] : links) {
            const THomeTarget t = HomeTarget(href);
            bool opens = true;
            switch (t.Action) {
            case THomeAction::Navigate:
                opens = QFileInfo(nav + href).isFile();
                break;
            case THomeAction::MakerSite:
                opens = t.Entry.startsWith(QLatin1String("http"));
                break;
            case THomeAction::Notepad:
            case THomeAction::Calculator:
                break;
            case THomeAction::MenuEntry:
            case THomeAction::Feedback:
                if (forms.HasPage(t.Entry)) {
                    const qsizetype shown = FMsgs.Shown.size();
                    // The page the link is on, shown in the home page's browser.
                    if (home->source().fileName() != page)
                        home->setSource(QUrl::fromLocalFile(nav + page));
                    opens = TUiTest::ClickLink(home, href) && FMsgs.Shown.size() == shown &&
                            main.Tabs()->count() == 2 &&
                            main.ActivePage() != main.HomePage();
                    main.CloseAllPages();
                } else {
                    // Dialogs and the exit are not run here: enabled for admin, and something to run.
                    QAction *a = main.Entry(t.Entry);
                    opens = a && a->isEnabled() &&
                            (forms.HasAction(t.Entry) || t.Entry.compare("mmOut", Qt::CaseInsensitive) == 0);
                }
                break;
            }
            if (!opens)
                dead << href;
        }
        QVERIFY2(dead.isEmpty(), qPrintable(dead.join(QLatin1Char(' '))));
    }

    // A line report that no menu entry opens: its home-page link and its register's 明细报表
    // button open it, as far as the register's entry may run.
    void companionReportPages() {
        TfrmMain main;
        main.show();
        QTextBrowser *home = main.HomePage()->Browser();
        QVERIFY(TUiTest::ClickLink(home, "$qtrkdetail$"));
        QCOMPARE(main.Tabs()->count(), 2);
        QCOMPARE(main.Tabs()->tabText(1), QStringLiteral("其它入库明细报表"));
        main.Entry("mmKCPD")->setEnabled(false);
        QTest::mouseClick(main.Tabs(), Qt::LeftButton, {}, main.Tabs()->tabRect(0).center());
        QVERIFY(TUiTest::ClickLink(home, "$kcpddetail$"));
        QCOMPARE(FMsgs.LastText(), QStringLiteral("没有分配此权限。"));
        QCOMPARE(main.Tabs()->count(), 2);
        QVERIFY(Choose(main.Entry("mmCKDJ")));
        QCOMPARE(main.Tabs()->count(), 3);
        QToolButton *detail = main.ActivePage()->findChild<QToolButton *>("btnDetail");
        QVERIFY(detail && detail->isVisible() && detail->isEnabled());
        QCOMPARE(detail->text(), QStringLiteral("明细报表"));
        QTest::mouseClick(detail, Qt::LeftButton);
        QCOMPARE(main.Tabs()->count(), 4);
        QCOMPARE(main.Tabs()->tabText(3), QStringLiteral("其它出库明细报表"));
        main.CloseAllPages();
    }

    void closingAsksAndBacksUp() {
        QDir(FAcc->AppPath()).mkpath("Backup");
        ActiveSession().iOutIfTip = 0;
        ActiveSession().iAutoBackup = 1;
        TfrmMain main;
        main.show();
        FMsgs.Answers = {false};
        QVERIFY(!main.close());
        QCOMPARE(FMsgs.LastText(), QStringLiteral("是否真的要退出岑渥仓库管理软件？"));
        QVERIFY(QDir(FAcc->AppPath() + "Backup").entryList(QDir::Files).isEmpty());
        QVERIFY(FAcc->Dm().Connected());
        FMsgs.Answers = {true};
        QVERIFY(main.close());
        QCOMPARE(QDir(FAcc->AppPath() + "Backup").entryList(QDir::Files).size(), 1);
        QVERIFY(!FAcc->Dm().Connected());
    }

    void switchingKindWritesTheFile() {
        TfrmMain main;
        FMsgs.Answers = {false};
        QVERIFY(Choose(main.Entry("N3")));
        TIniFile ini(FAcc->AppPath() + "SysSet.ini");
        QCOMPARE(ini.ReadInteger("SysSet", "DBType", 0), 326);
        FMsgs.Answers = {true};
        QVERIFY(Choose(main.Entry("N3")));
        QCOMPARE(ini.ReadInteger("SysSet", "DBType", 0), 929);
        QCOMPARE(FMsgs.LastText(), QStringLiteral("已成功升级到网络版，请重新启动软件。"));
        QCOMPARE(Glob().iDBType, 326); // nothing changes until the next start
    }
};

QTEST_MAIN(TestMainWindow)
#include "tst_MainWindow.moc"
