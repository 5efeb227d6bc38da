/*
 * Lists warehouses: the base works on the "CKInfo" member of TBaseInfo and edits rows in
 * TfrmEditCKInfo.
 */
#pragma once

#include "TfrmBaseBaseInfoNotLeftManager.h"
#include "TfrmEditCKInfo.h"

// The warehouse list.
class TfrmZlCKInfo : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlCKInfo(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoNotLeftManager(&TBaseInfo::Member(QStringLiteral("CKInfo")), parent) {}

protected:
    // Each call makes a new form, owned by this window.
    TfrmBaseBaseInfoInput *CreateEditForm() override { return new TfrmEditCKInfo(this); }
};
