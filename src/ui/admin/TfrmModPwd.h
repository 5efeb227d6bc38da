#pragma once

#include "shell/TfrmBase.h"

class QLineEdit;
class QPushButton;

// The current operator's password change.
class TfrmModPWD : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModPWD(QWidget *parent = nullptr);

    // Opens the dialog modally over the main window.
    static void Execute();

private:
    void btnSaveClick();

    QLineEdit *edtCurUser = nullptr;
    QLineEdit *edtCurName = nullptr;
    QLineEdit *edtOldPWD = nullptr;
    QLineEdit *edtNewPWD = nullptr;
    QLineEdit *edtNewPWD2 = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
};
