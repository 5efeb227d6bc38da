#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

class QWidget;

// What a menu entry (and the home-page link that names it) does: open a page of a form class,
// or run an action (a modal dialog, a maintenance step). Every form registers itself here in
// one place, so the main window, the home page and the account-set form need to know nothing
// of the forms themselves. An entry without a registration opens nothing.
class TFormRegistry {
public:
    static TFormRegistry &Instance();

    // A page: one instance per form class, shown as a tab of the main window. Two entries that
    // name the same form class share the page.
    void RegisterPage(const QString &menuName, const QString &formClass, std::function<QWidget *()> create);
    void RegisterAction(const QString &menuName, std::function<void()> run);
    // A window with a grid that no entry opens as a page (a picker, the stock warning): listed
    // beside the pages so that its grid, too, keeps a column layout (TGridForms). A form class
    // registered again keeps its place.
    void RegisterGridDialog(const QString &formClass, std::function<QWidget *()> create);

    bool HasPage(const QString &menuName) const;
    bool HasAction(const QString &menuName) const;
    // The entries that open a page, sorted (names in lower case).
    QStringList PageEntries() const;
    QString FormClass(const QString &menuName) const;
    QWidget *CreatePage(const QString &menuName) const;
    // Runs the action; false when the entry has none.
    bool Run(const QString &menuName) const;
    // The grid dialogs by form class, in the order registered.
    struct TGridDialog {
        QString FormClass;
        std::function<QWidget *()> Create;
    };
    const QList<TGridDialog> &GridDialogs() const { return FGridDialogs; }

private:
    struct TPage {
        QString FormClass;
        std::function<QWidget *()> Create;
    };
    static QString Key(const QString &name) { return name.toLower(); }
    QHash<QString, TPage> FPages;
    QHash<QString, std::function<void()>> FActions;
    QList<TGridDialog> FGridDialogs;
};

// The registrations of every form of the program, called once by the main window.
void RegisterAllForms();
