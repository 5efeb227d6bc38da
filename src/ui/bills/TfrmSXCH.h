/*
 * Binds the left-panel register to bill table SXCH, with a new TfrmSXCHBill as its entry window.
 */
#pragma once

#include "TfrmBaseDataLeftManager.h"
#include "TfrmSXCHBill.h"

// The register "销售出库单管理".
class TfrmSXCH : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmSXCH(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("SXCH"), [](QWidget *p) { return new TfrmSXCHBill(p); }, parent) {}
};
