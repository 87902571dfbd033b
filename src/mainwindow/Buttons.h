#pragma once

#include <array>
#include <cstdint>

namespace mainwindow {

// The seven picture buttons; the value is the button's index in the control array.
enum class Button : std::int16_t { Rewind, Pause, Play, Stop, FastForward, Minimize, Close };

inline constexpr std::int16_t kButtonCount = 7;
// The buttons that act on the file, in the order of the control array.
inline constexpr std::array<Button, 5> kTransportButtons{
    Button::Rewind, Button::Pause, Button::Play, Button::Stop, Button::FastForward};

constexpr std::int16_t indexOf(Button button) {
    return static_cast<std::int16_t>(button);
}
constexpr bool isButtonIndex(std::int16_t index) {
    return index >= 0 && index < kButtonCount;
}
constexpr bool isTransport(Button button) {
    return indexOf(button) <= indexOf(Button::FastForward);
}

// How a button is drawn. Only the transport buttons have a no-file look.
enum class ButtonLook { Normal, Hover, Pressed, NoFile };

// The image list's number of a button's picture in a look, and of the display mark that
// shows a transport button's symbol. The list holds the seven buttons in array order per
// look, then the five marks, then the five no-file pictures.
int buttonPicture(Button button, ButtonLook look);
int displayMarkPicture(Button transport);

}  // namespace mainwindow
