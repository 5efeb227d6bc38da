/*
 * Runs the start-up login dialog: a code edit beside a TNameCombo of operator names, a password
 * edit, and a link that opens TfrmFindPwd. Code and name stay in step through TLogin. A code
 * lookup (on leaving the code edit, on Enter, or just before login) selects the found operator in
 * the combo. Choosing a name writes that operator's code back into the edit. The name list is read
 * from TLogin::Operators each time it drops down, and at start only when StartValues asks for it.
 * DoLogin sends code, shown name and password to TLogin::Login. Success sets FCanLogin and
 * accepts; failure shows the reply and focuses the named field.
 */
#include "TfrmLogin.h"

#include "TfrmBase.h"
#include "TfrmFindPwd.h"
#include "TLoginUi.h"
#include "datastore/Common.h"
#include "datastore/TMessages.h"
#include "shell/TMaker.h"
#include "shell/Tdm.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {

// The busy pointer for the length of a look-up.
class TWaitCursor {
public:
    // The cursor is pushed on construction and popped on any exit from the scope, including an
    // exception that leaves it.
    TWaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QApplication::restoreOverrideCursor(); }
};

constexpr int MaxCodeLength = 20;
constexpr int MaxPasswordLength = 20;

} // namespace

// ---- TNameCombo ----

TNameCombo::TNameCombo(QWidget *parent) : QComboBox(parent) {
    setEditable(false);
}

// The selection is remembered by code first and by name second, so it can be picked again after
// the list is rebuilt. For example, if the current item has code A01, the new item whose code
// matches a01 ignoring case is selected. If none matches, findText tries the old name. If neither
// matches, index -1 leaves nothing selected.
void TNameCombo::Fill(const QList<TLoginOperator> &operators) {
    const QString code = CodeAt(currentIndex());
    const QString name = currentText();
    // Blocking signals keeps clear() and the index changes during the refill from reaching
    // listeners.
    const QSignalBlocker block(this);
    clear();
    for (const TLoginOperator &op : operators)
        addItem(op.Name, op.Code);
    int at = -1;
    // The loop stops at the first match. An empty old code skips the code match, so items whose
    // code is empty are not picked by it.
    for (int i = 0; i < count() && at < 0; ++i)
        if (!code.isEmpty() && CodeAt(i).compare(code, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0 && !name.isEmpty())
        at = findText(name);
    setCurrentIndex(at);
}

// The operator is matched by code, ignoring case. If it is missing, it is appended, so a list that
// was never filled holds just this one operator. setItemText also refreshes an existing item's
// name to the operator's current one.
void TNameCombo::SetOperator(const TLoginOperator &op) {
    int at = -1;
    for (int i = 0; i < count() && at < 0; ++i)
        if (CodeAt(i).compare(op.Code, Qt::CaseInsensitive) == 0)
            at = i;
    if (at < 0) {
        addItem(op.Name, op.Code);
        at = count() - 1;
    }
    setItemText(at, op.Name);
    setCurrentIndex(at);
}

QString TNameCombo::CodeAt(int index) const {
    // A negative index (no selection) gives an empty string instead of reading itemData(-1).
    return index < 0 ? QString() : itemData(index).toString();
}

void TNameCombo::showPopup() {
    // The list is refreshed before the popup opens. In TfrmLogin this hook is bound to FillNames.
    if (OnDropDown)
        OnDropDown();
    QComboBox::showPopup();
}

void TNameCombo::keyPressEvent(QKeyEvent *event) {
    switch (event->key()) {
    // These keys keep their usual meaning: Tab and Backtab move focus, and Escape and Return go
    // through the base handler as usual.
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        QComboBox::keyPressEvent(event);
        return;
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_F4:
        // Moving through a list that was never read would show stale names: open it instead.
        showPopup();
        return;
    default:
        break;
    }
    // Printable text would otherwise trigger QComboBox's keyboard search, which selects an item by
    // its leading characters.
    if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        showPopup(); // typing does not pick a name, it offers the list
        return;
    }
    QComboBox::keyPressEvent(event);
}

// ---- TfrmLogin ----

TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                          Qt::MSWindowsFixedSizeDialogHint),
      FLogin(*Tdm::Instance()) {
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));

    auto *banner = new QLabel(this);
    banner->setObjectName(QStringLiteral("lblBanner"));
    banner->setText(TMaker::AppTitle);
    banner->setAlignment(Qt::AlignCenter);
    banner->setMinimumHeight(64);
    QFont bf = banner->font();
    // The banner font is 1.6 times the current point size; for example, 9 pt becomes 14.4 pt.
    bf.setPointSizeF(bf.pointSizeF() * 1.6);
    bf.setBold(true);
    banner->setFont(bf);
    banner->setStyleSheet(QStringLiteral("QLabel#lblBanner { color: white; padding: 12px 24px;"
                                         " background: qlineargradient(x1:0, y1:0, x2:1, y2:1,"
                                         " stop:0 #1f5f99, stop:1 #3a8cc8); }"));

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(MaxCodeLength);
    auto *lblCode = new QLabel(QStringLiteral("登陆用户(&O)"), this);
    lblCode->setBuddy(edtCode);

    cbbName = new TNameCombo(this);
    cbbName->setObjectName(QStringLiteral("cbbName"));
    // No label of its own: it sits beside the code and is named by the message about it.
    cbbName->setAccessibleName(QStringLiteral("用户名称"));
    // Names are read lazily, each time the popup is requested.
    cbbName->OnDropDown = [this] { FillNames(); };

    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setMaxLength(MaxPasswordLength);
    SetStarEcho(edtPassWord);
    auto *lblPassWord = new QLabel(QStringLiteral("验证密码(&P)"), this);
    lblPassWord->setBuddy(edtPassWord);

    Label2 = new QLabel(QStringLiteral("默认密码空"), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setEnabled(false); // a quiet hint, drawn grey

    Label3 = new QLabel(this);
    Label3->setObjectName(QStringLiteral("Label3"));
    Label3->setText(QStringLiteral("<a href=\"find\">找回密码 </a>"));
    Label3->setTextFormat(Qt::RichText);
    Label3->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
    Label3->setCursor(Qt::PointingHandCursor);
    Label3->setAccessibleName(QStringLiteral("找回密码"));
    // The link target is not read; any activation opens the recovery dialog.
    connect(Label3, &QLabel::linkActivated, this, [this] { OpenFindPwd(); });

    btnLogin = new QPushButton(QStringLiteral("登陆(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    // The login button is the default, so Enter in a field without its own handling presses it.
    // btnExit has autoDefault off, so focusing it never makes it the default.
    btnLogin->setDefault(true);
    btnExit = new QPushButton(QStringLiteral("退出(&E)"), this);
    btnExit->setObjectName(QStringLiteral("btnExit"));
    btnExit->setAutoDefault(false);
    for (QPushButton *b : {btnLogin, btnExit})
        b->setMinimumWidth(88);

    edtCode->setPlaceholderText(QStringLiteral("请输入您的用户编码"));
    edtCode->setToolTip(QStringLiteral("请输入您的用户编码"));
    cbbName->setPlaceholderText(QStringLiteral("请选择您的用户名称"));
    cbbName->setToolTip(QStringLiteral("请选择您的用户名称"));
    edtPassWord->setPlaceholderText(QStringLiteral("请正确键入您的验证密码"));
    edtPassWord->setToolTip(QStringLiteral("请正确键入您的验证密码"));

    auto *fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(14);
    fields->addWidget(lblCode, 0, 0);
    fields->addWidget(edtCode, 0, 1);
    fields->addWidget(cbbName, 0, 2);
    fields->addWidget(lblPassWord, 1, 0);
    fields->addWidget(edtPassWord, 1, 1);
    fields->addWidget(Label2, 1, 2);
    fields->setColumnMinimumWidth(1, 170);
    fields->setColumnMinimumWidth(2, 170);
    for (QWidget *w : {static_cast<QWidget *>(edtCode), static_cast<QWidget *>(cbbName),
                       static_cast<QWidget *>(edtPassWord)})
        w->setMinimumHeight(28);

    auto *line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(Label3);
    buttons->addWidget(ButtonRow(this, {btnLogin}, btnExit));

    auto *body = new QVBoxLayout;
    body->setContentsMargins(24, 22, 24, 16);
    body->setSpacing(16);
    body->addLayout(fields);
    body->addWidget(line);
    body->addLayout(buttons);

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);
    root->addWidget(banner);
    root->addLayout(body);
    root->setSizeConstraint(QLayout::SetFixedSize);

    setTabOrder(edtCode, cbbName);
    setTabOrder(cbbName, edtPassWord);
    setTabOrder(edtPassWord, btnLogin);
    setTabOrder(btnLogin, btnExit);
    setTabOrder(btnExit, Label3);

    // Only these two edits are filtered, and only for focus-out and Enter; the password box is not
    // watched.
    edtCode->installEventFilter(this);
    edtPassWord->installEventFilter(this);
    connect(cbbName, &QComboBox::activated, this, &TfrmLogin::NameChosen);
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::DoLogin);
    connect(btnExit, &QPushButton::clicked, this, &TfrmLogin::reject);
    // The shared naming would keep "(O)" of the mnemonic in the names.
    edtCode->setAccessibleName(QStringLiteral("登陆用户"));
    edtPassWord->setAccessibleName(QStringLiteral("验证密码"));
    btnLogin->setAccessibleName(QStringLiteral("登陆"));
    btnExit->setAccessibleName(QStringLiteral("退出"));
    ApplyAccessibleNames(this);

    // StartValues decides whether names are read now and which code is prefilled. CodeLookup then
    // brings the combo in line with that code before the password gets focus.
    const TLoginStart start = FLogin.StartValues();
    if (start.FillNames)
        FillNames();
    edtCode->setText(start.Code);
    CodeLookup();
    edtPassWord->setFocus();
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event) {
    // The code edit's FocusOut runs a lookup and is passed on. Enter runs a lookup too, but is
    // consumed after moving to the password.
    if (watched == edtCode) {
        if (event->type() == QEvent::FocusOut)
            CodeLookup();
        else if (IsPlainEnter(event)) {
            CodeLookup();
            edtPassWord->setFocus(Qt::TabFocusReason);
            return true;
        }
    } else if (watched == edtPassWord && IsPlainEnter(event)) {
        // Clicking the button routes Enter in the password through the same clicked signal that
        // the mouse uses.
        btnLogin->click();
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // FShown makes centring and the initial focus happen only on the first show; later shows keep
    // the dialog where it was.
    if (FShown)
        return;
    FShown = true;
    // The dialog is moved so its centre lands on the screen's available centre. For example, an
    // available area of 1920×1040 at (0,0) has centre (959,519); a 500×300 dialog has rect centre
    // (249,149); the move goes to (710,370). The primary screen is used when the widget has none.
    if (QScreen *s = screen() ? screen() : QApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    edtPassWord->setFocus();
}

void TfrmLogin::CodeLookup() {
    TWaitCursor wait;
    // A found operator's code replaces the typed text with the code as the record holds it, and
    // the combo follows. When nothing is found, the edit and the combo stay as they were.
    if (const auto op = FLogin.FindByCode(edtCode->text())) {
        edtCode->setText(op->Code);
        cbbName->SetOperator(*op);
    }
}

void TfrmLogin::NameChosen(int index) {
    // A blank item is ignored. Otherwise the chosen item's stored code is looked up, so the edit
    // and the combo show the record's values.
    if (cbbName->itemText(index).trimmed().isEmpty())
        return;
    if (const auto op = FLogin.FindByCode(cbbName->CodeAt(index))) {
        edtCode->setText(op->Code);
        cbbName->SetOperator(*op);
        edtPassWord->setFocus();
    }
}

void TfrmLogin::FillNames() {
    cbbName->Fill(FLogin.Operators());
}

void TfrmLogin::DoLogin() {
    // A code typed and then confirmed by the shortcut never left its edit: look it up now.
    CodeLookup();
    // The combo's shown text is sent as the name, not the code stored with the item.
    const TLoginReply reply = FLogin.Login(edtCode->text(), cbbName->currentText(), edtPassWord->text());
    if (reply.Result.Ok) {
        // The caller reads this through CanLogin() after exec() returns.
        FCanLogin = true;
        accept();
        return;
    }
    // Unlike the recovery dialog, a successful login shows no reply.
    ShowLoginReply(reply);
    switch (reply.Focus) {
    case TLoginField::Code:
        edtCode->setFocus();
        break;
    case TLoginField::Name:
        cbbName->setFocus();
        break;
    case TLoginField::Password:
        edtPassWord->setFocus();
        // Selecting the password lets the retry replace it with the first keystroke.
        edtPassWord->selectAll();
        break;
    default:
        break;
    }
}

void TfrmLogin::OpenFindPwd() {
    // The recovery dialog runs modally on the stack, is destroyed on return, and its outcome is
    // not read.
    TfrmFindPwd form(this);
    form.exec();
}
