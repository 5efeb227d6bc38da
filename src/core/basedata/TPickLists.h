#pragma once

#include "../datastore/TResult.h"

#include <QString>
#include <QStringList>

class Tdm;

// The three word lists that feed a goods row's colour, brand and model (规格). A goods row
// keeps the word itself, so renaming or deleting a word leaves the goods rows as they are.
namespace TPickLists {

// The kinds, numbered as the goods dialog and the menu entries ask for them.
enum TListKind { Colours = 1, Brands = 2, Specs = 3 };

struct TListDef {
    int Kind;
    QString Table;
    QString Column;
    QString Caption;      // window caption
    QString AddPrompt;    // input box prompt of 新增
    QString ChangePrompt; // input box prompt of 修改
    QString Noun;         // what one word is called in messages
};

inline const QString WordTitle = QStringLiteral("名称");
inline const QString AddTitle = QStringLiteral("新增记录");
inline const QString ChangeTitle = QStringLiteral("修改记录");
inline const QString DeleteQuestion = QStringLiteral("确定要删除吗？");
inline constexpr int WordMaxLength = 50;

// nullptr for a kind that is not 1, 2 or 3.
const TListDef *Find(int kind);
// "SELECT SpColor AS 名称 FROM ZlSpColor"
QString ListSql(const TListDef &def);
// The words in the order stored. Throws TDbError.
QStringList Words(Tdm &dm, int kind);

// 修改 and 删除 need a current row: the refusal for an empty list. The form checks before it
// asks for the new word or the confirmation.
TResult CheckCurrent(int kind, bool hasRow);

// Each returns success without writing anything when the typed text is blank (the input box was
// left empty or cancelled). A database error comes back as an error with its text alone.
TResult Add(Tdm &dm, int kind, const QString &typed);
TResult Change(Tdm &dm, int kind, const QString &currentWord, const QString &typed);
// Deletes one row holding the word (asked before with DeleteQuestion).
TResult Delete(Tdm &dm, int kind, const QString &currentWord);

} // namespace TPickLists
