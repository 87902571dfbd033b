#pragma once

#include <QString>

namespace platform {

// Marks the process with a shared lock on a file named after the title in the user's
// runtime folder (or the temporary folder). The lock is held until the process ends and
// is never tested, so any number of copies run side by side. Silently does nothing when
// no folder can take the file.
void holdProcessMarker(const QString& title);

// The file the marker would use, for the given runtime folder ("" when unset).
QString processMarkerPath(const QString& title, const QString& runtimeFolder);

}  // namespace platform
