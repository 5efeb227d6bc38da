#include "TfrmZlSp.h"

#include "shell/TFormRegistry.h"

TfrmZlSp::TfrmZlSp(QWidget *parent)
    : TfrmBaseBaseInfoLeftManager(&TBaseInfo::Member(QStringLiteral("Sp")), parent) {}

void TfrmZlSp::PrintRecord() {
    // Imported goods may land in any class: the list shows every row afterwards.
    if (TFormRegistry::Instance().Run(ImportAction()))
        RefreshRecord(QString());
}
