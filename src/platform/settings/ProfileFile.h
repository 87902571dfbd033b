#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>
#include <vector>

namespace platform {

// An INI ("profile") file read and updated the way the Windows profile functions do it.
//
// Reading. The file is taken as bytes; a UTF-8 byte-order mark at its start is skipped (and
// kept when the file is written). Lines end with LF or CR LF; the last one may lack its end.
// A line whose first non-blank character is "[" and which holds a "]" further on is a section
// header; the name is what lies between the two, without its surrounding blanks. Within a
// section, a line holding "=" is a key line: the key is the text before the first "=", the
// value the text after it, both without surrounding blanks, and a value enclosed in one pair of
// double or single quotes loses them. A line starting with ";" is a comment; blank lines and all
// other lines are kept but carry nothing, and so do lines before the first header. Section and key
// names are compared without regard to case (of UTF-8 text) or surrounding blanks; where a name
// appears twice, the first section and within it the first key win.
//
// Writing. A key that exists gets its value replaced in place: the line keeps its bytes up to
// the "=" and the blanks after it, the rest becomes the new value (so "Left = 1" becomes
// "Left = 2" and the key keeps its spelling). A missing key is added as "key=value" after the
// last line of its section that is neither blank nor a comment (so comments and blank lines
// that lead into the next section stay with it). A missing section is added at the end of the
// file as "[section]" and "key=value", after one blank line unless the file is empty or already
// ends with a blank line. New lines take the file's line ending (that of its first line, LF for
// a new file); a last line without its end gets one when something follows it. Every byte that
// is not part of a replaced value stays as it was. Text is written as UTF-8.
//
// A ProfileFile is one file loaded into memory: several reads and writes, then one save, which
// leaves the file exactly as the same writes done one by one with writePrivateProfileString.
// The save applies the writes to the file as it is at that moment, under the file's lock (see
// updateFileContents), so what another program or another copy wrote since the load is kept,
// except for the keys written here.
class ProfileFile {
public:
    // No settings file comes near this size; a larger file is not taken for one.
    static constexpr qint64 kMaxFileSize = 1024 * 1024;

    // Reads the file; a missing file is an empty profile. A file that cannot be read, is not a
    // regular file (a folder, a FIFO, a device) or is larger than kMaxFileSize is an empty
    // profile that refuses to be saved, so it is never overwritten. Never waits on the file:
    // see readRegularFile.
    static ProfileFile load(const QString& path);

    const QString& path() const { return path_; }

    // The value of the key, or `defaultText` (less its trailing blanks) when the section or the
    // key is missing; either cut to `bufferSize` - 1 characters, as a buffer of that size with
    // its terminating zero would hold it. A `bufferSize` below 1 gives "".
    QString value(QStringView section, QStringView key, QStringView defaultText,
                  int bufferSize) const;

    // Sets the key's value in memory, adding the key and the section when missing. Returns false
    // and changes nothing for text the format cannot hold: a line break in any of the three, a
    // "]" in the section name, or a key that holds "=" or starts with ";" or "[".
    [[nodiscard]] bool setValue(QStringView section, QStringView key, QStringView value);

    // The bytes that save() writes.
    QByteArray contents() const;

    // Applies this profile's writes to the file as it is now, in one step (see
    // updateFileContents): false when that fails, when the file could not be read when it was
    // loaded or cannot be read now, or when the result would be larger than kMaxFileSize (then
    // the file stays as it is, so the player never makes a file it would refuse to read).
    [[nodiscard]] bool save() const;

private:
    struct Line {
        QByteArray text;    // without its line ending
        QByteArray ending;  // "\n", "\r\n", or "" for a last line without one
    };
    struct Range {
        std::size_t header;
        std::size_t end;  // the next header, or the end of the file
    };

    explicit ProfileFile(QString path) : path_(std::move(path)) {}
    void parse(const QByteArray& bytes);
    bool findSection(QStringView name, Range* range) const;
    bool findKey(const Range& range, QStringView name, std::size_t* index) const;
    QByteArray lineEnding() const;
    void endLastLine();

    struct Write {
        QString section;
        QString key;
        QString value;
    };

    QString path_;
    bool readable_ = true;
    std::vector<Write> writes_;  // every setValue that took, in order, replayed by save()
    QByteArray byteOrderMark_;
    std::vector<Line> lines_;
};

// GetPrivateProfileString: the text a buffer of `bufferSize` characters receives for the key in
// `section` of the file at `path` (the default when the file, the section or the key is
// missing). The number of characters copied is the length of the result.
QString getPrivateProfileString(QStringView section, QStringView key, QStringView defaultText,
                                int bufferSize, const QString& path);

// WritePrivateProfileString: sets the key in `section` of the file at `path`, creating the file
// and the section when missing, in one replace of the whole file. Returns whether it worked;
// a folder or file that cannot be written makes it fail without any other effect.
bool writePrivateProfileString(QStringView section, QStringView key, QStringView value,
                               const QString& path);

}  // namespace platform
