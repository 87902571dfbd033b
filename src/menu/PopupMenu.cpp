#include "menu/PopupMenu.h"

#include "core/Program.h"
#include "mainwindow/PlayerWindow.h"
#include "menu/MenuItems.h"
#include "menu/PopupWindow.h"
#include "platform/Desktop.h"

namespace menu {

namespace {

void clearHighlight(PopupWindow& popup) {
    for (platform::Label* label : popup.lblPopup)
        label->setBackColor(kRestColour);
    for (platform::CheckBox* box : popup.chkPopup)
        box->setBackColor(kRestColour);
}

void applyAlwaysOnTop(core::Program& program) {
    program.frmPlayer().setTopmost(program.frmPopup().isOn(MenuSwitch::OnTop));
}

bool isInside(const platform::Control& control, float X, float Y) {
    return X >= 0 && Y >= 0 && X < control.Width() && Y < control.Height();
}

}  // namespace

void connectPopupHandlers(core::Program& program) {
    PopupWindow& popup = program.frmPopup();
    popup.attachTo(program.frmPlayer());
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(popup.lblPopup.size()); ++i) {
        platform::Label& label = *popup.lblPopup[static_cast<size_t>(i)];
        label.handlers.MouseMove = [&program, i](std::int16_t, std::int16_t, float, float) {
            lblPopup_MouseMove(program, i);
        };
        // A click is a left press and release on the same label; the release always reaches
        // the label that was pressed, so only its place needs checking.
        label.handlers.MouseUp = [&program, &label, i](std::int16_t Button, std::int16_t, float X,
                                                       float Y) {
            if (Button == platform::LeftButton && isInside(label, X, Y))
                lblPopup_Click(program, i);
        };
    }
    for (std::int16_t i = 0; i < static_cast<std::int16_t>(popup.chkPopup.size()); ++i) {
        platform::CheckBox& box = *popup.chkPopup[static_cast<size_t>(i)];
        box.handlers.MouseMove = [&program, i](std::int16_t, std::int16_t, float, float) {
            chkPopup_MouseMove(program, i);
        };
        box.Click = [&program, i] { chkPopup_Click(program, i); };
    }
    popup.Deactivate = [&program] { Form_Deactivate(program); };
    // Escape, and a request of the window system to close the menu, close it like a click
    // elsewhere; the menu window itself is unloaded only at shutdown.
    popup.KeyPress = [&program](int key) {
        if (key == platform::Window::KeyEscape)
            Form_Deactivate(program);
    };
    popup.CloseRequested = [&program] { Form_Deactivate(program); };
}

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
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.lblPopup.size()))
        return;
    platform::Label& label = *popup.lblPopup[static_cast<size_t>(Index)];
    if (isSeparator(static_cast<MenuItem>(Index)) || label.ForeColor() == kDisabledColour ||
        label.BackColor() == kHighlightColour) {
        return;
    }
    clearHighlight(popup);
    label.setBackColor(kHighlightColour);
}

void chkPopup_MouseMove(core::Program& program, std::int16_t Index) {
    PopupWindow& popup = program.frmPopup();
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.chkPopup.size()))
        return;
    platform::CheckBox& box = *popup.chkPopup[static_cast<size_t>(Index)];
    if (box.BackColor() == kHighlightColour)
        return;
    clearHighlight(popup);
    box.setBackColor(kHighlightColour);
}

void lblPopup_Click(core::Program& program, std::int16_t Index) {
    PopupWindow& popup = program.frmPopup();
    if (Index < 0 || Index >= static_cast<std::int16_t>(popup.lblPopup.size()))
        return;
    const MenuItemRow& row = menuRow(static_cast<MenuItem>(Index));
    if (row.kind != MenuItemRow::Command || popup.item(row.item).ForeColor() == kDisabledColour)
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
