#pragma once

#include <QString>
#include <optional>
#include <string>

#include "platform/media/MediaFile.h"

namespace platform {

// What the content of a file is, as the media component would read it on opening it: "mp3",
// "mp2", "mp1" or "" (see MpegProbe). Empty when the path is not a readable regular file.
// Reads a few tens of kilobytes and never waits on what the path is.
std::optional<std::string> probeFileType(const QString& path);

// The same for a file the caller then plays: the file stays open, for the component.
struct ProbedFile {
    std::optional<std::string> type;
    MediaFile file;
};
ProbedFile probeFile(const QString& path);

}  // namespace platform
