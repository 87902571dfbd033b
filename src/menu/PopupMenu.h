#pragma once

#include <cstdint>

#include "menu/MenuItems.h"
#include "platform/controls/Units.h"

namespace menu {

class MenuView;

// Opens the context menu with its top-left corner at the pointer, kept on the pointer's screen.
void ShowPopupMenu(MenuView& view);
// The same at a point of the screen in twips (the keyboard opens it at the display).
void ShowPopupMenuAt(MenuView& view, platform::Twips left, platform::Twips top);
// The closing steps: hides the menu, clears the highlight, gives the main window its
// always-on-top band back.
void Form_Deactivate(MenuView& view);
void lblPopup_MouseMove(MenuView& view, std::int16_t Index);
void chkPopup_MouseMove(MenuView& view, std::int16_t Index);
void lblPopup_Click(MenuView& view, std::int16_t Index);
void chkPopup_Click(MenuView& view, std::int16_t Index);
// A click on a switch, as the keys and assistive technology give it: the player's switch
// flips, the box shows it and its handler runs.
void clickSwitch(MenuView& view, MenuSwitch which);
// Escape closes the menu; Up and Down move the highlight over the enabled items and the
// switches; Return and Space run the highlighted one.
void Form_KeyDown(MenuView& view, std::int16_t KeyCode, std::int16_t Shift);

}  // namespace menu
