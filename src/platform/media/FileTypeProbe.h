#pragma once

#include <QString>
#include <optional>
#include <string>

namespace platform {

// What the content of a file is, as the media component would read it on opening it: "mp3",
// "mp2", "mp1" or "" (see MpegProbe). Empty when the path is not a readable regular file.
// Reads a few tens of kilobytes and never waits on what the path is.
std::optional<std::string> probeFileType(const QString& path);

}  // namespace platform
