#pragma once

#include <vector>

namespace platform {

class Control;
class Window;

// Makes the window's buttons and sliders (by their Accessibility role) reachable by Tab and
// Shift+Tab, in the order the controls were made, with a thin ring drawn around the one that
// has the focus; Space presses a focused control that can be pressed. Keys a focused control
// does not take go on to the window. The window itself has the focus at first and again after
// a click, so its keys are the window's until Tab is pressed. Windows do this when shown.
void enableKeyboardFocus(Window& window);

// The order Tab goes over the given controls of one window; each takes the focus by Tab.
void setTabOrder(const std::vector<Control*>& controls);

}  // namespace platform
