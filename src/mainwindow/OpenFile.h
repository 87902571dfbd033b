#pragma once

#include <QString>
#include <cstdint>

namespace mainwindow {

class PlayerView;

// Asks for a file until the user picks an MP3 file (which then plays) or cancels. A file
// that is not one is refused with a message, after which the dialog comes back.
void OpenFile(PlayerView& view);

// Opens a file named from outside the dialog (the command line, a drop). With a file loaded,
// one that cannot be played leaves it as it is and the message names the file; with none, the
// message is followed by the dialog, as for a refused choice. `path` is absolute.
void OpenPath(PlayerView& view, const QString& path);

void imgLogo_MouseDown(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
void imgLogo_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
// A left click on the logo, as the keyboard and assistive technology give it.
void clickLogo(PlayerView& view);

}  // namespace mainwindow
