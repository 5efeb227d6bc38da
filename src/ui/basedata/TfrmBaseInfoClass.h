#pragma once

#include "shell/TfrmPage.h"

#include <QList>

class QAction;
class QMenu;
class QTreeWidget;

// What tells the class pages apart: form class, caption, the menu entry whose rights guard the
// page, the class table and the table whose rows refer to a class.
struct TClassPageDef {
    QString FormClass;
    QString Caption;
    QString ModuleName;
    QString ClassTable;
    QString RefTable;
};

// The three class pages, in menu order.
const QList<TClassPageDef> &ClassPages();
const TClassPageDef *FindClassPage(const QString &formClass);

// The class maintenance page: a toolbar and the tree tvClass filling the page, with the
// tree's pop-up menu repeating the toolbar. Each change reloads the tree.
class TfrmBaseInfoClass : public TfrmPage {
    Q_OBJECT
public:
    explicit TfrmBaseInfoClass(const TClassPageDef &def, QWidget *parent = nullptr);

    const TClassPageDef &Def() const { return FDef; }
    QTreeWidget *Tree() const { return tvClass; }
    QMenu *PopupMenu() const { return FPopup; }

protected:
    // What the toolbar's buttons and the tree menu's items do.
    virtual void AddSameLevel();
    virtual void AddSubLevel();
    virtual void ModifyClass();
    virtual void DeleteClass();
    virtual void RefreshTree();
    void showEvent(QShowEvent *event) override;

private:
    QAction *AddButton(const char *name, const QString &caption, int standardIcon);
    void btnDelClick();

    TClassPageDef FDef;
    QAction *btnAdd = nullptr;
    QAction *btnAddSub = nullptr;
    QAction *btnMod = nullptr;
    QAction *btnDel = nullptr;
    QAction *btnRefresh = nullptr;
    QAction *btnClose = nullptr;
    QTreeWidget *tvClass = nullptr;
    QMenu *FPopup = nullptr;
    bool FShown = false;
};

class TfrmZlSpInfoClass : public TfrmBaseInfoClass {
    Q_OBJECT
public:
    explicit TfrmZlSpInfoClass(QWidget *parent = nullptr);
};

class TfrmZlCustomClass : public TfrmBaseInfoClass {
    Q_OBJECT
public:
    explicit TfrmZlCustomClass(QWidget *parent = nullptr);
};

class TfrmZlEmployeeClass : public TfrmBaseInfoClass {
    Q_OBJECT
public:
    explicit TfrmZlEmployeeClass(QWidget *parent = nullptr);
};
