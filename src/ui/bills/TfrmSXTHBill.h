#pragma once

#include "TfrmBaseBillInput.h"

// The entry window of the 销售退货单: everything comes from its catalogue row.
class TfrmSXTHBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmSXTHBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("SXTH"), parent) {}
};
