#pragma once

#include <QImage>
#include <QWidget>

class QDropEvent;
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/controls/Accessibility.h"
#include "platform/controls/Keys.h"
#include "platform/controls/MouseHandlers.h"
#include "platform/controls/Picture.h"
#include "platform/controls/Units.h"
#include "platform/desktop/WindowActivation.h"

namespace platform {

class WindowSight;

struct PolygonPoint {
    std::int32_t x;
    std::int32_t y;
};

// A borderless top-level window placed in screen twips, optionally painted with a picture.
// The Qt widget it is stays hidden from the application layers (see WidgetAccess.h).
class Window : protected QWidget {
    Q_OBJECT
public:
    enum State { Normal = 0, Minimized = 1, Maximized = 2 };
    enum Kind { MainWindow, ToolWindow };

    explicit Window(Kind kind);
    ~Window() override;

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString& caption) { setWindowTitle(caption); }
    void setPicture(const Picture& picture);
    void setBackColor(Colour colour);
    // The window's icon, from pictures taken when the window is first shown: they may be
    // rendered elsewhere meanwhile (rendering an icon's large sizes takes long). The sizes
    // above 64 pixels are added once the window has been seen.
    void setIconWhenShown(std::function<std::vector<QImage>()> pictures);

    Twips Left() const;
    Twips Top() const;
    Twips Width() const { return width_; }
    Twips Height() const { return height_; }
    void setLeft(Twips left);
    void setTop(Twips top);
    void setClientSize(Twips width, Twips height);
    // Where no window may place itself (see windowsCanBePlaced) this window becomes a popup
    // of owner, so the compositor puts it where placeAt asks, relative to the owner.
    // Elsewhere it stays a free window.
    void attachTo(Window& owner);
    // Puts the top-left corner at a point of the screen, in twips.
    void placeAt(Twips left, Twips top);

    int WindowState() const;
    void setWindowStateValue(int state);

    // The window's outline in window pixels (winding fill); clicks outside reach what is behind.
    void setShape(const std::vector<PolygonPoint>& vertices);
    void setTopmost(bool topmost);
    bool isTopmost() const;
    bool Visible() const { return isVisible(); }
    void Show() { show(); }
    void Hide() { hide(); }
    // Shows the window in front and makes it the active window.
    void showActivated();
    // The same for a launch of the program, restoring a minimized window, on the strength of
    // what the launcher gave it.
    void showActivated(const LaunchActivation& activation);

    // Runs QueryUnload, then hides the window for good: it is no longer loaded, and a request
    // to close it no longer reaches CloseRequested. The window itself lives on until its
    // owner deletes it. Idempotent.
    void unload();
    bool isLoaded() const { return loaded_; }

    // Whether the user can see the window now: shown, not minimised, not unmapped and, where
    // the window system tells, not fully covered by other windows. While nobody sees it,
    // nothing in it is drawn; its controls keep their state and show it when it is seen.
    bool exposedToUser() const;
    // Called on the UI thread at each change of exposedToUser().
    std::function<void(bool seen)> SeenChanged;

    MouseHandlers handlers;
    Accessibility accessible;
    std::function<void()> QueryUnload;
    std::function<void()> Deactivate;
    // The window manager's or the keyboard's request to close the window.
    std::function<void()> CloseRequested;
    // A key pressed while the window is active, for the keys of KeyCode; Alt+F4 closes the
    // window before it gets here.
    KeyHandler KeyDown;
    // A local file dropped anywhere on a main window, called once the drop has been
    // accepted. Every other drop is refused, and so is any drop while TakesFiles says no or
    // when either is not set.
    std::function<void(const QString& path)> FileDropped;
    std::function<bool()> TakesFiles;
    // The window's place on the screen changed (the user moved it, or the program did).
    std::function<void()> Moved;

private:
    friend struct WidgetAccess;
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

    void applyPosition();
    bool takeDrag(QDropEvent* event);
    void completeIcon();

    Picture picture_;
    std::function<std::vector<QImage>()> iconPictures_;
    std::vector<QImage> fullIcon_;  // every size, set once the window has been seen
    Colour backColor_ = 0;
    Twips left_ = 0;
    Twips top_ = 0;
    Twips width_ = 0;
    Twips height_ = 0;
    bool loaded_ = true;
    bool unloading_ = false;
    Window* popupOwner_ = nullptr;
    QString draggedFile_;
    bool popupMenu_ = false;
    std::unique_ptr<WindowSight> sight_;
};

}  // namespace platform
