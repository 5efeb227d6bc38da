#pragma once

#include "TfrmBaseBillInput.h"

// The entry window of the 采购入库单: everything comes from its catalogue row.
class TfrmCKJHBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmCKJHBill(QWidget *parent = nullptr) : TfrmBaseBillInput(QStringLiteral("CKJH"), parent) {}
};
