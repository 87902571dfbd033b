#include "platform/controls/X11Presenter.h"

#include <QAbstractEventDispatcher>
#include <QGuiApplication>
#include <QPainter>
#include <QWidget>
#include <algorithm>
#include <cstring>

#include "platform/controls/ClockCells.h"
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
    // Whether anything covers the control, as known at a count of stacking changes.
    bool covered = false;
    unsigned stacking = 0;
    // What lies beneath a control that does not paint all of its pixels: its container's own
    // painting and the controls stacked below it.
    QImage background;
    QRect backgroundGeometry;
    // A control's picture, painted over its background for each change.
    QImage picture;
    // A strip's picture on the server, and which picture and native window it was made for.
    std::uint32_t pixmap = 0;
    unsigned pictureGeneration = 0;
    // The two looks of a control made of them (see SplitLooks) on the server, which images
    // they were made from, and the column the server shows them split at (-1: not known).
    std::uint32_t lookPixmaps[2] = {0, 0};
    qint64 lookKeys[2] = {0, 0};
    int shownSplit = -1;
    unsigned windowGeneration = 0;
    ServerWindow* pixmapWindow = nullptr;
    // A clock's cells on the server, once its text has been drawn as cells.
    std::unique_ptr<ClockCells> cells;
};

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

void X11Presenter::changed(Control& control) {
    if (!Presentable::changesOften(control) && !Presentable::strip(control)) {
        Presentable::widget(control).update();
        return;
    }
    State& state = stateOf(control);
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
    state.shownSplit = -1;
    if (state.cells)
        state.cells->release();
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
    for (std::uint32_t* pixmap : {&state.pixmap, &state.lookPixmaps[0], &state.lookPixmaps[1]}) {
        if (*pixmap && connected)
            xcb_free_pixmap(connection_, *pixmap);
        *pixmap = 0;
    }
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
    if (!widget.isVisible() || covered(widget, state))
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

bool X11Presenter::covered(const QWidget& widget, State& state) {
    const unsigned now = stackingGeneration();
    if (state.stacking != now) {
        state.covered = coveredInWindow(widget);
        state.stacking = now;
    }
    return state.covered;
}

bool X11Presenter::drawControl(Control& control, State& state, ServerWindow& window) {
    QWidget& widget = Presentable::widget(control);
    const qreal ratio = window.ratio();
    if (const SplitLooks looks = Presentable::splitLooks(control, ratio); looks.first)
        return copySplit(control, looks, state, window);
    // The picture is painted into the same image each time: its paint engine is made once.
    const bool opaque = widget.testAttribute(Qt::WA_OpaquePaintEvent);
    if (!opaque && !takeBackground(widget, state, ratio))
        return false;
    const QSize size = (QSizeF(widget.size()) * ratio).toSize();
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0)) * window.scale();
    // A clock whose cells are all kept is shown by copies of them.
    const TextCells cells = Presentable::textCells(control, ratio);
    ClockCells::Look look;
    if (cells.edges) {
        if (!state.cells)
            state.cells = std::make_unique<ClockCells>(connection_);
        look = {cells.look, opaque ? 0 : state.background.cacheKey(), size, at,
                window.target().window};
        if (state.cells->copy(window.target(), cells, look))
            return true;
    } else if (state.cells) {
        state.cells->release();
    }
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
    if (cells.edges && state.cells->put(window.target(), cells, look, image))
        return true;
    return x11::putImage(connection_, window.target(), window.target().window, image, at);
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

// Both looks are kept on the server; a change of the split is the copy of the columns between
// the old split and the new one from the look they now show, and nothing is painted.
bool X11Presenter::copySplit(Control& control, const SplitLooks& looks, State& state,
                             ServerWindow& window) {
    const QImage* images[] = {looks.first, looks.second};
    if (!state.lookPixmaps[0] || state.lookKeys[0] != looks.first->cacheKey() ||
        state.lookKeys[1] != looks.second->cacheKey() ||
        state.windowGeneration != window.generation() || state.pixmapWindow != &window) {
        releasePixmap(state);
        for (int i = 0; i < 2; ++i) {
            state.lookPixmaps[i] = xcb_generate_id(connection_);
            xcb_create_pixmap(connection_, 24, state.lookPixmaps[i], window.target().window,
                              static_cast<uint16_t>(images[i]->width()),
                              static_cast<uint16_t>(images[i]->height()));
            if (!x11::putImage(connection_, window.target(), state.lookPixmaps[i], *images[i],
                               QPoint(0, 0))) {
                releasePixmap(state);
                return false;
            }
            state.lookKeys[i] = images[i]->cacheKey();
        }
        state.windowGeneration = window.generation();
        state.pixmapWindow = &window;
        state.shownSplit = -1;
    }
    QWidget& widget = Presentable::widget(control);
    const QPoint at = widget.mapTo(widget.window(), QPoint(0, 0)) * window.scale();
    const int width = looks.first->width();
    const auto copy = [&](int look, int from, int to) {
        if (to <= from)
            return;
        xcb_copy_area(connection_, state.lookPixmaps[look], window.target().window,
                      window.target().gc, static_cast<int16_t>(from), 0,
                      static_cast<int16_t>(at.x() + from), static_cast<int16_t>(at.y()),
                      static_cast<uint16_t>(to - from),
                      static_cast<uint16_t>(images[look]->height()));
    };
    const int split = std::clamp(looks.split, 0, width);
    if (state.shownSplit < 0) {
        copy(0, 0, split);
        copy(1, split, width);
    } else if (split > state.shownSplit) {
        copy(0, state.shownSplit, split);
    } else {
        copy(1, split, state.shownSplit);
    }
    state.shownSplit = split;
    return true;
}

}  // namespace platform
