#pragma once

#include <QColor>
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <memory>

class QPaintEvent;
class QWidget;
class QWindow;

namespace platform {

// Moves a child widget that only ever slides sideways inside a one-colour container (a
// scrolling text strip) without Qt's paint pipeline. The strip with its children is rendered
// once into an image, kept both here and as a pixmap on the X server; the container paints
// the strip from the image at the place it is shown, and each slide is one copy from the
// pixmap into the window, which Qt never hears of. So whatever Qt paints or flushes, on an
// expose or when another control changes, shows the strip where it is. Qt's widget itself is
// only put in place before input reaches the window, for finding the control under the
// pointer. X11 only: elsewhere create() gives nothing and the strip is an ordinary widget.
class ServerScroll : public QObject {
public:
    // The container's colour as it paints it.
    using BackgroundOf = QColor (*)(const QWidget& container);

    static std::unique_ptr<ServerScroll> create(QWidget& strip, BackgroundOf background);
    ~ServerScroll() override;

    // Takes a move of the strip to target (pixels in its container) when it can draw it on
    // the server, and returns false when the move is Qt's to make.
    bool move(const QRect& target);
    // Qt's widget to where the strip is shown.
    void sync();
    // What the strip or a child of it shows is about to change.
    void contentChanged();
    // Whether the strip and its children leave their painting to the container now.
    bool paintedByContainer() const;

private:
    struct Connection;
    ServerScroll(QWidget& strip, BackgroundOf background, std::unique_ptr<Connection> x);

    bool eventFilter(QObject* watched, QEvent* event) override;
    bool integralRatio() const;
    bool current() const;
    void render();
    void upload();
    bool serverReady();
    int sourceX() const;
    void paintContainer(const QPaintEvent& event);
    void watchWindow();
    void releasePixmap();

    QWidget& strip_;
    QWidget& container_;
    BackgroundOf background_;
    std::unique_ptr<Connection> x_;
    QPointer<QWindow> watched_;
    // Where the strip is shown, in pixels of its container; Qt's widget may lag behind.
    int shownX_ = 0;
    bool inSync_ = true;
    bool rendering_ = false;
    // Whether the server drew the strip since Qt last painted the container.
    bool serverDrawn_ = false;
    // Whether all that a copy needs was checked and nothing has changed since.
    bool ready_ = false;
    // The container's colour on both sides of the strip, each side as wide as the container:
    // a window of the container's width shows the container with the strip anywhere on it.
    QImage image_;
    bool rendered_ = false;
    QSize stripSize_;
    QSize containerSize_;
    int stripY_ = 0;
    QColor colour_;
    // The window's device pixel ratio, read when it is exposed (asking costs on every move).
    qreal ratio_ = 0;
    // The same picture on the server, when the window takes its pixels.
    std::uint32_t pixmap_ = 0;
    QPoint windowOrigin_;
    int scale_ = 1;
};

}  // namespace platform
