#include "menu/PopupMenu.h"

#include <algorithm>
#include <vector>

#include "menu/MenuItems.h"
#include "menu/MenuView.h"
#include "menu/PopupWindow.h"
#include "platform/desktop/Desktop.h"
#include "platform/desktop/ScreenFit.h"
#include "player/PlayerModel.h"

namespace menu {

namespace {

void clearHighlight(PopupWindow& popup) {
    for (platform::Label* label : popup.controls().lblPopup)
        label->setBackColor(kRestColour);
    for (platform::CheckBox* box : popup.controls().chkPopup)
        box->setBackColor(kRestColour);
}

// Whether an item can be used now: a command that needs a file only while one is loaded.
bool usable(const MenuView& view, const MenuItemRow& row) {
    return row.kind == MenuItemRow::Command && (!row.needsFile || view.model.fileLoaded());
}

void tellShown(MenuView& view, bool shown) {
    if (view.ShownChanged)
        view.ShownChanged(shown);
}

// An item the keyboard can reach: an enabled command label or a switch.
struct Reachable {
    bool isSwitch;
    std::int16_t index;
    platform::Twips top;
};

// The reachable items from top to bottom.
std::vector<Reachable> reachableItems(const MenuView& view) {
    std::vector<Reachable> items;
    for (const MenuItemRow& row : menuRows()) {
        if (usable(view, row))
            items.push_back({false, indexOf(row.item), row.top});
    }
    for (const MenuSwitchRow& row : menuSwitchRows())
        items.push_back({true, indexOf(row.box), row.top});
    std::sort(items.begin(), items.end(),
              [](const Reachable& a, const Reachable& b) { return a.top < b.top; });
    return items;
}

bool isHighlighted(PopupWindow& popup, const Reachable& item) {
    const auto& controls = popup.controls();
    const platform::Colour back =
        item.isSwitch ? controls.switchBox(static_cast<MenuSwitch>(item.index)).BackColor()
                      : controls.item(static_cast<MenuItem>(item.index)).BackColor();
    return back == kHighlightColour;
}

// Moves the highlight one reachable item down (+1) or up (-1), round at the ends; from no
// highlight (or one on an item that became disabled), Down takes the first, Up the last.
void moveHighlight(MenuView& view, int step) {
    PopupWindow& popup = view.frmPopup;
    const std::vector<Reachable> items = reachableItems(view);
    if (items.empty())
        return;
    const int count = static_cast<int>(items.size());
    int next = step > 0 ? 0 : count - 1;
    for (int i = 0; i < count; ++i) {
        if (isHighlighted(popup, items[static_cast<size_t>(i)])) {
            next = (i + step + count) % count;
            break;
        }
    }
    const Reachable& item = items[static_cast<size_t>(next)];
    auto& controls = popup.controls();
    if (item.isSwitch) {
        chkPopup_MouseMove(view, item.index);
        platform::announceCurrent(controls.switchBox(static_cast<MenuSwitch>(item.index)));
    } else {
        lblPopup_MouseMove(view, item.index);
        platform::announceCurrent(controls.item(static_cast<MenuItem>(item.index)));
    }
}

// Runs the highlighted item as a click on it does.
void runHighlighted(MenuView& view) {
    PopupWindow& popup = view.frmPopup;
    for (const Reachable& item : reachableItems(view)) {
        if (!isHighlighted(popup, item))
            continue;
        if (item.isSwitch) {
            clickSwitch(view, static_cast<MenuSwitch>(item.index));
        } else {
            lblPopup_Click(view, item.index);
        }
        return;
    }
}

}  // namespace

void ShowPopupMenu(MenuView& view) {
    int x = 0;
    int y = 0;
    platform::cursorPosition(x, y);
    ShowPopupMenuAt(view, static_cast<float>(x) * platform::twipsPerPixelX(),
                    static_cast<float>(y) * platform::twipsPerPixelY());
}

void ShowPopupMenuAt(MenuView& view, platform::Twips left, platform::Twips top) {
    PopupWindow& popup = view.frmPopup;
    // Opened again while open (a right click on the main window whose deactivation has not
    // arrived yet): close it first, as that deactivation would.
    if (popup.Visible())
        Form_Deactivate(view);

    // Kept on the screen, as a menu off the screen cannot be used.
    const platform::ScreenPoint place =
        platform::menuPosition({left, top}, popup.Width(), popup.Height(), platform::screenAreas());
    popup.placeAt(place.Left, place.Top);
    tellShown(view, true);
    popup.showActivated();
}

void Form_Deactivate(MenuView& view) {
    PopupWindow& popup = view.frmPopup;
    popup.Hide();
    clearHighlight(popup);
    tellShown(view, false);
}

void lblPopup_MouseMove(MenuView& view, std::int16_t Index) {
    PopupWindow& popup = view.frmPopup;
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.controls().lblPopup.size()))
        return;
    platform::Label& label = *popup.controls().lblPopup[static_cast<size_t>(Index)];
    if (!usable(view, menuRow(static_cast<MenuItem>(Index))) ||
        label.BackColor() == kHighlightColour) {
        return;
    }
    clearHighlight(popup);
    label.setBackColor(kHighlightColour);
}

void chkPopup_MouseMove(MenuView& view, std::int16_t Index) {
    PopupWindow& popup = view.frmPopup;
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.controls().chkPopup.size()))
        return;
    platform::CheckBox& box = *popup.controls().chkPopup[static_cast<size_t>(Index)];
    if (box.BackColor() == kHighlightColour)
        return;
    clearHighlight(popup);
    box.setBackColor(kHighlightColour);
}

void lblPopup_Click(MenuView& view, std::int16_t Index) {
    if (Index < 0 || Index >= static_cast<std::int16_t>(view.frmPopup.controls().lblPopup.size()))
        return;
    const MenuItemRow& row = menuRow(static_cast<MenuItem>(Index));
    if (!usable(view, row))
        return;
    Form_Deactivate(view);
    row.run(view);
}

void Form_KeyDown(MenuView& view, std::int16_t KeyCode, std::int16_t Shift) {
    if (KeyCode == platform::KeyEscape) {
        Form_Deactivate(view);
        return;
    }
    if (Shift != 0)
        return;
    switch (KeyCode) {
        case platform::KeyDown:
            moveHighlight(view, 1);
            break;
        case platform::KeyUp:
            moveHighlight(view, -1);
            break;
        case platform::KeyReturn:
        case platform::KeySpace:
            runHighlighted(view);
            break;
        default:
            break;
    }
}

void clickSwitch(MenuView& view, MenuSwitch which) {
    const auto playerSwitch = static_cast<player::Switch>(which);
    view.model.setSwitchValue(playerSwitch, view.model.isOn(playerSwitch) ? 0 : 1);
}

void chkPopup_Click(MenuView& view, std::int16_t Index) {
    if (Index < 0 || Index >= kMenuSwitchCount)
        return;
    // The box changed itself (a click on it) or shows the model's change: the model takes the
    // box's state, which in the second case it has already.
    const auto which = static_cast<MenuSwitch>(Index);
    view.model.setSwitchValue(static_cast<player::Switch>(which), view.frmPopup.switchValue(which));
    Form_Deactivate(view);
}

}  // namespace menu
