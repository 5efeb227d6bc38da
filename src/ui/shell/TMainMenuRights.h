#pragma once

class QMenuBar;

// Enables the main menu's entries from the current operator's rights (sUserCode).
void MenuPop(QMenuBar *menuBar);
