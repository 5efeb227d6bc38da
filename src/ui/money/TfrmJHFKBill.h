#pragma once

#include "bills/TfrmBaseBillInput.h"

// The entry window of the 付款单: everything comes from its catalogue row.
class TfrmJHFKBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmJHFKBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("JHFK"), parent) {}
};
