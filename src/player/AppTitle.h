#pragma once

#include <QString>

namespace player {

// The application title: the main window's caption, the caption of the message boxes and
// the name of the process marker.
inline const QString kAppTitle = QStringLiteral("Melodeck MP3 Player 0.0.7");

// The display line while no file is loaded.
inline QString welcomeText() {
    return QStringLiteral("Vítejte v programu ") + kAppTitle;
}

}  // namespace player
