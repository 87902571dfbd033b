#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QString>
#include <optional>

namespace platform {

// The advances of lines of text in one font. A clock's text, made of digits and ':' only, is
// measured once for each place of its colons where the font gives all ten digits one advance
// (as a font's tabular digits do): a clock that ticks in it is never measured again. Any
// other text, or any text in a font whose digits differ, is measured each time.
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

private:
    explicit TextWidths(const QFont& font);

    QFont font_;
    QFontMetrics metrics_;
    int height_;
    mutable std::optional<bool> digitsAlike_;
    QHash<QString, int> byPattern_;
};

}  // namespace platform
