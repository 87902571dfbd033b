#pragma once

#include <QString>
#include <cstdint>

namespace core {
class Program;
}

namespace playback {

// Asks for a file until the user picks an MP3 file (which then plays) or cancels.
void OpenFile(core::Program& program);

// Opens a file named from outside the dialog (the command line, a drop, the desktop's media
// controls) exactly as if it had been chosen in the dialog: an MP3 file plays at once;
// anything else closes what was loaded, shows the message and brings up the dialog, as a
// rejected choice does. `path` is absolute, like the dialog's FileName.
void OpenPath(core::Program& program, const QString& path);

void imgLogo_MouseDown(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                       float Y);
void imgLogo_MouseUp(core::Program& program, std::int16_t Button, std::int16_t Shift, float X,
                     float Y);
// A left click on the logo, as the keyboard and assistive technology give it.
void clickLogo(core::Program& program);

}  // namespace playback
