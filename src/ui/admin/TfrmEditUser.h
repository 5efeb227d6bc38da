#pragma once

#include "admin/TUsers.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The operator edit dialog of the operator page: a new operator, or the changes to one.
class TfrmEditUser : public QDialog {
    Q_OBJECT
public:
    explicit TfrmEditUser(QWidget *parent = nullptr);

    // Prepares the dialog for a new operator.
    void NewUser();
    // Prepares it for an existing operator; false (the warning shown) when he is gone.
    bool EditUser(const QString &code);
    // FOpt: 0 add, 1 change.
    int Opt() const { return FOpt; }
    QString UserCode() const;

    // Opens the dialog modally for a new operator (empty code) or an existing one; true when
    // the operator was saved (savedCode then receives his code).
    static bool Execute(QWidget *parent, const QString &code, QString *savedCode = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void btnSaveClick();
    void FocusField(TUserField field);

    int FOpt = 0;
    QLineEdit *edtCode = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPwd1 = nullptr;
    QLineEdit *edtPwd2 = nullptr;
    QComboBox *cbbState = nullptr;
    QPlainTextEdit *mmNote = nullptr;
    QComboBox *cbbWen = nullptr;
    QLineEdit *edtTi = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
    QWidget *FFirstFocus = nullptr;
    bool FCentred = false;
};
