/*
 * Base for the small modal edit dialogs: a fixed-size window with the code field in the first row
 * of the FFields grid and the Add, Save and Close buttons below it. Derived dialogs add their own
 * rows to FFields and wire Add and Save; this constructor only connects Close, which rejects the
 * dialog.
 */
#include "TfrmBaseInput.h"

#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBaseInput::TfrmBaseInput(QWidget *parent) : TfrmBase(parent) {
    // Title bar with system menu and close button only; no minimise or maximise button is
    // requested.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setModal(true);

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    lblCode = new QLabel(QStringLiteral("编码"), this);
    lblCode->setObjectName(QStringLiteral("lblCode"));
    lblCode->setBuddy(edtCode);

    FFields = new QGridLayout;
    FFields->setHorizontalSpacing(10);
    FFields->setVerticalSpacing(9);
    FFields->addWidget(lblCode, 0, 0, Qt::AlignRight | Qt::AlignVCenter);
    FFields->addWidget(edtCode, 0, 1);

    auto makeButton = [this](const char *name, const QString &caption) {
        auto *b = new QPushButton(caption, this);
        b->setObjectName(QString::fromLatin1(name));
        b->setAutoDefault(false); // Enter moves between fields; it presses only a focused button
        b->setMinimumWidth(88);
        return b;
    };
    btnAdd = makeButton("btnAdd", QStringLiteral("新增(&A)"));
    btnSave = makeButton("btnSave", QStringLiteral("保存(&S)"));
    btnClose = makeButton("btnClose", QStringLiteral("关闭(&C)"));
    // btnClose is handed to ButtonRow apart from btnAdd and btnSave.
    FButtons = ButtonRow(this, {btnAdd, btnSave}, btnClose);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(18, 16, 18, 14);
    main->setSpacing(16);
    main->addLayout(FFields);
    main->addWidget(FButtons);
    // SetFixedSize pins the dialog to its layout's size hint, so rows added to FFields by derived
    // dialogs grow the window instead of leaving it resizable.
    main->setSizeConstraint(QLayout::SetFixedSize);

    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
}
