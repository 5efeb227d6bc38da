#pragma once

#include "TfrmBaseBaseInfoInput.h"

// The warehouse dialog; the name stays editable when a warehouse is changed.
class TfrmEditCKInfo : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditCKInfo(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("CKInfo")), parent) {}
};
