#pragma once

#include "TfrmBase.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TAccountSets;

// The new-account-set dialog: name, password and description; "确定(&Y)" creates the account
// set on the account-set form's registry and closes, unless a check keeps it open.
class TfrmAddDB : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmAddDB(TAccountSets &sets, QWidget *parent = nullptr);

private:
    void btnOKClick();
    TAccountSets &FSets;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPWD = nullptr;
    QPlainTextEdit *mmNote = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnCancel = nullptr;
};
