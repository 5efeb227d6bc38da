/*
 * Routes every message to the user through one IMessages pointer. It starts at a console
 * implementation that prints to stderr and can be switched with SetMessages. The free functions
 * forward to Msg(), and ShowResult and ShowOutcome pick the call from a TResult's Ok flag and
 * Kind.
 */
#include "TMessages.h"

#include <cstdio>

namespace {

// Before the widget layer installs its boxes (tools, tests without a script) messages go to stderr.
class TConsoleMessages : public IMessages {
public:
    void Print(const QString &kind, const QString &t, const QString &c) {
        std::fprintf(stderr, "[%s] %s: %s\n", qPrintable(kind), qPrintable(c), qPrintable(t));
    }
    void ShowInfo(const QString &t, const QString &c) override { Print("info", t, c); }
    void ShowWarning(const QString &t, const QString &c) override { Print("warning", t, c); }
    void ShowError(const QString &t, const QString &c) override { Print("error", t, c); }
    // With no one to answer, the console says no, so a question never confirms a step on its own.
    bool AskYesNo(const QString &t, const QString &c) override {
        Print("ask", t, c);
        return false;
    }
    void ShowTip(const QString &t, const QString &c) override { Print("tip", t, c); }
    // The value is cleared and false returned, as a cancelled input would return.
    bool InputQuery(const QString &c, const QString &p, QString &v, bool) override {
        Print("input", p, c);
        v.clear();
        return false;
    }
    void ShowBusy(const QString &) override {}
    void HideBusy() override {}
};

TConsoleMessages GConsole;
IMessages *GMessages = &GConsole;

} // namespace

IMessages &Msg() { return *GMessages; }
// A null argument goes back to the console, so Msg() always has an object to call.
void SetMessages(IMessages *messages) { GMessages = messages ? messages : &GConsole; }

void ShowInfo(const QString &text, const QString &caption) { Msg().ShowInfo(text, caption); }
void ShowWarning(const QString &text, const QString &caption) { Msg().ShowWarning(text, caption); }
void ShowError(const QString &text, const QString &caption) { Msg().ShowError(text, caption); }
bool AskYesNo(const QString &text, const QString &caption) { return Msg().AskYesNo(text, caption); }
void ShowTip(const QString &text, const QString &caption) { Msg().ShowTip(text, caption); }
bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) {
    return Msg().InputQuery(caption, prompt, value, password);
}

QString AskOpenFile(const QString &title, const QString &folder, const QString &filter) {
    return Msg().AskOpenFile(title, folder, filter);
}
QString AskSaveFile(const QString &title, const QString &folder, const QString &filter) {
    return Msg().AskSaveFile(title, folder, filter);
}

void ShowResult(const TResult &result) {
    // Only a failure that carries text is shown; a successful result stays silent here.
    if (result.Ok || result.Message.isEmpty())
        return;
    switch (result.Kind) {
    case TMsgKind::Info:
        ShowInfo(result.Message);
        break;
    case TMsgKind::Warning:
        ShowWarning(result.Message);
        break;
    case TMsgKind::Tip:
        ShowTip(result.Message);
        break;
    case TMsgKind::Error:
    // A failure without a kind is shown as an error.
    case TMsgKind::None:
        ShowError(result.Message);
        break;
    }
}

void ShowOutcome(const TResult &result) {
    if (result.Message.isEmpty())
        return;
    // A successful result with text is passed on marked as failed so that ShowResult shows it, as
    // Info when it has no kind; failures go through unchanged.
    if (result.Ok)
        ShowResult({false, result.Message, result.Kind == TMsgKind::None ? TMsgKind::Info : result.Kind});
    else
        ShowResult(result);
}
