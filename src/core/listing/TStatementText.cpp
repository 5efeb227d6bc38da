/*
 * Finds words at the top level of SQL text, skipping quoted text, line and block comments and
 * bracketed parts, without parsing the statement. ScanCode walks the text and reports each code
 * character with its bracket depth. ScanTopLevel passes on only depth-zero characters that are not
 * brackets, and the word helpers build on it to locate WHERE or ORDER BY. UnionArms uses both
 * scans to split a "SELECT * FROM (… UNION ALL …) alias" head into arms, each carrying the
 * condition. PlainName stands apart as a pattern check on a column name.
 */
#include "TStatementText.h"

#include <QList>
#include <QPair>
#include <QRegularExpression>

namespace TStatementText {

namespace {

// A word character is a letter or digit of any script, or an underscore; this sets where words
// start and end in WordAt and TopLevelWords.
bool IsWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Positions of the statement's text outside quotes and comments: calls visit(position, depth)
// for each such character, depth counting the brackets open before it (a closing bracket is
// visited at the depth it closes to), until visit returns false.
template <typename F> void ScanCode(const QString &sql, F visit) {
    int depth = 0;
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        // In 'it''s' the doubled quote is stepped over and the loop stops on the closing quote,
        // which the outer increment then passes; an unclosed quote consumes the rest of the text.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or name; a doubled quote stays inside.
            for (++i; i < n; ++i) {
                if (sql[i] == c) {
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i;
                    else
                        break;
                }
            }
            continue;
        }
        // The scan stops on the newline and the loop's increment skips it, so the newline is never
        // visited.
        if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 1;
            continue;
        }
        // In "f(a)", '(' is visited at depth 0, 'a' at 1 and ')' back at 0, so a bracket pair
        // shares its outer depth.
        if (c == QLatin1Char('(')) {
            if (!visit(i, depth++))
                return;
            continue;
        }
        if (c == QLatin1Char(')')) {
            // An unmatched ')' drives depth below zero, and every later character then counts as
            // nested.
            if (!visit(i, --depth))
                return;
            continue;
        }
        if (!visit(i, depth))
            return;
    }
}

// The same at the top level only: outside quotes, comments and brackets.
template <typename F> void ScanTopLevel(const QString &sql, F visit) {
    ScanCode(sql, [&](qsizetype i, int depth) {
        // Nested characters and brackets answer true, so the scan goes on without handing them to
        // visit; only visit's own false stops it.
        return depth != 0 || sql[i] == QLatin1Char('(') || sql[i] == QLatin1Char(')') || visit(i);
    });
}

// The match ignores case and must be a whole word: "NOWHERE" or "WHEREVER" do not count as WHERE.
bool WordAt(const QString &sql, qsizetype at, QLatin1StringView word) {
    if (at > 0 && IsWordChar(sql[at - 1]))
        return false;
    if (QStringView(sql).mid(at, word.size()).compare(word, Qt::CaseInsensitive) != 0)
        return false;
    const qsizetype after = at + word.size();
    return after >= sql.size() || !IsWordChar(sql[after]);
}

// Each of the words at the statement's top level, with where it starts.
QList<QPair<qsizetype, QString>> TopLevelWords(const QString &sql) {
    QList<QPair<qsizetype, QString>> words;
    ScanTopLevel(sql, [&](qsizetype i) {
        // A word is recorded only at its first character and read on to its end; the upper-casing
        // lets callers compare against upper-case keywords.
        if (IsWordChar(sql[i]) && (i == 0 || !IsWordChar(sql[i - 1]))) {
            qsizetype end = i;
            while (end < sql.size() && IsWordChar(sql[end]))
                ++end;
            words.append({i, sql.mid(i, end - i).toUpper()});
        }
        return true;
    });
    return words;
}

} // namespace

// The scan stops at the first match, so the earliest top-level position is returned.
qsizetype TopLevelWord(const QString &sql, QLatin1StringView word) {
    qsizetype found = -1;
    ScanTopLevel(sql, [&](qsizetype i) {
        if (WordAt(sql, i, word)) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

QString CutBeforeWhere(const QString &sql) {
    // "SELECT a FROM t WHERE x=1" gives "SELECT a FROM t "; a WHERE inside brackets or quotes is
    // not found.
    const qsizetype at = TopLevelWord(sql, QLatin1StringView("WHERE"));
    return at < 0 ? sql : sql.left(at);
}

bool HasTopLevelOrderBy(const QString &sql) {
    bool found = false;
    ScanTopLevel(sql, [&](qsizetype i) {
        if (!WordAt(sql, i, QLatin1StringView("ORDER")))
            return true;
        // 5 is the length of ORDER; any whitespace, newlines included, may separate it from BY,
        // and an ORDER without BY lets the scan go on.
        qsizetype j = i + 5;
        while (j < sql.size() && sql[j].isSpace())
            ++j;
        found = WordAt(sql, j, QLatin1StringView("BY"));
        return !found;
    });
    return found;
}

QStringList UnionArms(const QString &head, const QString &where) {
    static const QRegularExpression opening(QStringLiteral("^\\s*SELECT\\s+\\*\\s+FROM\\s*\\("),
                                            QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = opening.match(head);
    if (!m.hasMatch())
        return {};
    // The pattern ends on the opening bracket, so capturedEnd() - 1 is its position.
    const qsizetype open = m.capturedEnd() - 1;
    qsizetype close = -1;
    // Nothing before the opening bracket is bracketed, so the first ')' after it at depth 0 is its
    // match.
    ScanCode(head, [&](qsizetype i, int depth) {
        if (i > open && depth == 0 && head[i] == QLatin1Char(')'))
            close = i;
        return close < 0;
    });
    if (close < 0)
        return {};
    // After the bracket an alias at most; the condition a WHERE and nothing else.
    static const QRegularExpression aliasOnly(QStringLiteral("^\\s*(?:AS\\s+)?([A-Za-z_][A-Za-z0-9_]*)?\\s*$"),
                                              QRegularExpression::CaseInsensitiveOption);
    // After the closing bracket only an optional AS and one name may follow; a join or any other
    // text returns empty.
    const QRegularExpressionMatch a = aliasOnly.match(head.mid(close + 1));
    if (!a.hasMatch())
        return {};
    // Without an alias the arms are given wms_arm, so each rebuilt bracket still has a name.
    const QString alias = a.captured(1).isEmpty() ? QStringLiteral("wms_arm") : a.captured(1);
    const QList<QPair<qsizetype, QString>> whereWords = TopLevelWords(where);
    // The condition's first top-level word must be WHERE, and no later word may be WHERE or a
    // listed clause word; an empty condition has no words and passes, while "WHERE a=1 ORDER BY a"
    // fails at ORDER.
    for (qsizetype i = 0; i < whereWords.size(); ++i) {
        const QString &w = whereWords[i].second;
        if ((i == 0) != (w == QLatin1String("WHERE")) ||
            QStringList{QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("ORDER"),
                        QStringLiteral("LIMIT"), QStringLiteral("OFFSET"), QStringLiteral("WINDOW"),
                        QStringLiteral("UNION"), QStringLiteral("INTERSECT"), QStringLiteral("EXCEPT")}
                .contains(w))
            return {};
    }
    // The arms: the bracket's text cut at each top-level UNION ALL; any other joining of
    // selects, or an order or limit of the whole union, leaves the statement as it is.
    const QString inner = head.mid(open + 1, close - open - 1);
    const QList<QPair<qsizetype, QString>> words = TopLevelWords(inner);
    QStringList arms;
    qsizetype from = 0;
    for (qsizetype i = 0; i < words.size(); ++i) {
        const QString &w = words[i].second;
        if (w == QLatin1String("INTERSECT") || w == QLatin1String("EXCEPT") || w == QLatin1String("ORDER") ||
            w == QLatin1String("LIMIT") || w == QLatin1String("OFFSET"))
            return {};
        if (w != QLatin1String("UNION"))
            continue;
        // A plain UNION returns empty; after UNION ALL the next arm starts 3 characters past the
        // start of ALL.
        if (i + 1 >= words.size() || words[i + 1].second != QLatin1String("ALL"))
            return {};
        arms << inner.mid(from, words[i].first - from).trimmed();
        from = words[i + 1].first + 3;
    }
    arms << inner.mid(from).trimmed();
    // Fewer than two arms means the bracket held no UNION ALL.
    if (arms.size() < 2)
        return {};
    // Inner "A UNION ALL B" with alias t and "WHERE x=1" gives "SELECT * FROM (A) t WHERE x=1" and
    // "SELECT * FROM (B) t WHERE x=1".
    for (QString &arm : arms)
        arm = QStringLiteral("SELECT * FROM (") + arm + QStringLiteral(") ") + alias +
              (where.isEmpty() ? QString() : QLatin1Char(' ') + where);
    return arms;
}

bool PlainName(const QString &name) {
    // The name may hold ASCII letters, digits, underscores and CJK unified ideographs, and may not
    // begin with a digit; spaces and other scripts fail.
    static const QRegularExpression word(QStringLiteral("^[A-Za-z_\\x{4e00}-\\x{9fff}][A-Za-z0-9_\\x{4e00}-\\x{9fff}]*$"));
    return word.match(name).hasMatch();
}

} // namespace TStatementText
