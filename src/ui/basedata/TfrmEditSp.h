#pragma once

#include "TfrmBaseBaseInfoInput.h"

// The goods dialog.
class TfrmEditSp : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditSp(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("Sp")), parent) {}
};
