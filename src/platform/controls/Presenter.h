#pragma once

#include <QtGlobal>
#include <memory>

class QPainter;
class QWidget;

namespace platform {

class Control;
class ScrollingStrip;

// What a presenter keeps for one control (a picture on the server, say).
struct PresenterState {
    virtual ~PresenterState() = default;
};

// How the changes of the controls reach the screen; one for the program, chosen when first
// asked: drawing straight into the window on the X server where it can (X11Presenter), Qt's
// painting elsewhere (QtPresenter). The controls call it only while their window is seen;
// a window seen again after a while unseen is shown whole.
class Presenter {
public:
    static Presenter& instance();
    // Puts another presenter in place (tests record what is presented); returns the one before.
    static std::unique_ptr<Presenter> replace(std::unique_ptr<Presenter> presenter);

    virtual ~Presenter() = default;
    // What control shows changed.
    virtual void changed(Control& control) = 0;
    // A scrolling strip shows the same picture at another place.
    virtual void scrolled(Control& strip) = 0;
    // Qt painted the control itself.
    virtual void painted(Control& control) { (void)control; }
    // The top-level window is seen again after a while nobody saw it.
    virtual void seenAgain(QWidget& window) = 0;
    // The control is going away.
    virtual void forget(Control& control) { (void)control; }
};

// What a presenter may ask of a control.
struct Presentable {
    static QWidget& widget(Control& control);
    // Paints the whole control, in its own coordinates.
    static void paint(Control& control, QPainter& painter);
    // The strip a scrolling control shows, or nullptr.
    static ScrollingStrip* strip(Control& control);
    static std::unique_ptr<PresenterState>& state(Control& control);
};

}  // namespace platform
