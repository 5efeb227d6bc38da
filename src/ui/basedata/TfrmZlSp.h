#pragma once

#include "TfrmBaseBaseInfoLeftManager.h"
#include "TfrmEditSp.h"

// The goods list, by goods class. Its print button is the goods import.
class TfrmZlSp : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlSp(QWidget *parent = nullptr);

    // The import dialog, registered as an action under this name by the form that provides it.
    static QString ImportAction() { return QStringLiteral("TfrmExcelToSp"); }

protected:
    void PrintRecord() override;
    TfrmBaseBaseInfoInput *CreateEditForm() override { return new TfrmEditSp(this); }
};
