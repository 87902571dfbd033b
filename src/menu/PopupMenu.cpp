#include "menu/PopupMenu.h"

#include <algorithm>
#include <vector>

#include "core/Program.h"
#include "core/ScreenFit.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/MenuItems.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"

namespace menu {

namespace {

void clearHighlight(PopupWindow& popup) {
    for (platform::Label* label : popup.controls().lblPopup)
        label->setBackColor(kRestColour);
    for (platform::CheckBox* box : popup.controls().chkPopup)
        box->setBackColor(kRestColour);
}

void applyAlwaysOnTop(core::Program& program) {
    program.frmPlayer().setTopmost(program.frmPopup().isOn(MenuSwitch::OnTop));
}

// An item the keyboard can reach: an enabled command label or a switch.
struct Reachable {
    bool isSwitch;
    std::int16_t index;
    platform::Twips top;
};

// The reachable items from top to bottom.
std::vector<Reachable> reachableItems(PopupWindow& popup) {
    std::vector<Reachable> items;
    for (const MenuItemRow& row : menuRows()) {
        if (row.kind == MenuItemRow::Command &&
            popup.controls().item(row.item).ForeColor() != kDisabledColour)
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
void moveHighlight(core::Program& program, int step) {
    PopupWindow& popup = program.frmPopup();
    const std::vector<Reachable> items = reachableItems(popup);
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
        chkPopup_MouseMove(program, item.index);
        platform::announceCurrent(controls.switchBox(static_cast<MenuSwitch>(item.index)));
    } else {
        lblPopup_MouseMove(program, item.index);
        platform::announceCurrent(controls.item(static_cast<MenuItem>(item.index)));
    }
}

// Runs the highlighted item as a click on it does.
void runHighlighted(core::Program& program) {
    PopupWindow& popup = program.frmPopup();
    for (const Reachable& item : reachableItems(popup)) {
        if (!isHighlighted(popup, item))
            continue;
        if (item.isSwitch) {
            clickSwitch(program, static_cast<MenuSwitch>(item.index));
        } else {
            lblPopup_Click(program, item.index);
        }
        return;
    }
}

}  // namespace

void ShowPopupMenu(core::Program& program) {
    int x = 0;
    int y = 0;
    platform::cursorPosition(x, y);
    ShowPopupMenuAt(program, static_cast<float>(x) * platform::twipsPerPixelX(),
                    static_cast<float>(y) * platform::twipsPerPixelY());
}

void ShowPopupMenuAt(core::Program& program, platform::Twips left, platform::Twips top) {
    PopupWindow& popup = program.frmPopup();
    // Opened again while open (a right click on the main window whose deactivation has not
    // arrived yet): close it first, as that deactivation would.
    if (popup.Visible())
        Form_Deactivate(program);

    // Kept on the screen, as a menu off the screen cannot be used.
    const core::ScreenPoint place =
        core::menuPosition({left, top}, popup.Width(), popup.Height(), platform::screenAreas());
    popup.placeAt(place.Left, place.Top);
    if (popup.isOn(MenuSwitch::OnTop))
        program.frmPlayer().setTopmost(false);
    popup.showActivated();
}

void Form_Deactivate(core::Program& program) {
    PopupWindow& popup = program.frmPopup();
    popup.Hide();
    clearHighlight(popup);
    applyAlwaysOnTop(program);
    platform::processEvents();
}

void lblPopup_MouseMove(core::Program& program, std::int16_t Index) {
    PopupWindow& popup = program.frmPopup();
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.controls().lblPopup.size()))
        return;
    platform::Label& label = *popup.controls().lblPopup[static_cast<size_t>(Index)];
    if (isSeparator(static_cast<MenuItem>(Index)) || label.ForeColor() == kDisabledColour ||
        label.BackColor() == kHighlightColour) {
        return;
    }
    clearHighlight(popup);
    label.setBackColor(kHighlightColour);
}

void chkPopup_MouseMove(core::Program& program, std::int16_t Index) {
    PopupWindow& popup = program.frmPopup();
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.controls().chkPopup.size()))
        return;
    platform::CheckBox& box = *popup.controls().chkPopup[static_cast<size_t>(Index)];
    if (box.BackColor() == kHighlightColour)
        return;
    clearHighlight(popup);
    box.setBackColor(kHighlightColour);
}

void lblPopup_Click(core::Program& program, std::int16_t Index) {
    PopupWindow& popup = program.frmPopup();
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.controls().lblPopup.size()))
        return;
    const MenuItemRow& row = menuRow(static_cast<MenuItem>(Index));
    if (row.kind != MenuItemRow::Command ||
        popup.controls().item(row.item).ForeColor() == kDisabledColour)
        return;
    Form_Deactivate(program);
    row.run(program);
}

void Form_KeyDown(core::Program& program, std::int16_t KeyCode, std::int16_t Shift) {
    if (KeyCode == platform::KeyEscape) {
        Form_Deactivate(program);
        return;
    }
    if (Shift != 0)
        return;
    switch (KeyCode) {
        case platform::KeyDown:
            moveHighlight(program, 1);
            break;
        case platform::KeyUp:
            moveHighlight(program, -1);
            break;
        case platform::KeyReturn:
        case platform::KeySpace:
            runHighlighted(program);
            break;
        default:
            break;
    }
}

void clickSwitch(core::Program& program, MenuSwitch which) {
    PopupWindow& popup = program.frmPopup();
    popup.setSwitchValue(which, popup.isOn(which) ? 0 : 1);
}

void chkPopup_Click(core::Program& program, std::int16_t Index) {
    Form_Deactivate(program);
    if (Index == indexOf(MenuSwitch::OnTop))
        applyAlwaysOnTop(program);
}

}  // namespace menu
