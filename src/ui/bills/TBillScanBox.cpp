/*
 * Builds the scan row (a label, the code box and a message label), hands each scanned code to the
 * window through Take and shows the outcome through Says.
 */
#include "TBillScanBox.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>

TBillScanBox::TBillScanBox(QWidget *parent) : QWidget(parent) {
    setObjectName(QStringLiteral("pnlScan"));
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    edtScan = new QLineEdit(this);
    edtScan->setObjectName(QStringLiteral("edtScan"));
    edtScan->setPlaceholderText(QStringLiteral("条形码或商品编码，回车"));
    edtScan->setClearButtonEnabled(true);
    // An EAN-13 or a long goods code with room to spare.
    edtScan->setMinimumWidth(fontMetrics().horizontalAdvance(QStringLiteral("条形码或商品编码，回车")) + 48);
    auto *label = new QLabel(QStringLiteral("扫描条码"), this);
    label->setBuddy(edtScan);
    lblScanMsg = new QLabel(this);
    lblScanMsg->setObjectName(QStringLiteral("lblScanMsg"));
    lblScanMsg->setTextInteractionFlags(Qt::NoTextInteraction);
    row->addWidget(label);
    row->addWidget(edtScan);
    row->addSpacing(6);
    // The message label takes the stretch, so a long message widens only itself.
    row->addWidget(lblScanMsg, 1);
}

QString TBillScanBox::Take() {
    const QString code = edtScan->text().trimmed();
    edtScan->clear(); // whatever comes of it, the next scan starts in an empty box
    edtScan->setFocus();
    return code;
}

void TBillScanBox::Says(const QString &text, bool refused) {
    lblScanMsg->setText(text);
    // The colour is taken from this widget's own palette, so a message that is not refused
    // restores the normal colour after a red one.
    QPalette p = palette();
    if (refused)
        p.setColor(QPalette::WindowText, QColor(0xC0, 0x00, 0x00));
    lblScanMsg->setPalette(p);
}
