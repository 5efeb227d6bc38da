#pragma once

#include "TfrmBaseBillInput.h"

// The entry window of the 采购退货单: everything comes from its catalogue row.
class TfrmCKTHBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmCKTHBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("CKTH"), parent) {}
};
