#include "platform/FileReplace.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>

namespace platform {
namespace {

const QString kTemporaryInfix = QStringLiteral(".tmp-");
// The random part of a temporary name: a 32-bit number in base 36.
constexpr qsizetype kMaxRandomDigits = 7;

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

// access() answers for read-only mounts and access control lists, but lets root write
// anything; the mode bits are asked as well, so that a file or folder that nobody may write
// (0444, 0555) stays unwritten by root too.
bool writableByMode(const QByteArray& path, const struct stat& info, int accessMode) {
    return (info.st_mode & 0222) != 0 && ::access(path.constData(), accessMode) == 0;
}

bool folderTakesNewFiles(const QByteArray& folder) {
    struct stat info {};
    return ::stat(folder.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
           writableByMode(folder, info, W_OK | X_OK);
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

bool isTemporaryName(const QString& name, const QString& prefix) {
    if (!name.startsWith(prefix)) {
        return false;
    }
    const QStringView digits = QStringView(name).mid(prefix.size());
    if (digits.isEmpty() || digits.size() > kMaxRandomDigits) {
        return false;
    }
    for (const QChar c : digits) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z'))) {
            return false;
        }
    }
    return true;
}

// Removes the temporary files that replaces of `fileName` killed before their rename left in
// `folder`: regular files of this user named after the pattern below that no running replace
// holds locked. A replace locks its temporary file from creation to rename, and a lock ends
// with its process.
void removeStaleTemporaries(const QString& folder, const QString& fileName) {
    const QString prefix = fileName + kTemporaryInfix;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoSymLinks |
                                                     QDir::NoDotAndDotDot);
    for (const QString& name : names) {
        if (!isTemporaryName(name, prefix)) {
            continue;
        }
        const QByteArray path = QFile::encodeName(QDir(folder).filePath(name));
        const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlink(path.constData());
        }
        ::close(fd);
    }
}

// Creates a new, empty file beside `target` that no one else has open, locked for as long as
// it stays open; -1 when impossible, with errno telling why.
int createTemporaryBeside(const QByteArray& target, QByteArray* temporaryPath) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = target + QFile::encodeName(kTemporaryInfix) +
                                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 lets the umask decide a new file's mode, as for any other created file.
        const int fd = ::open(candidate.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno != EEXIST && errno != EINTR) {
                return -1;
            }
            continue;
        }
        // A cleanup of another copy may have taken the new file for a stale one in the moment
        // before the lock: then it is gone, or going, and another name is tried. Where the
        // file system has no locks, nothing is ever removed as stale, so none are needed.
        struct stat info {};
        const bool locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        if ((!locked && errno == EWOULDBLOCK) ||
            (locked && (::fstat(fd, &info) != 0 || info.st_nlink == 0))) {
            ::close(fd);
            continue;
        }
        *temporaryPath = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

void syncFolder(const QByteArray& folder) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

// For a file whose folder takes no new file: the file itself is rewritten. Room for the new
// length is reserved first, so a full disk fails the write before a byte changes; the new
// bytes are flushed before the file is cut to their length, so the end of the old content
// goes only once the new one is on the disk.
bool writeInPlace(const QByteArray& target, const QByteArray& contents) {
    const int fd = ::open(target.constData(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    struct stat info {};
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (ok && contents.size() > info.st_size) {
        const int reserved = ::posix_fallocate(fd, info.st_size, contents.size() - info.st_size);
        ok = reserved == 0 || reserved == EOPNOTSUPP || reserved == ENOSYS;
    }
    ok = ok && writeAll(fd, contents) && ::fsync(fd) == 0 &&
         ::ftruncate(fd, off_t(contents.size())) == 0 && ::fsync(fd) == 0;
    ok = (::close(fd) == 0) && ok;
    return ok;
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
    const QByteArray folderBytes = QFile::encodeName(folder);

    struct stat old {};
    const bool oldExists = ::stat(targetBytes.constData(), &old) == 0;
    if (oldExists && (!S_ISREG(old.st_mode) || !writableByMode(targetBytes, old, W_OK))) {
        return false;
    }
    if (!folderTakesNewFiles(folderBytes)) {
        return oldExists && writeInPlace(targetBytes, contents);
    }

    removeStaleTemporaries(folder, QFileInfo(target).fileName());
    QByteArray temporaryPath;
    const int fd = createTemporaryBeside(targetBytes, &temporaryPath);
    if (fd < 0) {
        // The folder's permissions said yes, but the system said no (a security policy).
        const bool refused = errno == EACCES || errno == EPERM;
        return refused && oldExists && writeInPlace(targetBytes, contents);
    }
    bool ok = writeAll(fd, contents);
    if (ok && oldExists) {
        // Keeping the owner only works with the right privileges; a file of one's own stays so.
        // The owner goes first: a change of owner may clear mode bits.
        [[maybe_unused]] const int ownerKept = ::fchown(fd, old.st_uid, old.st_gid);
        ok = ::fchmod(fd, old.st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (ok && beforeRenameHook()) {
        ok = beforeRenameHook()(QFile::decodeName(temporaryPath));
    }
    // Renamed while still open and locked, so no cleanup takes it for a stale one.
    ok = ok && ::rename(temporaryPath.constData(), targetBytes.constData()) == 0;
    if (!ok) {
        ::unlink(temporaryPath.constData());
    }
    ::close(fd);  // the bytes are on the disk already
    if (ok) {
        syncFolder(folderBytes);
    }
    return ok;
}

namespace testing {

void setBeforeRenameHook(BeforeRenameHook hook) {
    beforeRenameHook() = std::move(hook);
}

}  // namespace testing
}  // namespace platform
