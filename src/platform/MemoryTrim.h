#pragma once

namespace platform {

// Gives back what a passing piece of work (the file dialog) left resident: the heap it
// freed, and the pages of code and read-only data it brought in from the libraries and
// files mapped into the process. Those pages stay in the system's file cache; whatever
// runs next brings back what it needs at the cost of a minor fault per page.
void releaseIdlePages();

}  // namespace platform
