#pragma once

#include <QLatin1StringView>
#include <QString>
#include <QStringList>

// What a list reads of a statement's text: its words at the top level (outside quotes, comments
// and brackets), so that a condition or an order is put in place without parsing the SQL.
namespace TStatementText {

// Where the word (any case, a word of its own) first stands at the statement's top level; -1
// when it does not.
qsizetype TopLevelWord(const QString &sql, QLatin1StringView word);
// The statement cut before its first WHERE at the top level; the whole statement without one.
QString CutBeforeWhere(const QString &sql);
// Whether the statement has an ORDER BY of its own at its top level.
bool HasTopLevelOrderBy(const QString &sql);
// The arms, each with the condition, that a statement "SELECT * FROM (A UNION ALL B ...)
// alias" (head, cut before its WHERE) with a condition that is a WHERE alone is read as:
// "SELECT * FROM (A) alias WHERE ...", and so on. Empty for any other statement (a union
// without ALL, one with its own order or limit, other selects joined, a grouped condition).
QStringList UnionArms(const QString &head, const QString &where);
// A column name that may stand unquoted in a statement on both engines.
bool PlainName(const QString &name);

} // namespace TStatementText
