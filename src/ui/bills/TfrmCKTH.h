/*
 * Binds the left-panel register to bill table CKTH, with a new TfrmCKTHBill as its entry window.
 */
#pragma once

#include "TfrmBaseDataLeftManager.h"
#include "TfrmCKTHBill.h"

// The register "采购退货单管理".
class TfrmCKTH : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmCKTH(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("CKTH"), [](QWidget *p) { return new TfrmCKTHBill(p); }, parent) {}
};
