#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class QSqlDriver;

// A server statement goes as one message with its values written in by the driver's own quoting
// (the quoting the driver's EXECUTE of a prepared statement writes them with), instead of as a
// PREPARE, an EXECUTE and a DEALLOCATE: one round trip rather than three. Values still come only
// through the placeholders; the text around them is the program's own.
class TInlineSql {
public:
    explicit TInlineSql(const QString &sql);

    // Sets the value of every placeholder of that name (":name" or "name"); a name the text does
    // not hold is ignored, as the driver ignores it.
    void Bind(const QString &name, const QVariant &value);
    // Sets the value of the index-th placeholder in the order of the text.
    void Bind(int index, const QVariant &value);
    const QVariantList &Values() const { return FValues; }
    void SetValues(const QVariantList &values);

    // The statement with the values written in. A placeholder without a value is NULL.
    QString Text(const QSqlDriver *driver) const;

    // A value as the server reads it: NULL, or a quoted literal whose type the server takes from
    // where it stands, as it does for a prepared statement's parameter (a number bound for a text
    // column compares as text). Times and bytes keep the driver's typed form.
    static QString Literal(const QVariant &value, const QSqlDriver *driver);

private:
    struct THolder {
        qsizetype Pos = 0;
        qsizetype Length = 0;
        QString Name; // without the colon
    };
    QString FSql;
    QList<THolder> FHolders;
    QVariantList FValues; // one for each placeholder
};
