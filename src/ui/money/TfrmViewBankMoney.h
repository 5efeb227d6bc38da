#pragma once

#include "basedata/TfrmBaseBaseInfoNotLeftManager.h"

// The account balance page: every bank account with its movement, opening balance and balance,
// the balances summed in the footer. It only lists: refresh, export, move, leave.
class TfrmViewBankMoney : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmViewBankMoney(QWidget *parent = nullptr);

protected:
    void ApplyColumns() override;
    void FirstShow() override;
    void showEvent(QShowEvent *event) override;

private:
    bool FFitted = false;
};
