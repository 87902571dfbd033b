#pragma once

#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>

namespace platform {

// The toolkit's number rules for text read from the settings file and for numbers shown as
// text. Accepted text: optional blanks, an optional sign, decimal digits with an optional
// fraction (".5", "5." and "5.25" all count), an optional exponent ("e" or "E", an optional
// sign, digits), optional blanks. The decimal separator is always ".", whatever the locale.
// Anything else, an empty text included, fails.

// Text to a single-precision number, rounded to nearest. A value too large for the type
// fails; one too small to be represented becomes zero.
std::optional<float> textToSingle(QStringView text);

// Text to an integer: the number is rounded half to even ("2.5" gives 2, "3.5" gives 4) and
// fails when the rounded value lies outside the type's range.
std::optional<std::int16_t> textToInt16(QStringView text);
std::optional<std::int32_t> textToInt32(QStringView text);

// A single-precision number as text: at most 7 significant digits, no trailing zeros, no
// decimal part for a whole number ("5160", "2512.5", "-7.5"); exponent form with an upper-case
// "E" and a signed exponent of at least two digits when the decimal exponent is below -5 or
// above 6 ("1.234568E+08", "1E-05"). Negative zero is "0". textToSingle reads every such text.
QString singleToText(float value);

// Whether a check box takes the value as its state: 0 clear, 1 ticked, 2 greyed.
constexpr bool isCheckBoxState(std::int16_t value) {
    return value >= 0 && value <= 2;
}

}  // namespace platform
