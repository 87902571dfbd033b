#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <functional>
#include <memory>

#include "platform/controls/X11Pixels.h"

class QPainter;
class QWidget;
class QWindow;

namespace platform {

// Shows the changes of a control that changes many times a minute (a clock, a position bar)
// by drawing it straight into its window on the X server: Qt's paint and flush of the
// window cost several times as much. The control's paint function draws it into an image
// over what lies beneath it (taken once from the container's own painting and the controls
// stacked below), and the image goes to the window in the same write as the rest of what
// the moment draws. Qt's copy of the window keeps the control as Qt last painted it, so
// when the window is exposed after such a draw the control is repainted by Qt, and each of
// Qt's paints brings the two together again. X11 only: elsewhere create() gives nothing.
class ServerPaint : public QObject {
public:
    // Paints the whole control, in its own coordinates.
    using Paint = std::function<void(QPainter&)>;

    static std::unique_ptr<ServerPaint> create(QWidget& control, Paint paint);
    ~ServerPaint() override;

    // Draws the control as it is now into the window and returns true, or returns false when
    // it cannot be drawn there now (hidden, covered, another kind of window), for Qt to
    // repaint it.
    bool show();

private:
    ServerPaint(QWidget& control, Paint paint, xcb_connection_t* connection);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool takeBackground(const QRect& geometry);
    void watchWindow(QWindow* handle);

    QWidget& control_;
    Paint paint_;
    xcb_connection_t* connection_;
    x11::WindowTarget target_;
    QPointer<QWindow> watched_;
    // The window's device pixel ratio, read when it is exposed (asking costs on every draw).
    qreal ratio_ = 0;
    // What lies beneath the control, for a control that does not paint all of its pixels.
    QImage background_;
    QRect backgroundGeometry_;
    // Whether the server shows a drawing of the control that Qt has not painted.
    bool serverDrawn_ = false;
};

}  // namespace platform
