#include "Common.h"

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

#include <stdexcept>

#ifndef WMS_VERSION
#error "WMS_VERSION must be defined by the build"
#endif

#define WMS_VERSION_MARKER_PREFIX "WMS-FILE-VERSION:"

// The version stamp that GetFileVersionText() finds in the executable. "used" keeps it in the
// object file even where the optimiser sees no reader.
extern "C" __attribute__((used)) const char WmsFileVersionMarker[] = WMS_VERSION_MARKER_PREFIX WMS_VERSION;

namespace {

// Only the length of the prefix is taken from the literal: the prefix itself is read out of the
// marker, so that no second, bare copy of it lands in the binary ahead of the real one.
constexpr qsizetype MarkerPrefixLength = sizeof(WMS_VERSION_MARKER_PREFIX) - 1;
// A version longer than this is not ours; the marker text is then some unrelated data.
constexpr qsizetype MaxVersionLength = 32;

QByteArrayView MarkerPrefix() {
    return QByteArrayView(WmsFileVersionMarker, MarkerPrefixLength);
}

bool IsVersionByte(char c) {
    return (c >= '0' && c <= '9') || c == '.';
}

QString MajorMinor(const QString &version) {
    if (version.isEmpty())
        return {};
    const QStringList parts = version.split(QLatin1Char('.'));
    // Numbers, as the version resource holds them: "06.01" is 6.1, a missing minor is 0.
    const uint major = parts.value(0).toUInt();
    const uint minor = parts.value(1).toUInt();
    return QString::number(major) + QLatin1Char('.') + QString::number(minor);
}

const QString &DigitWord(int digit) {
    static const QString words[] = {
        QStringLiteral("零"), QStringLiteral("壹"), QStringLiteral("贰"), QStringLiteral("叁"),
        QStringLiteral("肆"), QStringLiteral("伍"), QStringLiteral("陆"), QStringLiteral("柒"),
        QStringLiteral("捌"), QStringLiteral("玖"),
    };
    return words[digit];
}

// Unit of the k-th digit from the right of the amount in fen (k = 0 is the fen digit).
// Above the yuan the units run in groups of four, 拾 佰 仟 inside a group and the group's own word
// on its lowest digit: 元 (10^0), 万 (10^4), 亿 (10^8), then 万 again (10^12), 亿 (10^16), …
// Read from the left, "壹仟贰佰叁拾肆万伍仟陆佰柒拾捌亿" is 1234万 and 5678, times 亿, which is how
// amounts of 万亿 are said and written; the largest TDecimal (about 9.2 × 10^14 yuan) ends at
// 佰 of the 万亿 group.
QString UnitWord(int k) {
    if (k == 0)
        return QStringLiteral("分");
    if (k == 1)
        return QStringLiteral("角");
    const int i = k - 2; // power of ten of the yuan digit
    switch (i % 4) {
    case 1:
        return QStringLiteral("拾");
    case 2:
        return QStringLiteral("佰");
    case 3:
        return QStringLiteral("仟");
    default:
        break;
    }
    if (i == 0)
        return QStringLiteral("元");
    return (i / 4) % 2 == 1 ? QStringLiteral("万") : QStringLiteral("亿");
}

// "1234567.5" -> "1,234,567.5"; a leading "-" stays in front of the digits.
QString GroupThousands(const QString &plain) {
    const qsizetype start = plain.startsWith(QLatin1Char('-')) ? 1 : 0;
    qsizetype end = plain.indexOf(QLatin1Char('.'));
    if (end < 0)
        end = plain.size();
    QString out = plain;
    for (qsizetype pos = end - 3; pos > start; pos -= 3)
        out.insert(pos, QLatin1Char(','));
    return out;
}

} // namespace

// ---- Key-and-name texts ----

int GetPairID(const QString &text) {
    const qsizetype close = text.indexOf(QLatin1Char(')'));
    if (close < 0)
        return -1;
    const QString key = text.left(close).trimmed();
    // Only ASCII digits with an optional sign; toInt() alone would also take "+ 1" style oddities.
    static const QRegularExpression wholeNumber(QStringLiteral("^[+-]?[0-9]+$"));
    bool ok = false;
    const int id = wholeNumber.match(key).hasMatch() ? key.toInt(&ok) : 0;
    if (!ok)
        throw std::invalid_argument(QStringLiteral("“%1”不是有效的编号").arg(key).toStdString());
    return id;
}

QString GetPairMiddle(const QString &text) {
    const qsizetype first = text.indexOf(QLatin1Char(')'));
    if (first < 0)
        return {};
    const qsizetype second = text.indexOf(QLatin1Char(')'), first + 1);
    if (second < 0)
        return {};
    return text.mid(first + 1, second - first - 1);
}

QString GetPairLast(const QString &text) {
    const qsizetype first = text.indexOf(QLatin1Char(')'));
    if (first < 0)
        return {};
    const qsizetype second = text.indexOf(QLatin1Char(')'), first + 1);
    if (second < 0)
        return {};
    return text.mid(second + 1);
}

QString TextBefore(const QString &text, const QString &delimiter) {
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    return at < 0 ? QString() : text.left(at);
}

QString TextAfter(const QString &text, const QString &delimiter) {
    const qsizetype at = delimiter.isEmpty() ? -1 : text.indexOf(delimiter);
    return at < 0 ? QString() : text.mid(at + delimiter.size());
}

// ---- Dates ----

QDate ParseDate(const QString &text) {
    // QDate::fromString() takes one-digit months and days for "MM" and "dd"; the program's
    // dates are always written in full, so the shape is checked first.
    static const QRegularExpression shape(QStringLiteral("^([0-9]{4})-([0-9]{2})-([0-9]{2})$"));
    const QRegularExpressionMatch m = shape.match(text.trimmed());
    if (!m.hasMatch())
        return {};
    return QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
}

bool IsDateText(const QString &text) {
    return ParseDate(text).isValid();
}

QDate MonthLastDay(const QDate &date) {
    if (!date.isValid())
        return {};
    return QDate(date.year(), date.month(), date.daysInMonth());
}

QString FormatDate(const QDate &date) {
    return date.isValid() ? date.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

QString FormatDateTime(const QDateTime &dateTime) {
    return dateTime.isValid() ? dateTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) : QString();
}

// ---- SQL and lists ----

QString SqlBeforeWhere(const QString &sql) {
    const QString upper = sql.toUpper();
    const qsizetype at = upper.indexOf(QLatin1String("WHERE"));
    return at < 0 ? sql : upper.left(at);
}

QStringList SplitToList(const QString &text, const QString &delimiter) {
    QStringList list;
    if (delimiter.isEmpty()) {
        list << text;
        return list;
    }
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(delimiter); at >= 0; at = text.indexOf(delimiter, from)) {
        if (at > from)
            list << text.mid(from, at - from).toUpper();
        from = at + delimiter.size();
    }
    list << text.mid(from);
    return list;
}

// ---- Amounts ----

QString SmallToBig(const TDecimal &amount) {
    // Rounding first keeps the absolute value in range even for the most negative TDecimal, and
    // decides the sign on what is written: -0.004 is 零元零角零分, not 负零元….
    const TDecimal rounded = amount.Round(2);
    quint64 fen = quint64(rounded.Abs().Raw() / (TDecimal::Scale / 100));
    QString big;
    int k = 0;
    // At least 元, 角 and 分 are always written, as "0.00" formats zero.
    do {
        big.prepend(QString(DigitWord(int(fen % 10)) + UnitWord(k)));
        fen /= 10;
        ++k;
    } while (fen > 0 || k < 3);
    if (rounded.IsNegative())
        big.prepend(QStringLiteral("负"));
    return big;
}

QString FormatMoneyText(const TDecimal &amount, const QString &pattern, bool thousands) {
    const QString plain = amount.ToString(TDecimal::DecimalsOfPattern(pattern));
    return thousands || pattern.contains(QLatin1Char(',')) ? GroupThousands(plain) : plain;
}

QString CurrencyText(const TDecimal &amount) {
    return QStringLiteral("￥") + GroupThousands(amount.ToString(2));
}

// ---- Version ----

QString GetFileVersionText(const QString &fileName) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArrayView prefix = MarkerPrefix();
    // buffer holds the unsearched tail of what was read: a marker cut by a chunk boundary, or one
    // whose version runs past the end of what has been read so far, is completed by the next chunk.
    QByteArray buffer;
    bool atEnd = false;
    while (!atEnd) {
        const QByteArray chunk = file.read(FileVersionChunkSize);
        atEnd = chunk.isEmpty();
        buffer += chunk;

        qsizetype from = 0;
        qsizetype keepFrom = -1;
        for (qsizetype at = buffer.indexOf(prefix, from); at >= 0; at = buffer.indexOf(prefix, from)) {
            const qsizetype start = at + prefix.size();
            qsizetype end = start;
            while (end < buffer.size() && end - start <= MaxVersionLength && IsVersionByte(buffer.at(end)))
                ++end;
            const qsizetype length = end - start;
            if (end == buffer.size() && !atEnd && length <= MaxVersionLength) {
                keepFrom = at; // the version may go on in the next chunk
                break;
            }
            const bool terminated = end == buffer.size() || buffer.at(end) == '\0';
            if (terminated && length > 0 && length <= MaxVersionLength && buffer.at(start) != '.')
                return QString::fromLatin1(buffer.constData() + start, length);
            from = at + 1;
        }
        if (keepFrom < 0) // a prefix may start in the last bytes and end in the next chunk
            keepFrom = qMax(from, buffer.size() - prefix.size() + 1);
        buffer.remove(0, qMax<qsizetype>(keepFrom, 0));
    }
    return {};
}

QString GetShortVersion(const QString &fileName) {
    return MajorMinor(GetFileVersionText(fileName));
}

QString ProgramFileVersion() {
    return QString::fromLatin1(WmsFileVersionMarker + MarkerPrefixLength);
}

QString ProgramShortVersion() {
    return MajorMinor(ProgramFileVersion());
}

int TextLength(const QString &text) {
    int n = 0;
    for (qsizetype i = 0; i < text.size(); ++i, ++n)
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
    return n;
}

TResult CheckInputText(const QString &caption, const QString &text, int maxLength) {
    QString name = caption.trimmed();
    while (name.endsWith(QStringLiteral("：")) || name.endsWith(QLatin1Char(':')))
        name.chop(1);
    if (text.contains(QChar(0)))
        return TResult::Warn(QStringLiteral("“%1”中含有不能保存的控制字符（NUL），请删除后再试。").arg(name));
    if (maxLength > 0 && TextLength(text) > maxLength)
        return TResult::Warn(QStringLiteral("“%1”最多只能输入 %2 个字符，请缩短后再试。").arg(name).arg(maxLength));
    return TResult::Success();
}
