#pragma once

#include "TDbError.h"
#include "TDecimal.h"
#include "TInlineSql.h"
#include "TSqlText.h"

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A short-lived statement on the shared connection: values bound by name (or by position), failures
// thrown as TDbError. The file engine prepares it; the server gets it as one message with its
// values written in (TInlineSql), one round trip. When the server connection is found lost outside a unit of work,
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
    // The index-th placeholder in the order of the text (long imports bind by position).
    TQuery &Bind(int index, const QVariant &value);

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
    // A server statement that takes no parameters (role and privilege statements): the server's
    // format() puts the name (%I) and the value (%L) into it, quoted by the server itself.
    static void ExecFormatted(const QSqlDatabase &db, const QString &format, const QString &name,
                              const QString &value = QString());

private:
    // Prepares the text on a new query, again after a reopened connection.
    void Prepare();
    bool Run();

    QSqlDatabase FDb;
    QSqlQuery FQuery;
    QString FSql;
    bool FServer = false;
    TInlineSql FInline;
};
