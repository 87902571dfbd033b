#pragma once

#include <cstdint>

namespace core {
class Program;
}

namespace menu {

// Opens the context menu with its top-left corner at the pointer.
void ShowPopupMenu(core::Program& program);
// The closing steps: hides the menu, clears the highlight, applies always-on-top.
void Form_Deactivate(core::Program& program);
void lblPopup_MouseMove(core::Program& program, std::int16_t Index);
void chkPopup_MouseMove(core::Program& program, std::int16_t Index);
void lblPopup_Click(core::Program& program, std::int16_t Index);
void chkPopup_Click(core::Program& program, std::int16_t Index);

}  // namespace menu
