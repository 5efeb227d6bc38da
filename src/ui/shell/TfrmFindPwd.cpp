/*
 * Builds a fixed-size dialog of five edits over one TLogin and passes their text to
 * TLogin::FindPassword on submit. Leaving the code edit asks QuestionOf for the stored question
 * and writes it into edtWen. Enter moves from the code to edtTi, then edtNewPwd1 and edtNewPwd2,
 * and Enter on the last one submits. A successful reply closes the dialog with accept(). A refusal
 * keeps it open and moves focus to the field the reply names.
 */
#include "TfrmFindPwd.h"

#include "TLoginUi.h"
#include "admin/TUsers.h"
#include "shell/Tdm.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

// FLogin is built by dereferencing Tdm::Instance(), so the Tdm object must exist before this
// dialog is created.
TfrmFindPwd::TfrmFindPwd(QWidget *parent) : TfrmBase(parent), FLogin(*Tdm::Instance()) {
    setObjectName(QStringLiteral("frmFindPwd"));
    setWindowTitle(QStringLiteral("找回密码"));

    edtUserCode = new QLineEdit(this);
    edtUserCode->setObjectName(QStringLiteral("edtUserCode"));
    edtUserCode->setMaxLength(20);
    edtWen = new QLineEdit(this);
    edtWen->setObjectName(QStringLiteral("edtWen"));
    edtWen->setMaxLength(50);
    edtTi = new QLineEdit(this);
    edtTi->setObjectName(QStringLiteral("edtTi"));
    edtTi->setMaxLength(50);
    edtNewPwd1 = new QLineEdit(this);
    edtNewPwd1->setObjectName(QStringLiteral("edtNewPwd1"));
    edtNewPwd2 = new QLineEdit(this);
    edtNewPwd2->setObjectName(QStringLiteral("edtNewPwd2"));
    // Both new-password edits take their length cap and their pattern from TUsers. The validator
    // refuses keystrokes that the pattern could never accept.
    for (QLineEdit *e : {edtNewPwd1, edtNewPwd2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setMaxLength(TUsers::PasswordMaxLength);
        e->setValidator(new QRegularExpressionValidator(QRegularExpression(TUsers::PasswordPattern), e));
    }
    for (QLineEdit *e : {edtUserCode, edtWen, edtTi, edtNewPwd1, edtNewPwd2})
        e->setMinimumWidth(260);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    form->addRow(QStringLiteral("用户编码"), edtUserCode);
    form->addRow(QStringLiteral("密码提示问题"), edtWen);
    form->addRow(QStringLiteral("密码提示答案"), edtTi);
    form->addRow(QStringLiteral("新密码"), edtNewPwd1);
    form->addRow(QStringLiteral("确认新密码"), edtNewPwd2);

    btnOK = new QPushButton(QStringLiteral("提交(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnOK, btnClose}) {
        // With autoDefault off, no button becomes the default, so Enter in an edit presses
        // nothing. Enter is handled only by eventFilter.
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 16);
    root->setSpacing(18);
    root->addLayout(form);
    root->addWidget(ButtonRow(this, {btnOK}, btnClose));
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfrmFindPwd::Submit);
    connect(btnClose, &QPushButton::clicked, this, &TfrmFindPwd::reject);
    edtUserCode->setFocus();
}

// The base filters every event of the application, so these edits are seen here without filters
// of their own.
bool TfrmFindPwd::eventFilter(QObject *watched, QEvent *event) {
    // FocusOut is not consumed: CodeLeft runs and the event still reaches the base filter and the
    // edit.
    if (watched == edtUserCode && event->type() == QEvent::FocusOut) {
        CodeLeft();
    } else if (IsPlainEnter(event) && watched == edtUserCode) {
        // Enter on the code goes straight to the answer. Moving focus away causes a FocusOut, and
        // CodeLeft then fills the question field.
        edtTi->setFocus(Qt::TabFocusReason);
        return true;
    } else if (IsPlainEnter(event) && watched == edtTi) {
        edtNewPwd1->setFocus(Qt::TabFocusReason);
        return true;
    } else if (IsPlainEnter(event) && watched == edtNewPwd1) {
        edtNewPwd2->setFocus(Qt::TabFocusReason);
        return true;
    } else if (IsPlainEnter(event) && watched == edtNewPwd2) {
        // Returning true keeps Enter from reaching the edit or the dialog after Submit has run.
        Submit();
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmFindPwd::CodeLeft() {
    // A code of only spaces skips the lookup. edtWen also keeps its text when QuestionOf finds no
    // question.
    if (edtUserCode->text().trimmed().isEmpty())
        return;
    if (const auto question = FLogin.QuestionOf(edtUserCode->text()))
        edtWen->setText(*question);
}

void TfrmFindPwd::Submit() {
    // The texts are passed untrimmed, and every check is left to FindPassword.
    const TLoginReply reply = FLogin.FindPassword(edtUserCode->text(), edtWen->text(), edtTi->text(),
                                                  edtNewPwd1->text(), edtNewPwd2->text());
    // The reply is shown on success as well as on refusal, before the dialog closes.
    ShowLoginReply(reply);
    if (reply.Result.Ok) {
        accept();
        return;
    }
    switch (reply.Focus) {
    case TLoginField::Code:
        edtUserCode->setFocus();
        break;
    case TLoginField::Question:
        edtWen->setFocus();
        break;
    case TLoginField::Answer:
        edtTi->setFocus();
        break;
    case TLoginField::NewPassword:
        edtNewPwd1->setFocus();
        break;
    case TLoginField::NewPassword2:
        // A refused confirmation clears only the second password, so the first one is kept for the
        // retry.
        edtNewPwd2->clear();
        edtNewPwd2->setFocus();
        break;
    // Any other field the reply names leaves focus where it is.
    default:
        break;
    }
}
