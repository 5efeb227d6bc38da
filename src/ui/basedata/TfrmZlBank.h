/*
 * Lists bank accounts: the base works on the "Bank" member of TBaseInfo and edits rows in
 * TfrmEditBank.
 */
#pragma once

#include "TfrmBaseBaseInfoNotLeftManager.h"
#include "TfrmEditBank.h"

// The bank account list.
class TfrmZlBank : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlBank(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoNotLeftManager(&TBaseInfo::Member(QStringLiteral("Bank")), parent) {}

protected:
    // Each call makes a new form, owned by this window.
    TfrmBaseBaseInfoInput *CreateEditForm() override { return new TfrmEditBank(this); }
};
