#pragma once

#include <QDialog>
#include <QList>

class QDialogButtonBox;
class QPushButton;
class QVBoxLayout;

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

// A dialog's row of buttons in a button box, left to right as given: the acting buttons, then the
// closing one (may be null). The desktops order a box by its buttons' roles, each its own way
// (GNOME puts the rejecting button before the accepting one, KDE and GNOME put help first); the
// one order they all keep is acting buttons before a rejecting one, so these are the roles
// given: ActionRole for each acting button, RejectRole for the closing one. No button becomes
// the default through the box (only an accepting one would); the dialog's own choice stands.
QDialogButtonBox *ButtonRow(QWidget *parent, const QList<QPushButton *> &acting,
                            QPushButton *closing = nullptr);
// The same as a column beside a list, top to bottom: the acting buttons at the top and the
// closing one, when there is one, at the foot. A vertical box places its roles in no order the
// desktops share, so the closing button has a box of its own below the stretch.
QVBoxLayout *ButtonColumn(QWidget *parent, const QList<QPushButton *> &acting,
                          QPushButton *closing = nullptr);
