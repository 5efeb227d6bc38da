#pragma once

#include <QObject>

// F1 anywhere in the program: the manual at the page of the window in front. A page of the main
// window brings up the manual's own page there; a dialog, which holds the main window back while
// it is open, gets the manual in a window of its own beside it.
class THelpKey : public QObject {
    Q_OBJECT
public:
    // Once per run; later calls do nothing.
    static void Install();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    explicit THelpKey(QObject *parent) : QObject(parent) {}
    static void ShowHelpFor(QWidget *front);
};
