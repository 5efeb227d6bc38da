#pragma once

#include "../listing/TGridColKind.h"

#include <QList>
#include <QString>
#include <QStringList>

// The master tables kept through a list page and an edit dialog (goods, partners, employees,
// warehouses, bank accounts, fee items). Each is described once, as data: what the page shows,
// what the dialog asks, which rules a save obeys, which tables must not refer to a row before
// it is deleted. The operations of TBaseInfo do the work for every member from that description.
namespace TBaseInfo {

// One entry of a list page's search field list.
struct TFieldObj {
    QString FEnName; // the column
    QString FChName; // the caption; one containing "日期" makes a date search
};

struct TListColumn {
    QString Field;
    QString Title; // empty for hidden columns without a title
    bool Hidden = false;
    TGridColKind Show = TGridColKind::Text;
};

// What kind of control a dialog field is.
enum class TFieldKind {
    Text,     // a line of text
    Memo,     // several lines
    Class,    // read-only "12)五金工具" filled by the class choice (">>")
    Choice,   // a drop-down of fixed items, typing suppressed
    WordList, // a drop-down whose opening shows the word list dialog of its kind
    Money,    // an exact decimal: digits and the point only
    Number,   // the same for quantities kept as numbers (stock limits)
    Date,     // a day
    Employee, // an employee's name, typed or picked with ">>"
};

struct TInputField {
    QString Name;  // control name: edtCode, cbbState, ...
    QString Label; // the label's caption, as shown
    TFieldKind Kind = TFieldKind::Text;
    QString Column;
    QStringList Items; // Choice: the items in order
    QString Default;   // Choice: the item chosen at first; Money/Number: what a blank becomes
    int WordKind = 0;  // WordList: 1 colour, 2 brand, 3 model (规格)
};

// A required field: checked in the member's order with its own message.
struct TRequired {
    QString Field;
    QString Message;
    bool DropDown = false; // the failure drops the field's list down
};

// A table that refers to a row: "SELECT 1 FROM Table WHERE Column = key [AND Extra]".
struct TRefCheck {
    QString Table;
    QString Column;
    QString Extra; // a fixed condition ("SpCount<>0"), or empty
};

// A column set to a fixed value when a row is added, never changed afterwards.
struct TConstant {
    QString Column;
    QString Value; // an exact decimal text
};

struct TMember {
    QString Id;         // short name: Sp, Custom, Employee, CKInfo, Bank, FeeClass
    QString ListForm;   // TfrmZlSp
    QString Caption;    // the page caption
    QString EditForm;   // TfrmEditSp
    QString Table;      // ZlSpInfo
    QString ModuleKey;  // the rights entry: mmSpInfo
    QString ClassTable; // the class tree on the left; empty for a plain list
    QString RowKey;     // the column that names one row (the code, or the counter)
    bool RowKeyNumeric = false;
    QString CodeColumn; // the column whose value must be new when adding
    QString CodeField;  // its control
    QString DuplicateText;
    bool CodeRequired = true; // false: a blank code is no code and is not checked for duplicates
    bool CodeFixedOnEdit = true;
    QString LastChangeColumn; // LastModDate or LastDate; empty when the table has none
    bool SaveEditWrites = true;
    QList<TListColumn> Columns; // every column of the table, in the order shown
    QString FooterSums;         // titles of the summed columns, comma separated
    QList<TFieldObj> SearchFields;
    QList<TInputField> Fields; // in tab order
    QList<TRequired> Required;
    QList<TConstant> ConstantsOnAdd;
    QString StopField; // a state whose value StopValue asks StopQuestion before a save
    QString StopValue;
    QString StopQuestion;
    QString AddFocus = QStringLiteral("edtCode");
    QString EditFocus;    // empty: the first enabled field
    QString RefKeyColumn; // the column whose value other tables store
    bool RefKeyNumeric = false;
    QList<TRefCheck> RefChecks; // in the order they run
    QString InUseText;
    QString EmptyText;
    QString DeleteQuestion;
    // Toolbar differences from the common page.
    bool ShowRefresh = false;
    bool ShowMod = true;
    QString PrintCaption; // non-empty: the print button is shown, enabled and captioned so

    const TInputField *Field(const QString &name) const;
    const TInputField *FieldOfColumn(const QString &column) const;
    const TFieldObj *SearchField(const QString &enName) const;
};

const QList<TMember> &Members();
// By Id, list form, edit form or table, without regard to case; nullptr when unknown.
const TMember *FindMember(const QString &name);
const TMember &Member(const QString &id);

// The list's statement: every column of the table in the order shown.
QString BaseSql(const TMember &m);

} // namespace TBaseInfo
