#pragma once

#include "bills/TfrmBaseBillInput.h"

// The entry window of the 收入单据: everything comes from its catalogue row.
class TfrmSRDJBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmSRDJBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("SRDJ"), parent) {}
};
