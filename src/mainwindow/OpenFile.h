#pragma once

#include <QString>
#include <cstdint>

namespace mainwindow {

class PlayerView;

// Asks for a file until the user picks an MP3 file (which then plays) or cancels. A file
// that is not one is refused with a message, after which the dialog comes back.
void OpenFile(PlayerView& view);

// A file from outside that cannot be played, told once the window has painted what changed;
// with dialogAfter the dialog follows the message, as after a refused choice.
void tellRefused(PlayerView& view, const QString& text, bool dialogAfter);

void imgLogo_MouseDown(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
void imgLogo_MouseUp(PlayerView& view, std::int16_t Button, std::int16_t Shift, float X, float Y);
// A left click on the logo, as the keyboard and assistive technology give it.
void clickLogo(PlayerView& view);

}  // namespace mainwindow
