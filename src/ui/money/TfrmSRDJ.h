/*
 * Opens the register of SRDJ bills, with TfrmSRDJBill as the entry window for each bill.
 */
#pragma once

#include "TfrmSRDJBill.h"
#include "bills/TfrmBaseDataLeftManager.h"

// The register "日常收入管理".
class TfrmSRDJ : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmSRDJ(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("SRDJ"), [](QWidget *p) { return new TfrmSRDJBill(p); }, parent) {}
};
