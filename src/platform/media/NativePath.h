#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace platform {

// (Here, in the lowest folder of the platform layer, because the media component opens its
// files by these paths too.)
//
// File names on this system are bytes, meant as UTF-8 but not always so (names copied from old
// disks come in Latin-1 or Windows-1250). A path is held in a QString without losing a byte:
// valid UTF-8 is decoded, and every byte that is not part of valid UTF-8 becomes the lone
// surrogate U+DC80..U+DCFF (U+DC00 plus the byte), which no valid UTF-8 decodes to. So
// nativePath(pathFromNative(bytes)) == bytes for any bytes. Qt's own conversions
// (QFile::encodeName, QFileInfo, QUrl) replace such bytes and would open another file, so a
// path in this form reaches the system only through nativePath().
QString pathFromNative(const QByteArray& bytes);

// The bytes of a path made by pathFromNative (or of any text, as UTF-8). A lone surrogate that
// is not an escaped byte becomes U+FFFD.
QByteArray nativePath(QStringView path);

// The path as text to show: each escaped byte becomes U+FFFD, the replacement character.
QString displayPath(QStringView path);

// A text to show in a box or a terminal line, of at most maxLength characters: control
// characters become '?', and a longer text loses its middle to an ellipsis, so that both the
// start and the end (a file's name) stay.
QString shortenedText(QStringView text, qsizetype maxLength);

// The name of the file a path ends in, as text to show in a message: displayPath's form,
// shortened to at most 80 characters.
QString displayFileName(QStringView path);

// Whether the path holds bytes that are not UTF-8.
bool hasUndecodableBytes(QStringView path);

}  // namespace platform
