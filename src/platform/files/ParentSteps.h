#pragma once

#include <QString>

namespace platform {

// An absolute path (in the form of pathFromNative) whose ".." steps are taken as the kernel
// takes them: through the folder each step really is in, so that "link/../a.mp3" with
// link -> real/sub is "real/a.mp3", not "./a.mp3". The part up to the last ".." is replaced
// by its real folder; the rest is kept as it is. A path without "..", or one whose folder
// cannot be resolved (it does not exist), is returned unchanged, for the kernel to refuse.
QString withParentStepsResolved(const QString& path);

}  // namespace platform
