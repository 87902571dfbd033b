/*
 * Converts between settings text and numbers without depending on the locale. Reading has two
 * stages: scanDecimal checks the grammar and copies the number into plain ASCII, then textToReal
 * has std::from_chars convert that copy and decides what an out-of-range result means. Integers
 * are read as double first, then rounded and range-checked, so "1e3" and "2.5" count as integer
 * text too. A failed read is an empty optional, and no state is kept between calls.
 */
#include "platform/settings/NumberText.h"

#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace platform {
namespace {

// Line breaks are not blanks here, so a number followed by one fails the grammar.
bool isBlank(char16_t c) {
    return c == u' ' || c == u'\t';
}
// Takes ASCII digits alone, so the narrowing to char in scanDecimal loses nothing.
bool isDigit(char16_t c) {
    return c >= u'0' && c <= u'9';
}

// A text that passed the grammar, in the ASCII form std::from_chars takes (no "+" sign), and
// the power of ten of its leading significant digit (meaningless when the digits are all 0).
struct DecimalText {
    std::string ascii;
    long magnitude = 0;
};

std::optional<DecimalText> scanDecimal(QStringView text) {
    const char16_t* chars = text.utf16();
    qsizetype pos = 0;
    qsizetype end = text.size();
    while (pos < end && isBlank(chars[pos])) {
        ++pos;
    }
    while (end > pos && isBlank(chars[end - 1])) {
        --end;
    }

    DecimalText result;
    if (pos < end && (chars[pos] == u'+' || chars[pos] == u'-')) {
        if (chars[pos] == u'-') {
            result.ascii += '-';
        }
        ++pos;
    }

    qsizetype digits = 0;
    long integerDigitsAfterFirstSignificant = 0;
    long leadingFractionZeros = 0;
    bool seenSignificant = false;
    bool inFraction = false;
    for (; pos < end; ++pos) {
        const char16_t c = chars[pos];
        if (isDigit(c)) {
            ++digits;
            if (c != u'0') {
                seenSignificant = true;
            }
            // Zeros before the first significant integer digit are not counted: "007" counts one
            // digit. Zeros after the point count just until a significant digit has been seen.
            if (!inFraction && seenSignificant) {
                ++integerDigitsAfterFirstSignificant;
            } else if (inFraction && !seenSignificant) {
                ++leadingFractionZeros;
            }
            result.ascii += char(c);
        } else if (c == u'.' && !inFraction) {
            inFraction = true;
            result.ascii += '.';
        } else {
            break;
        }
    }
    // Catches "", "-" and ".", which get this far without a digit.
    if (digits == 0) {
        return std::nullopt;
    }

    long exponent = 0;
    if (pos < end && (chars[pos] == u'e' || chars[pos] == u'E')) {
        result.ascii += 'e';
        ++pos;
        bool negative = false;
        if (pos < end && (chars[pos] == u'+' || chars[pos] == u'-')) {
            negative = chars[pos] == u'-';
            result.ascii += char(chars[pos]);
            ++pos;
        }
        const qsizetype exponentStart = pos;
        for (; pos < end && isDigit(chars[pos]); ++pos) {
            result.ascii += char(chars[pos]);
            // Saturate: anything this large is out of every range anyway.
            exponent = std::min(exponent * 10 + (chars[pos] - u'0'), 100000L);
        }
        // An exponent mark needs digits: "5e" and "5e+" fail as a whole instead of being read as
        // 5.
        if (pos == exponentStart) {
            return std::nullopt;
        }
        if (negative) {
            exponent = -exponent;
        }
    }
    if (pos != end) {
        return std::nullopt;
    }

    // "512.5" has three integer digits from the 5 on, so 0 + 3 - 1 = 2. "0.05" has none and one
    // zero after the point, so 0 - 1 - 1 = -2. textToReal uses the sign to tell too large from too
    // small.
    result.magnitude = integerDigitsAfterFirstSignificant > 0
                           ? exponent + integerDigitsAfterFirstSignificant - 1
                           : exponent - leadingFractionZeros - 1;
    return result;
}

// Decimal text as a floating-point number; one too small to represent is zero, one too
// large fails.
template <typename Real>
std::optional<Real> textToReal(QStringView text) {
    const std::optional<DecimalText> decimal = scanDecimal(text);
    if (!decimal) {
        return std::nullopt;
    }
    const char* first = decimal->ascii.data();
    const char* last = first + decimal->ascii.size();
    Real value = 0;
    const auto [ptr, ec] = std::from_chars(first, last, value);
    if (ptr != last) {
        return std::nullopt;
    }
    // from_chars reports overflow and underflow with the same error and leaves `value` unchanged,
    // so the magnitude has to decide: "1e999" has 999 and fails, "-1e-999" has -999 and gives
    // negative zero.
    if (ec == std::errc::result_out_of_range) {
        if (decimal->magnitude >= 0) {
            return std::nullopt;
        }
        return decimal->ascii.front() == '-' ? -Real(0) : Real(0);
    }
    if (ec != std::errc()) {
        return std::nullopt;
    }
    return value;
}

template <typename Integer>
std::optional<Integer> textToInteger(QStringView text) {
    const std::optional<double> read = textToReal<double>(text);
    if (!read) {
        return std::nullopt;
    }
    const double value = *read;

    // Half to even; exact in double for every value that can fit the target type.
    const double floor = std::floor(value);
    // Lies from 0 up to 1 for negative numbers too, because floor goes down: -2.5 has floor -3 and
    // fraction 0.5, and as -3 is odd the result is -2.
    const double fraction = value - floor;
    double rounded = floor;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(floor, 2.0) != 0.0)) {
        rounded = floor + 1;
    }
    // Tested after rounding, so "32767.4" fits 16 bits while "32767.5" becomes 32768 and fails. It
    // must come before the cast, which is undefined for a value outside the type.
    if (rounded < double(std::numeric_limits<Integer>::min()) ||
        rounded > double(std::numeric_limits<Integer>::max())) {
        return std::nullopt;
    }
    return static_cast<Integer>(rounded);
}

}  // namespace

std::optional<float> textToSingle(QStringView text) {
    return textToReal<float>(text);
}

std::optional<std::int16_t> textToInt16(QStringView text) {
    return textToInteger<std::int16_t>(text);
}

std::optional<std::int32_t> textToInt32(QStringView text) {
    return textToInteger<std::int32_t>(text);
}

QString singleToText(float value) {
    // Negative zero compares equal to zero and ends here too; to_chars would write it as "-0".
    if (value == 0.0f) {
        return QStringLiteral("0");
    }
    char buffer[64];
    // Seven digits do not bring back every float: 16777216 is written as "1.677722E+07", which
    // reads as 16777220.
    const auto [end, ec] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 7);
    if (ec != std::errc()) {
        return QString();
    }
    QString text = QString::fromLatin1(buffer, end - buffer);
    text.replace(u'e', u'E');
    return text;
}

}  // namespace platform
