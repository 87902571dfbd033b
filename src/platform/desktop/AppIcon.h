#pragma once

#include <QIcon>
#include <QImage>
#include <array>
#include <vector>

class QIODevice;

namespace platform {

// The program's icon is the skin's "mp3" badge. The desktop's icon theme gets the SVG and
// these sizes rendered from it at build time; the window icon is the same set.
inline constexpr std::array<int, 6> kAppIconSizes{16, 32, 48, 64, 128, 256};
inline constexpr const char* kAppIconSource = ":/assets/badge.svg";

// One size of the icon, clear around the badge. Needs no application object.
QImage renderAppIcon(int size);
// Every size, from one reading of the drawing; may run on any thread.
std::vector<QImage> renderAppIconSizes();
QIcon appIcon();
// Every size rendered at build time, one after the other as raw premultiplied ARGB32 pixels:
// the program carries them as the resource kWindowIconPictures, so that start-up only
// copies them. False when the device cannot take them all.
inline constexpr const char* kWindowIconPictures = ":/window-icon.argb";
bool writeWindowIconPictures(QIODevice& device);
// Without the pictures of the build (a test's program carries none), starts rendering every
// size on a worker thread, at most once, once the application object exists (painting
// reads its font). renderedAppIconSizes() takes the build's pictures, or waits for those of
// the worker, or renders them when nothing was started.
void startRenderingAppIcon();
std::vector<QImage> renderedAppIconSizes();
// Waits for a rendering started and never taken (the window was never shown), so that it
// does not outlive the application object.
void finishRenderingAppIcon();

}  // namespace platform
