/*
 * Keeps an INI file in memory as a list of lines, each split into text and ending, so that joining
 * them gives back the bytes that were read. Lookups scan the list from the top: findSection yields
 * a range of lines, findKey searches within it, and value and setValue build on both. setValue
 * changes the lines and also records the write in writes_. save does not write those lines out; it
 * parses the file's current bytes into a second profile and replays the recorded writes on it in
 * order.
 */
#include "platform/settings/ProfileFile.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>

#include "platform/Log.h"
#include "platform/files/RegularFileRead.h"
#include "platform/media/NativePath.h"
#include "platform/settings/FileReplace.h"

namespace platform {
namespace {

const QByteArray kByteOrderMark("\xEF\xBB\xBF");

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

// Gives text.size() when only blanks remain, so a caller must check the result before using it as
// an index.
qsizetype firstNonBlank(const QByteArray& text, qsizetype from = 0) {
    while (from < text.size() && isBlank(text[from])) {
        ++from;
    }
    return from;
}

// The section name of a header line, or false for any other line.
bool headerName(const QByteArray& text, QByteArray* name) {
    const qsizetype open = firstNonBlank(text);
    if (open >= text.size() || text[open] != '[') {
        return false;
    }
    // The first "]" closes the name and the rest of the line is ignored: "[A] x=1" is the header
    // of A and holds no key.
    const qsizetype close = text.indexOf(']', open + 1);
    if (close < 0) {
        return false;
    }
    *name = text.mid(open + 1, close - open - 1).trimmed();
    return true;
}

bool isComment(const QByteArray& text) {
    const qsizetype start = firstNonBlank(text);
    return start < text.size() && text[start] == ';';
}

bool isBlankLine(const QByteArray& text) {
    return text.trimmed().isEmpty();
}

// Where the key line's "=" is, or -1 for a line that is no key line (inside a section).
qsizetype keySeparator(const QByteArray& text) {
    // Tested first, or ";Left=1" would count as a key line named ";Left".
    if (isComment(text)) {
        return -1;
    }
    return text.indexOf('=');
}

bool namesMatch(const QByteArray& inFile, QStringView wanted) {
    return QString::fromUtf8(inFile.trimmed()).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

QString cutToBuffer(QString text, int bufferSize) {
    if (bufferSize < 1) {
        return QString();
    }
    // The terminating zero takes one place: with a size of 5, "abcd" stays whole and "abcde"
    // becomes "abcd".
    if (text.size() >= bufferSize) {
        text.truncate(bufferSize - 1);
        // Never leave half of a character that takes two UTF-16 units.
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            text.chop(1);
        }
    }
    return text;
}

bool hasLineBreak(QStringView text) {
    return text.contains(u'\n') || text.contains(u'\r');
}

// The settings are read at start-up and again at every save; each failure is told once.
log::RepeatedFailure& readRefusals() {
    static log::RepeatedFailure failures(log::settings);
    return failures;
}
log::RepeatedFailure& saveFailures() {
    static log::RepeatedFailure failures(log::settings);
    return failures;
}

// Why readRegularFile refused the file, as far as the file's status tells.
QString refusalOf(const QString& path) {
    const QByteArray native = nativePath(path);
    struct stat info {};
    // stat follows links, so the type and size tested below are those of the target.
    if (::stat(native.constData(), &info) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    if (!S_ISREG(info.st_mode)) {
        return QStringLiteral("not a regular file");
    }
    if (info.st_size > ProfileFile::kMaxFileSize) {
        return QStringLiteral("larger than %1 bytes").arg(ProfileFile::kMaxFileSize);
    }
    if (::access(native.constData(), R_OK) != 0) {
        return QString::fromLocal8Bit(std::strerror(errno));
    }
    // Reached by elimination, when none of the tests above finds a cause. The file is looked at
    // again after the refusal, so this text explains the decision and does not make it.
    return QStringLiteral("reached through a link that is not trusted");
}

}  // namespace

ProfileFile ProfileFile::load(const QString& path) {
    ProfileFile profile(path);
    QByteArray bytes;
    switch (readRegularFile(path, kMaxFileSize, &bytes)) {
        case RegularFileRead::Read:
            profile.parse(bytes);
            readRefusals().cleared();
            break;
        // readable_ stays true here, so a later save may create the file.
        case RegularFileRead::Missing:
            readRefusals().cleared();
            break;
        case RegularFileRead::Refused:
            // The profile still answers reads, with defaults, and takes writes in memory; this
            // flag is what makes save() turn them down.
            profile.readable_ = false;
            readRefusals().occurred(
                QStringLiteral("settings file not read, and never saved over: %1 (%2)")
                    .arg(path, refusalOf(path)));
            break;
    }
    return profile;
}

void ProfileFile::parse(const QByteArray& bytes) {
    qsizetype pos = 0;
    if (bytes.startsWith(kByteOrderMark)) {
        byteOrderMark_ = kByteOrderMark;
        pos = kByteOrderMark.size();
    }
    // Bytes that end with a line break give no extra empty line after it, so contents() adds
    // nothing.
    while (pos < bytes.size()) {
        const qsizetype newline = bytes.indexOf('\n', pos);
        Line line;
        if (newline < 0) {
            line.text = bytes.mid(pos);
            pos = bytes.size();
        } else {
            line.text = bytes.mid(pos, newline - pos);
            line.ending = QByteArrayLiteral("\n");  // a literal: no allocation per line
            // A CR belongs to the ending just when an LF follows it. Any other CR stays in the
            // text and is written back from there.
            if (line.text.endsWith('\r')) {
                line.text.chop(1);
                line.ending = QByteArrayLiteral("\r\n");
            }
            pos = newline + 1;
        }
        lines_.push_back(std::move(line));
    }
}

// The range starts at the header's index and stops before the next header of any name. A later
// section of the same name is not searched, even when the first one lacks the key.
bool ProfileFile::findSection(QStringView name, Range* range) const {
    QByteArray found;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (!headerName(lines_[i].text, &found) || !namesMatch(found, name)) {
            continue;
        }
        std::size_t end = i + 1;
        QByteArray other;
        while (end < lines_.size() && !headerName(lines_[end].text, &other)) {
            ++end;
        }
        *range = Range{i, end};
        return true;
    }
    return false;
}

bool ProfileFile::findKey(const Range& range, QStringView name, std::size_t* index) const {
    // Starts after the header, so a header line that holds "=" is not taken for a key.
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        const QByteArray& text = lines_[i].text;
        const qsizetype separator = keySeparator(text);
        if (separator >= 0 && namesMatch(text.left(separator), name)) {
            *index = i;
            return true;
        }
    }
    return false;
}

QString ProfileFile::value(QStringView section, QStringView key, QStringView defaultText,
                           int bufferSize) const {
    Range range{};
    std::size_t index = 0;
    if (!findSection(section, &range) || !findKey(range, key, &index)) {
        // The default loses its trailing blanks but keeps leading blanks and quotes, unlike a
        // value from the file.
        qsizetype length = defaultText.size();
        while (length > 0 &&
               (defaultText[length - 1] == u' ' || defaultText[length - 1] == u'\t')) {
            --length;
        }
        return cutToBuffer(defaultText.left(length).toString(), bufferSize);
    }
    const QByteArray& text = lines_[index].text;
    QByteArray raw = text.mid(keySeparator(text) + 1).trimmed();
    // A lone quote is both the first and the last character, and the length test keeps it as the
    // value. Blanks inside quotes survive because trimming came before: "' a '" gives " a ".
    if (raw.size() >= 2 && (raw.front() == '"' || raw.front() == '\'') &&
        raw.back() == raw.front()) {
        raw = raw.mid(1, raw.size() - 2);
    }
    return cutToBuffer(QString::fromUtf8(raw), bufferSize);
}

// The first line that has an ending decides, also in a file that mixes both kinds.
QByteArray ProfileFile::lineEnding() const {
    for (const Line& line : lines_) {
        if (!line.ending.isEmpty()) {
            return line.ending;
        }
    }
    return QByteArrayLiteral("\n");
}

// Needed before a line is appended: without it "x=1" and a new header would join into "x=1[New]".
void ProfileFile::endLastLine() {
    if (!lines_.empty() && lines_.back().ending.isEmpty()) {
        lines_.back().ending = lineEnding();
    }
}

bool ProfileFile::setValue(QStringView section, QStringView key, QStringView value) {
    const QStringView trimmedKey = key.trimmed();
    // These texts would read back as something else: a "]" would end the section name early, an
    // "=" would split the key, and a leading ";" would make the line a comment. The test precedes
    // any change, so a refused write leaves neither lines_ nor writes_ altered.
    if (hasLineBreak(section) || hasLineBreak(key) || hasLineBreak(value) ||
        section.contains(u']') || key.contains(u'=') || trimmedKey.startsWith(u';') ||
        trimmedKey.startsWith(u'[')) {
        return false;
    }
    // Recorded after the checks, so every entry is known to pass them again when save() replays
    // it.
    writes_.push_back(Write{section.toString(), key.toString(), value.toString()});
    const QByteArray valueBytes = value.toUtf8();
    const QByteArray keyLine = key.toUtf8() + '=' + valueBytes;

    Range range{};
    if (!findSection(section, &range)) {
        endLastLine();
        const QByteArray ending = lineEnding();
        if (!lines_.empty() && !isBlankLine(lines_.back().text)) {
            lines_.push_back(Line{QByteArray(), ending});
        }
        lines_.push_back(Line{'[' + section.toUtf8() + ']', ending});
        lines_.push_back(Line{keyLine, ending});
        return true;
    }

    std::size_t index = 0;
    if (findKey(range, key, &index)) {
        QByteArray& text = lines_[index].text;
        // The old value is replaced together with its quotes: setting b on a line with Name = "a"
        // gives Name = b. The line's ending is stored apart and is not touched.
        const qsizetype valueStart = firstNonBlank(text, keySeparator(text) + 1);
        text = text.left(valueStart) + valueBytes;
        return true;
    }

    // Starting from the header puts the first key of an empty section right below it. In "[A]",
    // "x=1", "", "; next", "[B]" the last line that counts is "x=1", so a new key goes in at index
    // 2, before the blank line.
    std::size_t last = range.header;
    for (std::size_t i = range.header + 1; i < range.end; ++i) {
        if (!isBlankLine(lines_[i].text) && !isComment(lines_[i].text)) {
            last = i;
        }
    }
    // Just the file's final line can lack an ending; without one the new key would run on from it.
    if (lines_[last].ending.isEmpty()) {
        lines_[last].ending = lineEnding();
    }
    const QByteArray ending = lineEnding();
    lines_.insert(lines_.begin() + std::ptrdiff_t(last + 1), Line{keyLine, ending});
    return true;
}

QByteArray ProfileFile::contents() const {
    QByteArray bytes = byteOrderMark_;
    for (const Line& line : lines_) {
        bytes += line.text;
        bytes += line.ending;
    }
    return bytes;
}

bool ProfileFile::save() const {
    if (!readable_) {
        return false;  // the load said why
    }
    QString failure;
    const bool saved = updateFileContents(
        path_, kMaxFileSize,
        [this](const QByteArray& current) -> std::optional<QByteArray> {
            // Starts from the bytes handed in under the lock, not from this object's lines_, which
            // may be out of date by now. writes_ is not emptied afterwards, so a second save
            // applies the same writes again.
            ProfileFile now(path_);
            now.parse(current);
            for (const Write& write : writes_) {
                (void)now.setValue(write.section, write.key, write.value);
            }
            return now.contents();
        },
        &failure);
    if (saved) {
        saveFailures().cleared();
        qCDebug(log::settings).noquote() << "settings saved:" << path_;
    } else {
        saveFailures().occurred(QStringLiteral("settings not saved: %1 (%2)").arg(path_, failure));
    }
    return saved;
}

QString getPrivateProfileString(QStringView section, QStringView key, QStringView defaultText,
                                int bufferSize, const QString& path) {
    // Loads the whole file on each call; for several keys, one ProfileFile saves the repeated
    // reads.
    return ProfileFile::load(path).value(section, key, defaultText, bufferSize);
}

bool writePrivateProfileString(QStringView section, QStringView key, QStringView value,
                               const QString& path) {
    ProfileFile profile = ProfileFile::load(path);
    // Text that setValue refuses never reaches save(), so the file is not touched. After a refused
    // load setValue can still succeed, and it is save() that returns false.
    return profile.setValue(section, key, value) && profile.save();
}

}  // namespace platform
