/*
 * Declares the settings dialog whose pages are built by the private Add helpers and read or
 * written by LoadPage and btnSaveClick according to the active tab of MainPage. Both methods
 * compare the current widget with the three page pointers to pick their branch, so a new page
 * needs a branch in each.
 */
#pragma once

#include "shell/TfrmBase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QTabWidget;
class Tdm;

// The system settings dialog: company data, number decimals and switches, each page loaded
// when it becomes active and saved on its own.
class TfrmSysSet : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSysSet(Tdm &dm, QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnSaveClick();
    // Loads the active page from the database or SysSet.ini.
    void LoadPage();
    // Each helper creates an unparented widget that the page adopts once the row joins its layout.
    QLineEdit *AddEdit(class QFormLayout *form, const char *name, const QString &caption, const char *column);
    QComboBox *AddDecimals(class QFormLayout *form, const char *name, const QString &caption);
    QCheckBox *AddCheck(class QVBoxLayout *box, const char *name, const QString &caption);

    // Not owned; the data module must outlive the dialog.
    Tdm &FDm;
    QTabWidget *MainPage = nullptr;
    QWidget *FPageCompany = nullptr;
    QWidget *FPageDecimals = nullptr;
    QWidget *FPageSystem = nullptr;

    QLineEdit *edtName = nullptr;
    QLineEdit *edtAddr = nullptr;
    QLineEdit *edtMan = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtFax = nullptr;
    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtYB = nullptr;
    QLineEdit *edtURL = nullptr;
    QLineEdit *edtNote = nullptr;

    QComboBox *cbbPrice = nullptr;
    QComboBox *cbbCnt = nullptr;
    QComboBox *cbbMoney = nullptr;

    QCheckBox *OutIfTip = nullptr;
    QCheckBox *NoOutStock = nullptr;
    QCheckBox *IfLogin = nullptr;
    QCheckBox *AutoBackup = nullptr;
    QCheckBox *StartWarning = nullptr;
    QCheckBox *IfZeroStock = nullptr;
    QCheckBox *LastPrice = nullptr;

    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
};
