#pragma once

namespace core {

class Program;

// Reads the settings file and applies the window position, the two switches and the volume.
void LoadSettings(Program& program);
// Writes the window position (while the window is in its normal state), the two switches
// and the volume to the settings file.
void SaveSettings(Program& program);

}  // namespace core
