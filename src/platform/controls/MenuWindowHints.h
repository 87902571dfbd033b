#pragma once

class QWidget;

namespace platform {

// Tells an X11 window manager that a top-level window is a popup menu: its window type,
// and the states that keep it off the taskbar and the pager. The states go onto the
// window before each showing, since a window manager drops them when a window is hidden.
// Does nothing on other platforms.
void markAsPopupMenu(QWidget& window);

}  // namespace platform
