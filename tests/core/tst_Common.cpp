/*
 * Tests the shared helpers for key-and-name texts, fixed-format dates, SQL heads and list
 * splitting, amounts in figures and Chinese capitals, stored password hashes, and the version
 * stamp read from a program file. Most groups pair a _data slot that adds rows with a test slot
 * that fetches those columns by name; QtTest runs the test slot once per row. The
 * anonymous-namespace helpers build the inputs: Raw turns decimal text into a TDecimal raw value,
 * Filler and WithMarkerAt make executable-like files with a stamp at a chosen offset, and
 * ReadCapitals parses capitals on its own so SmallToBig can be checked by a round trip.
 * passwordHashVerifies changes TPasswordHash's shared iteration count and puts it back before it
 * asserts anything.
 */
#include "datastore/Common.h"
#include "datastore/TPasswordHash.h"

#include <QCoreApplication>
#include <QFile>
#include <QLocale>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QtTest>

#include <limits>
#include <stdexcept>

namespace {

// Lets table rows state amounts as decimal text while the tests pass raw integers; a malformed
// literal stops the whole run through qFatal instead of producing a row with a wrong value.
qint64 Raw(const char *amount) {
    const auto parsed = TDecimal::Parse(QString::fromLatin1(amount));
    if (!parsed)
        qFatal("bad amount in test table: %s", amount);
    return parsed->Raw();
}

// Built at run time: a literal marker in this file would also end up in the test binary and be
// found there ahead of the program's own.
QByteArray Marker(const QByteArray &version) {
    // With an empty version the result is the bare prefix, which Filler uses to find accidental
    // prefixes and FileVersion_data uses to measure offsets.
    QByteArray m("WMS-FILE-");
    m += "VERSION:";
    m += version;
    return m;
}

// Bytes that look like an executable's: NULs, digits, dots and stray pieces of the marker.
QByteArray Filler(qsizetype size, quint32 seed) {
    // The literal is split after \x7f because a hex escape would otherwise also take the following
    // E as a hex digit.
    static const char alphabet[] = "\0\0\0\x7f"
                                   "ELF.0123456789abcWMS-FILE-VERSION";
    // A fixed seed gives each row the same bytes on every run, and rows use different seeds so
    // their files differ.
    QRandomGenerator rng(seed);
    QByteArray out(size, '\0');
    // bounded(n) yields 0 to n-1, so subtracting one keeps the literal's terminating NUL out of
    // the draw; the three leading NULs make NUL the most frequent byte.
    for (qsizetype i = 0; i < size; ++i)
        out[i] = alphabet[rng.bounded(int(sizeof(alphabet) - 1))];
    // No accidental complete marker may remain in the filler.
    const QByteArray prefix = Marker(QByteArray());
    // Overwriting the first byte breaks the match at at, so searching again from the same position
    // cannot find it twice and still reaches any later match.
    for (qsizetype at = out.indexOf(prefix); at >= 0; at = out.indexOf(prefix, at))
        out[at] = 'x';
    return out;
}

// A file of the given size with the version marker (and its terminating NUL) starting at offset.
QByteArray WithMarkerAt(qsizetype offset, const QByteArray &version, qsizetype size, quint32 seed) {
    QByteArray file = Filler(size, seed);
    const QByteArray marker = Marker(version) + '\0';
    file.replace(offset, marker.size(), marker);
    return file;
}

// Reads capitals back the way a reader of Chinese does, independent of how they were produced:
// 拾 佰 仟 inside a group of four, 万 closes the group below it, 亿 multiplies everything before it.
// Returns the amount in fen; -1 when the text does not alternate digit and unit words.
qint64 ReadCapitals(const QString &text) {
    static const QString digits = QStringLiteral("零壹贰叁肆伍陆柒捌玖");
    qint64 big = 0;   // value up to the last 亿
    qint64 mid = 0;   // 万 part since then
    qint64 small = 0; // digits of the open group
    qint64 fen = 0;
    QString body = text;
    const bool negative = body.startsWith(QStringLiteral("负"));
    if (negative)
        body.remove(0, 1);
    // Every token is a digit followed by a unit, so an odd length after the sign is removed can
    // never be read.
    if (body.size() % 2 != 0)
        return -1;
    for (qsizetype i = 0; i < body.size(); i += 2) {
        // indexOf gives the digit's value, or -1 for a character outside the ten digit words. Only
        // the pairing is checked, not the order of the units.
        const qsizetype d = digits.indexOf(body[i]);
        const QChar unit = body[i + 1];
        if (d < 0)
            return -1;
        if (unit == QChar(u'拾'))
            small += d * 10;
        else if (unit == QChar(u'佰'))
            small += d * 100;
        else if (unit == QChar(u'仟'))
            small += d * 1000;
        else if (unit == QChar(u'万')) {
            // Example: 壹拾贰万 leaves small at 10, then mid becomes (0 + 10 + 2) * 10000 = 120000.
            mid = (mid + small + d) * 10000;
            small = 0;
        } else if (unit == QChar(u'亿')) {
            // Example: for 壹万零仟零佰零拾零亿 mid is 10000 when 亿 arrives, so big becomes 10000 *
            // 100000000 = 10^12.
            big = (big + mid + small + d) * 100000000;
            mid = small = 0;
        } else if (unit == QChar(u'元')) {
            // Example: 壹仟贰佰叁拾肆元 gives small = 1230 before 元, so fen becomes (1230 + 4) * 100 =
            // 123400; then 伍角零分 adds 50, giving 123450.
            fen += (big + mid + small + d) * 100;
            big = mid = small = 0;
        } else if (unit == QChar(u'角'))
            fen += d * 10;
        else if (unit == QChar(u'分'))
            fen += d;
        else
            return -1;
    }
    return negative ? -fen : fen;
}

} // namespace

// QtTest runs the private slots in declaration order and feeds each slot from the _data slot with
// the same name plus the suffix.
class tst_Common : public QObject {
    Q_OBJECT

private slots:
    void PairID_data();
    void PairID();
    void PairIDRejectsNonNumbers_data();
    void PairIDRejectsNonNumbers();
    void PairParts_data();
    void PairParts();
    void TextBeforeAfter_data();
    void TextBeforeAfter();

    void DateText_data();
    void DateText();
    void MonthLastDay_data();
    void MonthLastDay();
    void DateFormatsIgnoreLocale();

    void SqlBeforeWhere_data();
    void SqlBeforeWhere();
    void SplitToList_data();
    void SplitToList();

    void SmallToBig_data();
    void SmallToBig();
    void SmallToBigReadsBack();
    void MoneyText_data();
    void MoneyText();
    void passwordHashForms_data();
    void passwordHashForms();
    void passwordHashVerifies();
    void CurrencyText_data();
    void CurrencyText();

    void FileVersion_data();
    void FileVersion();
    void FileVersionOfMissingFile();
    void RunningProgramCarriesItsVersion();
};

// ---- Key-and-name texts ----

void tst_Common::PairID_data() {
    // Per these rows, GetPairID reads the integer before the first ')', allowing blanks around it,
    // and returns -1 when the text has no ')' at all.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("id");
    QTest::newRow("warehouse") << QStringLiteral("12)主仓库") << 12;
    QTest::newRow("zero key") << QStringLiteral("0)未分类") << 0;
    QTest::newRow("bank account, first ')' counts") << QStringLiteral("3)工商银行)6222") << 3;
    QTest::newRow("name only") << QStringLiteral("主仓库") << -1;
    QTest::newRow("empty") << QString() << -1;
    QTest::newRow("blanks around key") << QStringLiteral(" 7 )一号库") << 7;
    QTest::newRow("negative key") << QStringLiteral("-2)x") << -2;
    // The largest int is accepted, while one more appears in the rejection table, so the range is
    // exactly that of int.
    QTest::newRow("largest int") << QStringLiteral("2147483647)x") << 2147483647;
}

void tst_Common::PairID() {
    QFETCH(QString, text);
    QFETCH(int, id);
    QCOMPARE(GetPairID(text), id);
}

void tst_Common::PairIDRejectsNonNumbers_data() {
    QTest::addColumn<QString>("text");
    QTest::newRow("empty key") << QStringLiteral(")主仓库");
    QTest::newRow("letters") << QStringLiteral("abc)主仓库");
    QTest::newRow("trailing letter") << QStringLiteral("12a)主仓库");
    QTest::newRow("name before key") << QStringLiteral("主仓库12)");
    QTest::newRow("inner blank") << QStringLiteral("1 2)x");
    QTest::newRow("decimal") << QStringLiteral("1.5)x");
    QTest::newRow("full-width digits") << QStringLiteral("１２)x");
    QTest::newRow("beyond int") << QStringLiteral("2147483648)x");
}

void tst_Common::PairIDRejectsNonNumbers() {
    QFETCH(QString, text);
    // A ')' with a key that is not an int must throw std::invalid_argument, unlike a text with no
    // ')', which returns -1. This includes a value beyond the int range.
    QVERIFY_THROWS_EXCEPTION(std::invalid_argument, GetPairID(text));
}

void tst_Common::PairParts_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("middle");
    QTest::addColumn<QString>("last");
    // Text has the form key)middle)last: both parts stay empty unless a second ')' exists, and any
    // later ')' stays inside the last part.
    QTest::newRow("bank account") << QStringLiteral("3)工商银行)6222") << QStringLiteral("工商银行")
                                  << QStringLiteral("6222");
    QTest::newRow("only one ')'") << QStringLiteral("12)主仓库") << QString() << QString();
    QTest::newRow("no ')'") << QStringLiteral("工商银行") << QString() << QString();
    QTest::newRow("empty middle") << QStringLiteral("3))6222") << QString() << QStringLiteral("6222");
    QTest::newRow("empty last") << QStringLiteral("3)工商银行)") << QStringLiteral("工商银行") << QString();
    QTest::newRow("third ')' stays in last")
        << QStringLiteral("3)农行)62)22") << QStringLiteral("农行") << QStringLiteral("62)22");
}

void tst_Common::PairParts() {
    QFETCH(QString, text);
    QFETCH(QString, middle);
    QFETCH(QString, last);
    QCOMPARE(GetPairMiddle(text), middle);
    QCOMPARE(GetPairLast(text), last);
}

void tst_Common::TextBeforeAfter_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    // TextBefore and TextAfter split at the first delimiter. Both return empty when the delimiter
    // is missing or empty, so a caller cannot tell "missing" from "empty side".
    QTest::newRow("simple") << QStringLiteral("a=b") << QStringLiteral("=") << QStringLiteral("a")
                            << QStringLiteral("b");
    QTest::newRow("first delimiter wins")
        << QStringLiteral("a=b=c") << QStringLiteral("=") << QStringLiteral("a") << QStringLiteral("b=c");
    QTest::newRow("delimiter missing")
        << QStringLiteral("abc") << QStringLiteral("=") << QString() << QString();
    QTest::newRow("long delimiter") << QStringLiteral("键::值::尾") << QStringLiteral("::")
                                    << QStringLiteral("键") << QStringLiteral("值::尾");
    QTest::newRow("delimiter at start")
        << QStringLiteral("=b") << QStringLiteral("=") << QString() << QStringLiteral("b");
    QTest::newRow("delimiter at end")
        << QStringLiteral("a=") << QStringLiteral("=") << QStringLiteral("a") << QString();
    QTest::newRow("empty delimiter never matches")
        << QStringLiteral("abc") << QString() << QString() << QString();
}

void tst_Common::TextBeforeAfter() {
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QString, before);
    QFETCH(QString, after);
    QCOMPARE(TextBefore(text, delimiter), before);
    QCOMPARE(TextAfter(text, delimiter), after);
}

// ---- Dates ----

void tst_Common::DateText_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QDate>("date"); // invalid: not a date text
    QTest::newRow("leap day") << QStringLiteral("2012-02-29") << QDate(2012, 2, 29);
    QTest::newRow("blanks around") << QStringLiteral("  2012-12-31 ") << QDate(2012, 12, 31);
    QTest::newRow("leap century") << QStringLiteral("2000-02-29") << QDate(2000, 2, 29);
    QTest::newRow("30 February") << QStringLiteral("2012-02-30") << QDate();
    QTest::newRow("29 February, common year") << QStringLiteral("2013-02-29") << QDate();
    // 2100 is divisible by 100 but not by 400, so it is not a leap year, while 2000 is; 2100-02-29
    // must be rejected.
    QTest::newRow("29 February 2100") << QStringLiteral("2100-02-29") << QDate();
    QTest::newRow("month 13") << QStringLiteral("2012-13-01") << QDate();
    QTest::newRow("month 0") << QStringLiteral("2012-00-10") << QDate();
    QTest::newRow("day 0") << QStringLiteral("2012-01-00") << QDate();
    QTest::newRow("short month and day") << QStringLiteral("2012-2-5") << QDate();
    QTest::newRow("slashes") << QStringLiteral("2012/02/05") << QDate();
    QTest::newRow("two-digit year") << QStringLiteral("12-02-05") << QDate();
    QTest::newRow("with time") << QStringLiteral("2012-02-05 10:00:00") << QDate();
    QTest::newRow("no separators") << QStringLiteral("20120205") << QDate();
    QTest::newRow("full-width digits") << QStringLiteral("２０１２-０２-０５") << QDate();
    QTest::newRow("empty") << QString() << QDate();
}

void tst_Common::DateText() {
    QFETCH(QString, text);
    QFETCH(QDate, date);
    // IsDateText must agree with ParseDate: accepted texts are exactly those that yield a valid
    // date.
    QCOMPARE(IsDateText(text), date.isValid());
    QCOMPARE(ParseDate(text), date);
    if (date.isValid())
        QCOMPARE(FormatDate(ParseDate(text)), text.trimmed());
}

void tst_Common::MonthLastDay_data() {
    QTest::addColumn<QDate>("date");
    QTest::addColumn<QDate>("last");
    QTest::newRow("December") << QDate(2012, 12, 15) << QDate(2012, 12, 31);
    QTest::newRow("February, leap year") << QDate(2012, 2, 10) << QDate(2012, 2, 29);
    QTest::newRow("February 2100, not leap") << QDate(2100, 2, 1) << QDate(2100, 2, 28);
    QTest::newRow("February 2000, leap") << QDate(2000, 2, 15) << QDate(2000, 2, 29);
    QTest::newRow("already last day") << QDate(2013, 2, 28) << QDate(2013, 2, 28);
    QTest::newRow("30-day month") << QDate(2012, 4, 1) << QDate(2012, 4, 30);
    QTest::newRow("invalid") << QDate() << QDate();
}

void tst_Common::MonthLastDay() {
    QFETCH(QDate, date);
    QFETCH(QDate, last);
    // The global qualifier is needed because the slot has the same name as the helper under test;
    // the same holds for SqlBeforeWhere, SplitToList, SmallToBig and CurrencyText.
    QCOMPARE(::MonthLastDay(date), last);
}

void tst_Common::DateFormatsIgnoreLocale() {
    // Arabic digits and another calendar order must not leak into dates written into SQL.
    const QLocale saved;
    // The default locale is process-wide and read by later tests, so it is restored before any
    // QCOMPARE, since a failed QCOMPARE returns from the slot at once.
    QLocale::setDefault(QLocale(QLocale::Arabic, QLocale::Egypt));
    const QString date = FormatDate(QDate(2012, 2, 5));
    const QString dateTime = FormatDateTime(QDateTime(QDate(2012, 2, 5), QTime(8, 3, 9)));
    const QDate parsed = ParseDate(QStringLiteral("2012-02-05"));
    QLocale::setDefault(saved);
    QCOMPARE(date, QStringLiteral("2012-02-05"));
    QCOMPARE(dateTime, QStringLiteral("2012-02-05 08:03:09"));
    QCOMPARE(parsed, QDate(2012, 2, 5));
    // Invalid dates and date-times format as empty text rather than some placeholder.
    QCOMPARE(FormatDate(QDate()), QString());
    QCOMPARE(FormatDateTime(QDateTime()), QString());
}

// ---- SQL and lists ----

void tst_Common::SqlBeforeWhere_data() {
    QTest::addColumn<QString>("sql");
    QTest::addColumn<QString>("head");
    QTest::newRow("lower-case where")
        << QStringLiteral("select * from ZlCKInfo where ID=1") << QStringLiteral("SELECT * FROM ZLCKINFO ");
    QTest::newRow("first WHERE of a subquery statement")
        << QStringLiteral("Select a From t Where x In (select b from u where c=1)")
        << QStringLiteral("SELECT A FROM T ");
    QTest::newRow("no where, upper") << QStringLiteral("SELECT * FROM T")
                                     << QStringLiteral("SELECT * FROM T");
    QTest::newRow("no where, case kept") << QStringLiteral("select * from ZlCKInfo order by ID")
                                         << QStringLiteral("select * from ZlCKInfo order by ID");
    QTest::newRow("empty") << QString() << QString();
}

void tst_Common::SqlBeforeWhere() {
    QFETCH(QString, sql);
    QFETCH(QString, head);
    QCOMPARE(::SqlBeforeWhere(sql), head);
}

void tst_Common::SplitToList_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("delimiter");
    QTest::addColumn<QStringList>("pieces");
    QTest::newRow("last piece keeps its case")
        << QStringLiteral("sl,dj,je") << QStringLiteral(",")
        << QStringList{QStringLiteral("SL"), QStringLiteral("DJ"), QStringLiteral("je")};
    QTest::newRow("empty inner piece dropped") << QStringLiteral("a,,b") << QStringLiteral(",")
                                               << QStringList{QStringLiteral("A"), QStringLiteral("b")};
    QTest::newRow("leading delimiter")
        << QStringLiteral(",a") << QStringLiteral(",") << QStringList{QStringLiteral("a")};
    QTest::newRow("trailing delimiter keeps empty last")
        << QStringLiteral("a,b,") << QStringLiteral(",")
        << QStringList{QStringLiteral("A"), QStringLiteral("B"), QString()};
    QTest::newRow("no delimiter") << QStringLiteral("abc") << QStringLiteral(",")
                                  << QStringList{QStringLiteral("abc")};
    QTest::newRow("empty text") << QString() << QStringLiteral(",") << QStringList{QString()};
    QTest::newRow("Chinese titles") << QStringLiteral("数量,金额") << QStringLiteral(",")
                                    << QStringList{QStringLiteral("数量"), QStringLiteral("金额")};
    QTest::newRow("long delimiter") << QStringLiteral("aa::bb::::cc") << QStringLiteral("::")
                                    << QStringList{QStringLiteral("AA"), QStringLiteral("BB"),
                                                   QStringLiteral("cc")};
    QTest::newRow("empty delimiter") << QStringLiteral("a,b") << QString()
                                     << QStringList{QStringLiteral("a,b")};
}

void tst_Common::SplitToList() {
    QFETCH(QString, text);
    QFETCH(QString, delimiter);
    QFETCH(QStringList, pieces);
    QCOMPARE(::SplitToList(text, delimiter), pieces);
}

// ---- Amounts ----

void tst_Common::SmallToBig_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("big");
    // Each digit is written with its unit, and zero digits are not collapsed: 100 becomes 壹佰零拾零元.
    QTest::newRow("1234.5") << Raw("1234.5") << QStringLiteral("壹仟贰佰叁拾肆元伍角零分");
    QTest::newRow("zero") << Raw("0") << QStringLiteral("零元零角零分");
    QTest::newRow("negative") << Raw("-5") << QStringLiteral("负伍元零角零分");
    QTest::newRow("zeros not compressed") << Raw("100") << QStringLiteral("壹佰零拾零元零角零分");
    QTest::newRow("fen only") << Raw("0.07") << QStringLiteral("零元零角柒分");
    // Rounding to fen is half to even: 0.005 goes down to 0, while 0.015 goes up to 0.02.
    QTest::newRow("half fen to even, down") << Raw("0.005") << QStringLiteral("零元零角零分");
    QTest::newRow("half fen to even, up") << Raw("0.015") << QStringLiteral("零元零角贰分");
    QTest::newRow("above half fen") << Raw("0.0051") << QStringLiteral("零元零角壹分");
    // 9.995 rounds to 10.00, so the carry reaches the yuan and adds a digit.
    QTest::newRow("rounding carries into yuan") << Raw("9.995") << QStringLiteral("壹拾零元零角零分");
    // A negative amount that rounds to zero drops 负; -0.006 rounds to -0.01 and keeps it.
    QTest::newRow("negative rounding to zero has no sign") << Raw("-0.004") << QStringLiteral("零元零角零分");
    QTest::newRow("negative fen") << Raw("-0.006") << QStringLiteral("负零元零角壹分");
    QTest::newRow("one yi") << Raw("100000000")
                            << QStringLiteral("壹亿零仟零佰零拾零万零仟零佰零拾零元零角零分");
    QTest::newRow("largest below 10^12")
        << Raw("999999999999.99")
        << QStringLiteral("玖仟玖佰玖拾玖亿玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分");
    // Above 亿, the count of 亿 is itself written with 万, so 10^12 reads as 壹万…亿.
    QTest::newRow("10^12 is one wan yi")
        << Raw("1000000000000")
        << QStringLiteral("壹万零仟零佰零拾零亿零仟零佰零拾零万零仟零佰零拾零元零角零分");
    QTest::newRow("fifteen digits")
        << Raw("123456789012345.67")
        << QStringLiteral("壹佰贰拾叁万肆仟伍佰陆拾柒亿捌仟玖佰零拾壹万贰仟叁佰肆拾伍元陆角柒分");
    QTest::newRow("largest decimal")
        << std::numeric_limits<qint64>::max()
        << QStringLiteral("玖佰贰拾贰万叁仟叁佰柒拾贰亿零仟叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分");
    QTest::newRow("smallest decimal")
        << std::numeric_limits<qint64>::min()
        << QStringLiteral("负玖佰贰拾贰万叁仟叁佰柒拾贰亿零仟叁佰陆拾捌万伍仟肆佰柒拾柒元伍角捌分");
}

void tst_Common::SmallToBig() {
    QFETCH(qint64, raw);
    QFETCH(QString, big);
    QCOMPARE(::SmallToBig(TDecimal::FromRaw(raw)), big);
}

void tst_Common::SmallToBigReadsBack() {
    // Amounts of every magnitude, read back by the rules of the language, give the amount again.
    // Seventeen digits of fen reach the largest amount a TDecimal holds.
    QRandomGenerator rng(20120229);
    // Integer division first gives the largest whole yuan count, so maxFen * (Scale / 100) stays
    // within qint64 when converted back to raw units.
    const qint64 maxFen = std::numeric_limits<qint64>::max() / TDecimal::Scale * 100;
    for (int digits = 1; digits <= 17; ++digits) {
        for (int n = 0; n < 50; ++n) {
            qint64 fen = 0;
            for (int d = 0; d < digits; ++d)
                fen = fen * 10 + rng.bounded(10);
            // Seventeen-digit draws can exceed the range; they are clamped to just below maxFen,
            // varying with n.
            if (fen > maxFen)
                fen = maxFen - n;
            // Odd rows are negated, so both signs are read back at every length.
            if (n % 2 == 1)
                fen = -fen;
            const QString big = ::SmallToBig(TDecimal::FromRaw(fen * (TDecimal::Scale / 100)));
            // The amounts are whole fen, so SmallToBig does no rounding and ReadCapitals must
            // return exactly fen; on failure the message shows the amount and the text.
            QVERIFY2(ReadCapitals(big) == fen,
                     qPrintable(QString::number(fen) + QStringLiteral(" fen: ") + big));
        }
    }
}

// What counts as a stored hash: only the whole form with a sane count, a salt and a hash of the
// right size; everything else is plain text an older version wrote.
void tst_Common::passwordHashForms_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<bool>("hash");
    // The stored form is scheme$count$salt$hash with a 16-byte salt and a 32-byte hash, both
    // base64.
    const QString salt = QByteArray(16, 'a').toBase64();
    const QString hash = QByteArray(32, 'b').toBase64();
    QTest::newRow("empty") << "" << false;
    QTest::newRow("plain") << "Secret" << false;
    QTest::newRow("whole") << "pbkdf2-sha256$1000$" + salt + "$" + hash << true;
    QTest::newRow("blanks around") << " pbkdf2-sha256$1000$" + salt + "$" + hash + " " << true;
    QTest::newRow("other scheme") << "pbkdf2-sha1$1000$" + salt + "$" + hash << false;
    // 1000 is the lowest count accepted, and the scheme must be pbkdf2-sha256.
    QTest::newRow("count too low") << "pbkdf2-sha256$999$" + salt + "$" + hash << false;
    QTest::newRow("count not a number") << "pbkdf2-sha256$many$" + salt + "$" + hash << false;
    QTest::newRow("hash too short") << "pbkdf2-sha256$1000$" + salt + "$" + QByteArray(31, 'b').toBase64() << false;
    // The base64 of 32 bytes is 44 characters, so replacing the last four with !!!! keeps the
    // length but breaks the encoding.
    QTest::newRow("not base64") << "pbkdf2-sha256$1000$" + salt + "$" + hash.left(40) + "!!!!" << false;
    QTest::newRow("a part more") << "pbkdf2-sha256$1000$" + salt + "$" + hash + "$x" << false;
}

void tst_Common::passwordHashForms() {
    QFETCH(QString, stored);
    QFETCH(bool, hash);
    QCOMPARE(TPasswordHash::IsHash(stored), hash);
}

void tst_Common::passwordHashVerifies() {
    // New hashes take the program's count unless the suites lowered it; each carries its own.
    const int was = TPasswordHash::Iterations();
    // Make without a count uses this shared setting, and the prefix check shows the count is
    // written into the text.
    TPasswordHash::SetIterations(TPasswordHash::DefaultIterations);
    const QString slow = TPasswordHash::Make("Secret");
    QVERIFY(slow.startsWith(QStringLiteral("pbkdf2-sha256$%1$").arg(TPasswordHash::DefaultIterations)));
    TPasswordHash::SetIterations(TPasswordHash::MinIterations);
    const QString quick = TPasswordHash::Make("Secret");
    // The count is restored before any assertion, so a failure cannot leave later tests with a
    // changed setting.
    TPasswordHash::SetIterations(was);
    for (const QString &h : {slow, quick}) {
        QVERIFY(TPasswordHash::IsHash(h));
        // StoredWidth bounds the text, so every hash fits wherever it is stored.
        QVERIFY(h.size() <= TPasswordHash::StoredWidth);
        // Verify compares case, blanks and length exactly, so near-misses of the password fail.
        QVERIFY(TPasswordHash::Verify(h, "Secret"));
        QVERIFY(!TPasswordHash::Verify(h, "secret"));
        QVERIFY(!TPasswordHash::Verify(h, "Secret "));
        QVERIFY(!TPasswordHash::Verify(h, ""));
    }
    // A fresh salt each time: the same password never gives the same text.
    QVERIFY(TPasswordHash::Make("Secret", 1000) != TPasswordHash::Make("Secret", 1000));
    // An empty password still gets a real hash that verifies.
    QVERIFY(TPasswordHash::Verify(TPasswordHash::Make(QString(), 1000), QString()));
    QVERIFY(TPasswordHash::Verify(TPasswordHash::Make(QStringLiteral("密码"), 1000), QStringLiteral("密码")));
    // Plain text of an older version compares exactly, the stored side trimmed.
    QVERIFY(TPasswordHash::Verify(" Secret ", "Secret"));
    QVERIFY(!TPasswordHash::Verify("Secret", "SECRET"));
}

void tst_Common::MoneyText_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("thousands");
    QTest::addColumn<QString>("text");
    // The number of zeros after the point sets the decimals, and the flag adds comma groups.
    QTest::newRow("plain") << Raw("1234.5") << QStringLiteral("0.00") << false << QStringLiteral("1234.50");
    QTest::newRow("grouped") << Raw("1234.5") << QStringLiteral("0.00") << true << QStringLiteral("1,234.50");
    // 1234567.125 rounds half to even to .12, not .13.
    QTest::newRow("half to even") << Raw("1234567.125") << QStringLiteral("0.00") << true
                                  << QStringLiteral("1,234,567.12");
    // Grouping is applied after rounding, so 999.995 becomes 1,000.00 with a new comma.
    QTest::newRow("rounding adds a group")
        << Raw("999.995") << QStringLiteral("0.00") << true << QStringLiteral("1,000.00");
    QTest::newRow("three decimals, negative")
        << Raw("-1234567.5") << QStringLiteral("0.000") << true << QStringLiteral("-1,234,567.500");
    // Six digits after the minus form two groups, and no comma is placed between the sign and the
    // first group.
    QTest::newRow("no comma after minus")
        << Raw("-123456") << QStringLiteral("0.00") << true << QStringLiteral("-123,456.00");
    QTest::newRow("short negative") << Raw("-123") << QStringLiteral("0.00") << true
                                    << QStringLiteral("-123.00");
    QTest::newRow("no decimals") << Raw("1234") << QStringLiteral("0") << true << QStringLiteral("1,234");
    QTest::newRow("four decimals") << Raw("0.5") << QStringLiteral("0.0000") << false
                                   << QStringLiteral("0.5000");
    // A #,## pattern groups digits even when the thousands flag is false.
    QTest::newRow("grouping pattern")
        << Raw("1234.5") << QStringLiteral("#,##0.00") << false << QStringLiteral("1,234.50");
}

void tst_Common::MoneyText() {
    QFETCH(qint64, raw);
    QFETCH(QString, pattern);
    QFETCH(bool, thousands);
    QFETCH(QString, text);
    QCOMPARE(FormatMoneyText(TDecimal::FromRaw(raw), pattern, thousands), text);
}

void tst_Common::CurrencyText_data() {
    QTest::addColumn<qint64>("raw");
    QTest::addColumn<QString>("text");
    // Per these rows, the text always has two decimals and comma groups, and ￥ comes before the
    // minus sign.
    QTest::newRow("grouped") << Raw("1234567.891") << QStringLiteral("￥1,234,567.89");
    QTest::newRow("zero") << Raw("0") << QStringLiteral("￥0.00");
    QTest::newRow("negative") << Raw("-8") << QStringLiteral("￥-8.00");
    QTest::newRow("negative grouped") << Raw("-1234.5") << QStringLiteral("￥-1,234.50");
}

void tst_Common::CurrencyText() {
    QFETCH(qint64, raw);
    QFETCH(QString, text);
    QCOMPARE(::CurrencyText(TDecimal::FromRaw(raw)), text);
}

// ---- Version ----

void tst_Common::FileVersion_data() {
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("shortVersion");
    // The chunk size is taken from the library, so the boundary rows follow any change to it.
    const qsizetype chunk = FileVersionChunkSize;
    const qsizetype prefixSize = Marker(QByteArray()).size();

    QTest::newRow("middle of first chunk")
        << WithMarkerAt(1000, "2.5.0.7", 5000, 1) << QStringLiteral("2.5.0.7") << QStringLiteral("2.5");
    QTest::newRow("start of file") << WithMarkerAt(0, "6.1.1.3139", 300, 2) << QStringLiteral("6.1.1.3139")
                                   << QStringLiteral("6.1");
    // The prefix starts five bytes before the boundary, so its first five bytes end one read chunk
    // and the rest opens the next.
    QTest::newRow("prefix cut by chunk boundary") << WithMarkerAt(chunk - 5, "3.4.5.6", 2 * chunk, 3)
                                                  << QStringLiteral("3.4.5.6") << QStringLiteral("3.4");
    QTest::newRow("version cut by chunk boundary")
        << WithMarkerAt(chunk - prefixSize - 2, "10.20.30.40", 2 * chunk, 4) << QStringLiteral("10.20.30.40")
        << QStringLiteral("10.20");
    QTest::newRow("NUL first byte of next chunk")
        << WithMarkerAt(chunk - prefixSize - 7, "7.8.9.1", 2 * chunk, 5) << QStringLiteral("7.8.9.1")
        << QStringLiteral("7.8");
    QTest::newRow("marker starts a chunk")
        << WithMarkerAt(chunk, "1.2.3.4", 2 * chunk, 6) << QStringLiteral("1.2.3.4") << QStringLiteral("1.2");
    QTest::newRow("deep in the file") << WithMarkerAt(3 * chunk + 12345, "4.0.0.9", 4 * chunk, 7)
                                      << QStringLiteral("4.0.0.9") << QStringLiteral("4.0");
    QTest::newRow("leading zeros, short one")
        << WithMarkerAt(10, "06.01.2", 100, 8) << QStringLiteral("06.01.2") << QStringLiteral("6.1");

    {
        // The end of the file ends the version when no NUL follows it.
        QByteArray atEnd = Filler(chunk, 9);
        atEnd += Marker("5.6.7.8"); // last bytes of the file, no NUL after it
        QTest::newRow("at end of file without NUL")
            << atEnd << QStringLiteral("5.6.7.8") << QStringLiteral("5.6");
    }
    {
        QByteArray two = WithMarkerAt(500, "2.0.0.1", 4000, 10);
        const QByteArray second = Marker("9.9.9.9") + '\0';
        // A second stamp later in the file is ignored; the first valid one wins.
        two.replace(3000, second.size(), second);
        QTest::newRow("first of two markers") << two << QStringLiteral("2.0.0.1") << QStringLiteral("2.0");
    }
    {
        // A bare prefix, or one followed by something that is not a version, is not the stamp.
        QByteArray decoys = Filler(3 * chunk, 11);
        const QByteArray bare = Marker(QByteArray()) + '\0';
        const QByteArray wordy = Marker("beta") + '\0';
        const QByteArray real = Marker("8.1.0.2") + '\0';
        decoys.replace(100, bare.size(), bare);
        // The wordy decoy straddles the first chunk boundary, so a rejected candidate split across
        // reads must not hide the real stamp in the third chunk.
        decoys.replace(chunk - 3, wordy.size(), wordy);
        decoys.replace(2 * chunk + 40, real.size(), real);
        QTest::newRow("decoys before the stamp")
            << decoys << QStringLiteral("8.1.0.2") << QStringLiteral("8.1");
    }
    // With no stamp, both texts are empty rather than an error.
    QTest::newRow("absent") << Filler(3 * chunk + 17, 12) << QString() << QString();
    QTest::newRow("empty file") << QByteArray() << QString() << QString();
    // A prefix with nothing after it is not a stamp.
    QTest::newRow("prefix is the last bytes")
        << QByteArray(Filler(chunk, 13) + Marker(QByteArray())) << QString() << QString();
    // A version of 200 digits is not accepted.
    QTest::newRow("runaway digits") << QByteArray(Marker(QByteArray(200, '1')) + '\0') << QString()
                                    << QString();
}

void tst_Common::FileVersion() {
    QFETCH(QByteArray, content);
    QFETCH(QString, version);
    QFETCH(QString, shortVersion);
    // The directory and the file in it are removed when dir leaves scope, including after a failed
    // check.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString fileName = dir.filePath(QStringLiteral("wms"));
    QFile file(fileName);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    // Closing flushes the bytes before the helpers open the file by name.
    file.close();
    QCOMPARE(GetFileVersionText(fileName), version);
    QCOMPARE(GetShortVersion(fileName), shortVersion);
}

void tst_Common::FileVersionOfMissingFile() {
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // A missing file gives empty texts instead of failing.
    QCOMPARE(GetFileVersionText(dir.filePath(QStringLiteral("missing"))), QString());
    QCOMPARE(GetShortVersion(dir.filePath(QStringLiteral("missing"))), QString());
    QCOMPARE(GetFileVersionText(dir.path()), QString()); // a folder cannot be read as a file
}

void tst_Common::RunningProgramCarriesItsVersion() {
    const QString self = QCoreApplication::applicationFilePath();
    // WMS_VERSION comes from the build. The test binary must carry the same stamp, which it reads
    // from its own file.
    QCOMPARE(ProgramFileVersion(), QStringLiteral(WMS_VERSION));
    QCOMPARE(GetFileVersionText(self), QStringLiteral(WMS_VERSION));
    QCOMPARE(GetShortVersion(self), ProgramShortVersion());
    const QStringList parts = QStringLiteral(WMS_VERSION).split(QLatin1Char('.'));
    // The short form is the first two dotted parts; value() returns empty text for a missing part
    // instead of failing.
    QCOMPARE(ProgramShortVersion(), QString(parts.value(0) + QLatin1Char('.') + parts.value(1)));
}

// QTEST_GUILESS_MAIN creates the QCoreApplication that applicationFilePath needs. The moc include
// is required because the Q_OBJECT class is defined in this .cpp file.
QTEST_GUILESS_MAIN(tst_Common)
#include "tst_Common.moc"
