#pragma once

#include "TfrmBaseBillInput.h"

// The entry window of the 销售出货单: everything comes from its catalogue row.
class TfrmSXCHBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmSXCHBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("SXCH"), parent) {}
};
