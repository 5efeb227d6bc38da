#pragma once

#include <QString>
#include <optional>

class Tdm;

// The start-up sequence up to the main window: the switches of SysSet.ini, the account-set form
// of the network set-up, the data module's connection and the login. Returns nothing when the
// main window is to open; otherwise the program's exit code: 0 when the user chose to leave,
// 1 when a connection failed (the registry or the account set alike), so that a script or a
// service manager starting the program sees the failure.
std::optional<int> StartUp(const QString &appPath, Tdm &dm);
