#pragma once

#include <QString>
#include <functional>

namespace platform {

// What assistive technology (a screen reader, a voice control) learns about a control or a
// window, and what it may do with it. A part left unset is taken from the control itself: its
// text or tooltip as the name, its own enabled state.
struct Accessibility {
    enum Role {
        Default,  // by the kind of control: a label is text, an image a graphic, ...
        Button,
        Slider,  // a progress bar's value, minimum and maximum
        Label,
        Menu,
        MenuItem,  // a check box as a menu item keeps its checked state
        Separator,
        Hidden,  // drawn for the look only (a shadow); left out of what is read
    };
    Role role = Default;
    std::function<QString()> name;
    std::function<QString()> description;
    std::function<bool()> enabled;
    // The item a menu's highlight is on.
    std::function<bool()> current;
    // A button whose command is in effect (play while playing): read as a toggle button that
    // is pressed.
    std::function<bool()> pressed;
    // Actions; each runs from the event loop, never inside the caller's request.
    std::function<void()> press;
    std::function<void()> increase;
    std::function<void()> decrease;
    // A slider's new value, asked for by assistive technology; unset, the value is read-only.
    std::function<void(double value)> setValue;
};

class Control;

// Tells assistive technology that the control is now the current item (the keyboard moved a
// menu's highlight onto it).
void announceCurrent(Control& control);

// What changed about a control that assistive technology is told of (a screen reader speaks
// a change of the control's name, description or value, or of its state).
enum class Change { Name, Description, Enabled, Value, Pressed };
void announce(Control& control, Change change);

// Makes Qt's accessibility ask the controls and windows for their Accessibility; the
// constructors of both call it, so it is done before anything is asked.
void installAccessibility();

}  // namespace platform
