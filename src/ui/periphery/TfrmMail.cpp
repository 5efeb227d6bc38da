/*
 * Collects the feedback form and sends it through the given sender with the given settings.
 * btnSendClick first checks the fields and focuses the box the check names. It then disables both
 * buttons, runs SendFeedback on another thread and waits in a local event loop that ignores user
 * input, while a 30 ms timer polls the future. The result sets the status text and is shown to the
 * user, and the dialog closes only on success.
 */
#include "TfrmMail.h"

#include "datastore/TMessages.h"

#include <QDialogButtonBox>
#include <QEventLoop>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <future>
#include "datastore/TClock.h"

TfrmMail::TfrmMail(TFeedbackMail::ISender &sender, const TFeedbackMail::TSettings &settings, QWidget *parent)
    : TfrmBase(parent), FSender(sender), FSettings(settings) {
    setObjectName(QStringLiteral("TfrmMail"));
    setWindowTitle(QStringLiteral("岑渥软件科技邮件发送程序"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto *form = new QFormLayout;
    form->setLabelAlignment(Qt::AlignRight);
    // Each edit gets a 300 pixel minimum width and a labelled form row; its object name is what a
    // failed check names in Box when focus moves there.
    auto edit = [this, form](const char *name, const QString &caption) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(300);
        form->addRow(caption, e);
        return e;
    };
    edtEmail = edit("edtEmail", QStringLiteral("您的电子邮箱地址："));
    edtIM = edit("edtIM", QStringLiteral("QQ/MSN/旺旺号："));
    edtName = edit("edtName", QStringLiteral("公司名称："));
    edtPhone = edit("edtPhone", QStringLiteral("联系电话："));
    edtDown = edit("edtDown", QStringLiteral("您从那里下载到本软件："));
    edtFax = edit("edtFax", QStringLiteral("传真号码："));
    edtSoft = edit("edtSoft", QStringLiteral("您目前最想要一款什么软件："));

    mmText = new QPlainTextEdit(this);
    mmText->setObjectName(QStringLiteral("mmText"));
    mmText->setMinimumHeight(140);
    auto *question = new QLabel(QStringLiteral("请留下您的问题： "), this);
    question->setBuddy(mmText);
    lblStatus = new QLabel(TFeedbackMail::ReadyStatus(), this);
    lblStatus->setObjectName(QStringLiteral("lblStatus"));

    btnSend = new QPushButton(QStringLiteral("发送(&S)"), this);
    btnSend->setObjectName(QStringLiteral("btnSend"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    connect(btnSend, &QPushButton::clicked, this, &TfrmMail::btnSendClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(lblStatus, 1);
    buttons->addWidget(ButtonRow(this, {btnSend}, btnClose));
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(form);
    lay->addWidget(question);
    lay->addWidget(mmText, 1);
    lay->addLayout(buttons);
    // Tab moves from the last line edit into the text box, which sits outside the form layout.
    setTabOrder(edtSoft, mmText);
    ApplyAccessibleNames(this);
    edtEmail->setFocus();
}

QString TfrmMail::StatusText() const { return lblStatus->text(); }

// The values are brace-initialised into TFeedback in this order, so the order must match the order
// of its members.
TFeedbackMail::TFeedback TfrmMail::Feedback() const {
    return {edtEmail->text(), edtIM->text(),   edtName->text(), edtPhone->text(),
            edtDown->text(),  edtFax->text(), edtSoft->text(), mmText->toPlainText()};
}

void TfrmMail::btnSendClick() {
    const TFeedbackMail::TFeedback f = Feedback();
    if (const TFeedbackMail::TCheck c = TFeedbackMail::Check(f); !c.Result) {
        ShowResult(c.Result);
        // c.Box is an object name such as edtEmail; if no child has that name, focusing is simply
        // skipped.
        if (QWidget *w = findChild<QWidget *>(c.Box))
            w->setFocus();
        return;
    }
    lblStatus->setText(TFeedbackMail::SendingStatus());
    // Both buttons are disabled so that neither a second send nor a close through them can start
    // while the first send is pending.
    btnSend->setEnabled(false);
    btnClose->setEnabled(false);
    // The send runs beside the window; the settings' timeout bounds it.
    auto pending = std::async(std::launch::async, [this, f, settings = FSettings] {
        return TFeedbackMail::SendFeedback(FSender, settings, f, TClock::Now());
    });
    QEventLoop wait;
    QTimer poll;
    connect(&poll, &QTimer::timeout, &wait, [&] {
        if (pending.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            wait.quit();
    });
    poll.start(30);
    // ExcludeUserInputEvents blocks clicks and keys during the wait, while painting and the poll
    // timer keep running.
    wait.exec(QEventLoop::ExcludeUserInputEvents);
    // The boxes below run event loops of their own: the poll must not see the spent future.
    poll.stop();
    // get() returns at once here, because the loop only quits after the future is ready.
    const TResult r = pending.get();
    btnSend->setEnabled(true);
    btnClose->setEnabled(true);
    // A failure sets the status back to ready rather than to an error text; the outcome itself is
    // reported by ShowOutcome.
    lblStatus->setText(r ? TFeedbackMail::DoneStatus() : TFeedbackMail::ReadyStatus());
    ShowOutcome(r);
    // A failed send keeps the window and everything the user wrote.
    if (r)
        accept();
}
