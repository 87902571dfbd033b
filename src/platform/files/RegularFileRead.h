#pragma once

#include <QByteArray>
#include <QString>

namespace platform {

enum class RegularFileRead {
    Read,     // the whole file is in the bytes
    Missing,  // nothing by that name (or a folder on the way is missing)
    Refused,  // not a regular file, larger than the limit, not readable, or behind a link that
              // is not trusted (see walkToEntry)
};

// Reads a small regular file whole, without ever waiting: the file is opened without blocking,
// so a FIFO or a device never stalls the caller, and anything but a regular file, or a file
// of more than `limit` bytes, is refused before a byte of it is read. A file that grows past
// the limit while it is read is refused as well. Symbolic links are followed only where
// walkToEntry trusts them.
RegularFileRead readRegularFile(const QString& path, qint64 limit, QByteArray* bytes);

// The same for a file already open (read from its start): Read or Refused.
RegularFileRead readOpenRegularFile(int fd, qint64 limit, QByteArray* bytes);

}  // namespace platform
