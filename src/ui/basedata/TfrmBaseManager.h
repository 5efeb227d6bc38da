#pragma once

#include "shell/TfrmPage.h"

#include <functional>

#include <QKeySequence>

class QMenu;
class QToolButton;
class TDBGrid;

// The root of every list page (master-data lists, registers, report pages): a module page of
// the main window with the export of its grid to a spreadsheet file.
class TfrmBaseManager : public TfrmPage {
    Q_OBJECT
public:
    explicit TfrmBaseManager(QWidget *parent = nullptr);

    QMenu *PopupMenu() const { return pmGrid; }
    // A toolbar button by object name ("btnAdd", ...); nullptr when the page has none.
    QToolButton *Button(const QString &name) const;

    // Writes every row of the grid, as shown, to a file the user names, and offers to open it.
    // True when a file was written.
    bool ToExcel(TDBGrid *grid, const QString &sheetName);

    // The save dialog's title and file types.
    static QString ExportTitle();
    static QString ExportFilter();

protected:
    // The page's toolbar row (FToolBar) and grid menu (pmGrid), built by the derived page.
    void CreateToolBar();
    QToolButton *AddButton(const char *name, const QString &caption, const QString &hint, int icon);
    // One of the list pages' common commands (btnAdd, btnMod, btnDel, btnView, btnRefresh,
    // btnExcel, btnPrint, btnSh, btnNoSh, btnFirst, btnUp, btnNext, btnLast, btnClose), with
    // the caption, hint and icon every list page gives it; caption replaces the usual one.
    QToolButton *AddButton(const char *name, const QString &caption = {});
    // The grid menu from a table: an item clicks its button (see AddPopupItem); an item without
    // a button is a separator.
    struct TPopupItem {
        QString Caption;
        QToolButton *Button = nullptr;
        QKeySequence Shortcut = {};
    };
    void AddPopupItems(const QList<TPopupItem> &items);
    // A grid-menu item that clicks its button; the shortcut works on the whole page. What the
    // operator's rights disable or hide on the toolbar the menu cannot reach either.
    void AddPopupItem(const QString &caption, QToolButton *button, const QKeySequence &shortcut = {});
    // The navigation buttons move the grid's current row; a double click views the row when
    // the view button is usable; the right button opens the grid menu.
    void ConnectGrid(TDBGrid *grid, QToolButton *first, QToolButton *up, QToolButton *next, QToolButton *last,
                     QToolButton *view, const std::function<void()> &viewRecord);
    static bool Usable(const QToolButton *button);
    // Reads the grid's rows again (after a change) and makes current the row whose field holds
    // key (case ignored): the rows around the old current row are looked at first, then the
    // ends of a long list, or all of a short one. Without key, or when it is not found, the old
    // position stays. A database error is shown after errorPrefix.
    void ReloadAndFind(TDBGrid *grid, const QString &field, const QString &key, const QString &errorPrefix = {});

    QWidget *FToolBar = nullptr;
    QMenu *pmGrid = nullptr;

    struct TSaveChoice {
        QString FileName; // empty: cancelled
        bool Xlsx = false;
    };
    // The save-file dialog (tests supply a name here).
    virtual TSaveChoice AskExportFile();
    // Opens a written file with the desktop's handler for it.
    virtual void OpenExportedFile(const QString &fileName);
};
