#include "menu/PopupMenu.h"

#include "core/Program.h"
#include "menu/PopupWindow.h"

namespace menu {

void ShowPopupMenu(core::Program& program) { program.frmPopup().showActivated(); }
void Form_Deactivate(core::Program& program) { program.frmPopup().hide(); }
void lblPopup_MouseMove(core::Program&, std::int16_t) {}
void chkPopup_MouseMove(core::Program&, std::int16_t) {}
void lblPopup_Click(core::Program&, std::int16_t) {}
void chkPopup_Click(core::Program&, std::int16_t) {}

}  // namespace menu
