#pragma once

class QObject;
class QWidget;

namespace platform {

class Control;
class Window;

// The Qt widget behind a control or a window. Only the platform layer and the tests use
// it: the application layers speak to controls and windows through their own interface
// (scripts/check-includes.sh keeps this header out of them).
struct WidgetAccess {
    static QWidget* of(Control& control);
    static const QWidget* of(const Control& control);
    static QWidget* of(Window& window);
    static const QWidget* of(const Window& window);
    // The control a Qt object is, or nullptr.
    static const Control* controlOf(const QObject* object);
    // The window a Qt object is, or nullptr.
    static const Window* windowOf(const QObject* object);
};

namespace qt {
inline QWidget* widget(Control& control) {
    return WidgetAccess::of(control);
}
inline const QWidget* widget(const Control& control) {
    return WidgetAccess::of(control);
}
inline QWidget* widget(Window& window) {
    return WidgetAccess::of(window);
}
inline const QWidget* widget(const Window& window) {
    return WidgetAccess::of(window);
}
}  // namespace qt

}  // namespace platform
