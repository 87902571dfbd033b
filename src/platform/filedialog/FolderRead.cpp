/*
 * Walks a directory through one descriptor, which both the stream and the fstatat calls use, so
 * details are looked up in the folder that was opened even if its path is renamed meanwhile.
 */
#include "platform/filedialog/FolderRead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/NativePath.h"

namespace platform {

std::optional<std::vector<ListedEntry>> readFolder(const QByteArray& folder,
                                                   const std::function<bool()>& stop) {
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // Once this succeeds the stream owns the descriptor and closedir closes it; only the failure
    // branch closes it directly.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<ListedEntry> entries;
    while (const dirent* found = ::readdir(dir)) {
        if (found->d_name[0] == '.')
            continue;
        // The partial list looks like a complete one, so a caller that passes `stop` must check
        // its own condition afterwards.
        if (stop && stop())
            break;
        ListedEntry entry;
        const QByteArray name(found->d_name);
        entry.name = pathFromNative(name);
        // Most names are UTF-8: then both are one string.
        entry.shown = hasUndecodableBytes(entry.name) ? displayPath(entry.name) : entry.name;
        struct stat info {};
        // A link is followed; one whose target is gone still shows, by what it is itself.
        if (::fstatat(fd, found->d_name, &info, 0) == 0 ||
            ::fstatat(fd, found->d_name, &info, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.folder = S_ISDIR(info.st_mode);
            entry.size = info.st_size;
            entry.modified = info.st_mtim.tv_sec;
        } else {
            // Both lookups failed, for instance because the entry was just deleted: size and date
            // stay 0.
            entry.folder = found->d_type == DT_DIR;
        }
        if (entry.folder)
            entry.size = 0;
        entries.push_back(std::move(entry));
    }
    ::closedir(dir);
    return entries;
}

}  // namespace platform
