#pragma once

#include "shell/TfrmBase.h"

class QPushButton;
class QRadioButton;
class QTreeWidget;
class Tdm;

// 系统初始化: the tables to empty, each with its check box and the outcome of the last run.
class TfrmCleanData : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmCleanData(Tdm &dm, QWidget *parent = nullptr);

    QTreeWidget *List() const { return lvTables; }

private:
    void SetAllTicked(bool on);
    void btnYesClick();

    Tdm &FDm;
    QTreeWidget *lvTables = nullptr;
    QRadioButton *rbAll = nullptr;
    QRadioButton *rbNone = nullptr;
    QPushButton *btnYes = nullptr;
    QPushButton *btnClose = nullptr;
};
