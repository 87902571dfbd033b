#pragma once

#include <QByteArray>

class QWidget;

namespace platform {

// What a launcher gives a program so that the desktop lets its window come to the front:
// the X11 startup notification id and the Wayland activation token.
struct LaunchActivation {
    QByteArray startupId;        // DESKTOP_STARTUP_ID
    QByteArray activationToken;  // XDG_ACTIVATION_TOKEN

    bool operator==(const LaunchActivation&) const = default;
};

// The launcher's activation as the environment holds it. Read before the application object
// exists: Qt takes the startup id from the environment and clears it.
LaunchActivation launchActivationFromEnvironment();

// The X server time at which the user asked for the launch, from the "_TIME" part of a
// startup notification id; 0 when it has none.
quint32 startupIdTimestamp(const QByteArray& startupId);

// Shows a top-level window in front, restored if it was minimized, and asks the window
// system to activate it on the strength of the launcher's activation (or as any request of
// the program without one). The launcher's startup notification is ended, so its busy
// pointer goes.
void activateForLaunch(QWidget& window, const LaunchActivation& activation);

}  // namespace platform
