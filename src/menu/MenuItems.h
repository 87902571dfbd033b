#pragma once

#include <array>
#include <cstdint>

#include "platform/controls/Units.h"

namespace menu {

class MenuView;

// The menu's text items; the value is the item's index in the control array.
enum class MenuItem : std::int16_t {
    Open,
    Properties,
    SeparatorBelowFile,
    SeparatorBelowVolume,
    Rewind,
    Pause,
    Play,
    Stop,
    FastForward,
    SeparatorBelowTransport,
    About,
    Minimize,
    Exit,
    VolumeUp,
    VolumeDown,
};
inline constexpr std::int16_t kMenuItemCount = 15;

// The menu's two switches; the value is the switch's index in the control array and the
// player's switch it shows.
enum class MenuSwitch : std::int16_t { OnTop, Repeat };
inline constexpr std::int16_t kMenuSwitchCount = 2;

constexpr std::int16_t indexOf(MenuItem item) {
    return static_cast<std::int16_t>(item);
}
constexpr std::int16_t indexOf(MenuSwitch box) {
    return static_cast<std::int16_t>(box);
}

// One row of the menu: where it stands, what it says and what a click on it does. A new
// item is a new row here (and a name above).
struct MenuItemRow {
    enum Kind { Command, Separator, SolidSeparator };

    MenuItem item;
    platform::Twips top;
    Kind kind;
    const char* caption;  // nullptr for a separator
    bool needsFile;       // greyed while no file is loaded
    void (*run)(MenuView& view);
};

// The rows in the order they stand on screen.
const std::array<MenuItemRow, kMenuItemCount>& menuRows();
const MenuItemRow& menuRow(MenuItem item);

struct MenuSwitchRow {
    MenuSwitch box;
    platform::Twips top;
    const char* caption;
};
const std::array<MenuSwitchRow, kMenuSwitchCount>& menuSwitchRows();

}  // namespace menu
