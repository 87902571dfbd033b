#pragma once

#include <array>

#include "menu/MenuItems.h"
#include "platform/controls/CheckBox.h"
#include "platform/controls/Label.h"
#include "platform/controls/PictureBox.h"
#include "platform/controls/Window.h"

namespace menu {

inline constexpr platform::Colour kRestColour = 0x00C0A000;
inline constexpr platform::Colour kHighlightColour = 0x00C0C000;
inline constexpr platform::Colour kEnabledColour = 0x0080FFFF;
inline constexpr platform::Colour kDisabledColour = 0x0000C0C0;

// The context menu window: a panel of text items and two switches (see MenuItems.h).
class PopupWindow : public platform::Window {
    Q_OBJECT
public:
    static constexpr platform::Twips kWidth = 2520;
    static constexpr platform::Twips kHeight = 4335;

    PopupWindow();
    ~PopupWindow() override;

    // The window's controls. The window's own folder, the wiring and the tests reach them
    // here; everything else uses the operations below.
    struct Controls {
        platform::PictureBox* picPopup;
        std::array<platform::Label*, kMenuItemCount> lblPopup;
        std::array<platform::CheckBox*, kMenuSwitchCount> chkPopup;

        platform::Label& item(MenuItem which) const {
            return *lblPopup[static_cast<size_t>(which)];
        }
        platform::CheckBox& switchBox(MenuSwitch which) const {
            return *chkPopup[static_cast<size_t>(which)];
        }
    };
    const Controls& controls() const { return controls_; }

    // A switch's state: 0 clear, 1 ticked, 2 greyed.
    std::int16_t switchValue(MenuSwitch which) const { return controls_.switchBox(which).Value(); }
    // Returns false (and changes nothing) for a state the switch does not take.
    bool setSwitchValue(MenuSwitch which, std::int16_t value) {
        return controls_.switchBox(which).setValue(value);
    }
    bool isOn(MenuSwitch which) const { return switchValue(which) == 1; }

    // Greys the items that need a file, or shows them as clickable again.
    void setFileItemsEnabled(bool enabled);

private:
    void buildItems();

    Controls controls_;
};

}  // namespace menu
