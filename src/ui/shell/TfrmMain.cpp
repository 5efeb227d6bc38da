/*
 * Builds the main window: a menu bar from TMainMenu::Items, a status bar from the session, and a
 * tab strip over a QStackedWidget. Each tab's data holds a pointer to its TfrmPage. Both menu
 * choices and home-page requests reach RunEntry. RunEntry handles a few fixed names and maker
 * links, opens registered page forms through ShowMPIForm (one open page per form class, tracked in
 * FPages), or hands the name to the registry. A closing page reports through PageClosed, which
 * removes its tab, stack widget and FPages entry. Closing the window may ask first, and for an
 * Access account set with auto-backup on, it closes the database and runs a backup.
 */
#include "TfrmMain.h"

#include "TFormRegistry.h"
#include "TMainMenuRights.h"
#include "TfrmBase.h"
#include "TfrmPage.h"
#include "TfrmUI.h"
#include "admin/TRights.h"
#include "datastore/Common.h"
#include "datastore/TGlobals.h"
#include "datastore/TMessages.h"
#include "reports/TReportMembers.h"
#include "shell/TMainMenu.h"
#include "shell/TMaker.h"
#include "shell/Tdm.h"
#include "datastore/TClock.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedWidget>
#include <QStatusBar>
#include <QTabBar>
#include <QUrl>
#include <QVBoxLayout>

TfrmMain::TfrmMain(QWidget *parent) : QMainWindow(parent), FTabs(new QTabBar), FStack(new QStackedWidget) {
    setObjectName(QStringLiteral("frmMain"));
    // The window registers itself as the main form; the destructor clears that registration only
    // while it still points here.
    SetMainFormWidget(this);
    // Forms are registered before the menu and home page are built, since both dispatch through
    // TFormRegistry.
    RegisterAllForms();
    setWindowTitle(TMaker::AppTitle + ProgramShortVersion());

    auto *central = new QWidget(this);
    auto *lay = new QVBoxLayout(central);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    FTabs->setObjectName(QStringLiteral("PageControl1"));
    FTabs->setDocumentMode(true);
    FTabs->setExpanding(false);
    FTabs->setDrawBase(true);
    // The filter lets a double-click on the tab strip close the active page.
    FTabs->installEventFilter(this);
    lay->addWidget(FTabs);
    lay->addWidget(FStack, 1);
    setCentralWidget(central);
    // setCurrentIndex emits currentChanged only when the index changes, so AddPage also calls
    // ActivateTab directly.
    connect(FTabs, &QTabBar::currentChanged, this, &TfrmMain::ActivateTab);

    BuildStatusBar();
    BuildMenu();
    setMinimumSize(960, 640);
    if (QScreen *screen = QApplication::primaryScreen())
        resize(screen->availableGeometry().size()); // maximised also without a window manager
    MenuPop(menuBar());

    // The home page asks for entries either with the rights check (RunEntryChecked) or without it
    // (RunEntry).
    FHome = new TfrmUI([this](const QString &entry, bool check) {
        if (check)
            RunEntryChecked(entry);
        else
            RunEntry(entry);
    });
    // The home page is the first page added, so it takes tab 0.
    AddPage(FHome, QStringLiteral("TfrmUI"));
}

TfrmMain::~TfrmMain() {
    if (MainFormWidget() == this)
        SetMainFormWidget(nullptr);
}

// Items arrive in order. A level 0 item opens a top menu and forgets the last submenu. A level 2
// item goes into the last submenu if there is one, and anything else goes into the current top
// menu. For example, A(0), B(1 with children), C(2) puts C inside B. Items before the first level
// 0 item are skipped.
void TfrmMain::BuildMenu() {
    QMenu *heading = nullptr;
    QMenu *sub = nullptr;
    for (const TMainMenu::TItem &item : TMainMenu::Items()) {
        if (item.Level == 0) {
            heading = menuBar()->addMenu(item.Caption);
            heading->setObjectName(item.Name);
            heading->menuAction()->setObjectName(item.Name);
            heading->menuAction()->setVisible(!item.Hidden);
            sub = nullptr;
            continue;
        }
        QMenu *into = item.Level == 2 && sub ? sub : heading;
        if (!into)
            continue;
        QAction *action = nullptr;
        if (item.HasChildren) {
            sub = into->addMenu(item.Caption);
            sub->setObjectName(item.Name);
            action = sub->menuAction();
        } else {
            action = into->addAction(item.Caption);
            const QString name = item.Name;
            connect(action, &QAction::triggered, this, [this, name] { RunEntry(name); });
        }
        action->setObjectName(item.Name);
        action->setVisible(!item.Hidden);
        // Keys are lower-cased to match Entry's lookup. Submenu actions are stored too, but
        // top-menu actions are not.
        FEntries.insert(item.Name.toLower(), action);
        // Separators as the menus group their entries.
        if (item.Name == QLatin1String("mmModPas") || item.Name == QLatin1String("mmClean") ||
            item.Name == QLatin1String("mmSpClass") || item.Name == QLatin1String("mmColor") ||
            item.Name == QLatin1String("mmKCPD") || item.Name == QLatin1String("N4") ||
            item.Name == QLatin1String("QQQQ1"))
            into->addSeparator();
    }
}

void TfrmMain::BuildStatusBar() {
    // Panels are numbered 1 to 6 in this order. Panels 3 and 4 become links, and panel 5 gets the
    // stretch.
    const TSession &s = ActiveSession();
    const QList<QPair<QString, int>> panels = {
        {TMainMenu::StatusAccountSet(s.sDBName), 200},
        {TMainMenu::StatusOperator(s.sUserCode, s.sUserName), 200},
        {TMainMenu::SupportContact1(), 180},
        {TMainMenu::SupportContact2(), 180},
        {TMainMenu::StatusVersion(ProgramFileVersion()), 200},
        {TMainMenu::StatusKind(Glob().iDBType), 100},
    };
    int n = 0;
    for (const auto &p : panels) {
        auto *label = new QLabel(p.first);
        label->setObjectName(QStringLiteral("StatusPanel%1").arg(++n));
        label->setMinimumWidth(p.second);
        label->setToolTip(p.first);
        if (n == 3 || n == 4) {
            // The two support contacts open the maker's contact on a click.
            label->setCursor(Qt::PointingHandCursor);
            label->setTextFormat(Qt::RichText);
            // Panel 3 links to SupportContactAddress and panel 4 to TMaker::ChatAddress. Both the
            // target and the text are HTML-escaped.
            const QString target = n == 3 ? TMainMenu::SupportContactAddress() : TMaker::ChatAddress;
            label->setText(QStringLiteral("<a href=\"%1\" style=\"color:#1d5c96;text-decoration:none\">%2</a>")
                               .arg(target.toHtmlEscaped(), p.first.toHtmlEscaped()));
            label->setOpenExternalLinks(true);
        }
        // A stretch of 1 gives the version panel all spare width; the others keep their minimum
        // widths.
        statusBar()->addWidget(label, n == 5 ? 1 : 0);
    }
}

// The lookup ignores case; an unknown name gives nullptr.
QAction *TfrmMain::Entry(const QString &menuName) const { return FEntries.value(menuName.toLower()); }

void TfrmMain::AddPage(TfrmPage *page, const QString &formClass) {
    // The FormClass property is read back in PageClosed to drop this FPages entry. The tab carries
    // the page pointer as its data.
    FPages.insert(formClass, page);
    page->setProperty("FormClass", formClass);
    FStack->addWidget(page);
    const int index = FTabs->addTab(page->windowTitle().trimmed());
    FTabs->setTabData(index, QVariant::fromValue<QObject *>(page));
    connect(page, &TfrmPage::PageClosed, this, &TfrmMain::PageClosed);
    FTabs->setCurrentIndex(index);
    ActivateTab(index);
}

void TfrmMain::ShowMPIForm(const QString &menuName) {
    TFormRegistry &reg = TFormRegistry::Instance();
    const QString formClass = reg.FormClass(menuName);
    if (formClass.isEmpty())
        return;
    // An open page is only brought to front. FPages holds QPointers, so a deleted page reads as
    // null here and a new one is created.
    if (TfrmPage *open = FPages.value(formClass)) {
        for (int i = 0; i < FTabs->count(); ++i)
            if (FTabs->tabData(i).value<QObject *>() == open)
                FTabs->setCurrentIndex(i);
        return;
    }
    QWidget *w = reg.CreatePage(menuName);
    auto *page = qobject_cast<TfrmPage *>(w);
    // A created widget that is not a TfrmPage is deleted and nothing opens.
    if (!page) {
        delete w;
        return;
    }
    page->setProperty("MenuEntry", menuName); // F1 finds the manual's page by it
    AddPage(page, formClass);
}

void TfrmMain::RunEntry(const QString &menuName) {
    // Names are compared in lower case, and the order matters: fixed names first, then maker
    // links, then registered pages, and finally the registry's own action.
    const QString n = menuName.toLower();
    if (n == QLatin1String("mmclose")) {
        CloseAllPages();
    } else if (n == QLatin1String("mmout")) {
        close();
    } else if (n == QLatin1String("n3") || n == QLatin1String("n4")) {
        // n3 switches to the server kind and n4 switches away from it.
        SwitchKind(n == QLatin1String("n3"));
    } else if (const QString address = TMainMenu::MakerAddressOf(n); !address.isEmpty()) {
        QDesktopServices::openUrl(QUrl(address));
    } else if (TFormRegistry::Instance().HasPage(menuName)) {
        ShowMPIForm(menuName);
    } else {
        TFormRegistry::Instance().Run(menuName);
    }
}

void TfrmMain::RunEntryChecked(const QString &menuName) {
    // An entry with no action of its own borrows the action of its report's CompanionOf entry. It
    // is then allowed only if that action exists and is enabled.
    QAction *a = Entry(menuName);
    if (const TReportMember *m = TReportMembers::OfEntry(menuName); !a && m && !m->CompanionOf.isEmpty())
        a = Entry(m->CompanionOf);
    bool allowed = a && a->isEnabled();
    // An entry kept out of the menu (银行帐户, 费用项目) is reached from the home page as far as
    // the operator's rights for it go (a hidden menu entry always reports itself disabled).
    if (a && !a->isVisible()) {
        allowed = false;
        if (Tdm *dm = Tdm::Instance()) {
            try {
                // For a hidden entry, the stored rights decide. An entry with no stored right
                // (nullopt) is allowed. A database error is shown, and the entry neither runs nor
                // warns.
                allowed = TRights::MenuRights(*dm, ActiveSession().sUserCode).Enabled(a->objectName()).value_or(true);
            } catch (const TDbError &e) {
                ShowError(QStringLiteral("错误：") + e.Text());
                return;
            }
        }
    }
    if (!allowed) {
        ShowWarning(TMainMenu::NoRightMessage(menuName));
        return;
    }
    RunEntry(menuName);
}

TfrmPage *TfrmMain::ActivePage() const {
    // With no current tab the index is -1, the data is empty, and the cast gives nullptr.
    return qobject_cast<TfrmPage *>(FTabs->tabData(FTabs->currentIndex()).value<QObject *>());
}

QList<TfrmPage *> TfrmMain::Pages() const {
    QList<TfrmPage *> pages;
    for (int i = 0; i < FTabs->count(); ++i)
        if (auto *p = qobject_cast<TfrmPage *>(FTabs->tabData(i).value<QObject *>()))
            pages << p;
    return pages;
}

void TfrmMain::CloseAllPages() {
    const QList<TfrmPage *> pages = Pages();
    // Pages() returns a copy, so each close can remove its tab through PageClosed while the loop
    // goes on. Going from last to first removes tabs from the end.
    for (auto it = pages.crbegin(); it != pages.crend(); ++it)
        (*it)->close();
}

void TfrmMain::PageClosed(TfrmPage *page) {
    // After removal, the tab to the left becomes current. When tab 0 goes, QTabBar picks the next
    // current tab itself.
    for (int i = FTabs->count() - 1; i >= 0; --i) {
        if (FTabs->tabData(i).value<QObject *>() == page) {
            FTabs->removeTab(i);
            if (i > 0)
                FTabs->setCurrentIndex(i - 1);
            break;
        }
    }
    // The page is taken out of the stack; removeWidget does not delete it.
    FStack->removeWidget(page);
    FPages.remove(page->property("FormClass").toString());
}

void TfrmMain::ActivateTab(int index) {
    auto *page = qobject_cast<TfrmPage *>(FTabs->tabData(index).value<QObject *>());
    if (!page)
        return;
    FStack->setCurrentWidget(page);
    page->PageActivated();
}

bool TfrmMain::eventFilter(QObject *watched, QEvent *event) {
    // A left double-click anywhere on the strip closes the current page, not the tab under the
    // pointer, and the event is consumed either way.
    if (watched == FTabs && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (TfrmPage *p = ActivePage())
            p->close();
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void TfrmMain::SwitchKind(bool toServer) {
    // Nothing changes unless the operator answers yes; the switch's outcome is then shown.
    if (!AskYesNo(TMainMenu::SwitchQuestion(toServer)))
        return;
    const TResult r = TMainMenu::SwitchDatabaseKind(Glob().sAppPath, toServer);
    ShowOutcome(r);
}

void TfrmMain::showEvent(QShowEvent *event) {
    QMainWindow::showEvent(event);
    // The stock warning runs once per session: the flag is reset before the form runs, so later
    // shows skip it.
    if (FFirstShow) {
        FFirstShow = false;
        if (ActiveSession().iStartWarning == 1) {
            ActiveSession().iStartWarning = 0;
            TFormRegistry::Instance().Run(QStringLiteral("StockWarningOnStart"));
        }
    }
}

void TfrmMain::closeEvent(QCloseEvent *event) {
    const TGlobals &g = Glob();
    // The session is copied and the globals are referenced, both read before the close goes ahead.
    const TSession s = ActiveSession();
    // Only iOutIfTip == 0 asks for confirmation; any other value closes without asking.
    if (s.iOutIfTip == 0 && !AskYesNo(TMainMenu::ExitQuestion())) {
        event->ignore();
        return;
    }
    // The close is accepted before the backup, so the window closes whatever the backup returns.
    event->accept();
    if (s.iAutoBackup == 1 && g.iDBType == DBTypeAccess) {
        // The database connection is closed before the Access file is backed up.
        if (Tdm *dm = Tdm::Instance())
            dm->Close();
        TResult r;
        {
            TBusyScope busy(QStringLiteral("正在备份当前账套，请稍候..."));
            r = TMainMenu::AutoBackup(g.sAppPath, s.sDBName, TClock::Now());
        }
        ShowResult(r);
    }
}
