/*
 * Implements the message interface with modal Qt dialogs parented to whichever window is active,
 * plus one frameless busy window that is made on first use and then reused. ShowBusy sets a wait
 * cursor, and HideBusy restores it only when the busy window is showing.
 */
#include "TMessageBoxes.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QLabel>
#include <QMessageBox>
#include <QScreen>

namespace {
// This is null when no window of the application is active, and the dialogs then open without a
// parent.
QWidget *Parent() { return QApplication::activeWindow(); }

void Box(QMessageBox::Icon icon, const QString &text, const QString &caption) {
    QMessageBox box(icon, caption, text, QMessageBox::Ok, Parent());
    box.exec();
}
} // namespace

TMessageBoxes::TMessageBoxes() = default;
// The busy window is made without a parent, so Qt never deletes it and it is deleted here.
TMessageBoxes::~TMessageBoxes() { delete FBusy; }

void TMessageBoxes::ShowInfo(const QString &t, const QString &c) { Box(QMessageBox::Information, t, c); }
void TMessageBoxes::ShowWarning(const QString &t, const QString &c) { Box(QMessageBox::Warning, t, c); }
void TMessageBoxes::ShowError(const QString &t, const QString &c) { Box(QMessageBox::Critical, t, c); }
// Tips use the same box as plain information.
void TMessageBoxes::ShowTip(const QString &t, const QString &c) { Box(QMessageBox::Information, t, c); }

bool TMessageBoxes::AskYesNo(const QString &t, const QString &c) {
    QMessageBox box(QMessageBox::Question, c, t, QMessageBox::Yes | QMessageBox::No, Parent());
    // Yes is the default, so Enter answers yes; anything but Yes, such as closing the box, returns
    // false.
    box.setDefaultButton(QMessageBox::Yes);
    return box.exec() == QMessageBox::Yes;
}

bool TMessageBoxes::InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) {
    bool ok = false;
    const QString v = QInputDialog::getText(Parent(), caption, prompt,
                                            password ? QLineEdit::Password : QLineEdit::Normal, value, &ok);
    // A cancelled dialog empties the caller's value instead of leaving the preset text in it.
    value = ok ? v : QString();
    return ok;
}

QString TMessageBoxes::AskOpenFile(const QString &title, const QString &folder, const QString &filter) {
    return QFileDialog::getOpenFileName(Parent(), title, folder, filter);
}

QString TMessageBoxes::AskSaveFile(const QString &title, const QString &folder, const QString &filter) {
    // Overwriting is not confirmed, so the caller gets the chosen path even when that file already
    // exists.
    return QFileDialog::getSaveFileName(Parent(), title, folder, filter, nullptr, QFileDialog::DontConfirmOverwrite);
}

void TMessageBoxes::ShowBusy(const QString &text) {
    if (!FBusy) {
        // The window is built once, without a parent, as a tool window kept above others; later
        // calls only change its text.
        FBusy = new QFrame(nullptr, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint);
        FBusy->setWindowTitle(TMsgCaption::Busy);
        static_cast<QFrame *>(FBusy)->setFrameStyle(QFrame::Box | QFrame::Raised);
        auto *lay = new QHBoxLayout(FBusy);
        lay->setContentsMargins(24, 18, 24, 18);
        FBusyText = new QLabel(FBusy);
        lay->addWidget(FBusyText);
    }
    FBusyText->setText(text);
    // The window is resized to the new text before centring, so a longer text stays centred on the
    // primary screen.
    FBusy->adjustSize();
    if (QScreen *s = QApplication::primaryScreen())
        FBusy->move(s->availableGeometry().center() - FBusy->rect().center());
    FBusy->show();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // This lets the window paint before the caller's long work blocks the event loop, while clicks
    // and keys stay queued rather than handled.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TMessageBoxes::HideBusy() {
    // The cursor is restored only when the busy window was showing, so a HideBusy with no ShowBusy
    // before it leaves other override cursors alone.
    if (FBusy && FBusy->isVisible()) {
        FBusy->hide();
        QApplication::restoreOverrideCursor();
    }
}
