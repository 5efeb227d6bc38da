#pragma once

#include <QList>
#include <QPair>
#include <QSqlQuery>
#include <QString>
#include <QVariant>

// A piece of SQL with the values it needs, bound by name when it runs: conditions that a list
// builds from what the user typed travel as text with placeholders, never with the text quoted
// into them. Placeholder names are unique in the run, so pieces join without clashes.
class TSqlText {
public:
    TSqlText() = default;
    // Fixed text of the program, no values.
    TSqlText(const QString &sql) : FSql(sql) {} // NOLINT: implicit on purpose
    // A text with named placeholders (":name" or "name") and their values.
    TSqlText(const QString &sql, const QList<QPair<QString, QVariant>> &values) : FSql(sql) {
        for (const auto &[name, value] : values)
            FValues.append({name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name, value});
    }

    const QString &Sql() const { return FSql; }
    const QList<QPair<QString, QVariant>> &Values() const { return FValues; }
    bool isEmpty() const { return FSql.isEmpty(); }

    // Keeps the value and returns its placeholder (":wv12") to write into the text.
    QString Param(const QVariant &value);
    QString Param(const QString &value) { return Param(QVariant(value)); }

    TSqlText &operator+=(const TSqlText &other);
    TSqlText &operator+=(const QString &sql) {
        FSql += sql;
        return *this;
    }
    friend TSqlText operator+(TSqlText a, const TSqlText &b) { return a += b; }
    friend TSqlText operator+(TSqlText a, const QString &b) { return a += b; }
    friend TSqlText operator+(const QString &a, const TSqlText &b) { return TSqlText(a) += b; }

    // Binds the values on a prepared query.
    void BindTo(QSqlQuery &q) const;
    // The value as it goes to the engine: an empty text is a text, never NULL (the drivers bind a
    // null QString as NULL, and "DBPwd=:p" with NULL matches nothing). Only a variant without a
    // value (QVariant(QMetaType), as BindNull makes) binds NULL. Every binder goes through here.
    static QVariant Bound(const QVariant &value);

    // The refusal of a text value with a NUL character in it, or empty when every value can go
    // to the database: the server's protocol ends a text at NUL, so the statement would be cut.
    // The forms refuse such input naming the field; this is the last guard for every statement.
    static QString RefusedValue(const QList<QVariant> &values);
    static inline const QString NulRefused = QStringLiteral("文本中含有不能保存的控制字符（NUL），操作已取消。");

private:
    QString FSql;
    QList<QPair<QString, QVariant>> FValues;
};
