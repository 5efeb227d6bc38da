#pragma once

#include "shell/TfrmBase.h"

class QPushButton;
class QTreeWidget;

// The class choice of the edit dialogs: the class tree of one table; the chosen class comes
// back as "12)办公用品", or empty when nothing was chosen.
class TfrmClassSelect : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmClassSelect(QWidget *parent = nullptr);

    // Loads the tree of the class table and shows the dialog modally.
    void ShowMe(const QString &classTableName);
    QString GetClass() const { return FClass; }
    // ShowMe on a dialog of its own, returning GetClass().
    static QString Choose(const QString &classTableName, QWidget *parent = nullptr);

    QTreeWidget *Tree() const { return TreeView1; }

private:
    void btnYesClick();
    void btnNoClick();

    QTreeWidget *TreeView1 = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnNo = nullptr;
    QString FClass;
};
