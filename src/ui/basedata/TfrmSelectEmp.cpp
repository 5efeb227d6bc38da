/*
 * Gives the employee picker its control names, captions and the Employee kind; its object names
 * match the partner picker's.
 */
#include "TfrmSelectEmp.h"

#include "TfrmEditEmployee.h"

namespace {
TSelectNames Names() {
    TSelectNames n;
    n.FormName = QStringLiteral("TfrmSelectEmp");
    n.FieldLabel = QStringLiteral("查询字段： ");
    n.KeyName = QStringLiteral("edtCustom");
    n.TreeName = QStringLiteral("tvClass");
    n.FindCaption = QStringLiteral("查询(&F)");
    n.SelectCaption = QStringLiteral("选中(&S)");
    n.AddName = QStringLiteral("btnAddUnit");
    // This caption has no ampersand, so the add button has no Alt shortcut, unlike the other
    // captions.
    n.AddCaption = QStringLiteral("增加员工");
    n.OutName = QStringLiteral("btnClose");
    n.OutCaption = QStringLiteral("返回(&C)");
    return n;
}
} // namespace

TfrmSelectEmp::TfrmSelectEmp(QWidget *parent) : TfrmSelectBase(TPickerKind::Employee, Names(), parent) {}

// One modal session on a stack object; the returned string is all that outlives it.
QString TfrmSelectEmp::Pick(QWidget *parent, const QString &initialText) {
    TfrmSelectEmp picker(parent);
    picker.SetInitialText(initialText);
    return picker.Execute();
}

void TfrmSelectEmp::AddNewRecord() {
    TfrmEditEmployee dialog(this);
    dialog.AddRecord();
}
