/*
 * Turns a list's raw values into the text a grid shows, exports and sums, so the widget only draws
 * strings. Each column kind picks a number pattern through Pattern, which CellText, SumText and
 * Decimals share; dates are cut from stored text when it has the expected shape and parsed
 * otherwise. FitWidths measures the shown text of the source's rows in legacy code-page bytes to
 * size columns. FooterSums asks the source for exact sums and, for quantity columns, whether a
 * single unit runs through the list.
 */
#include "TGridText.h"

#include "TGridSource.h"
#include "../datastore/Common.h"
#include "../datastore/TDbError.h"
#include "../datastore/TDialect.h"
#include "../catalogue/TSchema.h"

#include <QDateTime>
#include <QSet>
#include <optional>

namespace TGridText {

// Integer alone has a fixed pattern, "0"; Date, DateTime, YesNo and Text get an empty pattern, and
// the callers here reach them only after IsNumber has turned them away.
QString Pattern(TGridColKind kind, const TNumberPatterns &patterns) {
    switch (kind) {
    case TGridColKind::Count:
        return patterns.Count;
    case TGridColKind::Price:
        return patterns.Price;
    case TGridColKind::Money:
        return patterns.Money;
    case TGridColKind::Integer:
        return QStringLiteral("0");
    default:
        return {};
    }
}

bool IsNumber(TGridColKind kind) {
    return kind == TGridColKind::Count || kind == TGridColKind::Price || kind == TGridColKind::Money ||
           kind == TGridColKind::Integer;
}

TGridColKind DefaultKind(const TGridSource &source, int column) {
    // Built once per process from the account schema: the lower-cased names of DateTime columns,
    // minus every name that any table also uses for another type, so a name that is a date in one
    // table and text in another is not taken for a date.
    static const QSet<QString> dateColumns = [] {
        QSet<QString> dates, others;
        for (const TTableDef &t : TSchema::AccountTables())
            for (const TColumnDef &c : t.Columns)
                (c.Type == TColType::DateTime ? dates : others).insert(c.Name.toLower());
        return dates - others;
    }();
    const QMetaType type = source.FieldType(column);
    if (type.id() == QMetaType::QDateTime || type.id() == QMetaType::QDate ||
        dateColumns.contains(source.FieldNames().value(column).toLower()))
        return TGridColKind::DateTime;
    return TGridColKind::Text;
}

int Decimals(TGridColKind kind, const TNumberPatterns &patterns) {
    return IsNumber(kind) ? TDecimal::DecimalsOfPattern(Pattern(kind, patterns)) : -1;
}

namespace {
bool IsDigits(QStringView s) {
    for (QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// Stored dates are text "yyyy-MM-dd hh:mm:ss" (perhaps with a 'T' or fractions) on the file
// database; they are cut rather than parsed, which a long list would feel.
std::optional<QString> StoredDateText(const QString &s, bool withTime) {
    // Only the shape is checked, not the ranges: four digits, dash, two, dash, two; exactly ten
    // characters is a bare date and is returned whole.
    const QStringView v(s);
    if (s.size() < 10 || !IsDigits(v.mid(0, 4)) || v[4] != QLatin1Char('-') || !IsDigits(v.mid(5, 2)) ||
        v[7] != QLatin1Char('-') || !IsDigits(v.mid(8, 2)))
        return std::nullopt;
    if (s.size() == 10)
        return s;
    // A longer text needs a full time, 19 characters, after a space or 'T'; anything past the
    // seconds, such as fractions, is ignored.
    if (s.size() < 19 || (v[10] != QLatin1Char(' ') && v[10] != QLatin1Char('T')) ||
        !IsDigits(v.mid(11, 2)) || v[13] != QLatin1Char(':') || !IsDigits(v.mid(14, 2)) ||
        v[16] != QLatin1Char(':') || !IsDigits(v.mid(17, 2)))
        return std::nullopt;
    // The 'T' becomes a space; a midnight time, or a kind without time, keeps only the first ten
    // characters.
    if (!withTime || v.mid(11, 8) == QLatin1String("00:00:00"))
        return s.left(10);
    return s.left(10) + QLatin1Char(' ') + s.mid(11, 8);
}

QString DateTimeText(const QVariant &value, bool withTime) {
    // Only strings take the fast cut; a string of another shape and every other type go through
    // TDialect::ToDateTime, and what that cannot read is shown as plain text.
    if (value.typeId() == QMetaType::QString)
        if (auto text = StoredDateText(value.toString(), withTime))
            return *text;
    const QDateTime dt = TDialect::ToDateTime(value);
    if (!dt.isValid())
        return value.toString();
    if (withTime && dt.time() != QTime(0, 0))
        return dt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    return dt.toString(QStringLiteral("yyyy-MM-dd"));
}
} // namespace

QString CellText(const QVariant &value, TGridColKind kind, const TNumberPatterns &patterns) {
    if (!value.isValid() || value.isNull())
        return {};
    switch (kind) {
    case TGridColKind::Count:
    case TGridColKind::Price:
    case TGridColKind::Money:
    case TGridColKind::Integer: {
        const QMetaType::Type t = QMetaType::Type(value.typeId());
        // Only a string that does not parse as a decimal is passed through; any other type is
        // formatted through TDecimal::FromVariant.
        if (t == QMetaType::QString && !TDecimal::Parse(value.toString()))
            return value.toString(); // not a number: shown as it is
        return FormatMoneyText(TDecimal::FromVariant(value), Pattern(kind, patterns));
    }
    case TGridColKind::Date:
        return DateTimeText(value, false);
    case TGridColKind::DateTime:
        return DateTimeText(value, true);
    case TGridColKind::YesNo: {
        // The file stores 1/0, the server true/false: both read as 是/否.
        const QString t = value.toString().trimmed().toLower();
        // Only 1, true and t (trimmed, any case) are yes; 0, false, empty text and anything
        // unknown all show 否.
        return t == QLatin1String("1") || t == QLatin1String("true") || t == QLatin1String("t") ? QStringLiteral("是")
                                                                                               : QStringLiteral("否");
    }
    case TGridColKind::Text:
        break;
    }
    // A Text column holding a real date or date-time value still shows it as a DateTime column
    // would.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return DateTimeText(value, true);
    return value.toString();
}

QString SumText(const TDecimal &sum, TGridColKind kind, const TNumberPatterns &patterns) {
    return FormatMoneyText(sum, IsNumber(kind) ? Pattern(kind, patterns) : QStringLiteral("0.00"));
}

int ByteLength(const QString &text) {
    int n = 0;
    // Counted per UTF-16 unit, so a character stored as a surrogate pair counts 4; "单位A" gives 2 +
    // 2 + 1 = 5.
    for (QChar c : text)
        n += c.unicode() < 0x80 ? 1 : 2;
    return n;
}

QString KindSample(TGridColKind kind, const TNumberPatterns &patterns) {
    // Negative samples make the width include a minus sign; Integer, YesNo and Text get no sample.
    switch (kind) {
    case TGridColKind::Money:
        return CellText(QStringLiteral("-9999999.99"), kind, patterns);
    case TGridColKind::Price:
    case TGridColKind::Count:
        return CellText(QStringLiteral("-99999.99"), kind, patterns);
    case TGridColKind::Date:
    case TGridColKind::DateTime:
        return CellText(QDateTime(QDate(2000, 12, 28), QTime(23, 58, 58)), kind, patterns);
    case TGridColKind::Text:
    case TGridColKind::Integer:
    case TGridColKind::YesNo:
        break;
    }
    return {};
}

QList<int> FitWidths(const TGridSource &source, const QList<int> &columns, const QList<TGridColKind> &kinds,
                     const QStringList &titles, int currentRow, const QStringList &footers) {
    QList<int> widths;
    for (int i = 0; i < columns.size(); ++i) {
        const TGridColKind kind = kinds.value(i, TGridColKind::Text);
        const bool empty = CellText(source.Value(currentRow, columns[i]), kind, source.Patterns()).isEmpty();
        // An empty value in the current row starts the column at 10 whatever the title; otherwise
        // a four-byte title starts it at 4.
        widths << (empty ? 10 : ByteLength(titles.value(i)));
    }
    // ReadAll hands back a reader called until it returns false, so every row is measured, not
    // only a loaded page; blank texts never widen a column.
    if (source.IsOpen() && source.RowCount() > 0) {
        auto next = source.ReadAll();
        QVariantList row;
        while (next(row)) {
            for (int i = 0; i < columns.size(); ++i) {
                const QString text =
                    CellText(row.value(columns[i]), kinds.value(i, TGridColKind::Text), source.Patterns()).trimmed();
                if (!text.isEmpty())
                    widths[i] = qMax(widths[i], ByteLength(text));
            }
        }
    }
    // The footer raises the width before the 2 is added: a widest value of 8 bytes and a footer of
    // 9 give 9 + 2 = 11.
    for (int i = 0; i < widths.size(); ++i)
        widths[i] = qMax(widths[i], ByteLength(footers.value(i))) + 2;
    return widths;
}

QHash<int, QString> FooterSums(const TGridSource &source, const QList<int> &columns,
                               const QList<TGridColKind> &kinds, const QStringList &titles,
                               const QString &sumTitles) {
    // Names are trimmed and upper-cased and empty ones dropped, so " 金额 , qty" asks for 金额 and
    // QTY.
    QStringList wanted;
    for (const QString &t : sumTitles.split(QLatin1Char(',')))
        if (!t.trimmed().isEmpty())
            wanted << t.trimmed().toUpper();
    QList<int> sumColumns;
    QList<int> at;
    const QStringList fields = source.FieldNames();
    for (int i = 0; i < columns.size(); ++i) {
        const QString title = titles.value(i).trimmed().toUpper();
        const QString field = fields.value(columns[i]).toUpper();
        // A match on either the shown title or the field name is enough; at keeps the column's
        // place so its kind can be found later.
        if (wanted.contains(title) || wanted.contains(field)) {
            sumColumns << columns[i];
            at << i;
        }
    }
    QHash<int, QString> texts;
    if (sumColumns.isEmpty())
        return texts;
    // Quantities of different units do not add up (3 台 and 2 盒 are not 5 of anything): a
    // quantity column is summed only while every row has the same unit. Amounts always add.
    int unit = TGridSource::FieldIndexIn(fields, QStringLiteral("SpDw"));
    for (int i = 0; i < columns.size() && unit < 0; ++i)
        if (const QString t = titles.value(i).trimmed(); t == QLatin1String("单位") || t == QLatin1String("计量单位"))
            unit = columns[i];
    // A TDbError from either query ends the summing; texts inserted before it are still returned.
    try {
        const QVector<TDecimal> sums = source.SumsAt(sumColumns);
        // The unit test runs at most once, on the first Count column, and serves the rest; Price
        // and Money sums are never held back.
        std::optional<bool> oneUnit;
        for (int j = 0; j < at.size(); ++j) {
            const TGridColKind kind = kinds.value(at[j], TGridColKind::Text);
            if (kind == TGridColKind::Count && unit >= 0) {
                if (!oneUnit)
                    oneUnit = source.SharesValue(unit);
                if (!*oneUnit)
                    continue;
            }
            texts.insert(sumColumns[j], SumText(sums[j], kind, source.Patterns()));
        }
    } catch (const TDbError &) {
        // A footer that cannot be summed stays empty, as the lists have always done.
    }
    return texts;
}

} // namespace TGridText
