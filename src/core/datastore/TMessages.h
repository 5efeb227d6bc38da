#pragma once

#include "TResult.h"

#include <QList>
#include <QString>
#include <QStringList>

// The message boxes and the busy window every form uses. The widget layer installs boxes on
// screen; tests install TScriptedMessages and read what would have been shown.
class IMessages {
public:
    virtual ~IMessages() = default;
    virtual void ShowInfo(const QString &text, const QString &caption) = 0;
    virtual void ShowWarning(const QString &text, const QString &caption) = 0;
    virtual void ShowError(const QString &text, const QString &caption) = 0;
    virtual bool AskYesNo(const QString &text, const QString &caption) = 0;
    virtual void ShowTip(const QString &text, const QString &caption) = 0;
    // An input box: returns false when cancelled (value then empty). password hides the typing.
    virtual bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) = 0;
    // The small borderless window "下载数据" with a line of text, shown while long work runs.
    virtual void ShowBusy(const QString &text) = 0;
    virtual void HideBusy() = 0;
    // File dialogs: the chosen path, empty when cancelled. A save dialog does not ask about an
    // existing file; the caller decides what an existing name means.
    virtual QString AskOpenFile(const QString &, const QString &, const QString &) { return {}; }
    virtual QString AskSaveFile(const QString &, const QString &, const QString &) { return {}; }
};

namespace TMsgCaption {
inline const QString Info = QStringLiteral("友情提示");
inline const QString Warning = QStringLiteral("系统警告");
inline const QString Error = QStringLiteral("错误提示");
inline const QString Ask = QStringLiteral("系统询问");
inline const QString Busy = QStringLiteral("下载数据");
} // namespace TMsgCaption

IMessages &Msg();
// Installs the implementation; nullptr returns to the silent default. Not owned.
void SetMessages(IMessages *messages);

void ShowInfo(const QString &text, const QString &caption = TMsgCaption::Info);
void ShowWarning(const QString &text, const QString &caption = TMsgCaption::Warning);
void ShowError(const QString &text, const QString &caption = TMsgCaption::Error);
bool AskYesNo(const QString &text, const QString &caption = TMsgCaption::Ask);
bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password = false);
void ShowTip(const QString &text, const QString &caption = TMsgCaption::Info);
QString AskOpenFile(const QString &title, const QString &folder, const QString &filter);
QString AskSaveFile(const QString &title, const QString &folder, const QString &filter);
// Shows a failed result in the box its kind asks for; nothing for success.
void ShowResult(const TResult &result);
// Shows any result that carries a message: failures as ShowResult does, a success with a
// message in the box its kind asks for (information when it names none).
void ShowOutcome(const TResult &result);

// Shows the busy window for the lifetime of the object.
class TBusyScope {
public:
    explicit TBusyScope(const QString &text) { Msg().ShowBusy(text); }
    ~TBusyScope() { Msg().HideBusy(); }
};

// Records every box and answers questions from a script (Yes when the script runs out is not
// assumed: the default answer is No).
class TScriptedMessages : public IMessages {
public:
    struct TShown {
        QString Kind; // "info", "warning", "error", "ask", "tip", "input" (Text is the prompt)
        QString Text;
        QString Caption;
    };
    QList<TShown> Shown;
    // What was shown, each as "kind:text", in order.
    QStringList KindsAndTexts() const {
        QStringList out;
        for (const TShown &s : Shown)
            out << s.Kind + QLatin1Char(':') + s.Text;
        return out;
    }
    QList<bool> Answers;
    // Answers of input boxes, in order; a missing entry (or std::nullopt-like empty list) cancels.
    QStringList Inputs;
    QList<bool> InputCancels; // true at a position: that input box is cancelled
    QStringList BusyTexts;
    bool BusyVisible = false;
    // Answers of file dialogs, in order; none left (or an empty entry) cancels.
    QStringList Files;

    void ShowInfo(const QString &t, const QString &c) override { Shown.append({"info", t, c}); }
    void ShowWarning(const QString &t, const QString &c) override { Shown.append({"warning", t, c}); }
    void ShowError(const QString &t, const QString &c) override { Shown.append({"error", t, c}); }
    bool AskYesNo(const QString &t, const QString &c) override {
        Shown.append({"ask", t, c});
        return Answers.isEmpty() ? false : Answers.takeFirst();
    }
    void ShowTip(const QString &t, const QString &c) override { Shown.append({"tip", t, c}); }
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool) override {
        Shown.append({"input", prompt, caption});
        const bool cancel = !InputCancels.isEmpty() && InputCancels.takeFirst();
        value = Inputs.isEmpty() ? QString() : Inputs.takeFirst();
        if (cancel)
            value.clear();
        return !cancel;
    }
    void ShowBusy(const QString &t) override {
        BusyTexts << t;
        BusyVisible = true;
    }
    void HideBusy() override { BusyVisible = false; }
    QString AskOpenFile(const QString &title, const QString &, const QString &) override {
        Shown.append({"file", title, title});
        return Files.isEmpty() ? QString() : Files.takeFirst();
    }
    QString AskSaveFile(const QString &title, const QString &folder, const QString &filter) override {
        return AskOpenFile(title, folder, filter);
    }
    QString LastText() const { return Shown.isEmpty() ? QString() : Shown.last().Text; }
};
