#pragma once

#include <array>

#include "platform/controls/CheckBox.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/Window.h"

namespace menu {

inline constexpr platform::Colour kRestColour = 0x00C0A000;
inline constexpr platform::Colour kHighlightColour = 0x00C0C000;
inline constexpr platform::Colour kEnabledColour = 0x0080FFFF;
inline constexpr platform::Colour kDisabledColour = 0x0000C0C0;

// The context menu window: a panel of fifteen text items and two switches.
class PopupWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr platform::Twips kWidth = 2520;
    static constexpr platform::Twips kHeight = 4335;

    PopupWindow();
    ~PopupWindow() override;

    platform::PictureBox* picPopup;
    std::array<platform::Label*, 15> lblPopup;
    std::array<platform::CheckBox*, 2> chkPopup;

    static bool isSeparator(int index) { return index == 2 || index == 3 || index == 9; }

    // Where no window may place itself (a native Wayland session) the menu becomes a popup
    // of the main window, so the compositor puts it at the pointer. Elsewhere it stays a
    // free tool window.
    void attachTo(platform::Window& owner);
    // Puts the top-left corner at a point of the screen, in twips.
    void placeAt(platform::Twips left, platform::Twips top);

private:
    void buildItems();

    platform::Window* owner_ = nullptr;
};

}  // namespace menu
