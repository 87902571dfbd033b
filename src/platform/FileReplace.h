#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Replaces the file at `path` with `contents` so that the file is always either the old one or
// the new one, whole: the bytes go to a temporary file in the same folder ("<name>.tmp-" and a
// random base-36 number), are flushed to disk and the temporary file is renamed over the old
// one. The old file's permissions (and, where the system allows, its owner) carry over; a new
// file gets the usual 0666 less the umask. A symbolic link is followed, so the link stays and
// its target is replaced. Temporary files of earlier replaces of the same file that were killed
// before their rename are removed on the way: regular files of this user named after that
// pattern which no running replace holds (a replace keeps its temporary file locked).
//
// When the folder takes no new file but the old file may be written, the file is rewritten in
// place instead: the new bytes are flushed before the file is cut to their length, but a crash
// in the middle can leave a mixture of the new and the old content.
//
// Writable means writable by the mode bits as well as by access(2), also for root: a file or a
// folder without any write bit is never written. Fails, with the old file untouched and no
// temporary file left behind, when the file cannot be written this way, is not a regular file,
// or any step fails. The file's folder is created first when it is missing.
[[nodiscard]] bool replaceFileContents(const QString& path, const QByteArray& contents);

namespace testing {

// Called after the temporary file (given by its path) is written and flushed, right before it
// is renamed over the target. Returning false makes the replace fail at that point.
// Only for tests; empty by default.
using BeforeRenameHook = std::function<bool(const QString& temporaryPath)>;
void setBeforeRenameHook(BeforeRenameHook hook);

}  // namespace testing
}  // namespace platform
