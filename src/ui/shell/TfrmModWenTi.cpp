/*
 * Lets the logged-in operator change their password recovery question. The dialog shows the
 * operator read-only, takes the password, the old question and answer, and the new question and
 * answer, and passes them all to TLogin::ChangeQuestion. The stored question is prefilled into the
 * old-question box through QuestionOf. Success accepts the dialog. A refusal that names the
 * password refocuses it and selects its text; other refusals leave focus where it is.
 */
#include "TfrmModWenTi.h"

#include "TLoginUi.h"
#include "shell/Tdm.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPalette>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr int MaxQuestionLength = 50; // the width of the question and answer columns

// Each combo offers TLoginText::Questions but accepts free text up to 50 characters. NoInsert
// keeps typed text out of the list, and index -1 starts the box empty.
QComboBox *QuestionList(QWidget *parent, const QString &name) {
    auto *c = new QComboBox(parent);
    c->setObjectName(name);
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->addItems(TLoginText::Questions);
    c->lineEdit()->setMaxLength(MaxQuestionLength);
    c->setCurrentIndex(-1);
    c->setMinimumWidth(260);
    return c;
}
} // namespace

TfrmModWenTi::TfrmModWenTi(QWidget *parent) : TfrmBase(parent), FLogin(*Tdm::Instance()) {
    setObjectName(QStringLiteral("frmModWenTi"));
    setWindowTitle(QStringLiteral("修改当前操作员的密码提示问题"));

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    // The operator edit cannot be typed in or focused. Painting its base in the window colour
    // makes it look like static text.
    edtCode->setReadOnly(true);
    edtCode->setFocusPolicy(Qt::NoFocus);
    QPalette readOnly = edtCode->palette();
    readOnly.setColor(QPalette::Base, readOnly.color(QPalette::Window));
    edtCode->setPalette(readOnly);
    edtPassword = new QLineEdit(this);
    edtPassword->setObjectName(QStringLiteral("edtPassword"));
    edtPassword->setMaxLength(20);
    SetStarEcho(edtPassword);
    cbbOldWenTi = QuestionList(this, QStringLiteral("cbbOldWenTi"));
    edtOldDaan = new QLineEdit(this);
    edtOldDaan->setObjectName(QStringLiteral("edtOldDaan"));
    edtOldDaan->setMaxLength(MaxQuestionLength);
    cbbNewWenTi = QuestionList(this, QStringLiteral("cbbNewWenTi"));
    edtNewDaan = new QLineEdit(this);
    edtNewDaan->setObjectName(QStringLiteral("edtNewDaan"));
    edtNewDaan->setMaxLength(MaxQuestionLength);

    auto *form = new QFormLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(12);
    form->addRow(QStringLiteral("当前操作员"), edtCode);
    form->addRow(QStringLiteral("操作员密码"), edtPassword);
    form->addRow(QStringLiteral("旧的密码问题"), cbbOldWenTi);
    form->addRow(QStringLiteral("旧的密码答案"), edtOldDaan);
    form->addRow(QStringLiteral("新的密码问题"), cbbNewWenTi);
    form->addRow(QStringLiteral("新的密码答案"), edtNewDaan);

    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnClose = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {btnOK, btnClose}) {
        b->setAutoDefault(false);
        b->setMinimumWidth(88);
    }

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(20, 20, 20, 16);
    root->setSpacing(18);
    root->addLayout(form);
    root->addWidget(ButtonRow(this, {btnOK}, btnClose));
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfrmModWenTi::Confirm);
    connect(btnClose, &QPushButton::clicked, this, &TfrmModWenTi::reject);

    edtCode->setText(FLogin.OperatorText());
    // The code is taken from the shown operator text by TLogin::OperatorCode. If no question is
    // stored, the old-question box stays empty.
    if (const auto question = FLogin.QuestionOf(TLogin::OperatorCode(edtCode->text())))
        cbbOldWenTi->setEditText(*question);
    edtPassword->setFocus();
}

void TfrmModWenTi::Confirm() {
    const TLoginReply reply =
        FLogin.ChangeQuestion(edtCode->text(), edtPassword->text(), cbbOldWenTi->currentText(),
                              edtOldDaan->text(), cbbNewWenTi->currentText(), edtNewDaan->text());
    ShowLoginReply(reply);
    if (reply.Result.Ok) {
        accept();
        return;
    }
    if (reply.Focus == TLoginField::Password) {
        edtPassword->setFocus();
        edtPassword->selectAll();
    }
}
