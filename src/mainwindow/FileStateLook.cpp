/*
 * Switches the main window between its loaded and its empty look by calling the window's setters;
 * nothing is stored here.
 */
#include "mainwindow/FileStateLook.h"

#include "mainwindow/PlayerWindow.h"
#include "mainwindow/TrackInfo.h"
#include "player/AppTitle.h"
#include "player/TrackRecord.h"

namespace mainwindow {

namespace {

void setLooks(PlayerWindow& window, bool loaded) {
    // Flags hold True as -1, so the bool is mapped instead of passed on.
    window.setTimesVisible(loaded ? platform::True : platform::False);
    window.setPositionBarEnabled(loaded);
}

}  // namespace

void showTrack(PlayerWindow& window, const player::TrackRecord& track) {
    QString info = TrackInfoText(track);
    // The label shows "&&" as one "&".
    info.replace(QLatin1Char('&'), QStringLiteral("&&"));
    window.setInfoText(info);
}

void showFileLoaded(PlayerWindow& window, const player::TrackRecord& track) {
    window.showTransportButtons(true);
    // The strip goes back beyond the display's right edge, so the new text scrolls in from its
    // beginning.
    window.restartStrip();
    showTrack(window, track);
    setLooks(window, true);
}

void showNoFile(PlayerWindow& window) {
    window.showTransportButtons(false);
    window.restartStrip();
    window.setInfoText(player::welcomeText());
    setLooks(window, false);
}

}  // namespace mainwindow
