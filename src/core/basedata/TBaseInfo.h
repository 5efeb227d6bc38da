#pragma once

#include "../listing/TGridSource.h"
#include "../datastore/TResult.h"
#include "TClassTree.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Tdm;
class TDialect;

// The master tables kept through a list page and an edit dialog (goods, partners, employees,
// warehouses, bank accounts, fee items). Each is described once, as data: what the page shows,
// what the dialog asks, which rules a save obeys, which tables must not refer to a row before
// it is deleted. The operations below do the work for every member from that description.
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

// ---- List page ----

// On the server text columns are citext, whose comparisons lower both sides in every row. A text
// without letters that have a case (Chinese, digits, signs) finds the same rows against the
// column's plain text, for a fraction of the cost; TextColumn gives the column so written when it
// is compared with that text (as it is on the file database, and for other texts).
bool CaseFree(const QString &text);
QString TextColumn(const TDialect &dialect, const QString &column, const QString &text);
// A contains match of a text column of table on the key (LIKE, the key taken literally and bound).
// A key with case on the server lowers the column once per row and the pattern once, as citext's
// LIKE would do with the pattern again in every row. Where the account set has a search index
// over the column, the index first narrows the rows and an exact test decides (the LIKE, or on
// the server for keys of one or two characters the same match by strpos): the same rows either way.
// piece: the part of the key the server's index is to look up (TSchema::SearchIndexPiece).
TSqlText ContainsCondition(const TDialect &dialect, const QString &table, const QString &column, const QString &key,
                           const QString &piece = {});

// The condition of a search: empty key → every row; a date field needs a "yyyy-MM-dd" day and
// covers that whole day; otherwise exact "=" or contains (LIKE), the key bound. The column
// must be one of the member's search fields. A key the column cannot hold (a NUL character, more
// characters than the column has) is refused with a message naming the field.
TResult SearchCondition(const TMember &m, const TDialect &dialect, const QString &enName, const QString &key,
                        bool exact, TSqlText &where);
// " WHERE ClassID IN(5,7,9)" for a class and every class below it; empty for the root (0) or
// no node (-1).
QString ClassCondition(const QList<TClassTree::TClassRow> &rows, int classId);
// The same from an id list as the tree gives it ("5,7,9"); anything but numbers is refused
// (empty result).
QString ClassCondition(const QString &idList);

// ---- Edit dialog ----

// The dialog's field texts by control name (dates "yyyy-MM-dd", classes "12)名称").
using TValues = QMap<QString, QString>;

// What a check or a save tells the dialog.
struct TOutcome {
    TResult Result;
    QString Field;          // the control to focus after a refusal
    bool DropDown = false;  // drop its list down instead
    bool SelectAll = false; // select its text
    QString Confirm;        // a question to ask before saving; No ends the save
    QString RowKey;         // after a save: the row's key (a new counter for counter tables)

    static TOutcome Ok() { return {}; }
};

// The checks of a save in the member's order. Blank money fields get their default written
// back into values. opt: 0 adding, 1 changing.
TOutcome Validate(Tdm &dm, const TMember &m, int opt, TValues &values);
// One INSERT; a code taken meanwhile (another workstation) is refused with the duplicate text.
// Database errors come back as "提示：" + the error text.
TOutcome SaveNew(Tdm &dm, const TMember &m, const TValues &values);
// One UPDATE of the row.
TOutcome SaveEdit(Tdm &dm, const TMember &m, const QString &rowKey, const TValues &values);
// The row's field texts as the dialog shows them. Fails when the row is gone.
TResult LoadRow(Tdm &dm, const TMember &m, const QString &rowKey, TValues &values);

// ---- Delete ----

// The member's reference checks for the row; the in-use warning when one finds a row.
TResult CheckDelete(Tdm &dm, const TMember &m, const QString &rowKey);
// Checks again and deletes, together: "删除成功。" (info), the in-use warning, or
// "删除失败。错误信息：" + error.
TResult Delete(Tdm &dm, const TMember &m, const QString &rowKey);

// Decimal text without thousands separators or trailing zeros: 1500, 12.5.
QString PlainNumber(const QVariant &value);

} // namespace TBaseInfo
