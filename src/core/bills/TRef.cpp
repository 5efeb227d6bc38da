/*
 * Converts header references to and from the text a box shows: "key)name", and "id)bank)card" for
 * bank accounts. Parsing splits at the first one or two ")" and trims each part.
 */
#include "TRef.h"

QString TRef::Text() const {
    if (IsEmpty())
        return {};
    if (Key.trimmed().isEmpty())
        return Name.trimmed();
    // A key without a name still gives "key)", which FromText reads back as that key with a blank
    // name.
    return Key.trimmed() + QLatin1Char(')') + Name.trimmed();
}

TRef TRef::FromText(const QString &text) {
    const qsizetype at = text.indexOf(QLatin1Char(')'));
    if (at < 0)
        return {QString(), text.trimmed()};
    return {text.left(at).trimmed(), text.mid(at + 1).trimmed()};
}

QString TAccountRef::Text() const {
    if (IsEmpty())
        return {};
    return Key.trimmed() + QLatin1Char(')') + Name.trimmed() + QLatin1Char(')') + Card.trimmed();
}

TAccountRef TAccountRef::FromText(const QString &text) {
    TAccountRef a;
    const qsizetype first = text.indexOf(QLatin1Char(')'));
    if (first < 0) {
        a.Name = text.trimmed();
        return a;
    }
    a.Key = text.left(first).trimmed();
    const qsizetype second = text.indexOf(QLatin1Char(')'), first + 1);
    // With no second ")" the length -1 takes the rest, so "7)Bank" gives key "7", name "Bank" and
    // a blank card.
    a.Name = text.mid(first + 1, second < 0 ? -1 : second - first - 1).trimmed();
    if (second >= 0)
        a.Card = text.mid(second + 1).trimmed();
    return a;
}
