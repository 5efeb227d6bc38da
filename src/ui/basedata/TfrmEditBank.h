#pragma once

#include "TfrmBaseBaseInfoInput.h"

// The bank account dialog; the card number stays editable when an account is changed.
class TfrmEditBank : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditBank(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("Bank")), parent) {}
};
