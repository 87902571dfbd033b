#pragma once

#include <QObject>
#include <QPointer>
#include <QSet>
#include <functional>

#include "platform/controls/X11Pixels.h"

class QWidget;
class QWindow;

namespace platform {

// A top-level window as a target for drawing straight into it on the X server: its native
// window (which Qt may replace), a graphics context, its device pixel ratio, and the widgets
// the server drew that Qt has not painted since. Qt's copy of the window keeps those as Qt
// last painted them, so when the window is exposed they are repainted by Qt.
class ServerWindow : public QObject {
public:
    ServerWindow(QWidget& window, xcb_connection_t* connection);
    ~ServerWindow() override;

    // Whether drawing into the window shows now: it is exposed, takes Qt's RGB32 pixels, and
    // its scale is a whole number (a fractional one rounds the edges of widgets in ways a
    // separate picture would not).
    bool ready();
    const x11::WindowTarget& target() const { return target_; }
    qreal ratio() const { return ratio_; }
    int scale() const { return static_cast<int>(ratio_); }
    // Counts the native windows followed: a picture kept on the server for an earlier one
    // is made again.
    unsigned generation() const { return generation_; }

    // The server now shows widget as Qt has not painted it. Returns the record that holds
    // it: while drawnRecord() is the same, the widget needs no telling again.
    unsigned drewOnServer(QWidget& widget);
    unsigned drawnRecord() const { return drawnRecord_; }
    // Qt painted widget itself, or it is going away.
    void forget(QWidget& widget);

private:
    bool eventFilter(QObject* watched, QEvent* event) override;

    QWidget& window_;
    xcb_connection_t* connection_;
    x11::WindowTarget target_;
    QPointer<QWindow> watched_;
    // Read when the window is exposed: asking costs on every draw.
    qreal ratio_ = 0;
    unsigned generation_ = 0;
    // Whether the native window followed is still the one Qt shows.
    bool followed_ = false;
    QSet<QWidget*> drawn_;
    // Changes whenever a widget leaves drawn_; unique among all windows.
    unsigned drawnRecord_;
};

}  // namespace platform
