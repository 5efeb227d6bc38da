#pragma once

#include <QString>
#include <QVariant>
#include <compare>
#include <cstdint>
#include <optional>

// Exact decimal for money and quantities: a 64-bit count of ten-thousandths.
// Every operation that produces more than four decimals rounds half to even.
class TDecimal {
public:
    static constexpr int64_t Scale = 10000;

    constexpr TDecimal() = default;
    static constexpr TDecimal FromRaw(int64_t raw) {
        TDecimal d;
        d.FRaw = raw;
        return d;
    }
    static constexpr TDecimal FromInt(int64_t v) { return FromRaw(v * Scale); }

    // Parses "12", "-0.5", "1,234.5678", "  3.14159 " (rounded to four decimals).
    // Returns nothing for text that is not a plain decimal number.
    static std::optional<TDecimal> Parse(const QString &text);
    // Text or number from the database; empty/NULL counts as zero; doubles are rounded to four decimals.
    static TDecimal FromVariant(const QVariant &v);
    static TDecimal FromDouble(double v);

    int64_t Raw() const { return FRaw; }
    bool IsZero() const { return FRaw == 0; }
    bool IsNegative() const { return FRaw < 0; }
    double ToDouble() const { return double(FRaw) / Scale; }
    TDecimal Abs() const { return FromRaw(FRaw < 0 ? -FRaw : FRaw); }

    // Canonical text with exactly four decimals, no grouping: what is bound into SQL.
    QString ToSqlText() const;
    // Text with the given number of decimals (0..8, extra places are zeros), rounded half to even.
    QString ToString(int decimals = 2) const;
    // "12.5", "3", "-0.125": every stored decimal, no zeros after the last digit, no grouping.
    QString ToPlainText() const;
    // Display with a pattern "0." + N zeros, as the number formats of the settings use.
    QString Format(const QString &pattern) const;
    static int DecimalsOfPattern(const QString &pattern);
    // A number pattern of the settings: '0' and '#' digits, ',' for thousands and at most one
    // '.', at least one digit ("0.00", "#,##0.00", "0."), at most 8 decimals and 32 characters.
    static bool IsNumberPattern(const QString &pattern);

    // Rounded to the given number of decimals (0..4), half to even.
    TDecimal Round(int decimals) const;

    TDecimal operator-() const { return FromRaw(-FRaw); }
    TDecimal operator+(TDecimal o) const { return FromRaw(FRaw + o.FRaw); }
    TDecimal operator-(TDecimal o) const { return FromRaw(FRaw - o.FRaw); }
    TDecimal operator*(TDecimal o) const;
    // Division; a zero divisor yields zero (callers decide what a zero divisor means).
    TDecimal operator/(TDecimal o) const;
    TDecimal &operator+=(TDecimal o) {
        FRaw += o.FRaw;
        return *this;
    }
    TDecimal &operator-=(TDecimal o) {
        FRaw -= o.FRaw;
        return *this;
    }
    auto operator<=>(const TDecimal &) const = default;

private:
    int64_t FRaw = 0;
};

QDebug operator<<(QDebug dbg, const TDecimal &d);
