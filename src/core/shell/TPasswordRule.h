#pragma once

#include <QChar>
#include <QString>

// What an operator's password may be made of, for the operator dialog, the password change and
// the recovery alike: ASCII letters, digits and ! . _ ~, at most MaxLength.
namespace TPasswordRule {

inline constexpr int MaxLength = 20;
// The same as a pattern of a whole text, for the edits' validators (pasted text obeys it too).
inline const QString Pattern = QStringLiteral("[A-Za-z0-9!._~]*");

bool IsChar(QChar c);
// Every character of the password is one IsChar accepts (the length is checked apart).
bool Accepts(const QString &password);

} // namespace TPasswordRule
