/*
 * Checks the conversions between numbers and their text: whole numbers of 16 and 32 bits, singles
 * in both directions, and which values count as a check box state. The cases are tables of rows,
 * and a short test body runs once for each row. Both integer widths share one table, so a row
 * shows where the two part. The last table sends singles out to text and back, which ties the
 * writer to the reader. No state passes from one test to another, so they can run in any order.
 */
#include <QTest>

#include "platform/settings/NumberText.h"

#include <cstdint>
#include <optional>

using platform::isCheckBoxState;
using platform::singleToText;
using platform::textToInt16;
using platform::textToInt32;
using platform::textToSingle;

// Lets the optional travel through QVariant, which QTest's columns and QFETCH rely on. It has to
// stand at global scope, ahead of the first use of the type in a column.
Q_DECLARE_METATYPE(std::optional<float>)

namespace {

// A 64-bit column with this value stands for a failed conversion.
constexpr qint64 kFails = std::numeric_limits<qint64>::min();

// Widens the result so that one column type holds both numbers and failures. The failure value
// lies outside the 16-bit and 32-bit ranges, so even -2147483648 cannot be mistaken for it.
qint64 orFails(std::optional<std::int16_t> value) {
    return value ? *value : kFails;
}
qint64 orFails(std::optional<std::int32_t> value) {
    return value ? *value : kFails;
}

}  // namespace

class TestNumberText : public QObject {
    Q_OBJECT
private slots:
    // Qt Test pairs a test with its rows by name: the slot ending in _data runs first, then the
    // test once per row. Renaming one of a pair means renaming the other.
    void integers_data();
    void integers();
    void singles_data();
    void singles();
    void singleText_data();
    void singleText();
    void roundTrip_data();
    void roundTrip();
    void checkBoxStates();
};

void TestNumberText::integers_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<qint64>("int16");
    QTest::addColumn<qint64>("int32");

    QTest::newRow("empty") << "" << kFails << kFails;
    QTest::newRow("blanks only") << "   " << kFails << kFails;
    QTest::newRow("text") << "abc" << kFails << kFails;
    QTest::newRow("digits then text") << "12abc" << kFails << kFails;
    QTest::newRow("plain") << "50" << qint64(50) << qint64(50);
    QTest::newRow("surrounding blanks") << " 12 " << qint64(12) << qint64(12);
    QTest::newRow("tabs") << "\t7\t" << qint64(7) << qint64(7);
    QTest::newRow("blank inside") << "1 2" << kFails << kFails;
    QTest::newRow("plus sign") << "+5" << qint64(5) << qint64(5);
    QTest::newRow("minus zero") << "-0" << qint64(0) << qint64(0);
    QTest::newRow("sign alone") << "-" << kFails << kFails;
    QTest::newRow("two signs") << "--1" << kFails << kFails;
    QTest::newRow("exponent") << "1e3" << qint64(1000) << qint64(1000);
    // The exponent is applied before rounding: 25E-1 is 2.5, a tie, which goes to the even 2.
    QTest::newRow("upper-case exponent with sign") << "25E-1" << qint64(2) << qint64(2);
    QTest::newRow("exponent without digits") << "1e" << kFails << kFails;
    QTest::newRow("point alone") << "." << kFails << kFails;
    QTest::newRow("leading point") << ".6" << qint64(1) << qint64(1);
    QTest::newRow("trailing point") << "7." << qint64(7) << qint64(7);
    QTest::newRow("half rounds to even down") << "2.5" << qint64(2) << qint64(2);
    QTest::newRow("half rounds to even up") << "3.5" << qint64(4) << qint64(4);
    QTest::newRow("negative half") << "-2.5" << qint64(-2) << qint64(-2);
    QTest::newRow("just below half") << "2.4999" << qint64(2) << qint64(2);
    QTest::newRow("just above half") << "2.5001" << qint64(3) << qint64(3);
    QTest::newRow("small negative rounds to zero") << "-0.4" << qint64(0) << qint64(0);
    QTest::newRow("16-bit minimum") << "-32768" << qint64(-32768) << qint64(-32768);
    QTest::newRow("16-bit maximum") << "32767" << qint64(32767) << qint64(32767);
    QTest::newRow("above 16-bit") << "32768" << kFails << qint64(32768);
    QTest::newRow("below 16-bit") << "-32769" << kFails << qint64(-32769);
    // The range is judged after rounding: the tie 32767.5 goes to the even 32768, one too many for
    // 16 bits but fine for 32.
    QTest::newRow("rounds over 16-bit") << "32767.5" << kFails << qint64(32768);
    // The opposite end differs: -32768.5 is below the minimum as written, but its tie goes to the
    // even -32768, which fits.
    QTest::newRow("rounds to 16-bit minimum") << "-32768.5" << qint64(-32768) << qint64(-32768);
    QTest::newRow("volume too large for 16 bits") << "70000" << kFails << qint64(70000);
    QTest::newRow("32-bit maximum") << "2147483647" << kFails << qint64(2147483647);
    QTest::newRow("above 32-bit") << "2147483648" << kFails << kFails;
    QTest::newRow("32-bit minimum") << "-2147483648" << kFails << qint64(-2147483648LL);
    // The exponent itself is beyond a 32-bit integer, so it must not wrap round into a small one.
    // Its negative counterpart below is no failure but zero.
    QTest::newRow("huge exponent") << "1e999999999999" << kFails << kFails;
    QTest::newRow("tiny exponent") << "5e-999999" << qint64(0) << qint64(0);
    QTest::newRow("leading zeros") << "007" << qint64(7) << qint64(7);
    QTest::newRow("hexadecimal") << "0x10" << kFails << kFails;
    QTest::newRow("infinity") << "inf" << kFails << kFails;
    QTest::newRow("not a number") << "nan" << kFails << kFails;
    QTest::newRow("comma separator") << "2,5" << kFails << kFails;
    // An Arabic-Indic five, which QChar counts as a digit; only ASCII digits are accepted.
    QTest::newRow("non-ASCII digit") << QString::fromUtf8("\u0665") << kFails << kFails;
}

void TestNumberText::integers() {
    QFETCH(QString, text);
    QFETCH(qint64, int16);
    QFETCH(qint64, int32);
    QCOMPARE(orFails(textToInt16(text)), int16);
    QCOMPARE(orFails(textToInt32(text)), int32);
}

void TestNumberText::singles_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<std::optional<float>>("expected");

    QTest::newRow("empty") << "" << std::optional<float>();
    QTest::newRow("text") << "abc" << std::optional<float>();
    QTest::newRow("whole") << "5160" << std::optional<float>(5160.0f);
    QTest::newRow("blanks and fraction") << "  2512.5 " << std::optional<float>(2512.5f);
    QTest::newRow("negative") << "-7.5" << std::optional<float>(-7.5f);
    QTest::newRow("exponent") << "1e3" << std::optional<float>(1000.0f);
    QTest::newRow("lower-case written form")
        << "1.234568e+08" << std::optional<float>(1.234568e+08f);
    QTest::newRow("rounded to nearest single") << "0.1" << std::optional<float>(0.1f);
    QTest::newRow("largest single") << "3.4028234e38" << std::optional<float>(3.4028234e38f);
    QTest::newRow("too large") << "1e39" << std::optional<float>();
    // Too small and too large are treated differently: a value under the smallest single becomes
    // zero, while one over the largest gives no value.
    QTest::newRow("too small becomes zero") << "1e-50" << std::optional<float>(0.0f);
    QTest::newRow("many digits") << QString(400, u'9') << std::optional<float>();
    QTest::newRow("infinity") << "inf" << std::optional<float>();
}

void TestNumberText::singles() {
    QFETCH(QString, text);
    QFETCH(std::optional<float>, expected);
    const std::optional<float> actual = textToSingle(text);
    // QCOMPARE leaves the test when it fails, so below this line both optionals are filled or both
    // are empty, and testing one is enough before reading both.
    QCOMPARE(actual.has_value(), expected.has_value());
    if (expected) {
        QCOMPARE(*actual, *expected);
    }
}

void TestNumberText::singleText_data() {
    QTest::addColumn<float>("value");
    QTest::addColumn<QString>("text");

    QTest::newRow("zero") << 0.0f << "0";
    QTest::newRow("negative zero") << -0.0f << "0";
    QTest::newRow("whole") << 5160.0f << "5160";
    QTest::newRow("centred left") << 2512.5f << "2512.5";
    QTest::newRow("negative") << -7.5f << "-7.5";
    QTest::newRow("seven digits") << 1234567.0f << "1234567";
    QTest::newRow("rounded to seven digits") << 1.0f / 3.0f << "0.3333333";
    QTest::newRow("eight digits") << 123456789.0f << "1.234568E+08";
    // Eight digits before the point no longer fit the seven written, so the exponent form starts
    // here; 9999999 is still written plainly.
    QTest::newRow("ten to the seventh") << 10000000.0f << "1E+07";
    QTest::newRow("small, still fixed") << 0.0001f << "0.0001";
    QTest::newRow("small, exponent") << 0.00001f << "1E-05";
    QTest::newRow("large negative") << -3.0e20f << "-3E+20";
}

void TestNumberText::singleText() {
    QFETCH(float, value);
    QFETCH(QString, text);
    QCOMPARE(singleToText(value), text);
}

void TestNumberText::roundTrip_data() {
    QTest::addColumn<float>("value");
    QTest::newRow("window at the origin") << 0.0f;
    QTest::newRow("whole twips") << 5160.0f;
    QTest::newRow("half twips") << 2512.5f;
    QTest::newRow("off screen to the left") << -75000.0f;
    // Not a short decimal: the single is about 851.66669, written with seven digits as 851.6667,
    // and the single nearest to that text is the same one.
    QTest::newRow("a third of a pixel") << 2555.0f / 3.0f;
    QTest::newRow("seven-digit whole") << 9999999.0f;
    QTest::newRow("exponent form") << 1.5e10f;
    QTest::newRow("small fraction") << 0.125f;
}

void TestNumberText::roundTrip() {
    QFETCH(float, value);
    const QString text = singleToText(value);
    // Lower-casing changes only the exponent letter, as in 1.5E+10 to 1.5e+10, so the reader has
    // to take that form too.
    const std::optional<float> back = textToSingle(text.toLower());
    QVERIFY2(back.has_value(), qPrintable(text));
    QCOMPARE(*back, value);
}

// The values just outside, -1 and 3, pin both ends of the accepted range 0 to 2.
void TestNumberText::checkBoxStates() {
    QVERIFY(isCheckBoxState(0));
    QVERIFY(isCheckBoxState(1));
    QVERIFY(isCheckBoxState(2));  // greyed
    QVERIFY(!isCheckBoxState(3));
    QVERIFY(!isCheckBoxState(-1));
    QVERIFY(!isCheckBoxState(32767));
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
