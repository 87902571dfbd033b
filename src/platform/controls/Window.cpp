#include "platform/controls/Window.h"

#include <QCloseEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygon>
#include <QRegion>
#include <QTimer>
#include <QWindow>
#include <utility>

#include "platform/controls/KeyboardFocus.h"
#include "platform/controls/MenuWindowHints.h"
#include "platform/controls/Presenter.h"
#include "platform/controls/QtTerms.h"
#include "platform/controls/WidgetAccess.h"
#include "platform/controls/WindowSight.h"
#include "platform/desktop/Desktop.h"
#include "platform/files/DroppedFile.h"

namespace platform {

Window::Window(Kind kind)
    : QWidget(nullptr, kind == MainWindow ? Qt::Window | Qt::FramelessWindowHint
                                          : Qt::Tool | Qt::FramelessWindowHint) {
    installAccessibility();
    setMouseTracking(true);
    // An X11 window is cut to its outline by the mask, so it can be opaque: it then repaints
    // without first clearing every changed pixel to transparent. Where the mask only shapes
    // the input (Wayland), the pixels outside the outline have to be transparent.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        setAttribute(Qt::WA_TranslucentBackground);
    popupMenu_ = kind == ToolWindow;
    setAcceptDrops(!popupMenu_);
    sight_ = std::make_unique<WindowSight>(*WidgetAccess::of(*this), [this](bool seen) {
        // What changed while nobody saw the window was not drawn.
        if (seen) {
            Presenter::instance().seenAgain(*this);
            completeIcon();
        }
        if (SeenChanged)
            SeenChanged(seen);
    });
}

Window::~Window() = default;

bool Window::exposedToUser() const {
    return sight_->seen();
}

QWidget* WidgetAccess::of(Window& window) {
    return &window;
}

const QWidget* WidgetAccess::of(const Window& window) {
    return &window;
}

const Window* WidgetAccess::windowOf(const QObject* object) {
    if (!object || !object->metaObject()->inherits(&Window::staticMetaObject))
        return nullptr;
    return static_cast<const Window*>(static_cast<const QWidget*>(object));
}

void Window::setPicture(const Picture& picture) {
    picture_ = picture;
    update();
}

void Window::setBackColor(Colour colour) {
    backColor_ = colour;
    update();
}

Twips Window::Left() const {
    // After the user or the window manager moved the window, its real place counts.
    return qt::toPixels(left_) == x() ? left_ : qt::toTwips(x());
}

Twips Window::Top() const {
    return qt::toPixels(top_) == y() ? top_ : qt::toTwips(y());
}

void Window::setLeft(Twips left) {
    left_ = left;
    applyPosition();
}

void Window::setTop(Twips top) {
    top_ = top;
    applyPosition();
}

void Window::applyPosition() {
    if (windowsCanBePlaced())
        move(qt::toPixels(left_), qt::toPixels(top_));
}

void Window::attachTo(Window& owner) {
    if (windowsCanBePlaced())
        return;
    popupOwner_ = &owner;
    setWindowFlags(Qt::Popup | Qt::FramelessWindowHint);
}

void Window::placeAt(Twips left, Twips top) {
    setLeft(left);
    setTop(top);
    if (!popupOwner_)
        return;
    // A popup is placed relative to its parent surface; Qt works that out from the global
    // position, once the owner's surface exists.
    create();
    if (QWindow* handle = windowHandle())
        handle->setTransientParent(popupOwner_->windowHandle());
    move(qt::toPixels(left), qt::toPixels(top));
}

void Window::setClientSize(Twips width, Twips height) {
    width_ = width;
    height_ = height;
    setFixedSize(qt::toPixels(width), qt::toPixels(height));
}

int Window::WindowState() const {
    const Qt::WindowStates state = windowState();
    if (state & Qt::WindowMinimized)
        return Minimized;
    if (state & Qt::WindowMaximized)
        return Maximized;
    return Normal;
}

void Window::setWindowStateValue(int state) {
    switch (state) {
        case Normal:
            setWindowState(windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized));
            break;
        case Minimized:
            setWindowState(windowState() | Qt::WindowMinimized);
            break;
        case Maximized:
            setWindowState((windowState() & ~Qt::WindowMinimized) | Qt::WindowMaximized);
            break;
        default:
            break;
    }
}

void Window::setShape(const std::vector<PolygonPoint>& vertices) {
    if (vertices.size() < 3)
        return;
    QPolygon polygon;
    polygon.reserve(static_cast<qsizetype>(vertices.size()));
    for (const PolygonPoint& p : vertices)
        polygon.append(QPoint(p.x, p.y));
    setMask(QRegion(polygon, Qt::WindingFill));
}

void Window::setTopmost(bool topmost) {
    // On the window handle, so the window is neither hidden nor re-created.
    if (QWindow* handle = windowHandle()) {
        handle->setFlag(Qt::WindowStaysOnTopHint, topmost);
    } else {
        setWindowFlag(Qt::WindowStaysOnTopHint, topmost);
    }
}

bool Window::isTopmost() const {
    if (const QWindow* handle = windowHandle()) {
        return handle->flags().testFlag(Qt::WindowStaysOnTopHint);
    }
    return windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void Window::showActivated() {
    show();
    raise();
    activateWindow();
}

void Window::showActivated(const LaunchActivation& activation) {
    activateForLaunch(*this, activation);
}

void Window::unload() {
    if (!loaded_ || unloading_)
        return;
    unloading_ = true;
    if (QueryUnload)
        QueryUnload();
    loaded_ = false;
    hide();
}

bool Window::event(QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseMove:
            qt::deliver(handlers, static_cast<QMouseEvent*>(e));
            e->accept();
            return true;
        case QEvent::Move:
            if (Moved)
                Moved();
            return QWidget::event(e);
        case QEvent::Show:
            // Before the window system maps the window.
            if (popupMenu_)
                markAsPopupMenu(*this);
            return QWidget::event(e);
        case QEvent::DragEnter:
            draggedFile_ = FileDropped ? droppedLocalFile(*static_cast<QDropEvent*>(e)->mimeData())
                                       : QString();
            takeDrag(static_cast<QDropEvent*>(e));
            return true;
        case QEvent::DragMove:
            takeDrag(static_cast<QDropEvent*>(e));
            return true;
        case QEvent::DragLeave:
            draggedFile_.clear();
            return true;
        case QEvent::Drop:
            if (takeDrag(static_cast<QDropEvent*>(e))) {
                // After the drop has been answered, since opening a file may show a modal box.
                QTimer::singleShot(0, this, [this, path = draggedFile_] {
                    if (FileDropped)
                        FileDropped(path);
                });
            }
            draggedFile_.clear();
            return true;
        default:
            return QWidget::event(e);
    }
}

bool Window::takeDrag(QDropEvent* event) {
    if (draggedFile_.isEmpty() || !TakesFiles || !TakesFiles()) {
        event->ignore();
        return false;
    }
    event->setDropAction(Qt::CopyAction);
    event->accept();
    return true;
}

void Window::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    if (!testAttribute(Qt::WA_TranslucentBackground) || picture_.isNull()) {
        painter.fillRect(rect(), qt::toQColor(backColor_));
    }
    picture_.draw(painter, QPointF(0, 0));
}

void Window::setIconWhenShown(std::function<std::vector<QImage>()> pictures) {
    iconPictures_ = std::move(pictures);
}

namespace {

// The sizes a title bar, a task bar or a window list shows; the larger ones, for a switcher
// or a dock, are four fifths of the icon's bytes.
constexpr int kFirstIconSize = 64;
// Should the window not be seen soon after it is shown (started minimised, or covered),
// the large sizes come anyway.
constexpr int kLargeIconDelayMilliseconds = 500;

QIcon iconOf(const std::vector<QImage>& pictures) {
    QIcon icon;
    for (const QImage& image : pictures)
        icon.addPixmap(QPixmap::fromImage(image));
    return icon;
}

}  // namespace

// Before the window is mapped, so the window manager finds the icon with the window. The
// X server and the window manager copy the whole icon before the window is put on the
// screen, so it starts with the small sizes; the large ones follow once it is seen.
void Window::showEvent(QShowEvent* event) {
    if (!popupMenu_)
        enableKeyboardFocus(*this);
    if (iconPictures_) {
        std::vector<QImage> pictures = std::exchange(iconPictures_, nullptr)();
        std::vector<QImage> first;
        for (QImage& image : pictures) {
            if (image.width() <= kFirstIconSize)
                first.push_back(image);
        }
        setWindowIcon(iconOf(first.empty() ? pictures : first));
        if (!first.empty() && first.size() < pictures.size()) {
            fullIcon_ = std::move(pictures);
            QTimer::singleShot(kLargeIconDelayMilliseconds, this, [this] { completeIcon(); });
        }
    }
    QWidget::showEvent(event);
}

void Window::completeIcon() {
    if (!fullIcon_.empty())
        setWindowIcon(iconOf(std::exchange(fullIcon_, {})));
}

void Window::closeEvent(QCloseEvent* event) {
    // The program decides how it ends; the window itself never just closes.
    event->ignore();
    if (loaded_ && !unloading_ && CloseRequested)
        CloseRequested();
}

void Window::changeEvent(QEvent* event) {
    if (event->type() == QEvent::ActivationChange && !isActiveWindow() && isVisible() &&
        Deactivate) {
        Deactivate();
    }
    QWidget::changeEvent(event);
}

void Window::keyPressEvent(QKeyEvent* event) {
    // Alt+F4 closes the window also where no window manager binds it.
    if (event->key() == Qt::Key_F4 && event->modifiers() == Qt::AltModifier) {
        close();
        return;
    }
    const std::int16_t code = qt::keyCode(event->key());
    if (KeyDown && code != 0) {
        KeyDown(code, qt::shiftCode(event->modifiers()));
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace platform
