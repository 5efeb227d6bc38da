#pragma once

#include "shell/TfrmBase.h"

class QDialogButtonBox;
class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;

// The small modal edit dialog: a fixed border with only the system menu, the fields above and
// the buttons btnAdd, btnSave and btnClose along the bottom. Its first field is edtCode.
class TfrmBaseInput : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseInput(QWidget *parent = nullptr);

    QPushButton *AddButton() const { return btnAdd; }
    QPushButton *SaveButton() const { return btnSave; }
    QPushButton *CloseButton() const { return btnClose; }
    QLineEdit *CodeEdit() const { return edtCode; }

protected:
    QGridLayout *FFields = nullptr; // the fields' area; edtCode with lblCode starts in its first row
    QDialogButtonBox *FButtons = nullptr;
    QLabel *lblCode = nullptr;
    QLineEdit *edtCode = nullptr;
    QPushButton *btnAdd = nullptr;
    QPushButton *btnSave = nullptr;
    QPushButton *btnClose = nullptr;
};
