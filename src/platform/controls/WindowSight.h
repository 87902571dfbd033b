#pragma once

#include <QObject>
#include <QPointer>
#include <cstdint>
#include <functional>

class QWidget;
class QWindow;

namespace platform {

// Whether anybody can see a top-level window now: it is shown, not minimised, exposed by the
// window system (an unmapped X11 window is not), and on X11 not fully covered by other
// windows (the server's VisibilityNotify, which a compositing window manager never sends
// as covered). changed runs on the UI thread at each change.
class WindowSight : public QObject {
public:
    WindowSight(QWidget& window, std::function<void(bool seen)> changed);
    ~WindowSight() override;

    bool seen() const { return seen_; }

    // The X server's word on the window, from the native event filter.
    void setFullyCovered(bool covered);
    std::uint32_t nativeWindow() const { return nativeWindow_; }

private:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void watchHandle();
    void evaluate();

    QWidget& window_;
    std::function<void(bool)> changed_;
    QPointer<QWindow> handle_;
    std::uint32_t nativeWindow_ = 0;
    bool covered_ = false;
    bool seen_ = false;
};

}  // namespace platform
