/*
 * Lists employees beside a department tree: the base works on the "Employee" member of TBaseInfo
 * and edits rows in TfrmEditEmployee.
 */
#pragma once

#include "TfrmBaseBaseInfoLeftManager.h"
#include "TfrmEditEmployee.h"

// The employee list, by department.
class TfrmZlEmployee : public TfrmBaseBaseInfoLeftManager {
    Q_OBJECT
public:
    explicit TfrmZlEmployee(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoLeftManager(&TBaseInfo::Member(QStringLiteral("Employee")), parent) {}

protected:
    // Each call makes a new form, owned by this window.
    TfrmBaseBaseInfoInput *CreateEditForm() override { return new TfrmEditEmployee(this); }
};
