#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QGlyphRun>
#include <QHash>
#include <QString>
#include <optional>

namespace platform {

// The advances of lines of text in one font. A clock's text, made of digits and ':' only, is
// measured once for each place of its colons where the font gives all ten digits one advance
// (as a font's tabular digits do): a clock that ticks in it is never measured again. Any
// other text, or any text in a font whose digits differ, is measured each time. Such a
// clock's text is also laid out once for each such place: its glyphs, one for each
// character, stand where the first text of the pattern put them.
class TextWidths {
public:
    // The widths of font, kept for the program's life (a program uses a few fonts).
    static TextWidths& of(const QFont& font);

    int advance(const QString& text);
    int height() const { return height_; }
    const QFontMetrics& metrics() const { return metrics_; }
    // Whether every digit has one advance, so clock texts are measured by their pattern.
    // Found out when first asked (the first clock text): until a clock shows, nothing in
    // the font is measured but what the labels show.
    bool digitsAlike() const;
    // A clock's text laid out, its positions from the start of its baseline; nullptr for any
    // other text, or where the font shapes it otherwise than one glyph to a character.
    const QGlyphRun* clockRun(const QString& text);
    // The glyph of a clock's character in the font of the runs, from the font's table, or 0
    // (before the first run).
    quint32 clockGlyph(QChar c) const;
    // The place of a clock's character in "0123456789:", or -1 for any other.
    static int clockCharacterIndex(QChar c);

private:
    explicit TextWidths(const QFont& font);

    QFont font_;
    QFontMetrics metrics_;
    int height_;
    mutable std::optional<bool> digitsAlike_;
    QHash<QString, int> byPattern_;
    // For each pattern, a run that a text of it fills with its glyphs, or an empty run.
    QHash<QString, QGlyphRun> runs_;
    // The glyphs of "0123456789:" in the font the runs are drawn in.
    QList<quint32> clockGlyphs_;
};

}  // namespace platform
