#pragma once

#include "TServerTls.h"
#include "TSqlText.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QVariant>

enum class TDBEngine { SQLite, PostgreSQL };

// Column kinds of the schema; the dialect turns them into each engine's DDL types.
enum class TColType { Text, Integer, Counter, Money, Double, YesNo, DateTime };

// Everything that differs between the two engines, in one place. Statements are built
// through it so that the same code serves the file database and the server.
class TDialect {
public:
    explicit TDialect(TDBEngine engine = TDBEngine::SQLite) : FEngine(engine) {}
    static TDialect ForDBType(int dbType);

    TDBEngine Engine() const { return FEngine; }
    bool IsServer() const { return FEngine == TDBEngine::PostgreSQL; }
    QString DriverName() const;
    // Connection options of every server connection: a short time-out, and the settings the
    // program's statements rely on pinned whatever the server's defaults are (with
    // standard_conforming_strings off a backslash in a literal would be an escape), then the
    // encryption asked for (tls.Problem() must be empty).
    static QString ServerConnectOptions(const TServerTls &tls = {});
    // The memory each sort or hash of a session's statement may take before it goes to disk. A
    // year's report groups a million bill lines into some hundred thousand goods: with the
    // server's default of 4 MB the planner sorts them all by their texts (a year's gross profit
    // 5.7 s), with this it hashes them (2.3 s). A session takes it only while a statement needs
    // it; a hash may take twice as much in each parallel worker.
    static constexpr const char *ServerWorkMem = "64MB";

    // Single quotes, inner quotes doubled: only for texts the program itself fixes (dates,
    // constants). Anything the user typed or the data holds is bound (TSqlText, TQuery::Bind).
    static QString Quote(const QString &text);

    // LIKE that takes the user's text literally: '%', '_' and the escape character in it are
    // escaped, and the ESCAPE clause names the character on both engines (the server would
    // otherwise take a backslash as its own escape). The character is not a backslash, so the
    // statement reads the same whatever the server thinks of backslashes in literals.
    static constexpr QChar LikeEscapeChar = QLatin1Char('!');
    static QString LikeEscape(const QString &text);
    // "<lhs> LIKE :p ESCAPE '!'" with the pattern bound; the pattern is escaped already and may
    // hold wildcards of its own. lowered: lower(:p) for a lhs that is lower(...) itself.
    static TSqlText Like(const QString &lhs, const QString &pattern, bool lowered = false);
    // The text anywhere in lhs.
    static TSqlText Contains(const QString &lhs, const QString &text, bool lowered = false);
    // The text at the start of lhs.
    static TSqlText StartsWith(const QString &lhs, const QString &text);
    // "<lhs> = :p" with the value bound.
    static TSqlText Equals(const QString &lhs, const QVariant &value);

    // Whole days from first to last inclusive on a date/time column, whatever the time of day.
    QString DateRange(const QString &column, const QDate &first, const QDate &last) const;
    QString Bool(bool value) const;
    // A text constant fixed by the program.
    QString Text(const QString &constant) const;
    // A conditional value: (CASE WHEN cond THEN a ELSE b END).
    QString Iif(const QString &cond, const QString &thenExpr, const QString &elseExpr) const;
    // A bill code as a key that line tables are looked up by: the file compares codes without
    // regard to case itself; the server spells citext's own comparison (the lower case, compared
    // byte by byte) as an expression of plain text, which its index on that expression answers
    // at a fraction of a citext comparison's cost. The same expression in the index and in the
    // join, or the planner would not see the index.
    QString CodeKey(const QString &column) const;
    // An aggregate that joins a text expression's values of a group, a line break between them.
    QString JoinedLines(const QString &expr) const;
    // A date or time column's calendar month as text "yyyy-MM" (the file keeps dates as ISO text).
    QString MonthText(const QString &column) const;
    // Appends the "first row only" clause to a SELECT.
    QString FirstRow(const QString &select) const;
    TSqlText FirstRow(const TSqlText &select) const { return select + QStringLiteral(" LIMIT 1"); }

    // Whether the account set's search index serves containing searches of keys of one or two
    // characters (short) and of three or more (long); set by the data module when it opens the
    // account set. Without it a search is a plain LIKE over every row. starts: whether it keeps the
    // first key of every piece of text as well (TSearchStarts::Start).
    void SetSearchIndex(bool shortKeys, bool longKeys, bool starts = false) {
        FShortKeyIndex = shortKeys;
        FLongKeyIndex = longKeys;
        FSearchStarts = starts;
    }
    bool ShortKeyIndex() const { return FShortKeyIndex; }
    bool LongKeyIndex() const { return FLongKeyIndex; }
    bool SearchStarts() const { return FSearchStarts; }

    // DDL
    QString ColumnType(TColType type, int width) const;
    QString CounterColumn(const QString &name) const;

    // Values bound as parameters that the two drivers would otherwise store differently.
    QVariant DateTimeValue(const QDateTime &dt) const;
    static QDateTime ToDateTime(const QVariant &v);

private:
    TDBEngine FEngine;
    bool FShortKeyIndex = false;
    bool FLongKeyIndex = false;
    bool FSearchStarts = false;
};
