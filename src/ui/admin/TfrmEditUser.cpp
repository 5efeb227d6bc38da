/*
 * A modal dialog for adding an operator or editing an existing one. Execute builds it in add mode
 * through NewUser and switches to edit mode through EditUser when a code is given. After a
 * successful save it reports the trimmed code. FOpt holds the mode, 0 for add and 1 for edit, and
 * decides whether a save calls TUsers::Add or TUsers::Change; a failed save moves focus to the
 * field the check named. An event filter rejects illegal keys in the code and password edits and
 * typing in the state box, while validators cover pasted text.
 */
#include "TfrmEditUser.h"

#include "admin/TUsers.h"
#include "datastore/TMessages.h"
#include "shell/Tdm.h"
#include "shell/TfrmBase.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

namespace {

// Each single-line edit gets the same minimum width and a length cap from the user rules. Its
// object name is set so it can be found by name.
QLineEdit *MakeEdit(QWidget *parent, const char *name, int maxLength) {
    auto *e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setMaxLength(maxLength);
    e->setMinimumWidth(260);
    return e;
}

// Backspace, Tab and Enter belong to the edit; shortcuts (paste and the like) are left to the
// edit's validator.
bool IsControlKey(const QKeyEvent *key) {
    // Any key with Control, Alt or Meta counts as a control key, so shortcuts pass the filter. So
    // does a key with no text, such as an arrow or a function key.
    if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return true;
    const QString text = key->text();
    return text.isEmpty() || text == QLatin1String("\b") || text == QLatin1String("\t") ||
           text == QLatin1String("\r") || text == QLatin1String("\n");
}

} // namespace

// With no parent given, the dialog is parented to the main form.
TfrmEditUser::TfrmEditUser(QWidget *parent) : QDialog(parent ? parent : MainFormWidget()) {
    setObjectName(QStringLiteral("TfrmEditUser"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);

    edtCode = MakeEdit(this, "edtCode", TUsers::CodeMaxLength);
    // Pasted text obeys the same characters as typed text.
    edtCode->setValidator(
        new QRegularExpressionValidator(QRegularExpression(TUsers::CodePattern), edtCode));
    edtCode->setInputMethodHints(Qt::ImhLatinOnly);
    edtName = MakeEdit(this, "edtName", TUsers::NameMaxLength);
    edtPwd1 = MakeEdit(this, "edtPwd1", TUsers::PasswordMaxLength);
    edtPwd2 = MakeEdit(this, "edtPwd2", TUsers::PasswordMaxLength);
    // Both password edits are masked and held to the same password pattern.
    for (QLineEdit *e : {edtPwd1, edtPwd2}) {
        e->setEchoMode(QLineEdit::Password);
        e->setValidator(
            new QRegularExpressionValidator(QRegularExpression(TUsers::PasswordPattern), e));
    }
    cbbState = new QComboBox(this);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({TUsers::StateInUse, TUsers::StateStopped});
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setTabChangesFocus(true);
    // About four lines of text plus a small allowance for the frame.
    mmNote->setFixedHeight(mmNote->fontMetrics().lineSpacing() * 4 + 12);
    cbbWen = new QComboBox(this);
    cbbWen->setObjectName(QStringLiteral("cbbWen"));
    cbbWen->setEditable(true);
    // The question box is editable so that a custom question can be typed, but typed text is never
    // added to the list.
    cbbWen->setInsertPolicy(QComboBox::NoInsert);
    cbbWen->addItems(TUsers::RecoveryQuestions());
    cbbWen->lineEdit()->setMaxLength(TUsers::WenTiMaxLength);
    edtTi = MakeEdit(this, "edtTi", TUsers::DaanMaxLength);

    auto *grid = new QGridLayout;
    grid->setHorizontalSpacing(10);
    grid->setVerticalSpacing(8);
    int row = 0;
    // Each label is set as the buddy of its field. The label of the multi-line note box aligns to
    // the top instead of the centre.
    const auto addRow = [&](const QString &caption, QWidget *field) {
        auto *label = new QLabel(caption, this);
        label->setBuddy(field);
        grid->addWidget(label, row, 0,
                        Qt::AlignRight |
                            (qobject_cast<QPlainTextEdit *>(field) ? Qt::AlignTop : Qt::AlignVCenter));
        grid->addWidget(field, row, 1);
        ++row;
    };
    addRow(QStringLiteral("用户编码 "), edtCode);
    addRow(QStringLiteral("用户名称 "), edtName);
    addRow(QStringLiteral("登陆密码 "), edtPwd1);
    addRow(QStringLiteral("验证密码 "), edtPwd2);
    addRow(QStringLiteral("使用状态 "), cbbState);
    addRow(QStringLiteral("用户描述 "), mmNote);
    addRow(QStringLiteral("提示问题 "), cbbWen);
    addRow(QStringLiteral("问题答案"), edtTi);
    grid->setColumnStretch(1, 1);

    auto *note = new QLabel(QStringLiteral("提示：提示问题、问题答案用于找回密码"), this);
    note->setObjectName(QStringLiteral("lblNote"));
    QPalette pal = note->palette();
    pal.setColor(QPalette::WindowText, QColor(0x80, 0x20, 0x20));
    note->setPalette(pal);

    btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    // With auto-default off, Enter does not press a button just because it has focus.
    btnSave->setAutoDefault(false);
    btnClose = new QPushButton(QStringLiteral("退出(&E)"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setAutoDefault(false);

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(18, 16, 18, 14);
    main->setSpacing(12);
    main->addLayout(grid);
    main->addWidget(note);
    main->addWidget(ButtonRow(this, {btnSave}, btnClose));
    main->setSizeConstraint(QLayout::SetFixedSize); // a fixed border, as every edit dialog

    // Only these four widgets are filtered; name, note, question and answer accept any typed
    // character.
    for (QObject *o : {static_cast<QObject *>(edtCode), static_cast<QObject *>(edtPwd1),
                       static_cast<QObject *>(edtPwd2), static_cast<QObject *>(cbbState)})
        o->installEventFilter(this);

    connect(btnSave, &QPushButton::clicked, this, &TfrmEditUser::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);
    // The plain text edit has no built-in length cap, so the text is cut back after each change.
    // Setting the text fires textChanged again, but the length is then within the limit, so the
    // recursion stops after one step.
    connect(mmNote, &QPlainTextEdit::textChanged, this, [this] {
        const QString text = mmNote->toPlainText();
        if (text.size() > TUsers::NoteMaxLength) {
            mmNote->setPlainText(text.left(TUsers::NoteMaxLength));
            mmNote->moveCursor(QTextCursor::End);
        }
    });
    // The constructor always ends in add mode; EditUser may switch the dialog afterwards.
    NewUser();
}

void TfrmEditUser::NewUser() {
    FOpt = 0;
    setWindowTitle(QStringLiteral("新增用户"));
    for (QLineEdit *e : {edtCode, edtName, edtPwd1, edtPwd2, edtTi})
        e->clear();
    mmNote->clear();
    cbbWen->setCurrentIndex(-1);
    cbbWen->setEditText(QString());
    cbbState->setCurrentIndex(cbbState->findText(TUsers::StateInUse));
    edtCode->setReadOnly(false);
    // A default palette undoes the read-only shading that EditUser gives the code edit.
    edtCode->setPalette(QPalette());
    FFirstFocus = edtCode;
    edtCode->setFocus();
}

bool TfrmEditUser::EditUser(const QString &code) {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return false;
    TUserRow row;
    // On failure the message is shown and the dialog stays in add mode. Execute then returns false
    // without ever showing the dialog.
    if (TResult r = TUsers::ReadForEdit(*dm, code, row); !r) {
        ShowResult(r);
        return false;
    }
    FOpt = 1;
    setWindowTitle(QStringLiteral("修改用户"));
    edtCode->setText(row.Code);
    edtCode->setReadOnly(true);
    // The read-only code edit takes the window colour as its background, so it looks unavailable
    // but its text can still be selected.
    QPalette pal = edtCode->palette();
    pal.setColor(QPalette::Base, pal.color(QPalette::Window));
    edtCode->setPalette(pal);
    edtName->setText(row.Name);
    mmNote->setPlainText(row.Note);
    // findText returns -1 when the state text is not in the box, which leaves no state selected.
    cbbState->setCurrentIndex(cbbState->findText(TUsers::StateText(row.UseState)));
    // Only the password's hash is kept: blank edits keep it, new text replaces it.
    edtPwd1->clear();
    edtPwd2->clear();
    for (QLineEdit *e : {edtPwd1, edtPwd2})
        e->setPlaceholderText(QStringLiteral("不修改请留空"));
    // The question and answer are only replaced when the administrator types new ones.
    cbbWen->setCurrentIndex(-1);
    cbbWen->setEditText(QString());
    edtTi->clear();
    FFirstFocus = edtName;
    edtName->setFocus();
    return true;
}

QString TfrmEditUser::UserCode() const {
    return edtCode->text().trimmed();
}

// Returns false when loading the user fails or the dialog is cancelled. A blank or whitespace-only
// code opens the dialog in add mode. savedCode may be null.
bool TfrmEditUser::Execute(QWidget *parent, const QString &code, QString *savedCode) {
    TfrmEditUser dlg(parent);
    if (!code.trimmed().isEmpty() && !dlg.EditUser(code))
        return false;
    if (dlg.exec() != QDialog::Accepted)
        return false;
    if (savedCode)
        *savedCode = dlg.UserCode();
    return true;
}

void TfrmEditUser::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // Accessible names and centring happen only on the first show, once the fixed-size layout has
    // its final size. Focus is reapplied on every show.
    if (!FCentred) {
        FCentred = true;
        ApplyAccessibleNames(this);
        CentreOver(this, MainFormWidget());
    }
    if (FFirstFocus)
        FFirstFocus->setFocus();
}

bool TfrmEditUser::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    auto *key = static_cast<QKeyEvent *>(event);
    // Returning true swallows the key. Printable keys without modifiers are dropped, while keys
    // with no text or with Control, Alt or Meta pass.
    if (watched == cbbState) {
        // The state is chosen from the list only; arrow keys still move through it.
        return !key->text().isEmpty() && !IsControlKey(key);
    }
    // A read-only code edit takes no input, so its keys need no checking.
    if (IsControlKey(key) || (watched == edtCode && edtCode->isReadOnly()))
        return false;
    const bool isCode = watched == edtCode;
    // One illegal character rejects the whole key text. For example, a key that yields two
    // characters, the second one illegal, is dropped entirely and the warning shown.
    for (QChar c : key->text()) {
        if (isCode ? !TUsers::IsCodeChar(c) : !TUsers::IsPasswordChar(c)) {
            ShowWarning(isCode ? TUsers::IllegalCodeText : TUsers::IllegalPasswordText);
            return true;
        }
    }
    return false;
}

void TfrmEditUser::FocusField(TUserField field) {
    switch (field) {
    case TUserField::Code:
        edtCode->setFocus();
        break;
    case TUserField::Name:
        edtName->setFocus();
        break;
    case TUserField::WenTi:
        cbbWen->setFocus();
        // For the two combo boxes the list also opens, so the operator sees the valid choices.
        cbbWen->showPopup();
        break;
    case TUserField::Daan:
        edtTi->setFocus();
        break;
    case TUserField::Password2:
        edtPwd2->setFocus();
        break;
    case TUserField::State:
        cbbState->setFocus();
        cbbState->showPopup();
        break;
    case TUserField::None:
        break;
    }
}

void TfrmEditUser::btnSaveClick() {
    Tdm *dm = Tdm::Instance();
    if (!dm)
        return;
    TUserInput in;
    in.Code = edtCode->text();
    in.Name = edtName->text();
    in.Password1 = edtPwd1->text();
    in.Password2 = edtPwd2->text();
    in.State = cbbState->currentText();
    in.Note = mmNote->toPlainText();
    in.WenTi = cbbWen->currentText();
    in.Daan = edtTi->text();
    TUserField focus = TUserField::None;
    // The check fills focus with the field at fault; if it stays None, focus does not move.
    const TResult r = FOpt == 0 ? TUsers::Add(*dm, in, &focus) : TUsers::Change(*dm, in, &focus);
    // The outcome is shown for success and failure alike, before the dialog closes or stays open.
    ShowOutcome(r);
    if (!r) {
        FocusField(focus);
        return;
    }
    accept();
}
