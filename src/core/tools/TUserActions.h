#pragma once

#include <QList>
#include <QString>
#include <functional>

class Tdm;

// The user actions a workstation's speed is judged by, each run through the core the way its
// window runs it, over an account set that holds the demo company. The round-trip suite holds
// each to its number of server round trips; the distance benchmark times them behind a delay.
namespace TUserActions {

struct TAction {
    QString Name;
    int Goal = -1; // round trips at most; -1: measured, no goal
    // What the user did before (saved the bill that is then audited), not counted.
    std::function<void()> Before;
    // The action itself. Throws TDbError when it fails.
    std::function<void()> Run;
};

// Adds what the actions need to the demo company: goods enough for a second page of a list, a
// bank account. Throws TDbError.
void Prepare(Tdm &dm);
// The actions on dm's account set. The login opens another data module on the same account set
// from the program folder's SysSet.ini and logs in as admin (empty password).
QList<TAction> All(Tdm &dm);

} // namespace TUserActions
