/*
 * Keeps three single-column word lists (colours, brands, specs), each described by one TListDef in
 * Lists and found by its kind number. Every public call looks up the definition first; an unknown
 * kind comes back as a failure, except in Words, which throws. Add and Change run CheckNewWord
 * before writing. Each write and its operation-log entry run under one transaction guard, which is
 * committed only after both succeed. A TDbError is caught and returned as a failure carrying its
 * text alone.
 */
#include "TPickLists.h"

#include "../datastore/Common.h"
#include "../datastore/TDialect.h"
#include "../datastore/TQuery.h"
#include "../shell/TTransactionGuard.h"
#include "../shell/Tdm.h"
#include "../datastore/TOpLog.h"

namespace TPickLists {

namespace {

// Find scans this array in order. The pointers it returns point into this static array and stay
// valid for the life of the program.
const TListDef Lists[] = {
    {Colours, QStringLiteral("ZlSpColor"), QStringLiteral("SpColor"), QStringLiteral("商品颜色管理"),
     QStringLiteral("新增商品颜色"), QStringLiteral("输入新的商品颜色"), QStringLiteral("商品颜色")},
    {Brands, QStringLiteral("ZlSpPinPai"), QStringLiteral("SpPinPai"), QStringLiteral("商品品牌管理"),
     QStringLiteral("新增商品品牌"), QStringLiteral("输入新的商品品牌"), QStringLiteral("商品品牌")},
    {Specs, QStringLiteral("ZlSpKg"), QStringLiteral("SpKg"), QStringLiteral("商品规格管理"),
     QStringLiteral("新增商品规格"), QStringLiteral("输入新的商品规格"), QStringLiteral("商品规格")},
};

// The tables have the word as their only column, so one row is named by the engine's own row
// identity: a change or a delete touches exactly one row, even where old data holds a word twice.
QString RowId(const TDialect &dialect) {
    return dialect.IsServer() ? QStringLiteral("ctid") : QStringLiteral("rowid");
}

// Gives "rowid IN (…)" around the first row whose word equals :sOld, because FirstRow limits the
// subquery to one row. With two "红" rows in ZlSpColor, only one of them is changed or deleted.
// Every caller must bind sOld.
QString OneRow(const TListDef &def, const TDialect &dialect) {
    const QString id = RowId(dialect);
    return QStringLiteral("%1 IN (%2)")
        .arg(id, dialect.FirstRow(
                     QStringLiteral("SELECT %1 FROM %2 WHERE %3=:sOld").arg(id, def.Table, def.Column)));
}

// Refusals of a new word: too long for the column, or already in the list (the lists compare
// words as the database does, without regard to case). exceptWord: the word being changed.
TResult CheckNewWord(Tdm &dm, const TListDef &def, const QString &word, const QString &exceptWord) {
    // The length is counted in code points: a character outside the Basic Multilingual Plane takes
    // two UTF-16 units but counts once against WordMaxLength.
    if (TResult r = CheckInputText(def.Noun, word, 0); !r)
        return r;
    if (word.toUcs4().size() > WordMaxLength)
        return TResult::Warn(QStringLiteral("%1不能超过%2个字符。").arg(def.Noun).arg(WordMaxLength));
    // A word can keep its own spelling with other letter case; only another row counts.
    if (!exceptWord.isEmpty() && word.compare(exceptWord.trimmed(), Qt::CaseInsensitive) == 0)
        return TResult::Success();
    // Runs only when the word differs from the one being changed (other than in case), so renaming
    // "red" to "Red" is not refused by its own row.
    if (dm.HaveValue(def.Table, def.Column, word))
        return TResult::Warn(QStringLiteral("系统已存在相同的%1，请重新录入。").arg(def.Noun));
    return TResult::Success();
}

TResult Unknown() {
    return TResult::Fail(QStringLiteral("未知的列表类别。"));
}

} // namespace

const TListDef *Find(int kind) {
    for (const TListDef &d : Lists)
        if (d.Kind == kind)
            return &d;
    return nullptr;
}

QString ListSql(const TListDef &def) {
    return QStringLiteral("SELECT %1 AS %2 FROM %3").arg(def.Column, WordTitle, def.Table);
}

// An unknown kind throws here instead of returning a result, since the caller expects a list.
QStringList Words(Tdm &dm, int kind) {
    const TListDef *def = Find(kind);
    if (!def)
        throw TDbError(Unknown().Message);
    TQuery q(dm.ADOCon(), ListSql(*def));
    q.Exec();
    QStringList words;
    while (q.Next())
        words << q.Value(0).toString();
    return words;
}

TResult CheckCurrent(int kind, bool hasRow) {
    const TListDef *def = Find(kind);
    if (!def)
        return Unknown();
    if (!hasRow)
        return TResult::Warn(QStringLiteral("当前没有%1记录。").arg(def->Noun));
    return TResult::Success();
}

TResult Add(Tdm &dm, int kind, const QString &typed) {
    const TListDef *def = Find(kind);
    if (!def)
        return Unknown();
    const QString word = typed.trimmed();
    if (word.isEmpty())
        return TResult::Success();
    try {
        // Add passes an empty exceptWord, so every existing row counts as a duplicate.
        if (TResult r = CheckNewWord(dm, *def, word, QString()); !r)
            return r;
        TTransactionGuard guard(dm);
        TQuery(dm.ADOCon(),
               QStringLiteral("INSERT INTO %1 (%2) VALUES (:sWord)").arg(def->Table, def->Column))
            .Bind("sWord", word)
            .Exec();
        // The log entry is written inside the same guard, so a failing log write leaves the guard
        // uncommitted along with the insert.
        dm.WriteLog(TOpLog::Add, def->Table, word, def->Noun + QStringLiteral("：新增 ") + word);
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(e.Text());
    }
    return TResult::Success();
}

TResult Change(Tdm &dm, int kind, const QString &currentWord, const QString &typed) {
    const TListDef *def = Find(kind);
    if (!def)
        return Unknown();
    const QString word = typed.trimmed();
    if (word.isEmpty())
        return TResult::Success();
    try {
        if (TResult r = CheckNewWord(dm, *def, word, currentWord); !r)
            return r;
        TTransactionGuard guard(dm);
        // The old word is bound exactly as given and is not trimmed, so it must match the stored
        // spelling. The log records both the old and the new word.
        TQuery(dm.ADOCon(), QStringLiteral("UPDATE %1 SET %2=:sWord WHERE %3")
                                .arg(def->Table, def->Column, OneRow(*def, dm.Dialect())))
            .Bind("sWord", word)
            .Bind("sOld", currentWord)
            .Exec();
        dm.WriteLog(TOpLog::Edit, def->Table, word, TOpLog::Change(def->Noun, currentWord, word));
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(e.Text());
    }
    return TResult::Success();
}

TResult Delete(Tdm &dm, int kind, const QString &currentWord) {
    const TListDef *def = Find(kind);
    if (!def)
        return Unknown();
    try {
        // No existence check runs before the delete; the form asks for confirmation beforehand.
        // The row is matched by the word as passed, while the log records it trimmed.
        TTransactionGuard guard(dm);
        TQuery(dm.ADOCon(),
               QStringLiteral("DELETE FROM %1 WHERE %2").arg(def->Table, OneRow(*def, dm.Dialect())))
            .Bind("sOld", currentWord)
            .Exec();
        dm.WriteLog(TOpLog::Delete, def->Table, currentWord.trimmed(), def->Noun + QStringLiteral("：删除 ") + currentWord.trimmed());
        guard.Commit();
    } catch (const TDbError &e) {
        return TResult::Fail(e.Text());
    }
    return TResult::Success();
}

} // namespace TPickLists
