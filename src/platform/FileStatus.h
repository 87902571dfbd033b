#pragma once

#include <QString>

namespace platform {

// Whether the path (in the form of pathFromNative) names a regular file, links followed.
// Asked of the system by the path's bytes, which QFileInfo would re-encode and so miss a
// name that is not UTF-8.
bool isRegularFile(const QString& path);

}  // namespace platform
