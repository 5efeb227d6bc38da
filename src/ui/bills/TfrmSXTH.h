/*
 * Binds the left-panel register to bill table SXTH, with a new TfrmSXTHBill as its entry window.
 */
#pragma once

#include "TfrmBaseDataLeftManager.h"
#include "TfrmSXTHBill.h"

// The register "销售退货单管理".
class TfrmSXTH : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmSXTH(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("SXTH"), [](QWidget *p) { return new TfrmSXTHBill(p); }, parent) {}
};
