/*
 * Lists partners beside a class tree: the base works on the "Custom" member of TBaseInfo and edits
 * rows in TfrmEditCustom.
 */
#pragma once

#include "TfrmBaseBaseInfoLeftManager.h"
#include "TfrmEditCustom.h"

// The partner list, by partner class.
class TfrmZlCustom : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlCustom(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoLeftManager(&TBaseInfo::Member(QStringLiteral("Custom")), parent) {}

protected:
    // Each call makes a new form, owned by this window.
    TfrmBaseBaseInfoInput *CreateEditForm() override { return new TfrmEditCustom(this); }
};
