/*
 * Implements a fixed-point decimal held as a 64-bit count of 1/Scale units. Text, doubles and
 * variants are parsed into that count, multiplication and division use 128-bit intermediates, and
 * every rounding goes half to even through DivRoundHalfEven. Output shows at most four real
 * decimals and pads with zeros up to the eight a pattern may ask for.
 */
#include "TDecimal.h"

#include <QDebug>
#include <cmath>

namespace {

// Divides a 128-bit numerator by a positive divisor, rounding half to even.
int64_t DivRoundHalfEven(__int128 num, __int128 den) {
    if (den < 0) {
        num = -num;
        den = -den;
    }
    bool neg = num < 0;
    __int128 a = neg ? -num : num;
    __int128 q = a / den;
    __int128 r = a % den;
    __int128 twice = r * 2;
    // Half to even: 25/10 gives q 2 and r 5, twice is 10, equal to den, and q is even, so 2 stays;
    // 35/10 gives an odd 3, so it becomes 4.
    if (twice > den || (twice == den && (q % 2) == 1))
        ++q;
    return int64_t(neg ? -q : q);
}

int64_t Pow10(int n) {
    int64_t p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

} // namespace

// Commas are dropped wherever they stand, so '1,234.5' parses as 1234.5. A sign, digits, a dot and
// digits must then fill the whole text with at least one digit in all: '.5' and '5.' pass, '.'
// fails.
std::optional<TDecimal> TDecimal::Parse(const QString &text) {
    QString s = text.trimmed();
    s.remove(QLatin1Char(','));
    if (s.isEmpty())
        return std::nullopt;
    bool neg = false;
    int i = 0;
    if (s[0] == QLatin1Char('-') || s[0] == QLatin1Char('+')) {
        neg = s[0] == QLatin1Char('-');
        i = 1;
    }
    __int128 intPart = 0;
    int intDigits = 0;
    for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
        intPart = intPart * 10 + (s[i].unicode() - '0');
        // Stops before the integer part could overflow the 64-bit raw value once multiplied by
        // Scale.
        if (intPart > __int128(INT64_MAX / Scale))
            return std::nullopt;
        ++intDigits;
    }
    __int128 frac = 0;
    int fracDigits = 0;
    if (i < s.size() && s[i] == QLatin1Char('.')) {
        ++i;
        for (; i < s.size() && s[i].isDigit() && s[i].unicode() < 128; ++i) {
            // Only the first 18 fractional digits count; later ones are consumed and ignored, not
            // rounded.
            if (fracDigits < 18) {
                frac = frac * 10 + (s[i].unicode() - '0');
                ++fracDigits;
            }
        }
    }
    if (i != s.size() || (intDigits == 0 && fracDigits == 0))
        return std::nullopt;
    __int128 den = 1;
    for (int k = 0; k < fracDigits; ++k)
        den *= 10;
    // value = intPart + frac/den; raw = value * Scale
    __int128 num = intPart * den * Scale + frac * Scale;
    int64_t raw = DivRoundHalfEven(num, den);
    return FromRaw(neg ? -raw : raw);
}

TDecimal TDecimal::FromDouble(double v) {
    if (!std::isfinite(v))
        return {};
    // Through the shortest text form so that 0.1 stays 0.1 and not 0.1000000000000000055...
    auto parsed = Parse(QString::number(v, 'f', 10));
    return parsed.value_or(TDecimal());
}

TDecimal TDecimal::FromVariant(const QVariant &v) {
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return FromInt(v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return FromDouble(v.toDouble());
    default:
        break;
    }
    auto parsed = Parse(v.toString());
    return parsed.value_or(TDecimal());
}

TDecimal TDecimal::Round(int decimals) const {
    // Four or more decimals leave the value as it is. With 2, unit is 100, and raw 12350 becomes
    // 123.5 units, rounded to 124, giving 12400.
    if (decimals >= 4)
        return *this;
    if (decimals < 0)
        decimals = 0;
    int64_t unit = Pow10(4 - decimals);
    return FromRaw(DivRoundHalfEven(FRaw, unit) * unit);
}

TDecimal TDecimal::operator*(TDecimal o) const {
    return FromRaw(DivRoundHalfEven(__int128(FRaw) * o.FRaw, Scale));
}

TDecimal TDecimal::operator/(TDecimal o) const {
    // Division by zero gives a default TDecimal instead of failing.
    if (o.FRaw == 0)
        return {};
    return FromRaw(DivRoundHalfEven(__int128(FRaw) * Scale, o.FRaw));
}

QString TDecimal::ToPlainText() const {
    QString s = ToString(4);
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s == QLatin1String("-0") ? QStringLiteral("0") : s;
}

QString TDecimal::ToString(int decimals) const {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 8)
        decimals = 8;
    int shown = decimals > 4 ? 4 : decimals;
    int64_t raw = Round(shown).FRaw;
    bool neg = raw < 0;
    // Negates as -(raw+1)+1, so even INT64_MIN becomes its magnitude without signed overflow.
    uint64_t a = neg ? uint64_t(-(raw + 1)) + 1 : uint64_t(raw);
    uint64_t ip = a / Scale;
    uint64_t fp = a % Scale;
    QString s = QString::number(ip);
    if (decimals > 0) {
        // The fraction is padded to four digits, cut to the shown ones, then padded with zeros up
        // to decimals, so ToString(6) always ends in two zeros.
        QString f = QString::number(fp).rightJustified(4, QLatin1Char('0')).left(shown);
        f = f.leftJustified(decimals, QLatin1Char('0'));
        s += QLatin1Char('.') + f;
    }
    if (neg && raw != 0)
        s.prepend(QLatin1Char('-'));
    return s;
}

QString TDecimal::ToSqlText() const { return ToString(4); }

// Counts the 0 and # characters after the first dot, so '#,##0.00' gives 2.
int TDecimal::DecimalsOfPattern(const QString &pattern) {
    int dot = pattern.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int n = 0;
    for (int i = dot + 1; i < pattern.size(); ++i) {
        if (pattern[i] == QLatin1Char('0') || pattern[i] == QLatin1Char('#'))
            ++n;
    }
    return n;
}

// Accepts only 0, #, dot and comma, with at least one digit, one dot at most, 32 characters at
// most and eight decimals at most; '0.000' passes, '0.0a' does not.
bool TDecimal::IsNumberPattern(const QString &pattern) {
    int dots = 0;
    int digits = 0;
    if (pattern.size() > 32)
        return false;
    for (const QChar ch : pattern) {
        if (ch == QLatin1Char('0') || ch == QLatin1Char('#'))
            ++digits;
        else if (ch == QLatin1Char('.'))
            ++dots;
        else if (ch != QLatin1Char(','))
            return false;
    }
    return digits > 0 && dots <= 1 && pattern.size() <= 32 && DecimalsOfPattern(pattern) <= 8;
}

QString TDecimal::Format(const QString &pattern) const { return ToString(DecimalsOfPattern(pattern)); }

QDebug operator<<(QDebug dbg, const TDecimal &d) {
    QDebugStateSaver saver(dbg);
    dbg.nospace() << "TDecimal(" << d.ToSqlText() << ")";
    return dbg;
}
