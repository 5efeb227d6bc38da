/*
 * Turns a statement with ":name" placeholders into one text with the values written in. The
 * constructor scans the text once, skipping quoted texts and names, comments and dollar-quoted
 * bodies, and records each placeholder's position, length and name. Bind and SetValues fill one
 * value slot per placeholder. Text then copies the text between placeholders and puts each value's
 * literal, formed by the driver's formatValue, in its place.
 */
#include "TInlineSql.h"

#include <QDate>
#include <QSqlDriver>
#include <QSqlField>

namespace {

bool IsNameChar(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

// Null as the driver binds it: an invalid variant, or a null text, date or byte array.
bool IsNull(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString().isNull();
    case QMetaType::QByteArray:
        return v.toByteArray().isNull();
    case QMetaType::QDate:
        return !v.toDate().isValid();
    default:
        return false;
    }
}

} // namespace

TInlineSql::TInlineSql(const QString &sql) : FSql(sql) {
    // Placeholders outside quoted text, quoted names and comments; "::" is a cast.
    const qsizetype n = sql.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            for (++i; i < n; ++i)
                if (sql[i] == c) {
                    // A doubled quote stays inside: in 'it''s' the second quote is stepped over
                    // and the scan goes on.
                    if (i + 1 < n && sql[i + 1] == c)
                        ++i; // a doubled quote stays inside
                    else
                        break;
                }
        } else if (c == QLatin1Char('-') && i + 1 < n && sql[i + 1] == QLatin1Char('-')) {
            // A "--" comment runs to the line break, and the loop's ++i then steps past it.
            while (i < n && sql[i] != QLatin1Char('\n'))
                ++i;
        } else if (c == QLatin1Char('/') && i + 1 < n && sql[i + 1] == QLatin1Char('*')) {
            const qsizetype end = sql.indexOf(QStringLiteral("*/"), i + 2);
            i = end < 0 ? n : end + 1;
        } else if (c == QLatin1Char('$') && (i == 0 || !IsNameChar(sql[i - 1]))) {
            // A dollar-quoted body: $tag$ ... $tag$
            qsizetype j = i + 1;
            // A tag holds name characters but no digit, as in $body$ or $$; for "$1" j stops at
            // once, no '$' follows, and nothing is skipped.
            while (j < n && IsNameChar(sql[j]) && !sql[j].isDigit())
                ++j;
            if (j < n && sql[j] == QLatin1Char('$')) {
                const QString tag = sql.mid(i, j - i + 1);
                const qsizetype end = sql.indexOf(tag, j + 1);
                // i lands on the last '$' of the closing tag, or at the end when there is none.
                i = end < 0 ? n : end + tag.size() - 1;
            }
        } else if (c == QLatin1Char(':') && i + 1 < n && IsNameChar(sql[i + 1]) &&
                   (i == 0 || sql[i - 1] != QLatin1Char(':'))) {
            qsizetype j = i + 1;
            while (j < n && IsNameChar(sql[j]))
                ++j;
            // For "a = :id" this records Pos 4, Length 3 and Name "id"; the scan goes on after the
            // name.
            FHolders.append({i, j - i, sql.mid(i + 1, j - i - 1)});
            i = j - 1;
        }
    }
    // Each slot starts as an invalid variant, so a placeholder never bound is written as NULL.
    FValues.resize(FHolders.size());
}

void TInlineSql::Bind(const QString &name, const QVariant &value) {
    const QString bare = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    // A name used twice, such as ":d" in two places, gets the value in both slots.
    for (qsizetype i = 0; i < FHolders.size(); ++i)
        if (FHolders[i].Name == bare)
            FValues[i] = value;
}

void TInlineSql::Bind(int index, const QVariant &value) {
    if (index >= 0 && index < FValues.size())
        FValues[index] = value;
}

void TInlineSql::SetValues(const QVariantList &values) {
    // values.value(i) gives an invalid variant past the list's end, so missing values become NULL;
    // extra values are dropped.
    for (qsizetype i = 0; i < FValues.size(); ++i)
        FValues[i] = values.value(i);
}

QString TInlineSql::Text(const QSqlDriver *driver) const {
    QString out;
    out.reserve(FSql.size() + 16 * FHolders.size());
    qsizetype from = 0;
    for (qsizetype i = 0; i < FHolders.size(); ++i) {
        out += QStringView(FSql).mid(from, FHolders[i].Pos - from);
        // For "a = :id", out gets "a = ", then the literal, then whatever follows the placeholder.
        out += Literal(FValues[i], driver);
        from = FHolders[i].Pos + FHolders[i].Length;
    }
    out += QStringView(FSql).mid(from);
    return out;
}

QString TInlineSql::Literal(const QVariant &value, const QSqlDriver *driver) {
    if (IsNull(value))
        return QStringLiteral("NULL");
    QSqlField f(QString(), value.metaType());
    // Dates go as ISO text, and every type other than date-times, times and byte arrays goes as
    // its text form, so the server takes the type from where the value stands; those three keep
    // their typed field and the driver's own form.
    switch (value.typeId()) {
    case QMetaType::QDateTime:
    case QMetaType::QTime:
    case QMetaType::QByteArray:
        f.setValue(value);
        break;
    case QMetaType::QDate:
        f = QSqlField(QString(), QMetaType::fromType<QString>());
        f.setValue(value.toDate().toString(Qt::ISODate));
        break;
    default:
        f = QSqlField(QString(), QMetaType::fromType<QString>());
        f.setValue(value.toString());
        break;
    }
    return driver->formatValue(f);
}
