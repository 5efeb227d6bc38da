#pragma once

#include "TfrmBase.h"
#include "shell/TLogin.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The logged-in operator changes the recovery question and answer, proving the password and the
// old ones.
class TfrmModWenTi : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmModWenTi(QWidget *parent = nullptr);

private:
    void Confirm();

    TLogin FLogin;
    QLineEdit *edtCode = nullptr;
    QLineEdit *edtPassword = nullptr;
    QComboBox *cbbOldWenTi = nullptr;
    QLineEdit *edtOldDaan = nullptr;
    QComboBox *cbbNewWenTi = nullptr;
    QLineEdit *edtNewDaan = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
};
