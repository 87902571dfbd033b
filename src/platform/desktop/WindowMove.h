#pragma once

namespace platform {

class Window;

// Starts moving the window with the pointer after a press: once the pointer has moved past
// the platform's drag distance with the button held, the window follows the pointer until
// the release; where a window cannot place itself, the window system moves it. A press
// released without moving stays an ordinary click.
void startWindowMove(Window* window);

}  // namespace platform
