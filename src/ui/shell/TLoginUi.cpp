/*
 * Maps a login reply's message kind to the matching message box, and gives password edits a star
 * echo through a proxy style that answers only the password-character hint and passes every other
 * hint to the application's style.
 */
#include "TLoginUi.h"

#include "datastore/TMessages.h"

#include <QApplication>
#include <QLineEdit>
#include <QProxyStyle>

namespace {

class TStarEchoStyle : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

void ShowLoginReply(const TLoginReply &reply) {
    // An empty message shows no box at all, whatever its kind.
    if (reply.Result.Message.isEmpty())
        return;
    switch (reply.Result.Kind) {
    case TMsgKind::Info:
    case TMsgKind::Tip:
        ShowInfo(reply.Result.Message, reply.Caption);
        break;
    case TMsgKind::Warning:
        ShowWarning(reply.Result.Message, reply.Caption);
        break;
    case TMsgKind::Error:
    // A reply of kind None is shown as an error rather than skipped.
    case TMsgKind::None:
        ShowError(reply.Result.Message, reply.Caption);
        break;
    }
}

void SetStarEcho(QLineEdit *edit) {
    // The proxy wraps a new instance of the application's style, looked up by name; setStyle does
    // not take ownership, so parenting it to the edit deletes it with the edit.
    auto *style = new TStarEchoStyle(QApplication::style()->name());
    style->setParent(edit);
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}
