#include "platform/controls/X11Presenter.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>

#include "platform/controls/Control.h"
#include "platform/controls/ScrollingStrip.h"
#include "platform/controls/ServerWindow.h"
#include "platform/controls/WidgetStacking.h"

#include <xcb/xcb.h>

namespace platform {

struct X11Presenter::State : PresenterState {
    bool pending = false;
    // The server shows a drawing of the control that Qt has not painted.
    bool serverDrawn = false;
    // The window's record of server drawings that holds the control (see ServerWindow).
    unsigned drawnRecord = 0;
    // When the control last changed (ms of the monotonic clock) and how many changes came in a
    // row with at most kOftenGap between them.
    qint64 lastChange = std::numeric_limits<qint64>::min() / 2;
    int changesInRow = 0;
    // What lies beneath a control that does not paint all of its pixels: its container's own
    // painting and the controls stacked below it.
    QImage background;
    QRect backgroundGeometry;
    // A control's picture, painted over its background for each change, and the last picture
    // sent, where on which native window: a change sends only the pixels that differ from it.
    QImage picture;
    QImage sent;
    QPoint sentAt;
    ServerWindow* sentWindow = nullptr;
    unsigned sentGeneration = 0;
    // A strip's picture on the server, and which picture and native window it was made for.
    std::uint32_t pixmap = 0;
    unsigned pictureGeneration = 0;
    unsigned windowGeneration = 0;
    ServerWindow* pixmapWindow = nullptr;
};

namespace {

// Changes of a control further apart than this are not a run of changes.
constexpr qint64 kOftenGap = 1500;
// Changes closer than this are one change: a caption and the size it brings, say.
constexpr qint64 kOneMoment = 50;
constexpr int kOftenFrom = 3;

// The smallest rectangle that holds every pixel in which two images of one size and format
// differ (a clock's one digit, a bar's one column).
QRect differingPixels(const QImage& before, const QImage& after) {
    int top = -1;
    int bottom = -1;
    int left = after.width();
    int right = -1;
    const auto rowBytes = static_cast<size_t>(after.width()) * sizeof(QRgb);
    for (int y = 0; y < after.height(); ++y) {
        const auto* was = reinterpret_cast<const QRgb*>(before.constScanLine(y));
        const auto* now = reinterpret_cast<const QRgb*>(after.constScanLine(y));
        if (std::memcmp(was, now, rowBytes) == 0)
            continue;
        if (top < 0)
            top = y;
        bottom = y;
        int x = 0;
        while (was[x] == now[x])
            ++x;
        left = std::min(left, x);
        x = after.width() - 1;
        while (was[x] == now[x])
            --x;
        right = std::max(right, x);
    }
    return top < 0 ? QRect() : QRect(QPoint(left, top), QPoint(right, bottom));
}

}  // namespace

X11Presenter::X11Presenter(xcb_connection_t* connection) : connection_(connection) {}

X11Presenter::~X11Presenter() {
    QObject::disconnect(beforeSleep_);
}

X11Presenter::State& X11Presenter::stateOf(Control& control) {
    std::unique_ptr<PresenterState>& state = Presentable::state(control);
    if (!state)
        state = std::make_unique<State>();
    return static_cast<State&>(*state);
}

ServerWindow& X11Presenter::windowOf(QWidget& window) {
    std::unique_ptr<ServerWindow>& known = windows_[&window];
    if (!known) {
        known = std::make_unique<ServerWindow>(window, connection_);
        QObject::connect(&window, &QObject::destroyed, known.get(),
                         [this, &window] { windows_.erase(&window); });
    }
    return *known;
}

bool X11Presenter::changesOften(State& state) {
    const qint64 now = std::chrono::duration_cast<std::chrono::milliseconds>(
                           std::chrono::steady_clock::now().time_since_epoch())
                           .count();
    const qint64 since = now - state.lastChange;
    if (since > kOftenGap) {
        state.changesInRow = 1;
    } else if (since >= kOneMoment) {
        state.changesInRow = std::min(state.changesInRow + 1, kOftenFrom);
    }
    if (since >= kOneMoment)
        state.lastChange = now;
    return state.changesInRow >= kOftenFrom;
}

void X11Presenter::changed(Control& control) {
    State& state = stateOf(control);
    if (!Presentable::strip(control) && !changesOften(state)) {
        Presentable::widget(control).update();
        return;
    }
    if (state.pending)
        return;
    state.pending = true;
    pending_.push_back(&control);
    if (!beforeSleep_) {
        if (auto* dispatcher = QAbstractEventDispatcher::instance()) {
            beforeSleep_ = QObject::connect(dispatcher, &QAbstractEventDispatcher::aboutToBlock,
                                            [this] { drawPending(); });
        }
    }
}

void X11Presenter::scrolled(Control& strip) {
    changed(strip);
}

void X11Presenter::painted(Control& control) {
    std::unique_ptr<PresenterState>& known = Presentable::state(control);
    if (!known || drawing_)
        return;
    auto& state = static_cast<State&>(*known);
    // Qt painted the control as it is now, over what may have changed beneath it.
    if (state.serverDrawn) {
        state.serverDrawn = false;
        windowOf(*Presentable::widget(control).window()).forget(Presentable::widget(control));
    }
    state.background = QImage();
    state.sent = QImage();
}

void X11Presenter::seenAgain(QWidget& window) {
    window.update();
}

void X11Presenter::forget(Control& control) {
    std::unique_ptr<PresenterState>& known = Presentable::state(control);
    if (!known)
        return;
    auto& state = static_cast<State&>(*known);
    if (state.pending)
        pending_.erase(std::remove(pending_.begin(), pending_.end(), &control), pending_.end());
    for (auto& [window, server] : windows_)
        server->forget(Presentable::widget(control));
    releasePixmap(state);
    known.reset();
}

void X11Presenter::releasePixmap(State& state) {
    const bool connected = QGuiApplication::instance() != nullptr;
    if (state.pixmap && connected)
        xcb_free_pixmap(connection_, state.pixmap);
    state.pixmap = 0;
}

void X11Presenter::drawPending() {
    if (pending_.empty())
        return;
    bool sent = false;
    drawing_ = true;
    for (Control* control : std::exchange(pending_, {})) {
        State& state = stateOf(*control);
        state.pending = false;
        if (draw(*control, state)) {
            sent = true;
        } else {
            Presentable::widget(*control).update();
        }
    }
    drawing_ = false;
    // One write for everything drawn in the same moment: each write wakes the X server.
    if (sent)
        xcb_flush(connection_);
}

bool X11Presenter::draw(Control& control, State& state) {
    QWidget& widget = Presentable::widget(control);
    if (!widget.isVisible() || coveredInWindow(widget))
        return false;
    ServerWindow& window = windowOf(*widget.window());
    if (!window.ready())
        return false;
    const bool drawn = Presentable::strip(control) ? copyStrip(control, state, window)
                                                   : drawControl(control, state, window);
    if (drawn) {
        state.serverDrawn = true;
        if (state.drawnRecord != window.drawnRecord())
            state.drawnRecord = window.drewOnServer(widget);
    }
    return drawn;
}

bool X11Presenter::drawControl(Control& control, State& state, ServerWindow& window) {
    QWidget& widget = Presentable::widget(control);
    const qreal ratio = window.ratio();
    // The picture is painted into the same image each time: its paint engine is made once.
    const bool opaque = widget.testAttribute(Qt::WA_OpaquePaintEvent);
    if (!opaque && !takeBackground(widget, state, ratio))
        return false;
    const QSize size = (QSizeF(widget.size()) * ratio).toSize();
    QImage& image = state.picture;
    if (image.size() != size || image.devicePixelRatio() != ratio) {
        image = QImage(size, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
    }
    if (!opaque && state.background.size() == size) {
        std::memcpy(image.bits(), state.background.constBits(), state.background.sizeInBytes());
    } else if (!opaque) {
        return false;
    }
    {
        QPainter painter(&image);
        Presentable::paint(control, painter);
    }
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0)) * window.scale();
    QRect changed = image.rect();
    if (state.sent.size() == size && state.sentAt == at && state.sentWindow == &window &&
        state.sentGeneration == window.generation()) {
        changed = differingPixels(state.sent, image);
        if (changed.isEmpty())
            return true;
    }
    if (!x11::putImage(connection_, window.target(), window.target().window,
                       changed == image.rect() ? image : image.copy(changed),
                       at + changed.topLeft())) {
        state.sent = QImage();
        return false;
    }
    // Kept in an image of its own, so the next paint does not detach the picture.
    if (state.sent.size() != size || state.sent.devicePixelRatio() != ratio)
        state.sent = QImage(size, QImage::Format_RGB32);
    state.sent.setDevicePixelRatio(ratio);
    std::memcpy(state.sent.bits(), image.constBits(), image.sizeInBytes());
    state.sentAt = at;
    state.sentWindow = &window;
    state.sentGeneration = window.generation();
    return true;
}

bool X11Presenter::takeBackground(QWidget& control, State& state, qreal ratio) {
    const QRect geometry = control.geometry();
    if (!state.background.isNull() && state.backgroundGeometry == geometry &&
        state.background.devicePixelRatio() == ratio) {
        return true;
    }
    // Beneath the control lies its container's own painting, which must cover it: a window,
    // or a control that paints all of its pixels.
    QWidget& container = *control.parentWidget();
    if (!container.isWindow() && !container.testAttribute(Qt::WA_OpaquePaintEvent) &&
        !container.autoFillBackground()) {
        return false;
    }
    state.background = QImage((QSizeF(geometry.size()) * ratio).toSize(), QImage::Format_RGB32);
    state.background.setDevicePixelRatio(ratio);
    state.backgroundGeometry = geometry;
    QPainter painter(&state.background);
    container.render(&painter, QPoint(0, 0), QRegion(geometry), QWidget::DrawWindowBackground);
    // Then the controls stacked below it, where they reach under it.
    for (QObject* object : container.children()) {
        if (object == &control)
            break;
        auto* sibling = qobject_cast<QWidget*>(object);
        if (!sibling || sibling->isWindow() || !sibling->isVisible())
            continue;
        const QRect shared = sibling->geometry() & geometry;
        if (shared.isEmpty())
            continue;
        sibling->render(&painter, shared.topLeft() - geometry.topLeft(),
                        QRegion(shared.translated(-sibling->pos())),
                        QWidget::DrawWindowBackground | QWidget::DrawChildren);
    }
    return true;
}

bool X11Presenter::copyStrip(Control& strip, State& state, ServerWindow& window) {
    QWidget& view = Presentable::widget(strip);
    ScrollingStrip& shown = *Presentable::strip(strip);
    const int scale = window.scale();
    const QImage& picture = shown.picture(window.ratio());
    if (!state.pixmap || state.pictureGeneration != shown.generation() ||
        state.windowGeneration != window.generation() || state.pixmapWindow != &window) {
        releasePixmap(state);
        state.pixmap = xcb_generate_id(connection_);
        xcb_create_pixmap(connection_, 24, state.pixmap, window.target().window,
                          static_cast<uint16_t>(picture.width()),
                          static_cast<uint16_t>(picture.height()));
        if (!x11::putImage(connection_, window.target(), state.pixmap, picture, QPoint(0, 0))) {
            releasePixmap(state);
            return false;
        }
        state.pictureGeneration = shown.generation();
        state.windowGeneration = window.generation();
        state.pixmapWindow = &window;
    }
    const QPoint at = view.mapTo(view.window(), QPoint(0, 0)) * scale;
    xcb_copy_area(connection_, state.pixmap, window.target().window, window.target().gc,
                  static_cast<int16_t>(shown.sourceX() * scale), 0, static_cast<int16_t>(at.x()),
                  static_cast<int16_t>(at.y()), static_cast<uint16_t>(view.width() * scale),
                  static_cast<uint16_t>(view.height() * scale));
    return true;
}

}  // namespace platform
