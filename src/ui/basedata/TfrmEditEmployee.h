/*
 * Employee edit dialog: the shared base-info input dialog with the "Employee" member definition,
 * nothing added.
 */
#pragma once

#include "TfrmBaseBaseInfoInput.h"

// The employee dialog.
class TfrmEditEmployee : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditEmployee(QWidget *parent = nullptr)
        : TfrmBaseBaseInfoInput(TBaseInfo::Member(QStringLiteral("Employee")), parent) {}
};
