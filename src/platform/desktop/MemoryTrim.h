#pragma once

namespace platform {

// Gives back what a passing piece of work (the file dialog) left resident: the heap it
// freed, and the pages of code and read-only data it brought in from the libraries and
// files mapped into the process. Those pages stay in the system's file cache; whatever
// runs next brings back what it needs at the cost of a minor fault per page.
void releaseIdlePages();

// Gives back what the calling thread's heap holds free, called on a worker thread that is about
// to end once what it made is freed. The allocator keeps the free end of a thread's heap
// resident (trimming it is left to a large free there; releaseIdlePages() trims only the main
// heap's end), so a passing thread that once held tens of megabytes would keep them.
void releaseThreadHeap();

}  // namespace platform
