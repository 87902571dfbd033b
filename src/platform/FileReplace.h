#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Replaces the file at `path` with `contents` so that the file is always either the old one or
// the new one, whole: the bytes go to a temporary file in the same folder, are flushed to disk
// and the temporary file is renamed over the old one. The old file's permissions (and, where
// the system allows, its owner) carry over; a new file gets the usual 0666 less the umask.
// A symbolic link is followed, so the link stays and its target is replaced.
//
// Fails, with the old file untouched and no temporary file left behind, when the folder cannot
// be written, the old file exists but is not writable, or any step fails. The file's folder is
// created first when it is missing.
[[nodiscard]] bool replaceFileContents(const QString& path, const QByteArray& contents);

namespace testing {

// Called after the temporary file (given by its path) is written, flushed and closed, right
// before it is renamed over the target. Returning false makes the replace fail at that point.
// Only for tests; empty by default.
using BeforeRenameHook = std::function<bool(const QString& temporaryPath)>;
void setBeforeRenameHook(BeforeRenameHook hook);

}  // namespace testing
}  // namespace platform
