#pragma once

#include "shell/TLogin.h"

#include <QComboBox>
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QPushButton;

// The operator names of the login dialog. Typing does not search: it opens the list, which is
// read again from the database each time it drops down. Each name carries its operator's code.
class TNameCombo : public QComboBox {
    Q_OBJECT
public:
    explicit TNameCombo(QWidget *parent = nullptr);

    void Fill(const QList<TLoginOperator> &operators);
    // Shows the operator, adding it when the list does not hold it (the list is filled lazily).
    void SetOperator(const TLoginOperator &op);
    QString CodeAt(int index) const;

    std::function<void()> OnDropDown;

    void showPopup() override;

protected:
    void keyPressEvent(QKeyEvent *event) override;
};

// The login dialog of start-up: the operator code and password against the operators table.
// After exec(), CanLogin() tells whether an operator logged in.
class TfrmLogin : public QDialog {
    Q_OBJECT
public:
    explicit TfrmLogin(QWidget *parent = nullptr);

    bool CanLogin() const { return FCanLogin; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void CodeLookup();
    void NameChosen(int index);
    void FillNames();
    void DoLogin();
    void OpenFindPwd();

    TLogin FLogin;
    bool FCanLogin = false;
    bool FShown = false;
    QLineEdit *edtCode = nullptr;
    TNameCombo *cbbName = nullptr;
    QLineEdit *edtPassWord = nullptr;
    QLabel *Label2 = nullptr;
    QLabel *Label3 = nullptr;
    QPushButton *btnLogin = nullptr;
    QPushButton *btnExit = nullptr;
};
