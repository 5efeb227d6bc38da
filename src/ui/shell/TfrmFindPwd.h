#pragma once

#include "TfrmBase.h"
#include "shell/TLogin.h"

class QLineEdit;
class QPushButton;

// Password recovery from the login dialog: the operator code, the recovery question and its
// answer bring back the stored password. The dialog stays open after each attempt.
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
    QPushButton *btnOK = nullptr;
    QPushButton *btnClose = nullptr;
};
