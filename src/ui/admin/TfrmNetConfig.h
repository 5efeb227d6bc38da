#pragma once

#include "shell/TfrmBase.h"

class QComboBox;
class QFormLayout;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The server settings dialog ("服务器配置程序"): section Servercfg of SysSet.ini, which the
// network set-up connects with. Also shown by start-up after a failed server connection.
class TfrmNetConfig : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmNetConfig(const QString &appPath, QWidget *parent = nullptr);

private:
    void btnSaveClick();
    void LoadSettings();
    // Encryption rows of the server group: the mode, the CA file with its browse button.
    void AddTlsRows(QFormLayout *form, QWidget *box);
    void ShowSSLMode(const QString &mode);
    void BrowseRootCert();

    QString FAppPath;
    QRadioButton *btnLocal = nullptr;
    QRadioButton *btnNet = nullptr;
    QLineEdit *edtIP = nullptr;
    QLineEdit *edtPort = nullptr;
    QComboBox *cbSSLMode = nullptr;
    QLineEdit *edtSSLRootCert = nullptr;
    QPushButton *btnSSLRootCert = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPwd = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnCancel = nullptr;
};
