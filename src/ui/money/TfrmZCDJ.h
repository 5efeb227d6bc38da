/*
 * Opens the register of ZCDJ bills, with TfrmZCDJBill as the entry window for each bill.
 */
#pragma once

#include "TfrmZCDJBill.h"
#include "bills/TfrmBaseDataLeftManager.h"

// The register "日常支出管理".
class TfrmZCDJ : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmZCDJ(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("ZCDJ"), [](QWidget *p) { return new TfrmZCDJBill(p); }, parent) {}
};
