/*
 * Opens the register of JHFK bills, with TfrmJHFKBill as the entry window for each bill.
 */
#pragma once

#include "TfrmJHFKBill.h"
#include "bills/TfrmBaseDataLeftManager.h"

// The register "采购付款单据管理".
class TfrmJHFK : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmJHFK(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("JHFK"), [](QWidget *p) { return new TfrmJHFKBill(p); }, parent) {}
};
