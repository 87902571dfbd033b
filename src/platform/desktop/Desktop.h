#pragma once

#include <QString>
#include <functional>
#include <vector>

#include "platform/controls/Units.h"

// What the program asks of the desktop session and the operating system.
namespace platform {

// Both change the environment: call them before the process starts any other thread.
// Prepares the process before the application object exists: a shaped, freely placed
// window is X11 behaviour, so a Wayland session is asked for XWayland where it has one.
void preferX11Platform();
// Before the application object exists: the toolkit's options for a window that repaints
// little and often, and the session bus named so that none is ever started for the program.
void chooseToolkitOptions();

// After the application object exists: the interface fonts and Qt's Czech translations.
void setUpApplication();

// Runs every pending window event once.
void processEvents();
// Whether a modal dialog or message box is waiting for the user (the desktop's file dialog
// too).
bool modalWindowOpen();

Twips screenWidth();
Twips screenHeight();
float twipsPerPixelX();
float twipsPerPixelY();
// A rectangle of the desktop in twips.
struct ScreenArea {
    Twips Left;
    Twips Top;
    Twips Width;
    Twips Height;
};
// The part of each screen that windows may use (without the panels), primary screen first.
std::vector<ScreenArea> screenAreas();
// The pointer's position in screen pixels.
void cursorPosition(int& x, int& y);
// False on a native Wayland session, where a window cannot place itself.
bool windowsCanBePlaced();

// Runs handler on the UI thread when the process is asked to end (SIGTERM, SIGINT, SIGHUP)
// or the desktop session ends.
void onEndRequested(std::function<void()> handler);
// Runs handler should the process end through exit() from the UI thread while the program
// runs, as Qt and Xlib end it when the connection to the X server is lost; nullptr clears it.
// It runs after what was made later than it was set has been destroyed.
void onExitWithoutEnd(std::function<void()> handler);
// Runs the handler now if a signal asking for the end has arrived and not been handled yet,
// so start-up can end before it shows a window. Processes no other event.
void runPendingEndRequest();

}  // namespace platform
