#pragma once

#include <QString>

// Where the manual describes a window: the page (with its anchor) that F1 opens. Pages of the
// main window are found by the menu entry that opened them, dialogs by their object name.
namespace THelpTopics {

// "purchase.html#ckjh" for mmCKJH; the index for an entry the manual has no section of.
QString PageOfEntry(const QString &entry);
// The topic of a window: a bill's entry window ("TfrmCKJHBill") as its register, a dialog by its
// own name ("frmSysSet"), anything else by the entry it was opened from.
QString PageOfWindow(const QString &objectName, const QString &entry = {});

inline const QString Index = QStringLiteral("index.html");

} // namespace THelpTopics
