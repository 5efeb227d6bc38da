#pragma once

#include "TfrmBase.h"
#include "shell/TAccountSets.h"

#include <optional>

class QLabel;
class QPushButton;
class QTableWidget;

// The account-set form of start-up: lists the registered account sets and enters one; in the
// single-user set-up it also creates, deletes and re-passwords them. Start-up reads CanLogin()
// after it closes.
class TfrmSelectDB : public TfrmBase {
    Q_OBJECT
public:
    TfrmSelectDB(const QString &appPath, int dbType, QWidget *parent = nullptr,
                 const QString &registryDb = QStringLiteral("MutilDB"));
    ~TfrmSelectDB() override;

    bool CanLogin() const { return FCanLogin; }
    // The registry could not be reached or read: start-up ends with a failure, not a farewell.
    bool ConnectFailed() const { return FPrepared && !FPrepareOk; }
    // Connects to the registry and loads the list (once); on failure reports it (and in the
    // network set-up opens the server settings) and returns false. exec() calls it first and
    // returns at once when it fails.
    bool Prepare();
    // Reloads the grid from the registry; false (after the message) when that fails.
    bool LoadList();
    TAccountSets &Sets() { return FSets; }

    int exec() override;

protected:
    void done(int result) override;

private:
    void btnInClick();
    void btnNewClick();
    void btnDelClick();
    void btnModClick();
    std::optional<QString> Selected() const;

    TAccountSets FSets;
    bool FCanLogin = false;
    bool FPrepared = false;
    bool FPrepareOk = false;

    QLabel *FHint = nullptr;
    QTableWidget *FGrid = nullptr;
    QPushButton *btnIn = nullptr;
    QPushButton *btnNew = nullptr;
    QPushButton *btnClose = nullptr;
    QPushButton *btnDel = nullptr;
    QPushButton *btnMod = nullptr;
};
