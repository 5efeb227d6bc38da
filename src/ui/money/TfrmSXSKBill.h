#pragma once

#include "bills/TfrmBaseBillInput.h"

// The entry window of the 收款单: everything comes from its catalogue row.
class TfrmSXSKBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmSXSKBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("SXSK"), parent) {}
};
