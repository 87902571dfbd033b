#include "platform/controls/TextWidths.h"

#include <QFontMetricsF>
#include <QRawFont>
#include <QTextLayout>

#include <map>
#include <memory>

namespace platform {

namespace {

// The text with each digit as '0', or an empty string when it holds anything but digits
// and ':'.
const QString kClockCharacters = QStringLiteral("0123456789:");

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

int TextWidths::clockCharacterIndex(QChar c) {
    return static_cast<int>(kClockCharacters.indexOf(c));
}

quint32 TextWidths::clockGlyph(QChar c) const {
    const qsizetype at = clockCharacterIndex(c);
    return at >= 0 && at < clockGlyphs_.size() ? clockGlyphs_[at] : 0;
}

const QGlyphRun* TextWidths::clockRun(const QString& text) {
    if (text.isEmpty())
        return nullptr;
    const QString pattern = clockPattern(text);
    if (pattern.isEmpty() || !digitsAlike())
        return nullptr;
    auto known = runs_.find(pattern);
    if (known == runs_.end()) {
        // Laid out as drawing the text would lay it out; kept only where each character took
        // one glyph, the one the font's table gives it, so that another text of the pattern
        // is the same run with its own glyphs.
        QTextLayout layout(text, font_);
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        QGlyphRun run;
        const QList<QGlyphRun> runs = layout.glyphRuns();
        if (line.isValid() && runs.size() == 1 && runs[0].glyphIndexes().size() == text.size()) {
            run = runs[0];
            if (clockGlyphs_.isEmpty())
                clockGlyphs_ = run.rawFont().glyphIndexesForString(kClockCharacters);
            bool fromTable = clockGlyphs_.size() == kClockCharacters.size();
            for (qsizetype i = 0; i < text.size() && fromTable; ++i)
                fromTable = run.glyphIndexes()[i] == clockGlyph(text[i]);
            if (fromTable) {
                QList<QPointF> positions = run.positions();
                for (QPointF& position : positions)
                    position.ry() -= line.ascent();
                run.setPositions(positions);
            } else {
                run = QGlyphRun();
            }
        }
        known = runs_.insert(pattern, run);
    }
    if (known->isEmpty())
        return nullptr;
    QList<quint32> glyphs(text.size());
    for (qsizetype i = 0; i < text.size(); ++i)
        glyphs[i] = clockGlyph(text[i]);
    known->setGlyphIndexes(glyphs);
    return &*known;
}

}  // namespace platform
