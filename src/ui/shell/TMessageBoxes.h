/*
 * Declares the on-screen implementation of the message interface. Boxes and file dialogs answer
 * each call modally, while the busy window and its label are created lazily by ShowBusy and kept
 * until destruction.
 */
#pragma once

#include "datastore/TMessages.h"

class QWidget;
class QLabel;

// The message boxes and busy window on screen.
class TMessageBoxes : public IMessages {
public:
    TMessageBoxes();
    ~TMessageBoxes() override;
    void ShowInfo(const QString &text, const QString &caption) override;
    void ShowWarning(const QString &text, const QString &caption) override;
    void ShowError(const QString &text, const QString &caption) override;
    bool AskYesNo(const QString &text, const QString &caption) override;
    void ShowTip(const QString &text, const QString &caption) override;
    bool InputQuery(const QString &caption, const QString &prompt, QString &value, bool password) override;
    void ShowBusy(const QString &text) override;
    void HideBusy() override;
    QString AskOpenFile(const QString &title, const QString &folder, const QString &filter) override;
    QString AskSaveFile(const QString &title, const QString &folder, const QString &filter) override;

private:
    // This stays null until the first ShowBusy and is owned, and deleted, by this object.
    QWidget *FBusy = nullptr;
    QLabel *FBusyText = nullptr;
};
