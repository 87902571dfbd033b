#pragma once

namespace core {
class Program;
}

namespace playback {

// Every 100 ms: scrolls the display line and, while playing, follows the position.
void Timer1_Timer(core::Program& program);

}  // namespace playback
