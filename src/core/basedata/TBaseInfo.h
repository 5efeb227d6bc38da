#pragma once

#include "TBaseInfoMembers.h"
#include "TClassTree.h"
#include "../datastore/TResult.h"
#include "../datastore/TSqlText.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class Tdm;
class TDialect;

// The operations on the master tables (see TBaseInfoMembers): a list page's searches, the edit
// dialog's checks and saves, deletes. They do the work for every member from its description.
namespace TBaseInfo {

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
// piece: the part of the key the server's index is to look up (TSearchIndex::Piece).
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
