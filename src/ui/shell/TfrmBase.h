#pragma once

#include <QDialog>

// The base of every secondary window: Enter moves to the next control as Tab does (a focused
// button is pressed, multi-line edits and grids keep their Enter), and the window opens
// centred on the main window.
class TfrmBase : public QDialog {
    Q_OBJECT
public:
    explicit TfrmBase(QWidget *parent = nullptr);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    bool FCentred = false;
};

// Enter or the keypad's Enter pressed without Shift, Ctrl or Alt (a key press event).
bool IsPlainEnter(const QEvent *event);

// The main window, over which secondary windows centre themselves (set by the main window).
QWidget *MainFormWidget();
void SetMainFormWidget(QWidget *w);
void CentreOver(QWidget *window, QWidget *over);

// Gives every input control the caption of its label as accessible name, and every button its
// text, so screen readers and UI automation find them by what the user reads.
void ApplyAccessibleNames(QWidget *root);
// Empties every line edit and memo and sets every date editor to now.
void ClearInputs(QWidget *form);
// The Chinese fonts the program looks for, best first, and the first one installed (empty when
// there is none: widgets then show boxes and PDFs lose their Chinese).
const QStringList &ChineseFontFamilies();
QString InstalledChineseFont();
// Disables every control of the form except the buttons named btnClose and btnPrint.
void SetViewOnly(QWidget *form);
