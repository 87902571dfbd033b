/*
 * Reads a folder through one open descriptor and looks up each entry relative to it, so a rename
 * of the folder meanwhile does not mislead the lookups. An entry that cannot be examined is still
 * listed with what is known of it.
 */
#include "platform/filedialog/FolderRead.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/media/NativePath.h"

namespace platform {

std::optional<std::vector<ListedEntry>> readFolder(
    const QByteArray& folder, const std::function<bool()>& stop,
    const std::function<void(const std::vector<ListedEntry>&)>& progress,
    std::size_t progressEvery) {
    // O_DIRECTORY makes a path to a plain file fail here.
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    // On success the stream owns the descriptor and closedir() closes both; on failure it is still
    // ours to close.
    DIR* dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return std::nullopt;
    }
    std::vector<ListedEntry> entries;
    while (const dirent* found = ::readdir(dir)) {
        const char* raw = found->d_name;
        // Only the exact names "." and ".." are skipped; "..." or ".a" is listed.
        if (raw[0] == '.' && (raw[1] == '\0' || (raw[1] == '.' && raw[2] == '\0')))
            continue;
        if (stop && stop())
            break;
        ListedEntry entry;
        const QByteArray name(raw);
        entry.name = pathFromNative(name);
        // Most names are UTF-8: then both are one string.
        entry.shown = hasUndecodableBytes(entry.name) ? displayPath(entry.name) : entry.name;
        entry.hidden = raw[0] == '.';
        struct stat info {};
        // Flags of 0 follow links, so a link to a folder counts as a folder.
        if (::fstatat(fd, raw, &info, 0) == 0) {
            entry.folder = S_ISDIR(info.st_mode);
            entry.size = info.st_size;
            entry.modified = info.st_mtim.tv_sec;
        } else if (::fstatat(fd, raw, &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode)) {
            // A link whose target is gone: its own size is that of the target's name.
            entry.brokenLink = true;
            entry.size = 0;
            entry.modified = info.st_mtim.tv_sec;
        } else {
            // Size and time stay 0 here. Some file systems give no d_type, and the entry then
            // counts as a file.
            entry.folder = found->d_type == DT_DIR;
        }
        if (entry.folder)
            entry.size = 0;
        entries.push_back(std::move(entry));
        // With 4096, progress is told at 4096, 8192 and so on, and not at all for 4000 entries.
        // progressEvery must not be 0.
        if (progress && entries.size() % progressEvery == 0)
            progress(entries);
    }
    ::closedir(dir);
    return entries;
}

}  // namespace platform
