#include "platform/controls/TextWidths.h"

#include <QFontMetricsF>

#include <map>
#include <memory>

namespace platform {

namespace {

// The text with each digit as '0', or an empty string when it holds anything but digits
// and ':'.
QString clockPattern(const QString& text) {
    QString pattern(text.size(), u'0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u':')
            pattern[i] = c;
        else if (c < u'0' || c > u'9')
            return {};
    }
    return pattern;
}

}  // namespace

TextWidths& TextWidths::of(const QFont& font) {
    static std::map<QString, std::unique_ptr<TextWidths>> fonts;
    std::unique_ptr<TextWidths>& widths = fonts[font.key()];
    if (!widths)
        widths.reset(new TextWidths(font));
    return *widths;
}

TextWidths::TextWidths(const QFont& font)
    : font_(font), metrics_(font), height_(metrics_.height()) {}

bool TextWidths::digitsAlike() const {
    if (digitsAlike_)
        return *digitsAlike_;
    // Alike only if rows of each digit, all of them in a row and a clock's text, kerning
    // included, agree to the fraction of a pixel: a font's digits are often a fraction wider
    // than a whole pixel, so whole-pixel advances of single digits do not add up to a row's,
    // yet any two clock texts of one pattern still add up to one advance.
    const QFontMetricsF exact(font_);
    const qreal zeros = exact.horizontalAdvance(QString(10, u'0'));
    bool alike = true;
    for (char16_t d = u'1'; d <= u'9' && alike; ++d)
        alike = exact.horizontalAdvance(QString(10, QChar(d))) == zeros;
    digitsAlike_ = alike && exact.horizontalAdvance(QStringLiteral("0123456789")) == zeros &&
                   exact.horizontalAdvance(QStringLiteral("90:09")) ==
                       exact.horizontalAdvance(QStringLiteral("00:00"));
    return *digitsAlike_;
}

int TextWidths::advance(const QString& text) {
    if (text.isEmpty())
        return metrics_.horizontalAdvance(text);
    const QString pattern = clockPattern(text);
    if (pattern.isEmpty() || !digitsAlike())
        return metrics_.horizontalAdvance(text);
    auto known = byPattern_.constFind(pattern);
    if (known == byPattern_.constEnd())
        known = byPattern_.insert(pattern, metrics_.horizontalAdvance(pattern));
    return *known;
}

}  // namespace platform
