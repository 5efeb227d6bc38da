#pragma once

#include "periphery/TFeedbackMail.h"
#include "shell/TfrmBase.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// 岑渥软件科技邮件发送程序: the user's question mailed to the maker's customer service.
class TfrmMail : public TfrmBase {
    Q_OBJECT
public:
    // The sender is used on a worker thread so the window keeps painting while it waits.
    explicit TfrmMail(TFeedbackMail::ISender &sender, const TFeedbackMail::TSettings &settings,
                      QWidget *parent = nullptr);

    QString StatusText() const;

private:
    void btnSendClick();
    TFeedbackMail::TFeedback Feedback() const;

    TFeedbackMail::ISender &FSender;
    TFeedbackMail::TSettings FSettings;
    QLineEdit *edtEmail = nullptr;
    QLineEdit *edtIM = nullptr;
    QLineEdit *edtName = nullptr;
    QLineEdit *edtPhone = nullptr;
    QLineEdit *edtDown = nullptr;
    QLineEdit *edtFax = nullptr;
    QLineEdit *edtSoft = nullptr;
    QPlainTextEdit *mmText = nullptr;
    QLabel *lblStatus = nullptr;
    QPushButton *btnSend = nullptr;
    QPushButton *btnClose = nullptr;
};
