#pragma once

#include "TfrmBaseBaseInfoNotLeftManager.h"
#include "TfrmEditFeeClass.h"

// The fee item list; items are added and deleted, not changed.
class TfrmZlFeeClass : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlFeeClass(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoNotLeftManager(&TBaseInfo::Member(QStringLiteral("FeeClass")), parent) {}

protected:
    TfrmBaseBaseInfoInput *CreateEditForm() override { return new TfrmEditFeeClass(this); }
};
