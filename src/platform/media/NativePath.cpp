/*
 * Converts file paths between the system's bytes and QString without loss, and makes texts from
 * them to show. Decoding takes one valid UTF-8 sequence at a time and escapes each byte that fits
 * none as a lone low surrogate; encoding turns those surrogates back into the same bytes. The
 * display functions work on the decoded form and put replacement characters over the escapes, so
 * their result is for reading and no longer names the file.
 */
#include "platform/media/NativePath.h"

namespace platform {
namespace {

constexpr char16_t kEscapeBase = 0xDC00;
constexpr char16_t kReplacement = 0xFFFD;

// The range begins at 0x80 because a byte below that is valid UTF-8 by itself and is never
// escaped.
bool isEscapedByte(char16_t unit) {
    return unit >= 0xDC80 && unit <= 0xDCFF;
}

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

// The length of the valid UTF-8 sequence at `at`, 0 when the byte there starts none.
// Overlong forms, encoded surrogates and values past U+10FFFF are not valid.
int validSequenceAt(const QByteArray& bytes, qsizetype at, char32_t* code) {
    const auto byte = [&](qsizetype i) { return static_cast<unsigned char>(bytes[at + i]); };
    const unsigned char lead = byte(0);
    int length = 0;
    char32_t value = 0;
    char32_t least = 0;
    if (lead < 0x80) {
        *code = lead;
        return 1;
    } else if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, value = lead & 0x1F, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, value = lead & 0x0F, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, value = lead & 0x07, least = 0x10000;
    } else {
        // Continuation bytes, 0xC0 and 0xC1 (which could start only overlong forms) and 0xF5 and
        // above (past U+10FFFF) start no sequence.
        return 0;
    }
    // A sequence cut off by the end of the bytes is invalid; checking first also keeps the loop
    // from reading past them.
    if (bytes.size() - at < length) {
        return 0;
    }
    for (int i = 1; i < length; ++i) {
        if (!isContinuation(byte(i))) {
            return 0;
        }
        value = (value << 6) | (byte(i) & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 has the right shape but gives 0, below
    // the least value 0x800 for three bytes. Accepting it would lose bytes, since 0 is encoded
    // back as one byte.
    if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
        return 0;
    }
    *code = value;
    return length;
}

void appendUtf8(QByteArray* out, char32_t code) {
    if (code < 0x80) {
        out->append(char(code));
    } else if (code < 0x800) {
        out->append(char(0xC0 | (code >> 6)));
        out->append(char(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
        out->append(char(0xE0 | (code >> 12)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    } else {
        out->append(char(0xF0 | (code >> 18)));
        out->append(char(0x80 | ((code >> 12) & 0x3F)));
        out->append(char(0x80 | ((code >> 6) & 0x3F)));
        out->append(char(0x80 | (code & 0x3F)));
    }
}

}  // namespace

QString pathFromNative(const QByteArray& bytes) {
    QString path;
    path.reserve(bytes.size());
    qsizetype at = 0;
    while (at < bytes.size()) {
        char32_t code = 0;
        const int length = validSequenceAt(bytes, at, &code);
        if (length == 0) {
            // Only one byte is escaped before decoding is tried again at the next, so valid text
            // after a broken sequence survives: E2 82 41 becomes U+DCE2, U+DC82 and "A".
            path.append(QChar(char16_t(kEscapeBase + static_cast<unsigned char>(bytes[at]))));
            ++at;
            continue;
        }
        if (code >= 0x10000) {
            path.append(QChar(QChar::highSurrogate(code)));
            path.append(QChar(QChar::lowSurrogate(code)));
        } else {
            path.append(QChar(char16_t(code)));
        }
        at += length;
    }
    return path;
}

QByteArray nativePath(QStringView path) {
    QByteArray bytes;
    bytes.reserve(path.size());
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        // Pairs must be tested before escapes, because the low half of a real pair can lie in the
        // escape range: U+10080 is D800 DC80, and its second unit is not the byte 0x80.
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
            QChar::isLowSurrogate(path[i + 1].unicode())) {
            appendUtf8(&bytes, QChar::surrogateToUcs4(unit, path[i + 1].unicode()));
            ++i;
        } else if (isEscapedByte(unit)) {
            // Gives back the original byte: U+DCE9 becomes E9.
            bytes.append(char(unit - kEscapeBase));
        } else if (QChar::isSurrogate(unit)) {
            appendUtf8(&bytes, kReplacement);
        } else {
            appendUtf8(&bytes, unit);
        }
    }
    return bytes;
}

namespace {

// Calls `escaped` with the index of every escaped byte; the low half of a pair is never one.
template <typename Visit>
void forEachEscapedByte(QStringView path, Visit escaped) {
    for (qsizetype i = 0; i < path.size(); ++i) {
        const char16_t unit = path[i].unicode();
        if (QChar::isHighSurrogate(unit) && i + 1 < path.size() &&
            QChar::isLowSurrogate(path[i + 1].unicode())) {
            ++i;
        } else if (isEscapedByte(unit)) {
            escaped(i);
        }
    }
}

}  // namespace

QString displayPath(QStringView path) {
    QString text = path.toString();
    // One unit replaces one unit, so indexes into path stay right for text.
    forEachEscapedByte(path, [&text](qsizetype i) { text[i] = QChar(kReplacement); });
    return text;
}

QString shortenedText(QStringView text, qsizetype maxLength) {
    constexpr QChar kEllipsis(0x2026);
    const auto shown = [](QStringView part) {
        QString out = part.toString();
        for (QChar& c : out) {
            // Line breaks and tabs count as control characters too, so the result stays on one
            // line.
            if (c.category() == QChar::Other_Control)
                c = u'?';
        }
        return out;
    };
    if (text.size() <= maxLength)
        return shown(text);
    // Cut between whole characters: a half of a surrogate pair is never left.
    qsizetype head = (maxLength - 1) / 2;
    // One place is kept for the ellipsis, and the tail gets the odd unit: a limit of 80 leaves 39
    // units at the start and 40 at the end.
    qsizetype tail = maxLength - 1 - head;
    // Dropping the stranded half at either cut can make the result up to two units shorter than
    // the limit.
    if (head > 0 && text[head - 1].isHighSurrogate())
        --head;
    if (tail > 0 && text[text.size() - tail].isLowSurrogate())
        --tail;
    return shown(text.first(head)) + kEllipsis + shown(text.last(tail));
}

QString displayFileName(QStringView path) {
    constexpr qsizetype kShownNameLength = 80;
    // Without a slash lastIndexOf gives -1, so the slice starts at 0 and the whole path is the
    // name. Escapes are replaced before shortening, so no lone surrogate from an undecodable byte
    // reaches the message.
    return shortenedText(displayPath(path.sliced(path.lastIndexOf(u'/') + 1)), kShownNameLength);
}

bool hasUndecodableBytes(QStringView path) {
    bool found = false;
    forEachEscapedByte(path, [&found](qsizetype) { found = true; });
    return found;
}

}  // namespace platform
