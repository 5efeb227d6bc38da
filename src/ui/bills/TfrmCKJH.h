/*
 * Binds the left-panel register to bill table CKJH, with a new TfrmCKJHBill as its entry window.
 */
#pragma once

#include "TfrmBaseDataLeftManager.h"
#include "TfrmCKJHBill.h"

// The register "采购收货单管理".
class TfrmCKJH : public TfrmBaseDataLeftManager {
    Q_OBJECT
public:
    explicit TfrmCKJH(QWidget *parent = nullptr)
        : TfrmBaseDataLeftManager(
              QStringLiteral("CKJH"), [](QWidget *p) { return new TfrmCKJHBill(p); }, parent) {}
};
