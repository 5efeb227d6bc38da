#pragma once

#include "TfrmBase.h"
#include "shell/TLogin.h"

class QLineEdit;
class QPushButton;

// Password recovery from the login dialog: the operator code, the recovery question and its
// answer let the operator set a new password, typed twice (only a hash of the old one is kept,
// so it cannot be shown). The dialog stays open after a refusal and closes once the new
// password is set.
class TfrmFindPwd : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmFindPwd(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void CodeLeft();
    void Submit();

    TLogin FLogin;
    QLineEdit *edtUserCode = nullptr;
    QLineEdit *edtWen = nullptr;
    QLineEdit *edtTi = nullptr;
    QLineEdit *edtNewPwd1 = nullptr;
    QLineEdit *edtNewPwd2 = nullptr;
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
};
