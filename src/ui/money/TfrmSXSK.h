/*
 * Opens the register of SXSK bills, with TfrmSXSKBill as the entry window for each bill.
 */
#pragma once

#include "TfrmSXSKBill.h"
#include "bills/TfrmBaseDataLeftManager.h"

// The register "收款单据管理".
class TfrmSXSK : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmSXSK(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("SXSK"), [](QWidget *p) { return new TfrmSXSKBill(p); }, parent) {}
};
