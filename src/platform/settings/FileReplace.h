#pragma once

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace platform {

// What an update makes of a file's current bytes ("" for a missing file); no value leaves the
// file as it is.
using ContentUpdate = std::function<std::optional<QByteArray>(const QByteArray& current)>;

// Updates the file at `path` so that it always holds either the old content or the new, whole,
// whatever happens to this process and however many processes update it at once:
//
// - Updates are serialised by an exclusive lock (flock) on the file itself, waited for a few
//   seconds at most. `update` is given the file's bytes as they are under the lock, so the
//   change applies to what another process may have written a moment before.
// - Where the folder takes new files, the new bytes go to a temporary file beside the target
//   ("<name>.tmp-" and a random base-36 number), flushed to disk and renamed over it. The old
//   file's permissions (and, where the system allows, its owner) carry over; a new file gets
//   the usual 0666 less the umask, and is never put over a file that appeared meanwhile.
//   Temporary files of earlier updates killed before their rename are removed on the way:
//   regular files of this user named after that pattern which no running update holds (an
//   update keeps its temporary file locked).
// - Where the folder takes no new file but the file may be written, the file is rewritten in
//   place, and never cut: content shorter than the old is padded with blank lines (LF) to the
//   old length, trailing blank lines of the new content are dropped where that lets it fit the
//   old length, and the bytes are written by one call from the start after room for a longer
//   file has been reserved (a full disk fails before a byte changes). A process killed during
//   that call leaves the file as it was or as written, for a file of up to a page (4 KiB) that
//   settings files are; a power cut in the middle can still leave a mixture.
//
// New content longer than `limit` is not written. Symbolic links are followed only where
// walkToEntry (TrustedPath.h) trusts them; a path through any other link is not written.
// Writable means writable by the mode bits as well as by access(2), also for root: a file or a
// folder without any write bit is never written. Fails, with the old file untouched and no
// temporary file left behind, when the file cannot be written this way, is not a regular file,
// is larger than `limit`, or any step fails. Missing folders on the way are created first.
// On a failure `failure`, when given, says which step failed and why, for the log; it is left
// empty when `update` gave no content.
[[nodiscard]] bool updateFileContents(const QString& path, qint64 limit,
                                      const ContentUpdate& update, QString* failure = nullptr);

namespace testing {

// Called after the temporary file (given by its path) is written and flushed, right before it
// is renamed over the target. Returning false makes the replace fail at that point.
// Only for tests; empty by default.
using BeforeRenameHook = std::function<bool(const QString& temporaryPath)>;
void setBeforeRenameHook(BeforeRenameHook hook);

}  // namespace testing
}  // namespace platform
