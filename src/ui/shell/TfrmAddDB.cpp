/*
 * Lays out the new-account-set dialog and hands its three inputs to the account-set registry it
 * was given. On OK, CheckNew validates first and names the control to fix; only a passing check
 * goes on to Create, whose outcome is shown before the dialog accepts. The registry is held by
 * reference, so it must outlive the dialog.
 */
#include "TfrmAddDB.h"

#include "datastore/TMessages.h"
#include "shell/TAccountSets.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAddDB::TfrmAddDB(TAccountSets &sets, QWidget *parent) : TfrmBase(parent), FSets(sets) {
    setObjectName(QStringLiteral("TfrmAddDB"));
    setWindowTitle(QStringLiteral("新建账套"));
    // The flags give a dialog with only a title and a close button; together with SetFixedSize
    // below, the window cannot be resized.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    // Lengths are capped at the registry's widths, so the edits cannot hold a longer name or
    // password than it takes.
    edtName->setMaxLength(TAccountSets::NameWidth);
    edtPWD = new QLineEdit(this);
    edtPWD->setObjectName(QStringLiteral("edtPWD"));
    edtPWD->setMaxLength(TAccountSets::PasswordWidth);
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    // Tab leaves the memo instead of inserting a tab character, so the Tab order runs on through
    // the form.
    mmNote->setTabChangesFocus(true);
    mmNote->setMinimumHeight(90);

    auto *lblName = new QLabel(QStringLiteral("账套名称："), this);
    auto *lblPWD = new QLabel(QStringLiteral("账套密码："), this);
    auto *lblNote = new QLabel(QStringLiteral("账套说明："), this);
    // The label shows the registry's default password beside the password field.
    auto *lblDefault =
        new QLabel(QStringLiteral("(默认密码：") + TAccountSets::DefaultPassword + QStringLiteral(")"), this);
    lblDefault->setObjectName(QStringLiteral("lblDefaultPwd"));
    lblName->setBuddy(edtName);
    lblPWD->setBuddy(edtPWD);
    lblNote->setBuddy(mmNote);
    lblNote->setAlignment(Qt::AlignRight | Qt::AlignTop);
    lblName->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblPWD->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    btnOK = new QPushButton(QStringLiteral("确定(&Y)"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel = new QPushButton(QStringLiteral("取消(&C)"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    for (QPushButton *b : {btnOK, btnCancel}) {
        // Auto-default is off, so Enter goes through TfrmBase's handling (move on, or click the
        // focused button) instead of pressing OK from any field.
        b->setAutoDefault(false);
        b->setMinimumWidth(90);
    }

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(8);
    grid->setVerticalSpacing(10);
    grid->addWidget(lblName, 0, 0);
    // The name and the note span both right-hand columns, while on the password row the second
    // column holds the default-password hint.
    grid->addWidget(edtName, 0, 1, 1, 2);
    grid->addWidget(lblPWD, 1, 0);
    grid->addWidget(edtPWD, 1, 1);
    grid->addWidget(lblDefault, 1, 2);
    grid->addWidget(lblNote, 2, 0);
    grid->addWidget(mmNote, 2, 1, 1, 2);
    grid->setColumnMinimumWidth(1, 200);
    grid->setColumnStretch(1, 1);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(16, 14, 16, 14);
    root->setSpacing(14);
    root->addLayout(grid);
    root->addWidget(ButtonRow(this, {btnOK}, btnCancel));
    // The window takes the layout's size and keeps it.
    root->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnOK, &QPushButton::clicked, this, &TfrmAddDB::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmAddDB::reject);
}

void TfrmAddDB::btnOKClick() {
    const QString name = edtName->text();
    const QString password = edtPWD->text();
    const QString note = mmNote->toPlainText();
    QString focus;
    // CheckNew fills focus with the object name of the control at fault, and findChild matches it
    // against the object names set above.
    const TResult check = FSets.CheckNew(name, password, note, &focus);
    if (!check) {
        ShowResult(check);
        // The control gets the focus back, and a line edit also has its text selected so that
        // typing replaces it.
        if (auto *w = findChild<QWidget *>(focus)) {
            w->setFocus();
            if (auto *edit = qobject_cast<QLineEdit *>(w))
                edit->selectAll();
        }
        return;
    }
    // Whatever the outcome of the copy and the registration, the dialog closes.
    const TResult r = FSets.Create(name, password, note);
    // ShowOutcome reports the result, success or failure alike, before the dialog accepts.
    ShowOutcome(r);
    accept();
}
