#pragma once

#include "bills/TfrmBaseBillInput.h"

// The entry window of the 支出单据: everything comes from its catalogue row.
class TfrmZCDJBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmZCDJBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("ZCDJ"), parent) {}
};
