#include "platform/settings/FileReplace.h"

#include <QList>
#include <QRandomGenerator>

#include "platform/files/RegularFileRead.h"
#include "platform/files/TrustedPath.h"
#include "platform/media/NativePath.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

namespace platform {
namespace {

const QByteArray kTemporaryInfix = QByteArrayLiteral(".tmp-");
// The random part of a temporary name: a 32-bit number in base 36.
constexpr qsizetype kMaxRandomDigits = 7;
// Another copy holds the lock for the few milliseconds of its own update; a lock held longer
// than this is not released by a saving copy, and the update gives up.
constexpr auto kLockWait = std::chrono::seconds(5);
// Times the file is looked up again when it was replaced or created while this update waited.
constexpr int kMaxAttempts = 50;

testing::BeforeRenameHook& beforeRenameHook() {
    static testing::BeforeRenameHook hook;
    return hook;
}

class FileDescriptor {
public:
    explicit FileDescriptor(int fd = -1) : fd_(fd) {}
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    ~FileDescriptor() { reset(); }
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    void reset(int fd = -1) {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = fd;
    }
    // Closes now and tells whether the close reported no error.
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int fd_;
};

// access() answers for read-only mounts and access control lists, but lets root write
// anything; the mode bits are asked as well, so that a file or folder that nobody may write
// (0444, 0555) stays unwritten by root too.
bool writableByMode(int folder, const char* name, const struct stat& info, int accessMode) {
    return (info.st_mode & 0222) != 0 && ::faccessat(folder, name, accessMode, 0) == 0;
}

bool folderTakesNewFiles(int folder) {
    struct stat info {};
    return ::fstat(folder, &info) == 0 && S_ISDIR(info.st_mode) &&
           writableByMode(folder, ".", info, W_OK | X_OK);
}

bool sameFile(const struct stat& a, const struct stat& b) {
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool writeAllAt(int fd, const QByteArray& contents, off_t offset) {
    const char* data = contents.constData();
    qsizetype left = contents.size();
    while (left > 0) {
        const ssize_t written = ::pwrite(fd, data, size_t(left), offset);
        if (written < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += written;
        left -= written;
        offset += written;
    }
    return true;
}

// Waits a bounded time for the exclusive lock.
bool lockExclusive(int fd) {
    const auto deadline = std::chrono::steady_clock::now() + kLockWait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // A file system without locks: there is nothing to wait for.
            return errno == ENOLCK || errno == EOPNOTSUPP;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

bool isTemporaryName(const QByteArray& name, const QByteArray& prefix) {
    if (!name.startsWith(prefix)) {
        return false;
    }
    const QByteArray digits = name.mid(prefix.size());
    if (digits.isEmpty() || digits.size() > kMaxRandomDigits) {
        return false;
    }
    for (const char c : digits) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z'))) {
            return false;
        }
    }
    return true;
}

// Removes the temporary files that updates of `entry` killed before their rename left in its
// folder: regular files of this user named after the pattern that no running update holds
// locked. An update locks its temporary file from creation to rename, and a lock ends with its
// process.
void removeStaleTemporaries(const FolderEntry& entry) {
    const int listing = ::openat(entry.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (listing < 0) {
        return;
    }
    DIR* folder = ::fdopendir(listing);
    if (folder == nullptr) {
        ::close(listing);
        return;
    }
    const QByteArray prefix = entry.name() + kTemporaryInfix;
    QList<QByteArray> stale;
    while (const dirent* found = ::readdir(folder)) {
        const QByteArray name(found->d_name);
        if (isTemporaryName(name, prefix)) {
            stale.append(name);
        }
    }
    ::closedir(folder);
    for (const QByteArray& name : stale) {
        const int fd = ::openat(entry.folder(), name.constData(),
                                O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &info) == 0 &&
            S_ISREG(info.st_mode) && info.st_uid == ::geteuid()) {
            ::unlinkat(entry.folder(), name.constData(), 0);
        }
        ::close(fd);
    }
}

// Creates a new, empty file beside the entry that no one else has open, locked for as long as
// it stays open; -1 when impossible, with errno telling why.
int createTemporaryBeside(const FolderEntry& entry, QByteArray* temporaryName) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QByteArray candidate = entry.name() + kTemporaryInfix +
                                     QByteArray::number(QRandomGenerator::global()->generate(), 36);
        // 0666 lets the umask decide a new file's mode, as for any other created file.
        const int fd = ::openat(entry.folder(), candidate.constData(),
                                O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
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
        *temporaryName = candidate;
        return fd;
    }
    errno = EEXIST;
    return -1;
}

// The path of a file in an open folder, as the hook for tests is given it.
QString pathInFolder(int folder, const QByteArray& name) {
    char buffer[4096];
    const QByteArray link = "/proc/self/fd/" + QByteArray::number(folder);
    const ssize_t length = ::readlink(link.constData(), buffer, sizeof buffer);
    if (length <= 0 || length >= ssize_t(sizeof buffer)) {
        return QString();
    }
    QByteArray path(buffer, length);
    if (!path.endsWith('/')) {
        path += '/';
    }
    return pathFromNative(path + name);
}

void syncFolder(const FolderEntry& entry) {
    const int fd = ::openat(entry.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

enum class Placed {
    Done,
    Failed,
    Exists,     // a file appeared where the new one was to go
    NoNewFile,  // the folder's permissions said yes, but the system said no (a security policy)
};

// Writes `contents` to a new temporary file and renames it to the entry: over `old` when
// given (keeping its permissions), or only where no file is yet (Exists when one appeared).
Placed placeByRename(const FolderEntry& entry, const QByteArray& contents, const struct stat* old) {
    removeStaleTemporaries(entry);
    QByteArray temporaryName;
    FileDescriptor temporary(createTemporaryBeside(entry, &temporaryName));
    if (!temporary.valid()) {
        return errno == EACCES || errno == EPERM ? Placed::NoNewFile : Placed::Failed;
    }
    bool ok = writeAllAt(temporary.get(), contents, 0);
    if (ok && old != nullptr) {
        // Keeping the owner only works with the right privileges; a file of one's own stays so.
        // The owner goes first: a change of owner may clear mode bits.
        [[maybe_unused]] const int ownerKept = ::fchown(temporary.get(), old->st_uid, old->st_gid);
        ok = ::fchmod(temporary.get(), old->st_mode & 07777) == 0;
    }
    ok = ok && ::fsync(temporary.get()) == 0;
    if (ok && beforeRenameHook()) {
        ok = beforeRenameHook()(pathInFolder(entry.folder(), temporaryName));
    }
    Placed placed = ok ? Placed::Done : Placed::Failed;
    // Renamed while still open and locked, so no cleanup takes it for a stale one.
    if (ok && old != nullptr) {
        ok = ::renameat(entry.folder(), temporaryName.constData(), entry.folder(),
                        entry.name().constData()) == 0;
        placed = ok ? Placed::Done : Placed::Failed;
    } else if (ok) {
        ok = ::renameat2(entry.folder(), temporaryName.constData(), entry.folder(),
                         entry.name().constData(), RENAME_NOREPLACE) == 0;
        placed = ok ? Placed::Done : (errno == EEXIST ? Placed::Exists : Placed::Failed);
    }
    if (!ok) {
        ::unlinkat(entry.folder(), temporaryName.constData(), 0);
    }
    temporary.close();  // the bytes are on the disk already
    if (ok) {
        syncFolder(entry);
    }
    return placed;
}

// The new content as it goes into the old file's place: never shorter than the old one, and
// no longer than it needs to be.
QByteArray paddedToLength(QByteArray contents, qint64 oldLength) {
    while (contents.size() > oldLength && contents.endsWith("\n\n")) {
        contents.chop(1);
    }
    if (contents.size() < oldLength) {
        contents.append(QByteArray(oldLength - contents.size(), '\n'));
    }
    return contents;
}

// For a file whose folder takes no new file: the file itself is rewritten, and never cut.
bool writeInPlace(int fd, const struct stat& old, const QByteArray& contents) {
    const QByteArray padded = paddedToLength(contents, old.st_size);
    if (padded.size() > old.st_size) {
        // Reserved without changing the length, so the file never shows the reserved room.
        const int reserved =
            ::fallocate(fd, FALLOC_FL_KEEP_SIZE, old.st_size, off_t(padded.size() - old.st_size));
        if (reserved != 0 && errno != EOPNOTSUPP && errno != ENOSYS) {
            return false;
        }
    }
    return writeAllAt(fd, padded, 0) && ::fsync(fd) == 0;
}

// A step of an update that failed, with the system's reason when it gave one.
class Failure {
public:
    explicit Failure(QString* text) : text_(text) {}
    bool operator()(const char* step, int error = 0) const {
        if (text_ != nullptr) {
            *text_ = QString::fromUtf8(step);
            if (error != 0) {
                *text_ += QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
            }
        }
        return false;
    }

private:
    QString* text_;
};

}  // namespace

bool updateFileContents(const QString& path, qint64 limit, const ContentUpdate& update,
                        QString* failure) {
    const Failure failed(failure);
    if (path.isEmpty()) {
        return failed("no path");
    }
    FolderEntry entry;
    errno = 0;
    if (walkToEntry(nativePath(path), true, &entry) != PathWalk::Reached) {
        return failed("its folder cannot be made, or is reached through a link not trusted", errno);
    }
    const char* name = entry.name().constData();
    const bool renames = folderTakesNewFiles(entry.folder());
    for (int attempt = 0; attempt < kMaxAttempts; ++attempt) {
        FileDescriptor file(::openat(
            entry.folder(), name,
            (renames ? O_RDONLY : O_RDWR) | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
        if (!file.valid() && errno != ENOENT) {
            return failed("cannot open the file", errno);
        }
        struct stat old {};
        if (file.valid()) {
            if (::fstat(file.get(), &old) != 0 || !S_ISREG(old.st_mode)) {
                return failed("not a regular file");
            }
            errno = 0;  // the mode bits alone give no reason
            if (!writableByMode(entry.folder(), name, old, W_OK)) {
                return failed("the file is not writable", errno);
            }
            if (!lockExclusive(file.get())) {
                return failed("the file stays locked by another program");
            }
            // Another update may have put a new file in its place while this one waited.
            struct stat now {};
            if (::fstatat(entry.folder(), name, &now, AT_SYMLINK_NOFOLLOW) != 0 ||
                !sameFile(now, old)) {
                continue;
            }
        } else if (!renames) {
            return failed("the folder takes no new file");
        }
        QByteArray current;
        if (file.valid() &&
            readOpenRegularFile(file.get(), limit, &current) != RegularFileRead::Read) {
            return failed("the file cannot be read whole, or is too large");
        }
        const std::optional<QByteArray> contents = update(current);
        if (!contents) {
            return false;
        }
        if (contents->size() > limit) {
            return failed("the new content would be too large");
        }
        if (!renames) {
            if (::fstat(file.get(), &old) != 0 || !writeInPlace(file.get(), old, *contents) ||
                !file.close()) {
                return failed("cannot write the file in place", errno);
            }
            return true;
        }
        switch (placeByRename(entry, *contents, file.valid() ? &old : nullptr)) {
            case Placed::Done:
                return true;
            case Placed::Failed:
                return failed("cannot put a new file in its place", errno);
            case Placed::Exists:
                continue;  // another copy created the file: update that one
            case Placed::NoNewFile: {
                if (!file.valid()) {
                    return failed("the folder takes no new file", errno);
                }
                FileDescriptor writer(
                    ::openat(entry.folder(), name, O_WRONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
                struct stat opened {};
                if (!writer.valid() || ::fstat(writer.get(), &opened) != 0 ||
                    !sameFile(opened, old) || !writeInPlace(writer.get(), old, *contents) ||
                    !writer.close()) {
                    return failed("cannot write the file in place", errno);
                }
                return true;
            }
        }
    }
    return failed("the file keeps being replaced by other programs");
}

namespace testing {

void setBeforeRenameHook(BeforeRenameHook hook) {
    beforeRenameHook() = std::move(hook);
}

}  // namespace testing
}  // namespace platform
