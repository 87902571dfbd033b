#pragma once

#include <QMetaObject>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/controls/Presenter.h"

struct xcb_connection_t;

namespace platform {

class ServerWindow;

// Shows on the X server, without Qt's painting, what changes every second or more often: the
// slides of a scrolling strip, as copies of its picture kept on the server, and the changes of
// a control that changes often (a clock, a position bar), painted into an image of its own over
// what lies beneath it and sent as one image. Qt's paint and flush of the window cost several
// times as much. A control changes often from its third change in a row with at most 1.5 s
// between them; every other change is Qt's to paint. What changed is drawn once when the
// program is about to sleep, in one write with the rest of what the moment drew; what cannot
// be drawn there then (hidden, covered by another control, another kind of window, a
// fractional scale) is repainted by Qt.
class X11Presenter : public Presenter {
public:
    explicit X11Presenter(xcb_connection_t* connection);
    ~X11Presenter() override;

    void changed(Control& control) override;
    void scrolled(Control& strip) override;
    void painted(Control& control) override;
    void seenAgain(QWidget& window) override;
    void forget(Control& control) override;

private:
    struct State;
    State& stateOf(Control& control);
    ServerWindow& windowOf(QWidget& window);
    void drawPending();
    bool draw(Control& control, State& state);
    static bool changesOften(State& state);
    bool drawControl(Control& control, State& state, ServerWindow& window);
    bool copyStrip(Control& strip, State& state, ServerWindow& window);
    bool takeBackground(QWidget& control, State& state, qreal ratio);
    void releasePixmap(State& state);

    xcb_connection_t* connection_;
    std::vector<Control*> pending_;
    std::unordered_map<QWidget*, std::unique_ptr<ServerWindow>> windows_;
    QMetaObject::Connection beforeSleep_;
    // Drawing pictures of controls, whose paints are not Qt's painting of the window.
    bool drawing_ = false;
};

}  // namespace platform
