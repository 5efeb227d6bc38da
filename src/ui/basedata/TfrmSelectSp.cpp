/*
 * Gives the goods picker its own control names and captions with the Goods kind, and tints the odd
 * rows of its grid.
 */
#include "TfrmSelectSp.h"

#include "TfrmEditSp.h"
#include "grid/TDBGrid.h"

namespace {
TSelectNames Names() {
    TSelectNames n;
    n.FormName = QStringLiteral("TfrmSelectSp");
    n.FieldLabel = QStringLiteral("查询字段");
    n.KeyName = QStringLiteral("edtSpKey");
    n.TreeName = QStringLiteral("trvClass");
    n.FindCaption = QStringLiteral("查询(&F)");
    n.SelectCaption = QStringLiteral("选中(&S)");
    n.AddName = QStringLiteral("btnAddSp");
    n.AddCaption = QStringLiteral("增加(&A)");
    n.OutName = QStringLiteral("btnOut");
    // This return button's shortcut letter is E, where the partner and employee pickers use C.
    n.OutCaption = QStringLiteral("返回(&E)");
    return n;
}
} // namespace

TfrmSelectSp::TfrmSelectSp(QWidget *parent) : TfrmSelectBase(TPickerKind::Goods, Names(), parent) {
    Grid()->SetOddRowTint(true, 245); // the goods list a shade darker than the other pickers
}

// The picker lives only for this call; the string from its Execute is returned.
QString TfrmSelectSp::Pick(QWidget *parent, const QString &initialText) {
    TfrmSelectSp picker(parent);
    picker.SetInitialText(initialText);
    return picker.Execute();
}

void TfrmSelectSp::AddNewRecord() {
    TfrmEditSp dialog(this);
    dialog.AddRecord();
}
