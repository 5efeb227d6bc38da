#pragma once

#include "TfrmBaseBaseInfoInput.h"

// The fee item dialog; fee items are only added, never changed.
class TfrmEditFeeClass : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditFeeClass(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("FeeClass")), parent) {}
};
