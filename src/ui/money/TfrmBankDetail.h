#pragma once

#include "basedata/TfrmBaseBaseInfoNotLeftManager.h"

class QComboBox;
class QDateEdit;
class QPushButton;

// The account movement page: the audited income, expense, receipt and payment bills of a period,
// of one account or of all, with their net sum in the footer. It only lists.
class TfrmBankDetail : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmBankDetail(QWidget *parent = nullptr);

    QDateEdit *DateFrom() const { return dDate1; }
    QDateEdit *DateTo() const { return dDate2; }
    QComboBox *BankBox() const { return cbbBank; }

    // Fills the account list anew (each time it drops down), keeping the chosen account.
    // Throws TDbError.
    void FillBanks();

protected:
    // Lists the period with the condition (" WHERE 帐户编号=3", empty for every account).
    void RefreshRecord(const TSqlText &AWhere) override;
    void ApplyColumns() override;
    QString RefreshFailPrefix() const override;
    void showEvent(QShowEvent *event) override;

private:
    // 查询(&S): the chosen account, or every account when none is chosen.
    void btnSearchClick();

    QDateEdit *dDate1 = nullptr;
    QDateEdit *dDate2 = nullptr;
    QComboBox *cbbBank = nullptr;
    QPushButton *btnSearch = nullptr;
    bool FFitted = false;
    QString FOrder; // the sort the user chose, kept from one period's statement to the next
    bool FOrderDesc = false;
};
