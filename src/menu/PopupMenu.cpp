#include "menu/PopupMenu.h"

#include "core/Program.h"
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

}  // namespace

void ShowPopupMenu(core::Program& program) {
    PopupWindow& popup = program.frmPopup();
    // Opened again while open (a right click on the main window whose deactivation has not
    // arrived yet): close it first, as that deactivation would.
    if (popup.isVisible())
        Form_Deactivate(program);

    int x = 0;
    int y = 0;
    platform::cursorPosition(x, y);
    popup.placeAt(static_cast<float>(x) * platform::twipsPerPixelX(),
                  static_cast<float>(y) * platform::twipsPerPixelY());
    if (popup.isOn(MenuSwitch::OnTop))
        program.frmPlayer().setTopmost(false);
    popup.showActivated();
}

void Form_Deactivate(core::Program& program) {
    PopupWindow& popup = program.frmPopup();
    popup.hide();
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

void chkPopup_Click(core::Program& program, std::int16_t Index) {
    Form_Deactivate(program);
    if (Index == indexOf(MenuSwitch::OnTop))
        applyAlwaysOnTop(program);
}

}  // namespace menu
