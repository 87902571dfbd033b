#pragma once

#include <cstdint>

#include "menu/MenuItems.h"
#include "platform/controls/Units.h"

namespace core {
class Program;
}

namespace menu {

// Opens the context menu with its top-left corner at the pointer, kept on the pointer's screen.
void ShowPopupMenu(core::Program& program);
// The same at a point of the screen in twips (the keyboard opens it at the display).
void ShowPopupMenuAt(core::Program& program, platform::Twips left, platform::Twips top);
// The closing steps: hides the menu, clears the highlight, applies always-on-top.
void Form_Deactivate(core::Program& program);
void lblPopup_MouseMove(core::Program& program, std::int16_t Index);
void chkPopup_MouseMove(core::Program& program, std::int16_t Index);
void lblPopup_Click(core::Program& program, std::int16_t Index);
void chkPopup_Click(core::Program& program, std::int16_t Index);
// A click on a switch, as the keys and assistive technology give it: the switch flips and
// its handler runs.
void clickSwitch(core::Program& program, MenuSwitch which);
// Escape closes the menu; Up and Down move the highlight over the enabled items and the
// switches; Return and Space run the highlighted one.
void Form_KeyDown(core::Program& program, std::int16_t KeyCode, std::int16_t Shift);

}  // namespace menu
