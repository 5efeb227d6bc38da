#pragma once

#include "TfrmSelectBase.h"

// The partner picker: returns "CusCode)CusName"; callers needing the code take the text before
// the first ")".
class TfrmSelectCustom : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectCustom(QWidget *parent = nullptr);

    QString GetCusCode() const { return Result(); }
    // Shows the picker (filtered by initialText when given) and returns "code)name", or empty.
    static QString Pick(QWidget *parent = nullptr, const QString &initialText = {});

protected:
    void AddNewRecord() override;
};
