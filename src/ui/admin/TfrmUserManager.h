#pragma once

#include "shell/TfrmPage.h"

class QAction;
class QMenu;
class QTableWidget;
class QTreeWidget;

// The operator page: the operators on the right, the rights of the current one as a tree of
// check boxes on the left.
class TfrmUserManager : public TfrmPage {
    Q_OBJECT
public:
    explicit TfrmUserManager(QWidget *parent = nullptr);

    // Re-reads the operators and makes the row of code current (the first row when it is not
    // there); the tree follows the current row.
    void ReopenList(const QString &code = QString());
    // Fills the rights tree with the rows of the current operator.
    void LoadRightsTree();

    QString SelectedCode() const;
    QString SelectedName() const;

protected:
    void showEvent(QShowEvent *event) override;

private:
    QAction *AddButton(const char *name, const QString &caption, int standardIcon);
    void btnAddClick();
    void btnModClick();
    void btnDelClick();
    void btnSaveClick();
    void btnSelAllClick();
    void btnClearAllClick();
    void SetAllChecks(bool checked);
    void ShowContextMenu(QWidget *source, const QPoint &pos);

    QAction *btnAdd = nullptr;
    QAction *btnMod = nullptr;
    QAction *btnDel = nullptr;
    QAction *btnSave = nullptr;
    QAction *btnSelAll = nullptr;
    QAction *btnClearAll = nullptr;
    QAction *btnClose = nullptr;
    QMenu *FPopup = nullptr;
    QTreeWidget *TVQX = nullptr;
    QTableWidget *DBGridMain = nullptr;
    QString FTreeCode; // the operator whose rights the tree shows
    bool FShown = false;
};
