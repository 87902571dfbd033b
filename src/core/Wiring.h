#pragma once

namespace core {

class Program;

// Binds every event of both windows and their controls (mouse, clicks, keys, the clock,
// the media component's notifications, closing and unloading) to the program's procedures.
// Start-up calls it once, when both windows exist.
void wireEvents(Program& program);

}  // namespace core
