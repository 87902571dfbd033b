/*
 * Finds a file's type by giving the MPEG probe a reader over the opened file, and returns that
 * same open file with the answer.
 */
#include "platform/media/FileTypeProbe.h"

#include "platform/media/MediaFile.h"
#include "platform/media/Mp3Probe.h"
#include "platform/media/NativePath.h"

namespace platform {

ProbedFile probeFile(const QString& path) {
    ProbedFile probed{std::nullopt, MediaFile::open(nativePath(path).toStdString())};
    const MediaFile& file = probed.file;
    // The type stays nullopt here, distinct from the empty string a probed file can get.
    if (!file.isOpen())
        return probed;
    const ReadAt readAt = [&file](int64_t offset, void* buffer, int64_t bytes) {
        return file.readAt(offset, buffer, bytes);
    };
    probed.type = probeMpegAudio(readAt, file.size()).fileType;
    return probed;
}

std::optional<std::string> probeFileType(const QString& path) {
    return probeFile(path).type;
}

}  // namespace platform
