#pragma once

#include <QWidget>

class QLabel;
class QLineEdit;

// The scan box above the grid of the goods bills (pnlScan): a barcode scanner types a code and
// Enter into edtScan; lblScanMsg beside it says what the scan did, a refusal in red, so that no
// message box takes the scans that follow.
class TBillScanBox : public QWidget {
public:
    explicit TBillScanBox(QWidget *parent);

    QLineEdit *Box() const { return edtScan; }
    QLabel *Message() const { return lblScanMsg; }
    // The code typed, the box emptied for the next scan and keeping the focus.
    QString Take();
    void Says(const QString &text, bool refused);

private:
    QLineEdit *edtScan = nullptr;
    QLabel *lblScanMsg = nullptr;
};
