#pragma once

namespace platform {

// Reads the system's font configuration (fontconfig's files and caches) on a worker thread,
// while the toolkit connects to the display. Qt reads it the first time a text is measured,
// which is long after that; it then finds it read. The worker reads the environment: nothing
// may change it from here until finishReadingFontConfiguration().
void startReadingFontConfiguration();
// Waits for the worker: the first use of a font comes after this.
void finishReadingFontConfiguration();

}  // namespace platform
