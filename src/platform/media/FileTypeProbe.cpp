/*
 * Tells a file's type from its content by running the MPEG probe over it through a read callback.
 */
#include "platform/media/FileTypeProbe.h"

#include "platform/media/MediaFile.h"
#include "platform/media/Mp3Probe.h"
#include "platform/media/NativePath.h"

namespace platform {

std::optional<std::string> probeFileType(const QString& path) {
    const MediaFile file = MediaFile::open(nativePath(path).toStdString());
    if (!file.isOpen())
        return std::nullopt;
    // Holds `file` by reference, so it must not outlive this call.
    const ReadAt readAt = [&file](int64_t offset, void* buffer, int64_t bytes) {
        return file.readAt(offset, buffer, bytes);
    };
    return probeMpegAudio(readAt, file.size()).fileType;
}

}  // namespace platform
