#pragma once

#include "shell/TfrmBase.h"

#include <memory>

class QPushButton;
class TDBGrid;
class TGridSource;

// "单据选择": the open bills of one partner for a payment ("IN", purchase bills) or a receipt
// ("OUT", sales bills). 选择单据, a double click or Enter take the current bill's code; 关闭窗口
// leaves without one.
class TfrmSelectBill : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmSelectBill(QWidget *parent = nullptr);
    ~TfrmSelectBill() override;

    QString FType; // "IN" or "OUT"; blank: the selector shows nothing
    QString FCode; // the partner code
    QString FStrCode; // the chosen code, empty when none

    QString GetBillCode() const { return FStrCode; }
    TDBGrid *Grid() const { return gdGrid; }

    // Shows the selector modally and returns the chosen code, or empty.
    static QString Pick(QWidget *parent, const QString &type, const QString &partnerCode);

protected:
    void showEvent(QShowEvent *event) override;
    void done(int r) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void btnSelectClick();
    QString LayoutFile() const;

    TDBGrid *gdGrid = nullptr;
    QPushButton *btnSelect = nullptr;
    QPushButton *btnClose = nullptr;
    std::shared_ptr<TGridSource> FSource;
    bool FLoaded = false;
};
