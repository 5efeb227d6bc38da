/*
 * Gives the partner picker its control names and captions and the Partner kind; the rest of the
 * picker's work is done by TfrmSelectBase.
 */
#include "TfrmSelectCustom.h"

#include "TfrmEditCustom.h"

namespace {
// An ampersand in a caption makes the letter after it the button's Alt shortcut.
TSelectNames Names() {
    TSelectNames n;
    n.FormName = QStringLiteral("TfrmSelectCustom");
    n.FieldLabel = QStringLiteral("查询字段： ");
    n.KeyName = QStringLiteral("edtCustom");
    n.TreeName = QStringLiteral("tvClass");
    n.FindCaption = QStringLiteral("查询(&F)");
    n.SelectCaption = QStringLiteral("选中(&S)");
    n.AddName = QStringLiteral("btnAddUnit");
    n.AddCaption = QStringLiteral("增加(&A)");
    n.OutName = QStringLiteral("btnClose");
    n.OutCaption = QStringLiteral("返回(&C)");
    return n;
}
} // namespace

TfrmSelectCustom::TfrmSelectCustom(QWidget *parent) : TfrmSelectBase(TPickerKind::Partner, Names(), parent) {}

// The picker is a stack object, destroyed as Pick returns, so only the string from Execute
// outlives it.
QString TfrmSelectCustom::Pick(QWidget *parent, const QString &initialText) {
    TfrmSelectCustom picker(parent);
    picker.SetInitialText(initialText);
    return picker.Execute();
}

void TfrmSelectCustom::AddNewRecord() {
    TfrmEditCustom dialog(this);
    dialog.AddRecord();
}
