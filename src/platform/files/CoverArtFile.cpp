/*
 * Keeps at most one picture file on the disk, that of the track last asked for. A new track id
 * first removes the old file, then the embedded picture is read and written under a new name, and
 * only a complete write sets the path and URL that later calls return and remove() clears.
 */
#include "platform/files/CoverArtFile.h"

#include <fcntl.h>
#include <unistd.h>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUrl>
#include <cerrno>
#include <cstring>

#include "platform/Log.h"
#include "platform/media/TagReader.h"

namespace platform {

namespace {

// A type that is not listed gives no extension; the picture is still written, under a name without
// one. Letter case is ignored, so "image/PNG" gives ".png".
QString extensionFor(const QByteArray& mimeType) {
    const QByteArray type = mimeType.toLower();
    if (type == "image/png")
        return QStringLiteral(".png");
    if (type == "image/jpeg" || type == "image/jpg")
        return QStringLiteral(".jpg");
    if (type == "image/gif")
        return QStringLiteral(".gif");
    if (type == "image/webp")
        return QStringLiteral(".webp");
    return {};
}

// Each track's picture is written afresh: a runtime folder that takes none is told once.
log::RepeatedFailure& writeFailures() {
    static log::RepeatedFailure failures(log::files);
    return failures;
}

bool failedToWrite(const QString& path, int error) {
    writeFailures().occurred(
        QStringLiteral("cover picture not written for the media controls: %1 (%2)")
            .arg(QFileInfo(path).absolutePath(), QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

// Writes data to a new file that only the user may read; false, with nothing left behind,
// when it cannot.
bool writePrivateFile(const QString& path, const QByteArray& data) {
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL makes the open fail when the name is already taken, even by a link, so an existing
    // file is never written over.
    const int fd =
        ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return failedToWrite(path, errno);
    qsizetype written = 0;
    // A write that returns 0 sets no error, so errno is cleared first; a short write without a
    // reason is then reported as EIO.
    errno = 0;
    while (written < data.size()) {
        const ssize_t n =
            ::write(fd, data.constData() + written, static_cast<size_t>(data.size() - written));
        if (n <= 0)
            break;
        written += n;
    }
    const int writeError = written == data.size() ? 0 : (errno != 0 ? errno : EIO);
    // The close may be the first to report that data did not reach the disk, so its failure also
    // discards the file.
    const int closeError = ::close(fd) == 0 ? 0 : errno;
    if (writeError != 0 || closeError != 0) {
        ::unlink(name.constData());
        return failedToWrite(path, writeError != 0 ? writeError : closeError);
    }
    writeFailures().cleared();
    return true;
}

}  // namespace

CoverArtFile::~CoverArtFile() {
    remove();
}

QString CoverArtFile::urlFor(const QString& trackId, const QString& trackFile) {
    // The id is stored before the picture is looked for, so a track without one, or whose write
    // failed, gets the same empty URL here without another attempt.
    if (trackId == trackId_)
        return url_;
    // This has to come before the new id is stored, because remove() clears the id too.
    remove();
    trackId_ = trackId;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (trackId.isEmpty() || trackFile.isEmpty() || !QDir::isAbsolutePath(runtime))
        return {};
    const std::optional<EmbeddedPicture> picture = readEmbeddedPicture(trackFile, kLargestPicture);
    if (!picture)
        return {};
    // A name of its own for each picture, so an applet that keeps pictures by their address
    // shows the new one.
    const QString path = QDir(runtime).filePath(QStringLiteral("melodeck-cover-%1-%2%3")
                                                    .arg(getpid())
                                                    .arg(++written_)
                                                    .arg(extensionFor(picture->mimeType)));
    if (!writePrivateFile(path, picture->data))
        return {};
    // Set only after a complete write, so remove() unlinks nothing that this object did not write.
    path_ = path;
    url_ = QString::fromLatin1(QUrl::fromLocalFile(path).toEncoded());
    return url_;
}

void CoverArtFile::remove() {
    if (!path_.isEmpty())
        ::unlink(QFile::encodeName(path_).constData());
    path_.clear();
    url_.clear();
    trackId_.clear();
}

}  // namespace platform
