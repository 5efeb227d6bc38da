/*
 * Sets up the fee item picker on TfrmSelectBase with the Fee kind, its own form name and its own
 * captions; Pick runs it and returns what Execute gives.
 */
#include "TfrmSelectFee.h"

namespace {
TSelectNames Names() {
    TSelectNames n;
    n.FormName = QStringLiteral("TfrmSelectFee");
    n.SelectCaption = QStringLiteral("选择(&S)");
    n.OutName = QStringLiteral("btnClose");
    n.OutCaption = QStringLiteral("关闭(&C)");
    return n;
}
} // namespace

TfrmSelectFee::TfrmSelectFee(QWidget *parent) : TfrmSelectBase(TPickerKind::Fee, Names(), parent) {}

QString TfrmSelectFee::Pick(QWidget *parent) {
    TfrmSelectFee picker(parent);
    return picker.Execute();
}
