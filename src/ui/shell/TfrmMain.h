#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

class QAction;
class QLabel;
class QStackedWidget;
class QTabBar;
class TfrmPage;
class TfrmUI;

// The main window: menu bar, a strip of tabs, the pages, and the status bar.
class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget *parent = nullptr);
    ~TfrmMain() override;

    // Opens or re-activates the page of the entry's form class; runs the entry's action otherwise.
    void ShowMPIForm(const QString &menuName);
    // What a menu entry does, as when it is chosen from the menu.
    void RunEntry(const QString &menuName);
    // The home page's way in: only entries that are enabled and shown run.
    // A page that no menu entry opens runs when the register it belongs to may.
    Q_INVOKABLE void RunEntryChecked(const QString &menuName);
    void CloseAllPages();

    QAction *Entry(const QString &menuName) const;
    TfrmUI *HomePage() const { return FHome; }
    TfrmPage *ActivePage() const;
    QList<TfrmPage *> Pages() const;
    QTabBar *Tabs() const { return FTabs; }

protected:
    void closeEvent(QCloseEvent *event) override;
    void showEvent(QShowEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BuildMenu();
    void BuildStatusBar();
    void AddPage(TfrmPage *page, const QString &formClass);
    void PageClosed(TfrmPage *page);
    void ActivateTab(int index);
    void SwitchKind(bool toServer);

    QTabBar *FTabs;
    QStackedWidget *FStack;
    TfrmUI *FHome = nullptr;
    QHash<QString, QPointer<TfrmPage>> FPages; // form class -> open page
    QHash<QString, QAction *> FEntries;        // lower-case entry name -> action
    bool FFirstShow = true;
};
