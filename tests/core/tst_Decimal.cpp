// The exact decimal of money and quantities.
#include "datastore/TDecimal.h"

#include <QTest>

class TestDecimal : public QObject {
    Q_OBJECT
private slots:
    void parse_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qlonglong>("raw");
        // The raw value is the amount times 10000, four fixed decimal places, so "12" gives 120000
        // and "-0.5" gives -5000.
        QTest::newRow("int") << "12" << true << 120000LL;
        QTest::newRow("neg") << "-0.5" << true << -5000LL;
        // Surrounding spaces and comma group separators are accepted.
        QTest::newRow("grouped") << " 1,234.5678 " << true << 12345678LL;
        // The fifth decimal is an exact half, 0.5 raw units, which rounds to the even 0; the next
        // row is 1.5 units, which rounds to the even 2.
        QTest::newRow("half even down") << "0.00005" << true << 0LL;
        QTest::newRow("half even up") << "0.00015" << true << 2LL;
        QTest::newRow("above half") << "0.000051" << true << 1LL;
        // A negative half also goes to the even neighbour: -25000.5 raw units become -25000.
        QTest::newRow("neg half even") << "-2.50005" << true << -25000LL;
        QTest::newRow("leading dot") << ".5" << true << 5000LL;
        QTest::newRow("trailing dot") << "5." << true << 50000LL;
        QTest::newRow("plus") << "+3" << true << 30000LL;
        QTest::newRow("empty") << "" << false << 0LL;
        QTest::newRow("letters") << "12a" << false << 0LL;
        QTest::newRow("two dots") << "1.2.3" << false << 0LL;
        QTest::newRow("only sign") << "-" << false << 0LL;
        // Only ASCII digits are accepted.
        QTest::newRow("full-width digits") << "１２" << false << 0LL;
        // Scaled by 10^4 this is about 10^24, beyond the qlonglong range, so parsing fails instead
        // of wrapping.
        QTest::newRow("too large") << "99999999999999999999" << false << 0LL;
    }
    void parse() {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qlonglong, raw);
        auto d = TDecimal::Parse(text);
        QCOMPARE(d.has_value(), ok);
        if (ok)
            QCOMPARE(d->Raw(), raw);
    }

    void arithmetic() {
        // Dereferences the optional without checking, so only text that parses may be passed.
        auto D = [](const char *s) { return *TDecimal::Parse(QString::fromLatin1(s)); };
        // 0.1 + 0.2 is exactly 0.3, unlike doubles
        QCOMPARE((D("0.1") + D("0.2")).ToSqlText(), QStringLiteral("0.3000"));
        // The product is exactly 3.9999, so no rounding takes place.
        QCOMPARE((D("3") * D("1.3333")).ToSqlText(), QStringLiteral("3.9999"));
        // 0.00005 is an exact half unit at the fourth place and goes to the even 0; the next
        // line's 0.00015 goes up to 0.0002.
        QCOMPARE((D("0.0001") * D("0.5")).ToSqlText(), QStringLiteral("0.0000")); // half to even
        QCOMPARE((D("0.0003") * D("0.5")).ToSqlText(), QStringLiteral("0.0002"));
        QCOMPARE((D("120") / D("20")).ToSqlText(), QStringLiteral("6.0000"));
        QCOMPARE((D("10") / D("3")).ToSqlText(), QStringLiteral("3.3333"));
        QCOMPARE((D("-10") / D("3")).ToSqlText(), QStringLiteral("-3.3333"));
        // Division by zero yields zero rather than failing.
        QCOMPARE((D("1") / D("0")).ToSqlText(), QStringLiteral("0.0000"));
        // Round(2) keeps four stored places but rounds half to even at the second: 2.345 drops to
        // the even 2.34, while 2.355 rises to 2.36.
        QCOMPARE(D("2.345").Round(2).ToSqlText(), QStringLiteral("2.3400"));
        QCOMPARE(D("2.355").Round(2).ToSqlText(), QStringLiteral("2.3600"));
        // -2.5 rounds to the even -2, not away from zero.
        QCOMPARE(D("-2.5").Round(0).ToSqlText(), QStringLiteral("-2.0000"));
        QVERIFY(D("-1") < D("0.5"));
        // Large amounts keep every digit: 10^13 * 1.0001
        QCOMPARE((D("10000000000000") * D("1.0001")).ToSqlText(), QStringLiteral("10001000000000.0000"));
    }

    void format_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<QString>("shown");
        QTest::newRow("two") << "1234.5" << "0.00" << "1234.50";
        // A pattern ending in "." shows no decimals; 2.5 rounds to the even 2 and 3.5 to 4.
        QTest::newRow("none") << "2.5" << "0." << "2";
        QTest::newRow("none odd") << "3.5" << "0." << "4";
        // Six places in the pattern pad beyond the four stored digits with zeros.
        QTest::newRow("six") << "1.23456" << "0.000000" << "1.234600";
        // A value that rounds to zero is shown without a minus sign.
        QTest::newRow("negative") << "-0.004" << "0.00" << "0.00";
        QTest::newRow("negative shown") << "-0.006" << "0.00" << "-0.01";
    }
    void format() {
        QFETCH(QString, value);
        QFETCH(QString, pattern);
        QFETCH(QString, shown);
        QCOMPARE(TDecimal::Parse(value)->Format(pattern), shown);
    }

    void fromVariant() {
        // A null variant reads as zero.
        QCOMPARE(TDecimal::FromVariant(QVariant()).Raw(), 0);
        QCOMPARE(TDecimal::FromVariant(QVariant(0.1)).ToSqlText(), QStringLiteral("0.1000"));
        // A double is rounded to four places, so binary noise just below 30 reads as 30.0000.
        QCOMPARE(TDecimal::FromVariant(QVariant(29.999999999999996)).ToSqlText(), QStringLiteral("30.0000"));
        QCOMPARE(TDecimal::FromVariant(QVariant(qlonglong(7))).ToSqlText(), QStringLiteral("7.0000"));
        // Text is parsed and rounded: 12.34567 becomes 12.3457; text that does not parse reads as
        // zero.
        QCOMPARE(TDecimal::FromVariant(QVariant(QStringLiteral("12.34567"))).ToSqlText(), QStringLiteral("12.3457"));
        QCOMPARE(TDecimal::FromVariant(QVariant(QStringLiteral("x"))).ToSqlText(), QStringLiteral("0.0000"));
    }
};

QTEST_GUILESS_MAIN(TestDecimal)
#include "tst_Decimal.moc"
