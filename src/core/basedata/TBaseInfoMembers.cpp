/*
 * Describes the six master tables as data and offers lookups over those descriptions. The helpers
 * in the anonymous namespace turn UTF-8 literals into list columns, dialog fields and reference
 * checks. Each builder function (Goods through FeeItems) fills one TMember from them. Members()
 * builds the six builders' results once, on its first call, into a function-local static list. So
 * the references and pointers that FindMember and Member hand out, and the field pointers taken
 * from those members, stay valid for the program's life. Every name lookup ignores case and
 * returns the first match in list order, and BaseSql derives a list page's statement from a
 * member's Columns.
 */
#include "TBaseInfoMembers.h"

#include <stdexcept>

namespace TBaseInfo {

namespace {

using K = TFieldKind;
using S = TGridColKind;

// A shown column; the titles are Chinese UTF-8 literals, hence fromUtf8. The grid kind defaults to
// plain text.
TListColumn Col(const char *field, const char *title, TGridColKind show = S::Text) {
    return {QString::fromUtf8(field), QString::fromUtf8(title), false, show};
}
// A hidden column is still in Columns, so BaseSql selects it and its value (ClassID, a counter, a
// balance) reaches the page without being shown. The title defaults to empty.
TListColumn Hidden(const char *field, const char *title = "", TGridColKind show = S::Text) {
    return {QString::fromUtf8(field), QString::fromUtf8(title), true, show};
}
// The common base of the field helpers: Items, Default and WordKind keep their struct defaults
// unless Choice, Word or Num set them afterwards.
TInputField Fld(const char *name, const char *label, TFieldKind kind, const char *column) {
    TInputField f;
    f.Name = QString::fromUtf8(name);
    f.Label = QString::fromUtf8(label);
    f.Kind = kind;
    f.Column = QString::fromUtf8(column);
    return f;
}
// def is the item selected at first, independent of its position: Goods lists StateOff first yet
// starts on "启用", while Partners lists StateOn first.
TInputField Choice(const char *name, const char *label, const char *column, const QStringList &items,
                   const char *def) {
    TInputField f = Fld(name, label, K::Choice, column);
    f.Items = items;
    f.Default = QString::fromUtf8(def);
    return f;
}
// kind picks which word list the drop-down opens; Goods uses 3 for the model field, 1 for colour,
// 2 for brand.
TInputField Word(const char *name, const char *label, const char *column, int kind) {
    TInputField f = Fld(name, label, K::WordList, column);
    f.WordKind = kind;
    return f;
}
// blank becomes the field's Default: most money and stock fields fall back to "0", but the partner
// discount edtJK falls back to "1".
TInputField Num(const char *name, const char *label, TFieldKind kind, const char *column, const char *blank) {
    TInputField f = Fld(name, label, kind, column);
    f.Default = QString::fromUtf8(blank);
    return f;
}
// One check per table, all on the same column with no extra condition, kept in the order given,
// which is the order the checks run. Example: Partners' six bill tables are each tested on
// UnitCode.
QList<TRefCheck> Refs(const QStringList &tables, const QString &column) {
    QList<TRefCheck> r;
    for (const QString &t : tables)
        r << TRefCheck{t, column, {}};
    return r;
}

// Shared so that the state drop-downs and StopValue use the very same text; the stop question is
// asked for the exact item the drop-down offers.
const QString StateOn = QStringLiteral("启用");
const QString StateOff = QStringLiteral("停用");

// The code SpCode is both the row key and the column that must be new when adding, so a row is
// named by its code. The state field set to StateOff triggers StopQuestion before saving.
TMember Goods() {
    TMember m;
    m.Id = "Sp";
    m.ListForm = "TfrmZlSp";
    m.Caption = QStringLiteral("商品资料管理");
    m.EditForm = "TfrmEditSp";
    m.Table = "ZlSpInfo";
    m.ModuleKey = "mmSpInfo";
    m.ClassTable = "ZlSpClass";
    m.RowKey = "SpCode";
    m.CodeColumn = "SpCode";
    m.CodeField = "edtCode";
    m.DuplicateText =
        QStringLiteral("注：商品编码具有唯一性，不能重复。系统已存在了相同的商品资料编码，重新录入。");
    m.LastChangeColumn = "LastModDate";
    m.Columns = {Col("SpCode", "商品编码"),
                 Col("SpName", "商品名称"),
                 Col("SpKg", "规格型号"),
                 Hidden("ClassID"),
                 Col("SpDw", "单位"),
                 Col("SpPrice", "入库价", S::Price),
                 Col("SpOutPrice", "出库价", S::Price),
                 Col("SpNote", "商品描述"),
                 Hidden("SpCount", "", S::Count),
                 Col("InputDate", "录入时间", S::DateTime),
                 Col("LastModDate", "最后修改时间", S::DateTime),
                 Col("OperMan", "操作员"),
                 Col("SpState", "状态"),
                 Hidden("SpCosPrice", "", S::Price),
                 Col("SpLow", "库存下限", S::Count),
                 Col("SpHi", "库存上限", S::Count),
                 Col("SpColor", "颜色"),
                 Col("SpPinPai", "品牌"),
                 Col("SpSN", "条形码")};
    m.FooterSums = QStringLiteral("库存数量");
    // SearchField compares without regard to case, so the entry "SpDW" here still answers a
    // request for "SpDw".
    m.SearchFields = {{"SpCode", QStringLiteral("编码")},      {"SpName", QStringLiteral("商品名称")},
                      {"SpKg", QStringLiteral("规格型号")},    {"SpDW", QStringLiteral("计量单位")},
                      {"SpPrice", QStringLiteral("预设进价")}, {"SpOutPrice", QStringLiteral("预设售价")},
                      {"SpCount", QStringLiteral("库存数量")}, {"SpState", QStringLiteral("状态")}};
    m.Fields = {Fld("edtCode", "商品编码", K::Text, "SpCode"),
                Fld("edtSN", "条形码", K::Text, "SpSN"),
                Fld("edtName", "商品名称", K::Text, "SpName"),
                Fld("edtClass", "所属分类", K::Class, "ClassID"),
                Word("edtKg", "规格型号", "SpKg", 3),
                Word("cbbColor", "商品颜色", "SpColor", 1),
                Word("cbbPinPai", "商品品牌", "SpPinPai", 2),
                Choice("cbbState", "商品状态 ", "SpState", {StateOff, StateOn}, "启用"),
                Fld("edtDw", "计量单位", K::Text, "SpDw"),
                Num("edtPrices", "入库价", K::Money, "SpPrice", "0"),
                Num("edtOutPrice", "出库价", K::Money, "SpOutPrice", "0"),
                Fld("edtRemark", "商品备注", K::Text, "SpNote"),
                Num("edtHi", "库存上限", K::Number, "SpHi", "0"),
                Num("edtLow", "库存下限", K::Number, "SpLow", "0")};
    // The third value sets DropDown: an empty state field is answered by opening its list rather
    // than focusing a text box.
    m.Required = {{"edtCode", QStringLiteral("商品编码不能为空。")},
                  {"edtName", QStringLiteral("商品名称不能为空。")},
                  {"edtKg", QStringLiteral("规格型号不能为空。")},
                  {"edtClass", QStringLiteral("该商品所属分类不能为空，请检查是否添加了商品分类信息。")},
                  {"cbbState", QStringLiteral("使用状态不能为空。"), true}};
    // A new goods row starts with a stock count of 0; the dialog never edits SpCount.
    m.ConstantsOnAdd = {{"SpCount", "0"}};
    m.StopField = "cbbState";
    m.StopValue = StateOff;
    m.StopQuestion =
        QStringLiteral("是否真的要停用该商品资料？停用后将不能在业务单据中使用本商品资料，继续吗？");
    m.EditFocus = "edtName";
    m.RefKeyColumn = "SpCode";
    // The bill detail tables (the "_2" ones) store the goods code in SpCode, matching
    // RefKeyColumn.
    m.RefChecks = Refs({"CKJH_2", "CKTH_2", "SXCH_2", "SXTH_2", "SPRK_2", "SPCK_2", "KCPD_2"}, "SpCode");
    // Goods still on hand somewhere (received by a bill outside the list above) would leave a
    // stock row that names nothing.
    m.RefChecks << TRefCheck{"StockInfo", "SpCode", "SpCount<>0"};
    m.InUseText = QStringLiteral("该商品已经开始使用，不能删除，如不使用请修改为停用状态。");
    m.EmptyText = QStringLiteral("当前没有商品记录。");
    m.DeleteQuestion = QStringLiteral("是否真的要删除当前选中的商品资料。");
    m.PrintCaption = QStringLiteral("导入");
    return m;
}

// Bills refer to a partner by its code under the column UnitCode, while the partner's own table
// keys it as CusCode.
TMember Partners() {
    TMember m;
    m.Id = "Custom";
    m.ListForm = "TfrmZlCustom";
    m.Caption = QStringLiteral("客户,供应商资料管理");
    m.EditForm = "TfrmEditCustom";
    m.Table = "ZlCustom";
    m.ModuleKey = "mmCustom";
    m.ClassTable = "ZlCustomClass";
    m.RowKey = "CusCode";
    m.CodeColumn = "CusCode";
    m.CodeField = "edtCode";
    m.DuplicateText = QStringLiteral("系统已存在相同的往来单位名称，重新录入。");
    m.LastChangeColumn = "LastModDate";
    m.Columns = {Col("CusCode", "编码"),
                 Col("CusName", "名称"),
                 Col("CusMan", "联系人"),
                 Col("CusAddr", "联系地址"),
                 Col("CusPhone", "联系电话"),
                 Col("CusEmail", "电子邮箱"),
                 Col("CusUrl", "企业网址"),
                 Col("CusFax", "传真号码"),
                 Col("CusNote", "备注"),
                 Col("CusBank", "开户行"),
                 Col("CusAccNo", "银行账号"),
                 Col("CusTaxNo", "税号"),
                 Hidden("CusType"),
                 Col("CusState", "状态"),
                 Col("InputDate", "录入时间", S::DateTime),
                 Col("LastModDate", "最后修改时间", S::DateTime),
                 Col("OperMan", "操作员"),
                 Hidden("YsMoney", "应收金额", S::Money),
                 Hidden("YfMoney", "应付金额", S::Money),
                 Col("CusPrice", "参考折扣", S::Price),
                 Hidden("ClassID")};
    m.FooterSums = QStringLiteral("应收货款,应付货款");
    m.SearchFields = {{"CusCode", QStringLiteral("编码")},      {"CusName", QStringLiteral("单位名称")},
                      {"CusMan", QStringLiteral("负责人")},     {"CusAddr", QStringLiteral("联系地址")},
                      {"CusPhone", QStringLiteral("联系电话")}, {"CusEmail", QStringLiteral("电子邮箱")},
                      {"CusUrl", QStringLiteral("单位网址")},   {"CusFax", QStringLiteral("传真号码")},
                      {"CusBank", QStringLiteral("开户行")},    {"CusAccNo", QStringLiteral("帐号")},
                      {"CusTaxNo", QStringLiteral("税号")},     {"CusState", QStringLiteral("状态")}};
    // Here the class field comes first in tab order, unlike Goods, where it is fourth.
    m.Fields = {Fld("edtClass", "所属分类", K::Class, "ClassID"),
                Fld("edtCode", "编码", K::Text, "CusCode"),
                Fld("edtName", "名称", K::Text, "CusName"),
                Choice("cbbState", "使用状态 ", "CusState", {StateOn, StateOff}, "启用"),
                Fld("edtMan", "联系人", K::Text, "CusMan"),
                Num("edtJK", "销售折扣", K::Money, "CusPrice", "1"),
                Fld("edtPhone", "电话", K::Text, "CusPhone"),
                Fld("edtAddr", "联系地址", K::Text, "CusAddr"),
                Fld("edtEmail", "电子邮箱", K::Text, "CusEmail"),
                Fld("edtFax", "传真", K::Text, "CusFax"),
                Fld("edtUrl", "网址", K::Text, "CusUrl"),
                Fld("edtBank", "开户行", K::Text, "CusBank"),
                Fld("edtTax", "税号", K::Text, "CusTaxNo"),
                Fld("edtAcc", "帐号", K::Text, "CusAccNo"),
                Fld("edtRemark", "备注", K::Text, "CusNote")};
    m.Required = {{"edtCode", QStringLiteral("往来单位编码不能为空。")},
                  {"edtName", QStringLiteral("往来单位名称不能为空。")},
                  {"cbbState", QStringLiteral("使用状态不能为空。"), true},
                  {"edtClass", QStringLiteral("所属分类不能为空。")}};
    // Receivables and payables start at zero on a new partner and are never set by the dialog.
    m.ConstantsOnAdd = {{"YsMoney", "0"}, {"YfMoney", "0"}};
    m.StopField = "cbbState";
    m.StopValue = StateOff;
    m.StopQuestion = QStringLiteral("是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？");
    m.EditFocus = "edtName";
    m.RefKeyColumn = "CusCode";
    m.RefChecks = Refs({"CKJH", "CKTH", "SXCH", "SXTH", "JHFK", "SXSK"}, "UnitCode");
    m.InUseText = QStringLiteral("该往来单位已经开始使用，不能删除，如不使用请修改为停用状态。");
    m.EmptyText = QStringLiteral("当前没有往来单位记录。");
    m.DeleteQuestion = QStringLiteral("是否真的要删除当前选中的往来单位信息。");
    return m;
}

// RefKeyColumn is the name, not the code: bills store the employee's name, each in its own column
// (JHMan, THMan, ...). This member sets no StopField, so choosing "离职" saves without a question,
// and it sets no ConstantsOnAdd or FooterSums.
TMember Employees() {
    TMember m;
    m.Id = "Employee";
    m.ListForm = "TfrmZlEmployee";
    m.Caption = QStringLiteral("公司职员信息管理");
    m.EditForm = "TfrmEditEmployee";
    m.Table = "ZlEmployee";
    m.ModuleKey = "mmEmp";
    m.ClassTable = "ZlEmployeeClass";
    m.RowKey = "EmpCode";
    m.CodeColumn = "EmpCode";
    m.CodeField = "edtCode";
    m.DuplicateText = QStringLiteral("系统已存在相同的工号。");
    m.LastChangeColumn = "LastModDate";
    m.Columns = {Col("EmpCode", "工号"),
                 Col("EmpName", "姓名"),
                 Col("EmpSex", "性别"),
                 Col("EmpPhone", "联系电话"),
                 Col("EmpAddr", "联系地址"),
                 Col("EmpInDate", "入职日期", S::Date),
                 Col("EmpNote", "备注"),
                 Col("EmpState", "状态"),
                 Col("OperMan", "操作员"),
                 Col("InputDate", "录入时间", S::DateTime),
                 Col("LastModDate", "最后修改时间", S::DateTime),
                 Hidden("ClassID")};
    // The caption "入职日期" contains "日期", so a search on EmpInDate takes a "yyyy-MM-dd" day and
    // covers that whole day.
    m.SearchFields = {{"EmpCode", QStringLiteral("工号")},     {"EmpName", QStringLiteral("姓名")},
                      {"EmpSex", QStringLiteral("性别")},      {"EmpPhone", QStringLiteral("联系电话")},
                      {"EmpAddr", QStringLiteral("联系地址")}, {"EmpInDate", QStringLiteral("入职日期")},
                      {"EmpState", QStringLiteral("职员状态")}};
    m.Fields = {
        Fld("edtCode", "工号", K::Text, "EmpCode"),
        Fld("edtName", "职员姓名", K::Text, "EmpName"),
        Choice("cbbSex", "性别 ", "EmpSex",
               {QStringLiteral("男性"), QStringLiteral("女性"), QStringLiteral("未知")}, "男性"),
        Fld("edtClass", "所属分类", K::Class, "ClassID"),
        Fld("edtPhone", "联系电话", K::Text, "EmpPhone"),
        Choice("cbbState", "职员状态", "EmpState", {QStringLiteral("在职"), QStringLiteral("离职")}, "在职"),
        Fld("edtAddr", "联系地址", K::Text, "EmpAddr"),
        Fld("dDate", "入职日期", K::Date, "EmpInDate"),
        Fld("mmNote", "备注 ", K::Memo, "EmpNote")};
    m.Required = {{"edtCode", QStringLiteral("工号不能为空。")},
                  {"edtName", QStringLiteral("姓名不能为空。")},
                  {"cbbSex", QStringLiteral("请选择性别。"), true},
                  {"edtClass", QStringLiteral("请选择所属分类。")},
                  {"cbbState", QStringLiteral("请选择职员状态。"), true}};
    m.EditFocus = "edtName";
    m.RefKeyColumn = "EmpName";
    m.RefChecks = {{"CKJH", "JHMan", {}}, {"CKTH", "THMan", {}}, {"SXCH", "SXMan", {}},
                   {"SXTH", "SXMan", {}}, {"JHFK", "FKMan", {}}, {"SXSK", "SKMan", {}}};
    m.InUseText = QStringLiteral("该人事资料已经开始使用，不能删除，如不使用请修改为离职状态。");
    m.EmptyText = QStringLiteral("当前没有职员记录。");
    m.DeleteQuestion = QStringLiteral("是否真的要删除该人事资料。");
    return m;
}

// The row is named by the numeric counter ID, while the name CKName is what must be new when
// adding. Because CodeFixedOnEdit is false, the name can be changed on edit. With no ClassTable
// the page is a plain list.
TMember Warehouses() {
    TMember m;
    m.Id = "CKInfo";
    m.ListForm = "TfrmZlCKInfo";
    m.Caption = QStringLiteral("仓库位置管理");
    m.EditForm = "TfrmEditCKInfo";
    m.Table = "ZlCKInfo";
    m.ModuleKey = "mmCKInfo";
    m.RowKey = "ID";
    m.RowKeyNumeric = true;
    m.CodeColumn = "CKName";
    m.CodeField = "edtCode";
    m.DuplicateText = QStringLiteral("系统已存在相同的仓库名称，请重新录入一个。");
    m.CodeFixedOnEdit = false;
    m.LastChangeColumn = "LastDate";
    m.Columns = {Hidden("ID", "", S::Integer),
                 Col("CKName", "仓库名称"),
                 Col("CKMan", "仓库管理员"),
                 Col("CKLinkMan", "联系人"),
                 Col("CKPhone", "联系电话"),
                 Col("CKAddr", "所在地址"),
                 Col("CKNote", "备注"),
                 Col("InputDate", "录入时间", S::DateTime),
                 Col("LastDate", "最后修改时间", S::DateTime),
                 Col("OperMan", "操作员")};
    // The manager and contact are employee names, typed or picked, not references by code.
    m.Fields = {Fld("edtCode", "仓库名称", K::Text, "CKName"),
                Fld("edtCKMan", "仓库管理员", K::Employee, "CKMan"),
                Fld("edtLinkMan", "联系人", K::Employee, "CKLinkMan"),
                Fld("edtPhone", "联系电话", K::Text, "CKPhone"),
                Fld("edtAddr", "所在位置", K::Text, "CKAddr"),
                Fld("edtNote", "备注", K::Text, "CKNote")};
    m.Required = {{"edtCode", QStringLiteral("仓库名称不能为空。")},
                  {"edtCKMan", QStringLiteral("仓库管理员不能为空。")},
                  {"edtLinkMan", QStringLiteral("联系人不能为空。")}};
    m.RefKeyColumn = "ID";
    m.RefKeyNumeric = true;
    // Bills store the warehouse's counter in CKid, so RefKeyNumeric compares it as a number.
    m.RefChecks = Refs({"CKJH", "CKTH", "SXCH", "SXTH", "SPRK", "SPCK", "KCPD"}, "CKid");
    // A warehouse that still holds goods (received by a bill outside the list above) keeps them.
    m.RefChecks << TRefCheck{"StockInfo", "StockID", "SpCount<>0"};
    m.InUseText = QStringLiteral("该仓库已经开始在使用，不能删除，如不使用请修改为停用状态。");
    m.EmptyText = QStringLiteral("当前没有仓库位置管理记录。");
    m.DeleteQuestion = QStringLiteral("是否真的要删除当前选中的仓库位置管理记录。");
    m.ShowRefresh = true;
    return m;
}

// With CodeRequired false a blank card number counts as no number and escapes the duplicate check;
// a non-blank one must still be new.
TMember BankAccounts() {
    TMember m;
    m.Id = "Bank";
    m.ListForm = "TfrmZlBank";
    m.Caption = QStringLiteral("银行帐户资料管理");
    m.EditForm = "TfrmEditBank";
    m.Table = "ZlBank";
    m.ModuleKey = "mmBank";
    m.RowKey = "iID";
    m.RowKeyNumeric = true;
    m.CodeColumn = "BankCode";
    m.CodeField = "edtCode";
    m.DuplicateText = QStringLiteral("系统已存在了相同的银行帐户，请输入另外一个。");
    m.CodeRequired = false;
    m.CodeFixedOnEdit = false;
    m.LastChangeColumn = "LastDate";
    m.Columns = {Hidden("iID", "", S::Integer),
                 Col("BankName", "帐户名称"),
                 Col("BankCode", "银行卡号"),
                 Col("BankAddr", "开户行地址"),
                 Col("BankMan", "开户人"),
                 Hidden("BankMoney", "帐户余额", S::Money),
                 Col("BankInitMoney", "初始余额", S::Money),
                 Col("BankNote", "帐户备注"),
                 Col("OperMan", "操作员"),
                 Col("InputDate", "录入时间", S::DateTime),
                 Col("LastDate", "最后修改时间", S::DateTime)};
    // The name field comes first, and AddFocus is set to it below instead of the default edtCode.
    m.Fields = {Fld("edtName", "帐户名称", K::Text, "BankName"),
                Fld("edtCode", "银行帐号", K::Text, "BankCode"),
                Fld("edtMan", "开户人", K::Text, "BankMan"),
                Fld("edtAddr", "开户地址", K::Text, "BankAddr"),
                Num("edtInitMoney", "期初余额", K::Money, "BankInitMoney", "0"),
                Fld("edtNote", "备注", K::Text, "BankNote")};
    m.Required = {{"edtName", QStringLiteral("帐户名称不能为空。")}};
    // The balance is BankMoney + BankInitMoney in SQL: an empty movement would hide it.
    m.ConstantsOnAdd = {{"BankMoney", "0"}};
    m.AddFocus = "edtName";
    m.EditFocus = "edtName";
    m.RefKeyColumn = "iID";
    m.RefKeyNumeric = true;
    m.RefChecks = Refs({"SRDJ", "ZCDJ", "JHFK", "SXSK"}, "BankID");
    m.InUseText = QStringLiteral("该银行帐户已经开始在使用，不能删除，如不使用本帐户请修改为停止状态。");
    m.EmptyText = QStringLiteral("当前没有银行帐户信息。");
    m.DeleteQuestion = QStringLiteral("是否真的要删除当前选中的银行帐户信息。");
    return m;
}

// No LastChangeColumn and no RefChecks: the table keeps no change time, and a delete finds no
// references to check. ShowMod false hides the change button to match SaveEditWrites.
TMember FeeItems() {
    TMember m;
    m.Id = "FeeClass";
    m.ListForm = "TfrmZlFeeClass";
    m.Caption = QStringLiteral("费用项目(名称)管理");
    m.EditForm = "TfrmEditFeeClass";
    m.Table = "ZlFeeClass";
    m.ModuleKey = "mmFeeClass";
    m.RowKey = "ID";
    m.RowKeyNumeric = true;
    m.CodeColumn = "FeeName";
    m.CodeField = "edtCode";
    m.DuplicateText = QStringLiteral("系统已存在相同的费用类别名称。");
    // Bills copy the name; a renamed item would not rename them, so items are only added.
    m.SaveEditWrites = false;
    m.Columns = {Hidden("ID", "", S::Integer), Col("FeeName", "费用名称"), Col("OperMan", "操作员"),
                 Col("InputDate", "录入时间", S::DateTime)};
    m.Fields = {Fld("edtCode", "费用名称", K::Text, "FeeName")};
    m.Required = {{"edtCode", QStringLiteral("类别名称不能为空。")}};
    m.RefKeyColumn = "ID";
    m.RefKeyNumeric = true;
    m.EmptyText = QStringLiteral("当前没有费用项目类别记录。");
    m.DeleteQuestion = QStringLiteral("是否真的要删除当前选中的费用项目类别。");
    m.ShowRefresh = true;
    m.ShowMod = false;
    return m;
}

// The one comparison behind every lookup in this file: case-insensitive, so "sp" finds Goods by
// its Id.
bool Same(const QString &a, const QString &b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

// The first field whose control name matches; nullptr when none does. The pointer points into this
// member's own Fields list.
const TInputField *TMember::Field(const QString &name) const {
    for (const TInputField &f : Fields)
        if (Same(f.Name, name))
            return &f;
    return nullptr;
}

// The first field bound to the column; columns with no dialog field, such as SpCount, give
// nullptr.
const TInputField *TMember::FieldOfColumn(const QString &column) const {
    for (const TInputField &f : Fields)
        if (Same(f.Column, column))
            return &f;
    return nullptr;
}

// Only the argument is trimmed: " SpName " matches, while a stored FEnName with spaces would not.
const TFieldObj *TMember::SearchField(const QString &enName) const {
    for (const TFieldObj &f : SearchFields)
        if (Same(f.FEnName, enName.trimmed()))
            return &f;
    return nullptr;
}

// Built on the first call, once; C++ guarantees a function-local static is initialised only once
// even under concurrent first calls. The order here is the order FindMember searches.
const QList<TMember> &Members() {
    static const QList<TMember> members = {Goods(),      Partners(),     Employees(),
                                           Warehouses(), BankAccounts(), FeeItems()};
    return members;
}

// Each member is tried on four names before moving to the next, so if two members shared a name,
// the earlier one in Members() would win.
const TMember *FindMember(const QString &name) {
    for (const TMember &m : Members())
        if (Same(m.Id, name) || Same(m.ListForm, name) || Same(m.EditForm, name) || Same(m.Table, name))
            return &m;
    return nullptr;
}

// Unlike FindMember, an unknown id is a hard error: it throws std::invalid_argument naming the id.
const TMember &Member(const QString &id) {
    const TMember *m = FindMember(id);
    if (!m)
        throw std::invalid_argument("unknown master table " + id.toStdString());
    return *m;
}

// Hidden columns are included, in Columns order, with no WHERE or ORDER BY. For FeeItems this
// yields "SELECT ID, FeeName, OperMan, InputDate FROM ZlFeeClass".
QString BaseSql(const TMember &m) {
    QStringList cols;
    for (const TListColumn &c : m.Columns)
        cols << c.Field;
    return QStringLiteral("SELECT ") + cols.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + m.Table;
}

} // namespace TBaseInfo
