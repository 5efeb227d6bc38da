#pragma once

#include <QString>

// A reference the bill header holds: the key its column stores and the name shown with it
// (a partner's code and name, a warehouse's or department's id and name, an employee's name).
// A box shows it as "key)name"; the draft never holds that text.
struct TRef {
    QString Key;
    QString Name;

    // Nothing chosen: key and name blank.
    bool IsEmpty() const { return Key.trimmed().isEmpty() && Name.trimmed().isEmpty(); }
    // "key)name" as a box shows it; a name alone without a key; empty for none.
    QString Text() const;
    // What a box or a picker shows: the key before the first ")", the name after it; a text
    // without ")" is a name alone (a department typed by its name, an employee). Trimmed.
    static TRef FromText(const QString &text);

    bool operator==(const TRef &) const = default;
};

// A bank account: its key (iID), the bank's name and the card number, shown "id)bank)card".
struct TAccountRef : TRef {
    QString Card;

    bool IsEmpty() const { return TRef::IsEmpty() && Card.trimmed().isEmpty(); }
    QString Text() const;
    static TAccountRef FromText(const QString &text);

    bool operator==(const TAccountRef &) const = default;
};
