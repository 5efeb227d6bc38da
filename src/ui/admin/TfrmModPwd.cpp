/*
 * Builds and runs the dialog in which the signed-in operator changes his own password. The
 * constructor shows the session's operator code and name in two read-only fields and lays out
 * three masked password edits, and Execute runs the dialog modally. On save, btnSaveClick passes
 * the code, the session's stored password and the three typed values to
 * TUsers::ChangeCurrentPassword, which decides the outcome and may name a field through its focus
 * out-parameter. A refusal puts the cursor in that field and keeps the dialog open; a success
 * shows the message and accepts.
 */
#include "TfrmModPwd.h"

#include "admin/TUsers.h"
#include "datastore/TMessages.h"
#include "datastore/TGlobals.h"
#include "shell/Tdm.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Every edit gets an object name, so it can be found by name, and a floor of 200 pixels on its
// width.
QLineEdit *MakeEdit(QWidget *parent, const char *name) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMinimumWidth(200);
    return e;
}

// Masked input capped at TUsers::PasswordMaxLength, so a typed password can never exceed the limit
// the user store uses.
QLineEdit *MakePassword(QWidget *parent, const char *name) {
    QLineEdit *e = MakeEdit(parent, name);
    e->setEchoMode(QLineEdit::Password);
    e->setMaxLength(TUsers::PasswordMaxLength);
    return e;
}

} // namespace

TfrmModPWD::TfrmModPWD(QWidget *parent) : TfrmBase(parent) {
    setObjectName(QStringLiteral("TfrmModPWD"));
    setWindowTitle(QStringLiteral("修改当前用户密码"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    edtCurUser = MakeEdit(this, "edtCurUser");
    edtCurName = MakeEdit(this, "edtCurName");
    // Display-only fields take no focus, so Tab moves only between the password edits, and they
    // get the window colour as their base so they do not look editable.
    for (QLineEdit *e : {edtCurUser, edtCurName}) {
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        QPalette pal = e->palette();
        pal.setColor(QPalette::Base, pal.color(QPalette::Window));
        e->setPalette(pal);
    }
    // A lower floor than MakeEdit's 200, because the code shares its row with the name in a 1 to 2
    // stretch.
    edtCurUser->setMinimumWidth(110);
    edtCurUser->setText(ActiveSession().sUserCode);
    edtCurName->setText(ActiveSession().sUserName);
    edtCurName->setAccessibleName(QStringLiteral("当前用户名称"));
    edtOldPWD = MakePassword(this, "edtOldPWD");
    edtNewPWD = MakePassword(this, "edtNewPWD");
    edtNewPWD2 = MakePassword(this, "edtNewPWD2");

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    // Each caption becomes the buddy of its field, so its mnemonic and accessible label lead to
    // the edit.
    const auto label = [this](const QString &caption, QWidget *buddy) {
        auto *l = new QLabel(caption, this);
        l->setBuddy(buddy);
        return l;
    };
    grid->addWidget(label(QStringLiteral("当前用户"), edtCurUser), 0, 0, Qt::AlignRight);
    auto *user = new QHBoxLayout;
    user->addWidget(edtCurUser, 1);
    user->addWidget(edtCurName, 2);
    grid->addLayout(user, 0, 1);
    grid->addWidget(label(QStringLiteral("旧密码"), edtOldPWD), 1, 0, Qt::AlignRight);
    grid->addWidget(edtOldPWD, 1, 1);
    grid->addWidget(label(QStringLiteral("新密码"), edtNewPWD), 2, 0, Qt::AlignRight);
    grid->addWidget(edtNewPWD, 2, 1);
    grid->addWidget(label(QStringLiteral("确新新密码"), edtNewPWD2), 3, 0, Qt::AlignRight);
    grid->addWidget(edtNewPWD2, 3, 1);
    grid->setColumnStretch(1, 1);

    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    // With auto-default off, pressing Enter in a password edit does not click Save by itself.
    for (QPushButton *b : {btnSave, btnClose})
        b->setAutoDefault(false);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(18, 16, 18, 14);
    main->setSpacing(14);
    main->addLayout(grid);
    main->addWidget(ButtonRow(this, {btnSave}, btnClose));
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnSave, &QPushButton::clicked, this, &TfrmModPWD::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    edtOldPWD->setFocus();
}

void TfrmModPWD::Execute() {
    // Parentless and on the stack; exec blocks until Save accepts or Close rejects.
    TfrmModPWD dlg;
    dlg.exec();
}

// Without a data module the click does nothing and the dialog stays open.
void TfrmModPWD::btnSaveClick() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    // If ChangeCurrentPassword leaves this at None, a refusal shows only its message and the
    // cursor stays where it was.
    TPasswordField focus = TPasswordField::None;
    const TResult r =
        TUsers::ChangeCurrentPassword(*dm, edtCurUser->text(), ActiveSession().sUserPwd, edtOldPWD->text(),
                                      edtNewPWD->text(), edtNewPWD2->text(), &focus);
    if (!r) {
        ShowResult(r);
        // OldPassword focuses the old-password edit; NewPassword2 focuses the confirmation and
        // selects its text so it can be retyped at once; any other value moves nothing.
        if (focus == TPasswordField::OldPassword) {
            edtOldPWD->setFocus();
        } else if (focus == TPasswordField::NewPassword2) {
            edtNewPWD2->setFocus();
            edtNewPWD2->selectAll();
        }
        return;
    }
    // A success carries its own message, shown before the dialog closes.
    ShowInfo(r.Message);
    accept();
}
