#pragma once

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

    // The quoting rule for user and data texts: single quotes, inner quotes doubled.
    static QString Quote(const QString &text);
    // A "contains" pattern for LIKE, quoted.
    static QString LikeContains(const QString &text);

    // Whole days from first to last inclusive on a date/time column, whatever the time of day.
    QString DateRange(const QString &column, const QDate &first, const QDate &last) const;
    QString Bool(bool value) const;
    // A text constant fixed by the program.
    QString Text(const QString &constant) const;
    // A conditional value: (CASE WHEN cond THEN a ELSE b END).
    QString Iif(const QString &cond, const QString &thenExpr, const QString &elseExpr) const;
    // Appends the "first row only" clause to a SELECT.
    QString FirstRow(const QString &select) const;

    // DDL
    QString ColumnType(TColType type, int width) const;
    QString CounterColumn(const QString &name) const;

    // Values bound as parameters that the two drivers would otherwise store differently.
    QVariant DateTimeValue(const QDateTime &dt) const;
    static QDateTime ToDateTime(const QVariant &v);

private:
    TDBEngine FEngine;
};
