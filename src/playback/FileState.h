#pragma once

#include "platform/controls/Units.h"

namespace core {
class Program;
}

namespace playback {

// Switches the main window and the file-dependent menu items to the file-loaded look
// (loaded = True exactly) or to the no-file look (any other value).
void ApplyFileState(core::Program& program, const platform::Flag& loaded);

// Whether the last file state applied was the file-loaded look.
bool fileLoaded(const core::Program& program);

}  // namespace playback
