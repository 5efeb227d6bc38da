/*
 * Gives secondary dialogs their shared behaviour. An application-wide event filter turns a plain
 * Enter inside the active dialog into a focus move or a button click, and the first show centres
 * the dialog and fills accessible names from labels and button texts. Free helpers clear or lock a
 * form's inputs, build button boxes in a fixed role order and pick an installed Chinese font.
 */
#include "TfrmBase.h"

#include <QFontDatabase>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>
#include "datastore/TClock.h"
#include <QVBoxLayout>

namespace {
// A QPointer, so a destroyed main window reads as null here instead of a dangling pointer.
QPointer<QWidget> GMainForm;

QString PlainCaption(QString text) {
    // "确定(&Y)" reads as "确定": the mnemonic in brackets is not part of the name.
    static const QRegularExpression mnemonic(QStringLiteral("\\(&.\\)"));
    // One bracketed mnemonic goes first, then any leftover ampersand, then trailing ASCII or
    // full-width colons: "账套名称：" becomes "账套名称" and "取消(&C)" becomes "取消".
    text.remove(mnemonic);
    text.remove(QLatin1Char('&'));
    text = text.trimmed();
    while (text.endsWith(QLatin1Char(':')) || text.endsWith(QChar(0xFF1A)))
        text.chop(1);
    return text;
}

QDialogButtonBox *ButtonBox(QWidget *parent, Qt::Orientation orientation, const QList<QPushButton *> &acting,
                            QPushButton *closing) {
    // Made inside the dialog before the buttons move in: moving within one window keeps the
    // order of the Tab key. A box shows again every button it lays out (when the style changes,
    // say), so a button a dialog hides for good is better left out of it.
    auto *box = new QDialogButtonBox(orientation, parent);
    // The acting buttons all share one role, so they keep the order they are given in.
    for (QPushButton *b : acting)
        box->addButton(b, QDialogButtonBox::ActionRole);
    if (closing)
        box->addButton(closing, QDialogButtonBox::RejectRole);
    return box;
}
} // namespace

QWidget *MainFormWidget() { return GMainForm; }
void SetMainFormWidget(QWidget *w) { GMainForm = w; }

void CentreOver(QWidget *window, QWidget *over) {
    QRect area;
    // A visible main window is the reference; otherwise the available area of the window's own
    // screen, or of the primary screen, is used.
    if (over && over->isVisible())
        area = over->frameGeometry();
    else if (QScreen *s = window->screen() ? window->screen() : QApplication::primaryScreen())
        area = s->availableGeometry();
    // With no screen at all the area is invalid, and the window stays where it is.
    if (area.isValid())
        window->move(area.center() - window->rect().center());
}

bool IsPlainEnter(const QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return false;
    const auto *key = static_cast<const QKeyEvent *>(event);
    // Keypad Enter carries the keypad modifier, which is masked out so that it counts as plain,
    // while Shift, Ctrl or Alt make the key not plain.
    return (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
           (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
}

TfrmBase::TfrmBase(QWidget *parent) : QDialog(parent ? parent : MainFormWidget()) {
    // The filter sits on the whole application because key presses go to the focused child rather
    // than to the dialog, and eventFilter keeps only those aimed at this window.
    qApp->installEventFilter(this);
}

bool TfrmBase::eventFilter(QObject *watched, QEvent *event) {
    if (!IsPlainEnter(event))
        return false;
    auto *w = qobject_cast<QWidget *>(watched);
    // Each open dialog has its own filter, so only the active dialog that contains the widget acts
    // on the key.
    if (!w || w->window() != this || !isActiveWindow())
        return false;
    // Multi-line editors, item views and widgets directly inside a view, such as its viewport,
    // keep Enter for their own use.
    if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w) || qobject_cast<QAbstractItemView *>(w) ||
        qobject_cast<QAbstractItemView *>(w->parentWidget()))
        return false;
    // An open combo popup keeps Enter so it can choose its item.
    if (auto *combo = qobject_cast<QComboBox *>(w); combo && combo->view() && combo->view()->isVisible())
        return false;
    if (auto *button = qobject_cast<QAbstractButton *>(w)) {
        // A focused button is clicked instead of moving focus, and returning true stops the key
        // from reaching anything else.
        button->click();
        return true;
    }
    // Any other widget moves focus as Tab would, and the key is swallowed.
    focusNextChild();
    return true;
}

void TfrmBase::showEvent(QShowEvent *event) {
    QDialog::showEvent(event);
    // This runs once only, so a dialog shown again after hiding keeps the place it was moved to.
    if (!FCentred) {
        FCentred = true;
        ApplyAccessibleNames(this);
        CentreOver(this, MainFormWidget());
    }
}

void ApplyAccessibleNames(QWidget *root) {
    // Only empty accessible names are filled, so a name set explicitly wins over the label's text.
    for (QLabel *label : root->findChildren<QLabel *>())
        if (QWidget *buddy = label->buddy(); buddy && buddy->accessibleName().isEmpty())
            buddy->setAccessibleName(PlainCaption(label->text()));
    for (QAbstractButton *b : root->findChildren<QAbstractButton *>())
        if (b->accessibleName().isEmpty() && !b->text().isEmpty())
            b->setAccessibleName(PlainCaption(b->text()));
}

void ClearInputs(QWidget *form) {
    // Line edits that belong to a combo box or a spin box are left alone, and only free-standing
    // ones are cleared.
    for (QLineEdit *e : form->findChildren<QLineEdit *>())
        if (!qobject_cast<QComboBox *>(e->parentWidget()) && !qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
            e->clear();
    for (QPlainTextEdit *e : form->findChildren<QPlainTextEdit *>())
        e->clear();
    for (QTextEdit *e : form->findChildren<QTextEdit *>())
        e->clear();
    // Date editors are set to the program clock's current time rather than emptied.
    for (QDateTimeEdit *e : form->findChildren<QDateTimeEdit *>())
        e->setDateTime(TClock::Now());
}

void SetViewOnly(QWidget *form) {
    // Only direct children are walked: a child that holds btnClose or btnPrint anywhere below it
    // is entered recursively, and every other child is disabled whole, along with everything
    // inside it.
    for (QWidget *w : form->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        const QString n = w->objectName();
        if (n.compare(QLatin1String("btnClose"), Qt::CaseInsensitive) == 0 ||
            n.compare(QLatin1String("btnPrint"), Qt::CaseInsensitive) == 0)
            continue;
        // Containers stay enabled so that the two buttons inside them stay usable.
        if (w->findChild<QWidget *>(QStringLiteral("btnClose")) || w->findChild<QWidget *>(QStringLiteral("btnPrint"))) {
            SetViewOnly(w);
            continue;
        }
        w->setEnabled(false);
    }
}

QDialogButtonBox *ButtonRow(QWidget *parent, const QList<QPushButton *> &acting, QPushButton *closing) {
    return ButtonBox(parent, Qt::Horizontal, acting, closing);
}

QVBoxLayout *ButtonColumn(QWidget *parent, const QList<QPushButton *> &acting, QPushButton *closing) {
    auto *column = new QVBoxLayout;
    // Each box no taller than its buttons: the room between them is the column's stretch.
    QDialogButtonBox *top = ButtonBox(parent, Qt::Vertical, acting, nullptr);
    top->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    column->addWidget(top);
    column->addStretch(1);
    if (closing) {
        // The closing button gets its own box in the reject role, placed below the stretch.
        QDialogButtonBox *foot = ButtonBox(parent, Qt::Vertical, {}, closing);
        foot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        column->addWidget(foot);
    }
    return column;
}

const QStringList &ChineseFontFamilies() {
    // The order matters, because InstalledChineseFont returns the first of these that it finds.
    static const QStringList families = {
        QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Zen Hei"),
        QStringLiteral("Noto Serif CJK SC"), QStringLiteral("AR PL UMing CN")};
    return families;
}

QString InstalledChineseFont() {
    // Family names must match exactly, so a family installed under a different spelling is not
    // found.
    const QStringList installed = QFontDatabase::families();
    for (const QString &family : ChineseFontFamilies())
        if (installed.contains(family))
            return family;
    return {};
}
