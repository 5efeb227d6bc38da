/*
 * Checks a password character by character against a fixed ASCII set; its length is not checked
 * here.
 */
#include "TPasswordRule.h"

#include <algorithm>

namespace TPasswordRule {

bool IsChar(QChar c) {
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') || u == u'!' ||
           u == u'.' || u == u'_' || u == u'~';
}

bool Accepts(const QString &password) { return std::all_of(password.begin(), password.end(), IsChar); }

} // namespace TPasswordRule
