#include "platform/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {
namespace {

testing::BeforeRenameHook& beforeRenameHook() {
    static testing::BeforeRenameHook hook;
    return hook;
}

// The path that is really replaced: a symbolic link's final target, the path itself otherwise.
QString resolvedTarget(const QString& path) {
    const QFileInfo info(path);
    if (info.isSymLink()) {
        const QString target = info.canonicalFilePath();
        if (!target.isEmpty()) {
            return target;
        }
    }
    return path;
}

bool writeAll(int fd, const QByteArray& contents) {
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::write(fd, data, size_t(left));
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
    }
    return true;
}

// Creates a new, empty file beside `target` that no one else has open; -1 when impossible.
int createTemporaryBeside(const QByteArray& target, QByteArray* temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate =
            target + ".tmp-" + QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 lets the umask decide a new file's mode, as for any other created file.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) {
            *temporaryPath = candidate;
            return fd;
        }
        if (errno != EEXIST && errno != EINTR) {
            return -1;
        }
    }
    return -1;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}  // namespace

bool replaceFileContents(const QString& path, const QByteArray& contents) {
    if (path.isEmpty()) {
        return false;
    }
    const QString target = resolvedTarget(path);
    const QString folder = QFileInfo(target).absolutePath();
    if (!QDir().mkpath(folder)) {
        return false;
    }
    const QByteArray targetBytes = QFile::encodeName(target);

    struct stat old {};
    const bool oldExists = ::stat(targetBytes.constData(), &old) == 0;
    if (oldExists && (!S_ISREG(old.st_mode) || ::access(targetBytes.constData(), W_OK) != 0)) {
        return false;
    }

    QByteArray temporaryPath;
    const int fd = createTemporaryBeside(targetBytes, &temporaryPath);
    if (fd < 0) {
        return false;
    }
    bool ok = writeAll(fd, contents);
    if (ok && oldExists) {
        // Keeping the owner only works with the right privileges; a file of one's own stays so.
        // The owner goes first: a change of owner may clear mode bits.
        [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    if (ok && beforeRenameHook()) {
        ok = beforeRenameHook()(QFile::decodeName(temporaryPath));
    }
    ok = ok && ::rename(temporaryPath.constData(), targetBytes.constData()) == 0;
    if (!ok) {
        ::unlink(temporaryPath.constData());
        return false;
    }
    syncFolder(QFile::encodeName(folder));
    return true;
}

namespace testing {

void setBeforeRenameHook(BeforeRenameHook hook) {
    beforeRenameHook() = std::move(hook);
}

}  // namespace testing
}  // namespace platform
