#pragma once

#include "TDecimal.h"
#include "TSqlText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <stdexcept>

class QSqlError;

// A database error carried to the form that reports it ("错误：" + text and the like). Code is
// the engine's own code where it gave one (SQLSTATE on the server).
class TDbError : public std::runtime_error {
public:
    explicit TDbError(const QString &text, const QString &code = QString())
        : std::runtime_error(text.toStdString()), FText(text), FCode(code) {}
    // The engine's error in the user's words, its own text as the detail line.
    static TDbError From(const QSqlError &error);
    const QString &Text() const { return FText; }
    const QString &Code() const { return FCode; }
    // A deadlock or serialization failure: the same work may succeed when run again.
    bool Retryable() const;

private:
    QString FText;
    QString FCode;
};

// A short-lived statement on the shared connection: prepared once, values bound by name,
// failures thrown as TDbError. When the server connection is found lost outside a unit of work,
// it is reopened and the statement prepared and run once more with the same values.
class TQuery {
public:
    TQuery(const QSqlDatabase &db, const QString &sql);
    // A statement with its values bound already.
    TQuery(const QSqlDatabase &db, const TSqlText &sql);

    TQuery &Bind(const QString &name, const QVariant &value);
    TQuery &Bind(const QString &name, const QString &value) { return Bind(name, QVariant(value)); }
    TQuery &Bind(const QString &name, const char *value) { return Bind(name, QVariant(QString::fromUtf8(value))); }
    TQuery &Bind(const QString &name, int value) { return Bind(name, QVariant(value)); }
    TQuery &Bind(const QString &name, bool value) { return Bind(name, QVariant(value)); }
    TQuery &Bind(const QString &name, const TDecimal &value) { return Bind(name, QVariant(value.ToSqlText())); }
    TQuery &BindNull(const QString &name);

    TQuery &Exec();
    bool Next() { return FQuery.next(); }
    QVariant Value(const QString &column) const;
    QVariant Value(int index) const { return FQuery.value(index); }
    QString Text(const QString &column) const { return Value(column).toString(); }
    TDecimal Dec(const QString &column) const { return TDecimal::FromVariant(Value(column)); }
    int NumRowsAffected() const { return FQuery.numRowsAffected(); }
    QSqlQuery &Raw() { return FQuery; }

    // One statement without values, for DDL and fixed text.
    static void ExecText(const QSqlDatabase &db, const QString &sql);

private:
    // Prepares the text on a new query, again after a reopened connection.
    void Prepare();

    QSqlDatabase FDb;
    QSqlQuery FQuery;
    QString FSql;
};
