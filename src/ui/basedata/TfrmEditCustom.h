#pragma once

#include "TfrmBaseBaseInfoInput.h"

// The partner (customer and supplier) dialog.
class TfrmEditCustom : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditCustom(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("Custom")), parent) {}
};
