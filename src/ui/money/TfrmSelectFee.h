#pragma once

#include "basedata/TfrmSelectBase.h"

// The fee item picker of the income and expense bills: returns the fee item's name.
class TfrmSelectFee : public TfrmSelectBase {
    Q_OBJECT
public:
    explicit TfrmSelectFee(QWidget *parent = nullptr);

    QString GetFeeName() const { return Result(); }
    // Shows the picker and returns the fee item name, or empty.
    static QString Pick(QWidget *parent = nullptr);
};
