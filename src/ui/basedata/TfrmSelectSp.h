#pragma once

#include "TfrmSelectBase.h"

// The goods picker: returns the chosen goods code.
class TfrmSelectSp : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectSp(QWidget *parent = nullptr);

    QString GetSpCode() const { return Result(); }
    // Shows the picker (filtered by initialText when given) and returns the goods code, or empty.
    static QString Pick(QWidget *parent = nullptr, const QString &initialText = {});

protected:
    void AddNewRecord() override;
};
