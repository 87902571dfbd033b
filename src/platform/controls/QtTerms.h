#pragma once

#include <QColor>
#include <QFont>
#include <QMouseEvent>
#include <QString>
#include <cmath>
#include <cstdint>

#include "platform/controls/MouseHandlers.h"
#include "platform/controls/Units.h"

// Translation between the application's terms and Qt's; used inside the platform layer only.
namespace platform::qt {

inline int toPixels(Twips t) {
    return static_cast<int>(std::lround(t / kTwipsPerPixel));
}
inline Twips toTwips(double pixels) {
    return static_cast<Twips>(pixels * kTwipsPerPixel);
}

inline QColor toQColor(Colour c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

std::int16_t buttonCode(Qt::MouseButton button);
std::int16_t buttonsCode(Qt::MouseButtons buttons);
std::int16_t shiftCode(Qt::KeyboardModifiers modifiers);
// The program's code of a key, or 0 for a key it has no code for.
std::int16_t keyCode(int qtKey);

// Delivers a Qt mouse event to the matching handler; returns whether one was installed.
bool deliver(const MouseHandlers& handlers, QMouseEvent* event);

// The dialog font of the interface: "MS Sans Serif" where present, otherwise a free
// font of the same metrics. 8.25 points is 11 pixels at the standard 96 dpi.
QFont interfaceFont(bool bold);

}  // namespace platform::qt
